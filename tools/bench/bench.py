#!/usr/bin/python3
"""Measures Kinetta as its user has it, beside the engine's floor (a bare
GTK 3 + WebKitGTK window with the same web view settings) in the same run:
CPU, context switches and memory shown on Today and idle, and hidden in the
tray; a plain launch to first paint; second launch; reminder latency; the
page's shipped size. The user is an account with a long history, every move
enabled and a working day under way (realistic_user.py). Expects a private X
server and session bus (scripts/bench provides both) and the local cloud on
the ports the build was made for."""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import floor  # noqa: E402
import idle_cost  # noqa: E402
from bundle_sizes import shipped_sizes  # noqa: E402
from desktop_session import NotificationServer, TrayHost, visible_windows, wait_for  # noqa: E402
from launches import hide, plain_launch, second_launch  # noqa: E402
from processes import children_running, descendants, gone, graphics_libraries  # noqa: E402
from program_page import ProgramPage  # noqa: E402
from realistic_user import make_realistic, today_page  # noqa: E402
from report import print_report  # noqa: E402
from webdriver_session import WebDriverSession  # noqa: E402

PRODUCT = "Kinetta"
ACCOUNTS = ("realistic", "empty")
# Read by automation builds only: the WebDriver launch renders as a plain
# launch does (no GPU compositing); it can take no screenshots then.
PLAIN_RENDERING = {"KINETTA_AUTOMATION_PLAIN_RENDERING": "1"}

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


def private_env(home):
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    return dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                XDG_RUNTIME_DIR=runtime, LANG="en_NZ.UTF-8", GST_AUDIOSINK="fakesink")


def window_size():
    with open(os.path.join(ROOT, "app.config.json")) as file:
        window = json.load(file)["window"]
    return window["width"], window["height"]


def web_process_graphics(root):
    """The graphics libraries of the web process below `root`."""
    for pid in descendants(root):
        try:
            if os.path.basename(os.readlink(f"/proc/{pid}/exe")) == "WebKitWebProcess":
                return graphics_libraries(pid)
        except OSError:
            pass
    return None


def reminder_latency(session, notifications, name):
    title = f"Benchmark reminder {name}"
    answer = session.run_async(REMIND, title, 300, timeout=30)
    if not isinstance(answer, dict) or answer.get("error") or answer.get("confirmed") is not True:
        raise AssertionError(f"the reminder was not delivered: {answer}")
    arrived = wait_for("the notification", lambda: notifications.arrivals.get(title))
    return {"total_s": arrived - answer["dueMs"] / 1000, "to_page_s": (answer["eventMs"] - answer["dueMs"]) / 1000}


class Floor:
    """The bare window, running beside the program while both are measured."""

    def __init__(self, program):
        self.home = tempfile.mkdtemp(prefix="kinetta-bench-floor-")
        self.env = private_env(self.home)
        width, height = window_size()
        self.process = floor.start(program, (width, height), width + 40, self.env)
        self.window = wait_for("the floor's window", lambda: visible_windows(floor.TITLE))[0]

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class ProgramSession:
    """The program launched through WebDriver in `env`, rendering as a plain
    launch does; it quits when the session closes."""

    def __init__(self, program, env):
        self.session = WebDriverSession(program, dict(env, **PLAIN_RENDERING))
        self.page = ProgramPage(self.session)
        self.pid = wait_for("the program", lambda: children_running(self.session.driver.pid, program))[0]

    def close(self):
        self.session.close()
        wait_for("the program to quit", lambda: gone(self.pid), timeout=30)


def set_up(run, account, options, env, home, notifications, log):
    """Signs up, times the reminders and makes the account what it stands for."""
    program = ProgramSession(options.program, env)
    try:
        failure = program.session.run_async(SIGN_UP, f"bench-{account}-{run}-{int(time.time())}@example.com",
                                            "benchmark-password", timeout=120)
        if failure:
            raise AssertionError(f"sign-up failed: {failure}")
        # Before the day starts: the host holds one pending reminder, and the
        # day's own must be the one left waiting.
        latencies = [reminder_latency(program.session, notifications, f"{run}.{account}.{i}")
                     for i in range(options.reminders)]
        if account == "realistic":
            log(f"run {run}: making the realistic user")
            make_realistic(program.page, home, log)
    finally:
        program.close()
    return {"reminder_s": [latency["total_s"] for latency in latencies],
            "reminder_to_page_s": [latency["to_page_s"] for latency in latencies]}


def measure_idle(run, account, options, env, floor_program, log):
    """A new launch, as on any morning, shown on Today and idle, then hidden in
    the tray, with the floor beside it over the same stretches."""
    result = {}
    program = ProgramSession(options.program, env)
    bare = None
    try:
        today_page(program.page)
        bare = Floor(floor_program)
        roots = {"kinetta": program.pid, "floor": bare.process.pid}
        time.sleep(options.settle)
        result["automated_graphics"] = web_process_graphics(program.pid)
        result["shown"] = idle_cost.over(roots, options.shown, every=options.shown)
        log(f"run {run}, {account}: shown on Today, idle: " + _summary(result["shown"]))

        window = wait_for("the main window", lambda: visible_windows(PRODUCT))[0]
        hide(window, PRODUCT)
        result["second_launch_s"] = [second_launch(options.program, env, window, PRODUCT)
                                     for _ in range(options.second_launches)]
        hide(bare.window, floor.TITLE)
        result["hidden_visibility"] = program.session.run("return document.visibilityState")
        result["hidden"] = idle_cost.over(roots, options.hidden, log, every=options.sample_every)
        log(f"run {run}, {account}: hidden in the tray: " + _summary(result["hidden"]))
    finally:
        program.close()
        if bare:
            bare.close()
    return result


def measure_account(run, account, options, floor_program, notifications, log):
    """One account in a fresh home: set up, measured idle, then launched plainly."""
    home = tempfile.mkdtemp(prefix="kinetta-bench-")
    try:
        env = private_env(home)
        result = set_up(run, account, options, env, home, notifications, log)
        result.update(measure_idle(run, account, options, env, floor_program, log))
        graphics = {}
        result["plain_launch"] = plain_launch([options.program], env, PRODUCT,
                                              inspect=lambda pid: graphics.update(libraries=web_process_graphics(pid)))
        result["plain_graphics"] = graphics.get("libraries")
        launch = result["plain_launch"]
        log(f"run {run}, {account}: plain launch: window {launch['window_shown_s'] * 1000:.0f} ms, first paint "
            f"{launch['first_paint_s'] * 1000:.0f} ms, content {launch['content_s'] * 1000:.0f} ms")
        return result
    finally:
        shutil.rmtree(home, ignore_errors=True)


def _summary(costs):
    return "; ".join(f"{name} {c['cpu_percent']:.3f} % CPU, {c['switches_per_s']:.1f} switches/s, "
                     f"{c['resident_once_mb']:.1f} MB" for name, c in costs.items())


def one_run(run, options, floor_program, notifications, log):
    home = tempfile.mkdtemp(prefix="kinetta-bench-floor-")
    try:
        width, height = window_size()
        result = {"floor_launch": plain_launch(floor.command(floor_program, (width, height), 0),
                                               private_env(home), floor.TITLE)}
    finally:
        shutil.rmtree(home, ignore_errors=True)
    launch = result["floor_launch"]
    log(f"run {run}: floor's plain launch: window {launch['window_shown_s'] * 1000:.0f} ms, first paint "
        f"{launch['first_paint_s'] * 1000:.0f} ms")
    result["accounts"] = {account: measure_account(run, account, options, floor_program, notifications, log)
                          for account in options.accounts}
    return result


def parse_options(arguments):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "src", "main", "kinetta"),
                        help="a build that allows automation (scripts/build --tests)")
    parser.add_argument("--dist", default=os.path.join(ROOT, "web", "dist"), help="the built page")
    parser.add_argument("--runs", type=int, default=3, help="runs, each with a fresh home")
    parser.add_argument("--accounts", type=_accounts, default=["realistic"],
                        help="accounts measured in each run, comma-separated: realistic (500 activities over "
                             "30 days, every move enabled, a day under way), empty (a new account)")
    parser.add_argument("--shown", type=float, default=60, help="seconds shown on Today, idle")
    parser.add_argument("--hidden", type=float, default=600, help="seconds hidden in the tray")
    parser.add_argument("--settle", type=float, default=10, help="seconds on Today before measuring")
    parser.add_argument("--reminders", type=int, default=5, help="reminders per run")
    parser.add_argument("--second-launches", type=int, default=3, help="second launches per run")
    parser.add_argument("--sample-every", type=float, default=60, help="seconds between hidden samples")
    parser.add_argument("--quick", action="store_true",
                        help="short smoke run: 2 runs, 10 s shown, 20 s hidden (explicit options still apply)")
    parser.add_argument("--json", help="also write every measurement here")
    if "--quick" in arguments:
        parser.set_defaults(runs=2, shown=10, hidden=20, settle=3, sample_every=10)
    return parser.parse_args(arguments)


def _accounts(text):
    accounts = [name.strip() for name in text.split(",") if name.strip()]
    unknown = [name for name in accounts if name not in ACCOUNTS]
    if unknown or not accounts:
        raise argparse.ArgumentTypeError(f"accounts are {', '.join(ACCOUNTS)}")
    return accounts


def main(arguments):
    options = parse_options(arguments)
    if not os.access(options.program, os.X_OK):
        raise SystemExit(f"no program at {options.program}: run scripts/build --tests first")
    log = lambda text: print(text, file=sys.stderr, flush=True)  # noqa: E731
    sizes = shipped_sizes(options.dist)
    notifications = TimedNotifications()
    TrayHost()
    build = tempfile.mkdtemp(prefix="kinetta-bench-floor-build-")
    try:
        floor_program = floor.build(build)
        runs = []
        for run in range(1, options.runs + 1):
            runs.append(one_run(run, options, floor_program, notifications, log))
            if options.json:  # after every run, so a failed run leaves the others
                with open(options.json, "w") as file:
                    json.dump({"options": vars(options), "runs": runs, "sizes": sizes}, file, indent=1)
    finally:
        shutil.rmtree(build, ignore_errors=True)
    print_report(runs, sizes, options)


if __name__ == "__main__":
    main(sys.argv[1:])
