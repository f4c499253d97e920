"""What a process tree costs over a stretch of time: snapshots of the tree and
the difference between two of them."""

import time

from processes import tree_resident_once_kb, tree_sample


def snapshot(root, memory=True):
    """The tree below `root` now: its processes and, with `memory`, its
    resident memory with each page counted once (slow to read)."""
    processes = tree_sample(root)
    return {"t": time.monotonic(), "processes": processes,
            "resident_once_mb": tree_resident_once_kb([p["pid"] for p in processes]) / 1024 if memory else None,
            "pss_mb": sum(p["pss_kb"] for p in processes) / 1024,
            "cpu_s": sum(p["cpu_s"] for p in processes)}


def cost(before, after):
    """CPU (% of one core) and context switches per second between two
    snapshots, memory at the second; the same per process name. Threads and
    processes that end between the two take their counts with them, so only
    those present in both are counted."""
    elapsed = after["t"] - before["t"]
    earlier = {p["pid"]: p for p in before["processes"]}
    by_name = {}
    cpu_s = switches = 0
    for process in after["processes"]:
        first = earlier.get(process["pid"])
        if first is None:
            continue
        process_cpu = process["cpu_s"] - first["cpu_s"]
        process_switches = sum(count - first["switches"][task]
                               for task, count in process["switches"].items() if task in first["switches"])
        cpu_s += process_cpu
        switches += process_switches
        entry = by_name.setdefault(process["name"], {"cpu_percent": 0, "switches_per_s": 0, "rss_mb": 0})
        entry["cpu_percent"] += 100 * process_cpu / elapsed
        entry["switches_per_s"] += process_switches / elapsed
        entry["rss_mb"] += process["rss_kb"] / 1024
    return {"seconds": elapsed, "cpu_percent": 100 * cpu_s / elapsed, "switches_per_s": switches / elapsed,
            "resident_once_mb": after["resident_once_mb"], "pss_mb": after["pss_mb"],
            "processes": by_name}


def over(roots, seconds, log=None, every=60):
    """Snapshots every tree at the same moments, `every` seconds apart, for
    `seconds`; answers the cost of each tree over the whole stretch."""
    first = {name: snapshot(root, memory=False) for name, root in roots.items()}
    started = time.monotonic()
    steps = max(1, round(seconds / every))
    for step in range(1, steps + 1):
        wait = started + step * seconds / steps - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        latest = {name: snapshot(root, memory=step == steps) for name, root in roots.items()}
        if log and step < steps:
            log(f"    after {time.monotonic() - started:.0f} s: " + ", ".join(
                f"{name} {cost(first[name], now)['cpu_percent']:.3f} %" for name, now in latest.items()))
    return {name: cost(first[name], latest[name]) for name in roots}
