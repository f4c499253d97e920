"""The benchmark's table: median and spread over the runs, with the targets."""

import datetime
import os
import statistics
import subprocess


def machine():
    with open("/proc/cpuinfo") as file:
        model = next((line.split(":", 1)[1].strip() for line in file if line.startswith("model name")), "?")
    with open("/proc/meminfo") as file:
        ram_kb = int(next(line.split()[1] for line in file if line.startswith("MemTotal:")))
    webkit = subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True, text=True)
    return (f"{os.cpu_count()} CPUs ({model}), {ram_kb / 1024 / 1024:.1f} GiB RAM, "
            f"WebKitGTK {webkit.stdout.strip() or '?'}")


def _values(runs, key, scale):
    """`key` may name a field of a nested record: "plain_launch.first_paint_s"."""
    values = []
    for run in runs:
        value = run
        for part in key.split("."):
            value = value[part]
        values.extend(v * scale for v in (value if isinstance(value, list) else [value]))
    return values


def _row(name, values, unit, digits, target, limit):
    median = statistics.median(values)
    spread = f"{min(values):.{digits}f}–{max(values):.{digits}f}"
    met = "—" if limit is None else "yes" if median <= limit else "no"
    return [name, f"{median:.{digits}f} {unit}", spread, str(len(values)), target, met]


def _by_process(runs, key):
    """{process name: [value per run]}, for values kept as {"name[pid]": ...}."""
    found = {}
    for run in runs:
        for name, value in run[key].items():
            found.setdefault(name.split("[")[0], []).append(value["pss_mb"] if isinstance(value, dict) else value)
    return found


def _process_rows(runs):
    shown = _by_process(runs, "processes_shown")
    hidden = _by_process(runs, "processes_hidden")
    cpu = _by_process(runs, "idle_cpu_percent_by_process")
    median = lambda values, digits: f"{statistics.median(values):.{digits}f}" if values else "—"  # noqa: E731
    return [[name, median(shown.get(name, []), 1), median(hidden.get(name, []), 1), median(cpu.get(name, []), 3)]
            for name in sorted(set(shown) | set(hidden))]


def _kb(size):
    return f"{size / 1000:.1f}"


def print_report(runs, sizes, options):
    hidden = f"{options.hidden / 60:g} min" if options.hidden >= 60 else f"{options.hidden:g} s"
    # name, field, scale, unit, digits, target, limit
    measures = [
        ("PSS, Today page shown", "pss_shown_mb", 1, "MB", 1, "≤ 150 MB", 150),
        (f"PSS, after {hidden} hidden in the tray", "pss_hidden_mb", 1, "MB", 1, "≤ 120 MB", 120),
        ("Resident, each page counted once, Today page shown", "resident_once_shown_mb", 1, "MB", 1, "—", None),
        (f"Resident, each page counted once, after {hidden} hidden", "resident_once_hidden_mb", 1, "MB", 1, "—",
         None),
        (f"CPU while hidden ({hidden}), % of one core", "idle_cpu_percent", 1, "%", 3, "< 0.1 %", 0.1),
        ("Launch to window shown", "plain_launch.window_shown_s", 1000, "ms", 0, "—", None),
        ("Launch to first paint of the page", "plain_launch.first_paint_s", 1000, "ms", 0, "< 500 ms", 500),
        ("Launch to the page's content on screen", "plain_launch.content_s", 1000, "ms", 0, "—", None),
        ("First contentful paint, launched by WebDriver", "automated_first_paint_s", 1000, "ms", 0, "—", None),
        ("Second launch to window shown", "second_launch_s", 1000, "ms", 0, "—", None),
        ("Due moment to notification on D-Bus", "reminder_s", 1000, "ms", 1, "< 150 ms", 150),
        ("  of which due moment to the event in the page", "reminder_to_page_s", 1000, "ms", 1, "—", None),
    ]
    rows = [_row(name, _values(runs, field, scale), unit, digits, target, limit)
            for name, field, scale, unit, digits, target, limit in measures]
    header = ["Measure", "Median", "Spread (min–max)", "Samples", "Target", "Met"]
    print(f"Kinetta benchmark, {datetime.date.today().isoformat()}, {machine()}")
    print(f"Runs: {len(runs)}; context switches while hidden: "
          f"{statistics.median(_values(runs, 'idle_switches_per_s', 1)):.1f}/s (median)\n")
    _print_table(header, rows)
    print()
    _print_table(["Process", "PSS shown MB", "PSS hidden MB", "CPU hidden %"], _process_rows(runs))

    print()
    size_rows = [[name, s["file"], _kb(s["minified"]), _kb(s["gzip"]), _kb(s["brotli"])]
                 for name, s in sizes.items()]
    pair = sizes["main script"]["minified"] + sizes["cloud chunk"]["minified"]
    size_rows.append(["main script + cloud chunk", "", _kb(pair), "", ""])
    _print_table(["Shipped file", "Name", "Minified kB", "gzip -9 kB", "brotli -11 kB"], size_rows)
    print(f"\nTarget: main script + cloud chunk < 600 kB (1 kB = 1000 bytes) minified: {'met' if pair < 600_000 else 'missed'}")


def _print_table(header, rows):
    """A Markdown table, so the README can take it as printed."""
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"  # noqa: E731
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
