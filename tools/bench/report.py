"""The benchmark's tables: for each account, every measure's median and spread
over the runs, the floor's median beside it, the ratio to the floor (the
median of each run's ratio) and the target; then the cost of each process and
the page's shipped size."""

import datetime
import os
import statistics
import subprocess

from realistic_user import describe as describe_realistic

ACCOUNT_NAMES = {"realistic": f"Realistic user: {describe_realistic()}",
                 "empty": "Empty account: signed up, nothing else"}
SCRIPT_LIMIT = 600_000


def machine():
    with open("/proc/cpuinfo") as file:
        model = next((line.split(":", 1)[1].strip() for line in file if line.startswith("model name")), "?")
    with open("/proc/meminfo") as file:
        ram_kb = int(next(line.split()[1] for line in file if line.startswith("MemTotal:")))
    webkit = subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True, text=True)
    return (f"{os.cpu_count()} CPUs ({model}), {ram_kb / 1024 / 1024:.1f} GiB RAM, "
            f"WebKitGTK {webkit.stdout.strip() or '?'}, load average {os.getloadavg()[0]:.1f}")


def _field(record, key):
    """`key` may name a nested field: "hidden.kinetta.cpu_percent"."""
    for part in key.split("."):
        record = record[part]
    return record


def _duration(seconds):
    return f"{seconds / 60:g} min" if seconds >= 60 else f"{seconds:g} s"


def _measures(options):
    hidden, shown = _duration(options.hidden), _duration(options.shown)
    ratio_at_most = lambda limit: lambda median, ratio: ratio is not None and ratio <= limit  # noqa: E731
    below = lambda limit: lambda median, ratio: median < limit  # noqa: E731
    # name, Kinetta's field, the floor's field, scale, unit, digits, target, check(median, ratio)
    return [
        (f"Hidden {hidden}: CPU, % of one core", "hidden.kinetta.cpu_percent", "hidden.floor.cpu_percent",
         1, "%", 3, "≤ 1.2 × floor, < 0.15 %", lambda m, r: r is not None and r <= 1.2 and m < 0.15),
        ("Hidden: context switches per second", "hidden.kinetta.switches_per_s", "hidden.floor.switches_per_s",
         1, "/s", 1, "< 10/s", below(10)),
        ("Hidden: resident memory, each page counted once", "hidden.kinetta.resident_once_mb",
         "hidden.floor.resident_once_mb", 1, "MB", 1, "≤ 1.2 × floor", ratio_at_most(1.2)),
        (f"Shown on Today, idle {shown}: CPU, % of one core", "shown.kinetta.cpu_percent",
         "shown.floor.cpu_percent", 1, "%", 3, "≤ 1.5 × floor", ratio_at_most(1.5)),
        ("Shown on Today, idle: context switches per second", "shown.kinetta.switches_per_s",
         "shown.floor.switches_per_s", 1, "/s", 1, "—", None),
        ("Shown on Today, idle: resident memory, each page counted once", "shown.kinetta.resident_once_mb",
         "shown.floor.resident_once_mb", 1, "MB", 1, "≤ 1.2 × floor", ratio_at_most(1.2)),
        ("Plain launch to window shown", "plain_launch.window_shown_s", "floor_launch.window_shown_s",
         1000, "ms", 0, "—", None),
        ("Plain launch to first paint", "plain_launch.first_paint_s", "floor_launch.first_paint_s",
         1000, "ms", 0, "< 600 ms", below(600)),
        ("Plain launch to the page's content on screen", "plain_launch.content_s", "floor_launch.content_s",
         1000, "ms", 0, "—", None),
        ("Second launch to window shown", "second_launch_s", None, 1000, "ms", 0, "—", None),
        ("Due moment to notification on D-Bus", "reminder_s", None, 1000, "ms", 1, "< 150 ms", below(150)),
        ("  of which due moment to the event in the page", "reminder_to_page_s", None, 1000, "ms", 1, "—", None),
    ]


def _values(records, key, scale):
    values = []
    for record in records:
        value = _field(record, key)
        values.extend(v * scale for v in (value if isinstance(value, list) else [value]))
    return values


def _row(measure, runs, account):
    name, field, floor_field, scale, unit, digits, target, check = measure
    records = [run["accounts"][account] | {"floor_launch": run["floor_launch"]} for run in runs]
    values = _values(records, field, scale)
    median = statistics.median(values)
    cells = [name, f"{median:.{digits}f} {unit}", f"{min(values):.{digits}f}–{max(values):.{digits}f}"]
    ratio = None
    if floor_field:
        floors = _values(records, floor_field, scale)
        ratios = [mine / theirs for mine, theirs in zip(values, floors) if theirs > 0]
        ratio = statistics.median(ratios) if ratios else None
        cells += [f"{statistics.median(floors):.{digits}f} {unit}", f"{ratio:.2f} ×" if ratio is not None else "—"]
    else:
        cells += ["—", "—"]
    met = "—" if check is None else "yes" if check(median, ratio) else "no"
    return cells + [target, met]


def _process_rows(runs, account):
    """Median per process name of each tree, shown and hidden."""
    rows = []
    for tree in ("kinetta", "floor"):
        found = {}
        for run in runs:
            record = run["accounts"][account]
            for phase in ("shown", "hidden"):
                for name, cost in record[phase][tree]["processes"].items():
                    entry = found.setdefault(name, {})
                    for key, value in cost.items():
                        entry.setdefault(f"{phase}.{key}", []).append(value)
        median = lambda values, digits: f"{statistics.median(values):.{digits}f}" if values else "—"  # noqa: E731
        for name in sorted(found):
            entry = found[name]
            rows.append([f"{tree}: {name}", median(entry.get("shown.rss_mb"), 1),
                         median(entry.get("shown.cpu_percent"), 3), median(entry.get("hidden.rss_mb"), 1),
                         median(entry.get("hidden.cpu_percent"), 3), median(entry.get("hidden.switches_per_s"), 1)])
    return rows


def _checks(runs, account):
    """Notes on whether the runs measured what they mean to."""
    notes = []
    seen = [run["accounts"][account]["hidden_visibility"] for run in runs]
    if any(state != "hidden" for state in seen):
        notes.append(f"WARNING: the page did not always see itself hidden in the tray: {seen}")
    for number, run in enumerate(runs, 1):
        record = run["accounts"][account]
        automated, plain = set(record["automated_graphics"] or []), set(record["plain_graphics"] or [])
        if automated != plain:
            notes.append(f"WARNING: run {number}: the WebDriver launch rendered another way than a plain launch: "
                         f"its web process mapped [{', '.join(sorted(automated - plain))}] more and "
                         f"[{', '.join(sorted(plain - automated))}] less")
    if not notes:
        notes.append("The page saw itself hidden in the tray, and the WebDriver launch's web process mapped the "
                     "same graphics libraries as the plain launch's, in every run.")
    return notes


def _kb(size):
    return f"{size / 1000:.1f}"


def print_report(runs, sizes, options):
    print(f"Kinetta benchmark, {datetime.date.today().isoformat()}, {machine()}")
    print(f"Runs: {len(runs)}. The floor is a bare GTK 3 + WebKitGTK window with Kinetta's web view settings, "
          f"shown and hidden beside Kinetta over the same stretches; its plain launch is timed alone. "
          f"Ratio: Kinetta / floor, the median of each run's ratio.")
    for account in options.accounts:
        print(f"\n{ACCOUNT_NAMES[account]}\n")
        header = ["Measure", "Kinetta", "Spread (min–max)", "Floor", "Ratio to floor", "Target", "Met"]
        _print_table(header, [_row(measure, runs, account) for measure in _measures(options)])
        print()
        _print_table(["Process", "RSS shown MB", "CPU shown %", "RSS hidden MB", "CPU hidden %", "Switches/s hidden"],
                     _process_rows(runs, account))
        print()
        for note in _checks(runs, account):
            print(note)

    print()
    size_rows = [[name, s["file"], _kb(s["minified"]), _kb(s["gzip"]), _kb(s["brotli"])] for name, s in sizes.items()]
    scripts = sum(s["minified"] for s in sizes.values() if s["file"].endswith(".js"))
    size_rows.append(["every script together", "", _kb(scripts), "", ""])
    _print_table(["Shipped file", "Name", "Minified kB", "gzip -9 kB", "brotli -11 kB"], size_rows)
    print(f"\nTarget: every script together < {_kb(SCRIPT_LIMIT)} kB (1 kB = 1000 bytes) minified: "
          f"{'met' if scripts < SCRIPT_LIMIT else 'missed'}")


def _print_table(header, rows):
    """A Markdown table, so the README can take it as printed."""
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"  # noqa: E731
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
