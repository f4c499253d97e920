#!/usr/bin/python3
"""Measures Kinetta as its user runs it: footprint with the Today page shown
and after a stretch hidden in the tray, CPU time while hidden, start-up,
second launch, reminder latency and the page's shipped size. Expects a
private X server and session bus (scripts/bench provides both) and the local
cloud on the ports the build was made for."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "program"))

from bundle_sizes import shipped_sizes  # noqa: E402
from desktop_session import NotificationServer, TrayHost, request_close, visible_windows, wait_for  # noqa: E402
from processes import children_running, start_time, tree_resident_once_kb, tree_sample  # noqa: E402
from report import print_report  # noqa: E402
from webdriver_session import WebDriverSession  # noqa: E402
from window_state import WindowWatch  # noqa: E402

PRODUCT = "Kinetta"

# Waits inside the page; `done` is WebDriver's callback for an async script.
PAGE_WAIT = """
const done = arguments[arguments.length - 1];
const until = async (what, test, ms) => {
  const end = Date.now() + ms;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() > end) throw new Error('gave up waiting for ' + what);
    await new Promise((r) => setTimeout(r, 25));
  }
};
const byText = (selector, text) =>
  [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
"""

SIGN_UP = PAGE_WAIT + """
(async () => {
  (await until('the welcome page', () => byText('button', 'Create an account'), 60000)).click();
  const submit = await until('the account form', () => {
    const button = byText('button[type=submit]', 'Create account');
    return button && !button.disabled && button;
  }, 60000);
  const form = submit.closest('form');
  form.elements.email.value = arguments[0];
  form.elements.password.value = arguments[1];
  form.requestSubmit();
  await until('the Today page', () => byText('h2', 'Today\u2019s movement'), 60000);
})().then(() => done(null), (e) => done(e.message));
"""

FIRST_PAINT = """
const paints = performance.getEntriesByType('paint');
const first = paints.find((p) => p.name === 'first-contentful-paint') || paints[0];
return first ? { origin: performance.timeOrigin, at: performance.timeOrigin + first.startTime } : null;
"""

# Schedules a reminder through the host and confirms it when it falls due, as
# the page's desktop reminder path does.
REMIND = PAGE_WAIT + """
(async () => {
  const [title, lead] = [arguments[0], arguments[1]];
  const bridge = window.hostBridge;
  const token = crypto.randomUUID();
  const due = new Promise((resolve) => {
    const handler = bridge.transformCallback((event) => { if (event.payload === token) resolve(Date.now()); });
    window.__kntListening = bridge.invoke('plugin:event|listen',
      { event: 'knt-reminder-due', target: { kind: 'Any' }, handler });
  });
  await window.__kntListening;
  const dueMs = Date.now() + lead;
  await bridge.invoke('schedule_reminder',
    { dueMs, title, body: 'Benchmark reminder', sound: true, voiceFile: null, confirmation: token });
  const eventMs = await due;
  const confirmed = await bridge.invoke('confirm_reminder', { confirmation: token, allow: true });
  return { dueMs, eventMs, confirmed };
})().then(done, (e) => done({ error: e.message }));
"""


class TimedNotifications(NotificationServer):
    """Records when each notification arrives as well as what it says."""

    def __init__(self):
        self.arrivals = {}  # summary: wall-clock seconds
        super().__init__()

    def _on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "Notify":
            self.arrivals[params.unpack()[3]] = time.time()
        super()._on_call(connection, sender, path, interface, method, params, invocation)


def tree_totals(root):
    processes = tree_sample(root)
    return {"pss_mb": sum(p["pss_kb"] for p in processes) / 1024,
            "resident_once_mb": tree_resident_once_kb([p["pid"] for p in processes]) / 1024,
            "cpu_s": sum(p["cpu_s"] for p in processes),
            "switches": {f'{p["pid"]}/{tid}': count for p in processes for tid, count in p["switches"].items()},
            "processes": {f'{p["name"]}[{p["pid"]}]': {"pss_mb": round(p["pss_kb"] / 1024, 1),
                                                        "cpu_s": p["cpu_s"],
                                                        "switches": sum(p["switches"].values())}
                          for p in processes},
            "other_web_processes": len(other_web_processes(processes))}


def other_web_processes(ours):
    """WebKit web processes outside the measured tree: they share library pages
    with it and so lower its PSS."""
    mine = {p["pid"] for p in ours}
    found = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and int(entry) not in mine and \
                    os.path.basename(os.readlink(f"/proc/{entry}/exe")) == "WebKitWebProcess":
                found.append(int(entry))
        except OSError:
            pass
    return found


def private_env(home):
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    return dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                XDG_RUNTIME_DIR=runtime, LANG="en_NZ.UTF-8", GST_AUDIOSINK="fakesink")


BLACK = 0x000000
CONTENT_COLOURS = 8  # text and cards on the sampled rows, not just a background


def plain_launch(program, env):
    """Seconds from starting the program (no automation) to its window being
    mapped, to the page's first paint and to the page's content on screen.
    Before the page paints, the window shows black and then the toolkit's own
    background: any other colour on the sampled rows is the page's."""
    started = time.monotonic()
    first = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
    try:
        while not (windows := visible_windows(PRODUCT)):
            if time.monotonic() - started > 60:
                raise AssertionError("the window was not shown")
        shown = time.monotonic()
        watch = WindowWatch(windows[0])
        try:
            toolkit, painted = None, None
            while time.monotonic() - started < 60:
                colours = watch.row_colours()
                now = time.monotonic()
                if toolkit is None and colours and colours != {BLACK}:
                    toolkit = colours - {BLACK}
                elif toolkit is not None and painted is None and colours - toolkit - {BLACK}:
                    painted = now
                if painted is not None and len(colours) >= CONTENT_COLOURS:
                    return {"window_shown_s": shown - started, "first_paint_s": painted - started,
                            "content_s": now - started}
                time.sleep(0.002)
            raise AssertionError("the page did not paint")
        finally:
            watch.close()
    finally:
        first.kill()
        first.wait()
        wait_for("the program's processes to end", lambda: not visible_windows(PRODUCT))


def second_launch(program, env, window):
    """Seconds from starting a second instance to the hidden window showing."""
    watch = WindowWatch(window)
    try:
        if watch.viewable():
            raise AssertionError("the window must be hidden before a second launch")
        started = time.monotonic()
        second = subprocess.Popen([program], env=env)
        shown = watch.wait_viewable()
        second.wait(timeout=30)
    finally:
        watch.close()
    request_close(window)
    wait_for("the window to hide", lambda: not visible_windows(PRODUCT))
    return shown - started


def reminder_latency(session, notifications, run, index):
    title = f"Benchmark reminder {run}.{index}"
    answer = session.run_async(REMIND, title, 300, timeout=30)
    if not isinstance(answer, dict) or answer.get("error") or answer.get("confirmed") is not True:
        raise AssertionError(f"the reminder was not delivered: {answer}")
    arrived = wait_for("the notification", lambda: notifications.arrivals.get(title))
    return {"total_s": arrived - answer["dueMs"] / 1000, "to_page_s": (answer["eventMs"] - answer["dueMs"]) / 1000}


def one_run(run, options, notifications, log):
    home = tempfile.mkdtemp(prefix="kinetta-bench-")
    env = private_env(home)
    result = {"plain_launch": plain_launch(options.program, env)}
    session = WebDriverSession(options.program, env)
    try:
        program_pid = wait_for("the program", lambda: children_running(session.driver.pid, options.program))[0]
        launched = start_time(program_pid)
        paint = wait_for("the first paint", lambda: session.run(FIRST_PAINT), timeout=60)
        result["automated_first_paint_s"] = paint["at"] / 1000 - launched
        result["automated_navigation_start_s"] = paint["origin"] / 1000 - launched

        failure = session.run_async(SIGN_UP, f"bench-{run}-{int(time.time())}@example.com",
                                    "benchmark-password", timeout=120)
        if failure:
            raise AssertionError(f"sign-up failed: {failure}")
        time.sleep(options.settle)
        shown = tree_totals(program_pid)
        result["pss_shown_mb"] = shown["pss_mb"]
        result["resident_once_shown_mb"] = shown["resident_once_mb"]
        result["processes_shown"] = shown["processes"]
        result["other_web_processes"] = shown["other_web_processes"]
        plain = result["plain_launch"]
        log(f"run {run}: window {plain['window_shown_s'] * 1000:.0f} ms, first paint "
            f"{plain['first_paint_s'] * 1000:.0f} ms, content {plain['content_s'] * 1000:.0f} ms; "
            f"under WebDriver first contentful paint {result['automated_first_paint_s'] * 1000:.0f} ms, PSS shown "
            f"{shown['pss_mb']:.1f} MB, {shown['other_web_processes']} other web processes on the machine")

        latencies = [reminder_latency(session, notifications, run, i) for i in range(options.reminders)]
        result["reminder_s"] = [latency["total_s"] for latency in latencies]
        result["reminder_to_page_s"] = [latency["to_page_s"] for latency in latencies]

        window = wait_for("the main window", lambda: visible_windows(PRODUCT))[0]
        request_close(window)
        wait_for("the window to hide", lambda: not visible_windows(PRODUCT))
        result["second_launch_s"] = [second_launch(options.program, env, window)
                                     for _ in range(options.second_launches)]

        result["hidden_visibility"] = session.run("return document.visibilityState")
        result["hidden_timeline"] = hidden_idle(program_pid, options, log, run)
        first, last = result["hidden_timeline"][0], result["hidden_timeline"][-1]
        elapsed = last["t"] - first["t"]
        result["pss_hidden_mb"] = last["pss_mb"]
        result["resident_once_hidden_mb"] = last["resident_once_mb"]
        result["processes_hidden"] = last["processes"]
        result["idle_cpu_percent"] = 100 * (last["cpu_s"] - first["cpu_s"]) / elapsed
        result["idle_cpu_percent_by_process"] = {
            name.split("[")[0]: 100 * (process["cpu_s"] - first["processes"][name]["cpu_s"]) / elapsed
            for name, process in last["processes"].items() if name in first["processes"]}
        result["idle_switches_per_s"] = sum(count - first["switches"][task] for task, count in
                                            last["switches"].items() if task in first["switches"]) / elapsed
        log(f"run {run}: PSS hidden {last['pss_mb']:.1f} MB, idle CPU "
            f"{result['idle_cpu_percent']:.3f} %, {result['idle_switches_per_s']:.1f} switches/s")
    finally:
        session.close()
        shutil.rmtree(home, ignore_errors=True)
    return result


def hidden_idle(program_pid, options, log, run):
    """Samples the hidden program from the moment it hides until the idle time is up."""
    timeline = []
    started = time.monotonic()
    steps = max(1, round(options.hidden / options.sample_every))
    for step in range(steps + 1):
        wait = started + step * options.hidden / steps - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        totals = tree_totals(program_pid)
        totals["t"] = time.monotonic() - started
        timeline.append(totals)
        if step and step < steps:
            log(f"run {run}: hidden {totals['t']:.0f} s, PSS {totals['pss_mb']:.1f} MB, "
                f"CPU {totals['cpu_s'] - timeline[0]['cpu_s']:.2f} s")
    return timeline


def parse_options(arguments):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "src", "main", "kinetta"),
                        help="a build that allows automation (scripts/build --tests)")
    parser.add_argument("--dist", default=os.path.join(ROOT, "web", "dist"), help="the built page")
    parser.add_argument("--runs", type=int, default=3, help="runs, each with a fresh home")
    parser.add_argument("--hidden", type=float, default=600, help="seconds hidden in the tray")
    parser.add_argument("--settle", type=float, default=10, help="seconds after sign-in before measuring")
    parser.add_argument("--reminders", type=int, default=5, help="reminders per run")
    parser.add_argument("--second-launches", type=int, default=3, help="second launches per run")
    parser.add_argument("--sample-every", type=float, default=60, help="seconds between hidden samples")
    parser.add_argument("--quick", action="store_true", help="short smoke run: 2 runs, 20 s hidden (explicit options still apply)")
    parser.add_argument("--json", help="also write every measurement here")
    if "--quick" in arguments:
        parser.set_defaults(runs=2, hidden=20, settle=3, sample_every=10)
    return parser.parse_args(arguments)


def main(arguments):
    options = parse_options(arguments)
    if not os.access(options.program, os.X_OK):
        raise SystemExit(f"no program at {options.program}: run scripts/build --tests first")
    log = lambda text: print(text, file=sys.stderr, flush=True)  # noqa: E731
    sizes = shipped_sizes(options.dist)
    notifications = TimedNotifications()
    TrayHost()
    runs = []
    for run in range(1, options.runs + 1):
        runs.append(one_run(run, options, notifications, log))
        if options.json:  # after every run, so a failed run leaves the others
            with open(options.json, "w") as file:
                json.dump({"options": vars(options), "runs": runs, "sizes": sizes}, file, indent=1)
    print_report(runs, sizes, options)


if __name__ == "__main__":
    main(sys.argv[1:])
