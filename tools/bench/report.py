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
    values = []
    for run in runs:
        value = run[key]
        values.extend(v * scale for v in (value if isinstance(value, list) else [value]))
    return values


def _row(name, values, unit, digits, target, limit):
    median = statistics.median(values)
    spread = f"{min(values):.{digits}f}–{max(values):.{digits}f}"
    met = "yes" if median <= limit else "no"
    return [name, f"{median:.{digits}f} {unit}", spread, str(len(values)), target, met]


def _kb(size):
    return f"{size / 1000:.1f}"


def print_report(runs, sizes, options):
    hidden = f"{options.hidden / 60:g} min" if options.hidden >= 60 else f"{options.hidden:g} s"
    rows = [
        _row("PSS, Today page shown", _values(runs, "pss_shown_mb", 1), "MB", 1, "≤ 150 MB", 150),
        _row(f"PSS, after {hidden} hidden in the tray", _values(runs, "pss_hidden_mb", 1), "MB", 1,
             "≤ 120 MB", 120),
        _row(f"CPU while hidden ({hidden}), % of one core", _values(runs, "idle_cpu_percent", 1), "%", 3,
             "< 0.1 %", 0.1),
        _row("Launch to first paint of the page", _values(runs, "first_paint_s", 1000), "ms", 0,
             "< 500 ms", 500),
        _row("Second launch to window shown", _values(runs, "second_launch_s", 1000), "ms", 0, "—",
             float("inf")),
        _row("Due moment to notification on D-Bus", _values(runs, "reminder_s", 1000), "ms", 1,
             "< 150 ms", 150),
    ]
    header = ["Measure", "Median", "Spread (min–max)", "Samples", "Target", "Met"]
    print(f"Kinetta benchmark, {datetime.date.today().isoformat()}, {machine()}")
    print(f"{len(runs)} runs; context switches while hidden: "
          f"{statistics.median(_values(runs, 'idle_switches_per_s', 1)):.1f}/s (median)\n")
    _print_table(header, rows)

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
