"""What the kernel says about a process tree: members, proportional set size,
resident size, CPU time, context switches and mapped libraries, read from
/proc."""

import os
import struct

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat") as file:
        text = file.read()
    # The command name may hold spaces and parentheses: split after the last ')'.
    name = text[text.index("(") + 1:text.rindex(")")]
    return name, text[text.rindex(")") + 2:].split()


def _parent(pid):
    return int(_stat_fields(pid)[1][1])


def descendants(root):
    """`root` and every process below it (WebKit's children may sit under a sandbox helper)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parents[int(entry)] = _parent(entry)
            except (OSError, ValueError, IndexError):
                pass  # gone meanwhile
    tree, frontier = {root}, [root]
    while frontier:
        parent = frontier.pop()
        children = [pid for pid, ppid in parents.items() if ppid == parent and pid not in tree]
        tree.update(children)
        frontier.extend(children)
    return sorted(tree)


def children_running(parent, executable):
    """Processes below `parent` whose executable is `executable`."""
    wanted = os.path.realpath(executable)
    found = []
    for pid in descendants(parent):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == wanted:
                found.append(pid)
        except OSError:
            pass
    return found


def gone(pid):
    """True once `pid` has ended (a zombie waiting for its parent counts as ended)."""
    try:
        return _stat_fields(pid)[1][0] == "Z"
    except (OSError, ValueError, IndexError):
        return True


GRAPHICS = ("libGL", "libEGL", "libgbm", "_dri.so", "libgallium", "libLLVM", "libvulkan")


def graphics_libraries(pid):
    """File names of the graphics libraries `pid` maps: a web process that
    composites on the GPU maps more of them than one that does not."""
    with open(f"/proc/{pid}/maps") as file:
        names = {line.rsplit("/", 1)[-1].strip() for line in file if "/" in line}
    return sorted(name for name in names if any(part in name for part in GRAPHICS))


def sample(pid):
    """{name, pss_kb, rss_kb, cpu_s, switches} of one process, or None once it is gone."""
    try:
        name, fields = _stat_fields(pid)
        cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime
        sizes = {}
        with open(f"/proc/{pid}/smaps_rollup") as file:
            for line in file:
                if line.startswith(("Pss:", "Rss:")):
                    sizes[line[:3]] = int(line.split()[1])
        switches = {}  # per thread: a thread that ends takes its count with it
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/status") as file:
                switches[task] = sum(int(line.split()[1]) for line in file if line.startswith(
                    ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        try:
            name = os.path.basename(os.readlink(f"/proc/{pid}/exe"))  # the kernel's name is cut at 15
        except OSError:
            pass
        return {"pid": pid, "name": name, "pss_kb": sizes.get("Pss", 0), "rss_kb": sizes.get("Rss", 0),
                "cpu_s": cpu, "switches": switches}
    except (OSError, ValueError, IndexError):
        return None


def tree_sample(root):
    return [s for s in (sample(pid) for pid in descendants(root)) if s]


PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
FRAME_MASK = (1 << 55) - 1


def _resident_frames(pid):
    """Physical frames of `pid`'s resident pages (needs root to see frame numbers)."""
    frames = set()
    ranges = []
    with open(f"/proc/{pid}/smaps") as file:
        current = None
        for line in file:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                start, end = (int(part, 16) for part in first.split("-"))
                current = (start, end)
            elif first == "Rss:" and int(line.split()[1]) > 0:
                ranges.append(current)
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end in ranges:
            pagemap.seek(start // PAGE * 8)
            data = pagemap.read((end - start) // PAGE * 8)
            for (entry,) in struct.iter_unpack("<Q", data):
                if entry & PRESENT:
                    frames.add(entry & FRAME_MASK)
    return frames


def tree_resident_once_kb(pids):
    """The tree's resident memory with each physical page counted once, however
    many of its processes map it: unlike PSS it does not shrink when other
    programs (another WebKit program, say) share the same library pages."""
    frames = set()
    for pid in pids:
        try:
            frames |= _resident_frames(pid)
        except OSError:
            pass  # gone meanwhile
    return len(frames) * PAGE // 1024
