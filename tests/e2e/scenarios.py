"""The road of one reminder, walked by a user of the real program: each
scenario takes up where the one before left the account and its day."""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from desktop_session import request_close, wait_for
from page_driver import STATUS, enabled_button, labelled, text_is
from program_page import FIGURE, PROMPT

PHRASE = "Kinetta. The chair can wait."
BODY = "Time for 5 minutes of EXO cycle."
ONLY_MOVE = "EXO cycle"
OTHER_STARTERS = ["Kettlebell swings", "Goblet squats", "Push-ups", "A little walk"]
LOGGED = "Nice one. Movement logged."
SAVED = "Preferences saved. Changing the interval starts a fresh countdown now; breaks keep it paused."
HERE = os.path.dirname(os.path.abspath(__file__))


def sign_up_and_set_up(ctx):
    page = ctx.page
    ctx.step("the welcome page offers sign-in once the account service is ready")
    page.wait("the welcome heading", f"//h2[{text_is('Hello, you.')}]")
    page.wait("an enabled sign-in button", enabled_button("Sign in"))
    ctx.screenshots("welcome")

    ctx.step("a new user creates an account")
    page.click(enabled_button("Create an account"))
    page.wait("the sign-up heading", f"//h2[{text_is('Make yourself at home.')}]")
    page.type_into(labelled("Email"), ctx.account["email"])
    page.type_into(labelled("Password"), ctx.account["password"])
    page.click(enabled_button("Create account"))
    page.wait("the signed-in shell", "//nav[@aria-label='Main navigation']", timeout=90)
    page.wait_text("the new user's Today page", FIGURE, "Let’s go")

    ctx.step("My moves: only EXO cycle stays on, so the round's move is known")
    page.navigate("My moves")
    for name in OTHER_STARTERS:
        page.click(f"//input[@aria-label='Enable {name}' and not(@disabled)]", f"the switch of {name}")
        page.wait(f"{name} switched off", f"//article[contains(@class,'disabled')][.//h3[{text_is(name)}]]")
        page.wait_idle()
    page.wait_text("the move count", "//*[contains(@class,'move-count')]", "40 of 40 moves · 1 enabled for reminders")
    ctx.screenshots("my-moves")

    ctx.step("Settings: reminders every 5 active minutes")
    page.navigate("Settings")
    page.type_into(labelled("Remind me every"), str(ctx.interval_minutes))
    page.click(enabled_button("Save preferences"))
    page.wait_text("the saved preferences", STATUS, SAVED)
    page.wait_text("the example reminder", "//*[contains(@class,'reminder-preview')]/p[2]", BODY)
    ctx.screenshots("settings")


def scenario_new_user_reminded(ctx):
    """(1) A new user starts the day 4 minutes back with a 5-minute interval;
    the host fires, the page confirms, the notification arrives, the prompt
    shows; Done logs the move and restarts the countdown; a reload brings no
    second notification for the round."""
    page = ctx.page
    sign_up_and_set_up(ctx)

    ctx.step("Today: start the day with its start time set 4 minutes back")
    page.navigate("Today")
    page.record_due_events()
    ctx.start_day(page.now_ms() - 4 * 60_000)
    page.wait_text("the working day's status", "//*[contains(@class,'status-pill')]", "YOUR DAY IS UNDERWAY")

    ctx.step("the host fires within two minutes and the page confirms: the notification arrives")
    event = ctx.wait_due_event(0, timeout=150)
    shown = ctx.wait_notification(1)
    assert (shown["summary"], shown["body"]) == (PHRASE, BODY), shown
    assert shown["hints"].get("sound-name") and not shown["hints"].get("suppress-sound"), shown["hints"]
    record = wait_for("the round to be marked delivered", lambda: (r := ctx.planned()) and r["delivered"] and r)
    assert record["exercise"]["name"] == ONLY_MOVE, record
    assert event["token"], event

    ctx.step("the Today page shows the due prompt")
    page.wait_text("the due prompt's move", f"{PROMPT}//h2", ONLY_MOVE)
    assert page.text_of(f"{PROMPT}//*[contains(@class,'reminder-line')]") == PHRASE
    page.wait_text("the due figure", FIGURE, "Kinetta!")
    ctx.screenshots("today-due")

    ctx.step("a reload derives the prompt again and brings no second notification for the round")
    page.reload()
    page.wait_text("the due prompt after the reload", f"{PROMPT}//h2", ONLY_MOVE, timeout=90)
    page.record_due_events()
    page.wait_idle()
    time.sleep(8)  # a round scheduled again would fall due at once: give it the chance to show
    assert len(ctx.notifications.shown) == 1, ctx.notifications.shown
    assert ctx.planned()["round"] == record["round"] and ctx.planned()["delivered"], ctx.planned()

    ctx.step("Done logs the move and restarts the countdown")
    page.click(enabled_button("Done", PROMPT))
    page.wait_text("the status line", STATUS, LOGGED)
    page.wait_gone("the prompt to leave", PROMPT)
    page.wait_text("the restarted countdown", FIGURE, "5 min")
    assert page.texts("//*[contains(@class,'activity-row')]//strong") == [ONLY_MOVE]
    stored = ctx.cloud.records(ctx.uid(), "activities")
    assert [(a["name"], a["status"]) for a in stored] == [(ONLY_MOVE, "done")], stored
    ctx.screenshots("today-logged")
    page.navigate("Activity")
    page.wait("the logged move in Activity", f"//main//*[{text_is(ONLY_MOVE)}]")
    ctx.screenshots("activity")
    page.navigate("Today")


def scenario_spoken_reminder(ctx):
    """(2) With the spoken reminder on, the voice is prepared and played and
    the notification is silent."""
    page = ctx.page
    ctx.step("Settings: read the phrase and exercise aloud")
    page.navigate("Settings")
    page.click("//input[@name='speak' and not(@disabled)]", "the speech check box")
    page.click(enabled_button("Save preferences"))
    page.wait_text("the saved preferences", STATUS, SAVED)

    ctx.step("a new round falls due with the speaker listening")
    ctx.audio.start_listening()
    events_before = len(page.due_events())
    due = ctx.start_round(lead_seconds=15)
    ctx.wait_planned(due)
    ctx.wait_due_event(events_before, timeout=(due - page.now_ms()) / 1000 + 90)

    ctx.step("the notification is silent")
    shown = ctx.wait_notification(2)
    assert (shown["summary"], shown["body"]) == (PHRASE, BODY), shown
    assert shown["hints"].get("suppress-sound") is True and "sound-name" not in shown["hints"], shown["hints"]

    ctx.step("the voice file was prepared and is played")
    spoken = f"{PHRASE} {BODY}"
    voice = os.path.join(ctx.data_dir, "reminder-voice", hashlib.sha256(spoken.encode()).hexdigest() + ".wav")
    assert os.path.getsize(voice) > 44, voice
    wait_for("the spoken reminder on the speaker", lambda: ctx.audio.heard_seconds() >= 1.0, timeout=30)
    ctx.audio.stop_listening()


def scenario_answered_in_browser(ctx):
    """(3) The same account in a plain browser answers the round with Done
    before the desktop's reminder falls due: the host's reminder is refused
    and no notification shows."""
    page = ctx.page
    ctx.step("the desktop plans a new round")
    events_before = len(page.due_events())
    due = ctx.start_round(lead_seconds=40)
    ctx.wait_planned(due)
    activities_before = len(ctx.cloud.records(ctx.uid(), "activities"))
    notifications_before = len(ctx.notifications.shown)

    ctx.step("a browser device takes the reminders over and answers the round with Done")
    # The browser's clock starts just past the round's due time, so its prompt shows once it has the reminders.
    lead_ms = due - int(time.time() * 1000) + 1_000
    device = subprocess.run(
        ["node", os.path.join(HERE, "browser_device.mjs"),
         json.dumps({**ctx.account, "leadMs": lead_ms,
                     "screenshot": os.path.join(ctx.artifacts, "browser-done-1220x880.png")})],
        capture_output=True, text=True, timeout=180)
    assert device.returncode == 0, device.stderr[-3000:]
    answered = json.loads(device.stdout.strip().splitlines()[-1])
    assert answered["move"] == ONLY_MOVE and answered["status"] == LOGGED, answered
    assert answered["doneAt"] < due, f"the browser answered only after the desktop's due time: {answered}"
    stored = ctx.cloud.records(ctx.uid(), "activities")
    assert len(stored) == activities_before + 1, stored

    ctx.step("the host fires; the page looks at the day afresh and refuses")
    event = ctx.wait_due_event(events_before, timeout=(due - page.now_ms()) / 1000 + 90)
    wait_for("the desktop to drop its plan for the round", lambda: ctx.planned() is None, timeout=60)
    probe = page.run_async("return await window.hostBridge.invoke('confirm_reminder', "
                           f"{{ confirmation: {json.dumps(event['token'])}, allow: true }});")
    assert probe is False, f"the host still held the refused reminder: {probe}"

    ctx.step("no notification shows")
    time.sleep(3)
    assert len(ctx.notifications.shown) == notifications_before, ctx.notifications.shown[notifications_before:]
    page.wait("the desktop's note that reminders are elsewhere",
              f"//*[{text_is('Reminders are set for another device. You can pause or end your day here.')}]")


def scenario_hidden_window(ctx):
    """(4) Closing the window hides it; the reminder still arrives; a second
    launch shows the window."""
    page = ctx.page
    ctx.step("the desktop plans a new round")
    notifications_before = len(ctx.notifications.shown)
    due = ctx.start_round(lead_seconds=15)
    ctx.wait_planned(due)
    windows = ctx.windows()
    assert len(windows) == 1, windows

    ctx.step("closing the window hides it and the program keeps running")
    request_close(windows[0])
    wait_for("the window to hide", lambda: not ctx.windows())

    ctx.step("the reminder still arrives")
    shown = wait_for("the reminder while hidden", lambda: len(ctx.notifications.shown) > notifications_before
                     and ctx.notifications.shown[notifications_before], timeout=(due / 1000 - time.time()) + 90)
    assert (shown["summary"], shown["body"]) == (PHRASE, BODY), shown
    assert not ctx.windows(), "the reminder must not show the window"

    ctx.step("a second launch shows the window")
    assert ctx.launch_again() == 0
    wait_for("the window to show again", lambda: ctx.windows() == windows)
    page.wait_text("the delivered round's prompt", f"{PROMPT}//h2", ONLY_MOVE)
    ctx.screenshots("today-after-second-launch")


def scenario_domain_vectors(ctx):
    """(5) The page domain's vectors give the same results inside the
    program's web view as in Node."""
    ctx.step("bundle the vector runner and evaluate it in Node")
    folder = tempfile.mkdtemp(prefix="kinetta-vectors-")
    subprocess.run(["node", os.path.join(HERE, "domain_vectors.mjs"), folder], check=True, timeout=180)
    with open(os.path.join(folder, "node-results.json")) as file:
        in_node = json.load(file)
    with open(os.path.join(folder, "vectors.js")) as file:
        bundle = file.read()
    shutil.rmtree(folder)

    ctx.step("evaluate the same bundle in the program's web view")
    # As text, so the engine's own key order survives the trip through WebDriver.
    in_view = json.loads(ctx.page.run(bundle + "\nreturn JSON.stringify(kntVectors.runVectors());"))
    key = lambda r: (r["suite"], r["name"])  # noqa: E731
    assert [key(r) for r in in_view] == [key(r) for r in in_node], "the web view ran other vectors"
    differ = [(n["suite"], n["name"], n["actual"], v["actual"])
              for n, v in zip(in_node, in_view) if json.dumps(n["actual"]) != json.dumps(v["actual"])
              or n["pass"] != v["pass"]]
    assert not differ, "results differ from Node (suite, name, Node, web view):\n" + "\n".join(map(str, differ))
    failing = [key(r) for r in in_view if not r["pass"]]
    assert not failing, f"vectors failing in both: {failing}"
    print(f"    {len(in_view)} vectors agree", flush=True)


SCENARIOS = [
    ("1 new user reminded", scenario_new_user_reminded),
    ("2 spoken reminder", scenario_spoken_reminder),
    ("3 answered in a browser", scenario_answered_in_browser),
    ("4 hidden window", scenario_hidden_window),
    ("5 domain vectors in the web view", scenario_domain_vectors),
]


def run_all(ctx, only=None):
    """Runs every scenario (or those whose numbers are in `only`); answers
    the failures as (name, step, message)."""
    failures = []
    for name, scenario in SCENARIOS:
        if only and name.split()[0] not in only:
            continue
        print(f"scenario {name}", flush=True)
        ctx.current_step = ""
        try:
            scenario(ctx)
            print(f"scenario {name}: ok", flush=True)
        except Exception as error:  # report and go on: later scenarios may still tell something
            message = f"{type(error).__name__}: {error}"
            failures.append((name, ctx.current_step, message))
            print(f"scenario {name}: FAILED at step '{ctx.current_step}': {message}", file=sys.stderr, flush=True)
            try:
                ctx.page.session.screenshot(os.path.join(ctx.artifacts, f"failed-{name.split()[0]}.png"))
            except Exception:
                pass
    return failures
