#!/usr/bin/python3
"""The page's flows in the real program against the local cloud: a new user
walks Today, Start my day and Log activity by keyboard alone, previews the
reminder voice through the host (and sees why nothing plays once the sound
server is gone), edits a catalogue move and sees it merged
after a reload, imports a work-timer export (and nothing more the second
time), copies the assistant's address (page scripts reach the clipboard only
through that click) and revokes an assistant connection."""

import json
import os
import shutil
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from audio_sink import NullAudioSink  # noqa: E402
from desktop_session import NotificationServer, TrayHost, clipboard_text, set_clipboard_text, wait_for  # noqa: E402
from fixed_port_cloud import LocalCloud  # noqa: E402
from page_driver import ALERTS, STATUS, PageDriver, dialog, enabled_button, labelled, text_is  # noqa: E402
from slatebook_export import generated_export  # noqa: E402
from webdriver_session import WebDriverSession  # noqa: E402

IDENTIFIER = "nz.tarnwick.kinettaapp"
COUNT_LINE = "//p[contains(@class,'move-count')]"
RHYTHM = "//section[h2[normalize-space()='Your rhythm']]"
REVIEW = dialog("Review your Slatebook import")
CONNECTION_ROW = "//div[contains(@class,'connection-row')]"


def card(name):
    return f"//article[contains(@class,'move-card')][.//h3[{text_is(name)}]]"


def sign_up(page, email, password):
    submit = "//section[contains(@class,'welcome-form')]//button[@type='submit' and not(@aria-disabled)]"
    page.wait("the welcome page, ready", f"//h2[{text_is('Hello, you.')}]")
    page.wait("the sign-in button, ready", submit)
    page.click(f"//button[{text_is('Create an account')}]")
    page.wait("the account form", f"//h2[{text_is('Make yourself at home.')}]")
    page.type_into("//input[@name='email']", email)
    page.type_into("//input[@name='password']", password)
    page.click(submit)
    page.wait("the signed-in shell", "//nav[@aria-label='Main navigation']", timeout=90)


def keyboard_walk(page, ctx):
    """Today, Start my day and Log activity by keyboard alone, the focus where a user expects it."""
    page.reload()
    page.wait("the Today page after the reload", f"//button[{text_is('Start my day')}]", timeout=90)
    # A fresh document: the keyboard starts at its top.
    for name in ["KinettaA LITTLE MORE MOVEMENT", "Today", "My moves", "Activity", "Settings", "Sign out",
                 "Log activity", "Start my day"]:
        page.press("Tab")
        page.wait_focus(f"Tab to {name!r}", name)

    page.press("Enter")
    page.wait_focus("the time of the day's start", "Time", "Start my day")
    page.press("Enter")
    page.wait_focus("the day button, once the day has started", "Take a break", timeout=90)
    page.wait_gone("the day dialog to close", "//dialog[@open]")
    ctx.screenshot("keyboard-day-started")

    page.press("Shift", "Tab")
    page.wait_focus("Shift+Tab to 'Log activity'", "Log activity")
    page.press("Enter")
    log = dialog("Log activity")
    page.wait_focus("the activity's name", "What did you do?", "Log activity")
    page.type_keys("Stretch by the window")
    page.press("Enter")
    page.wait_focus("'Log activity', once the activity is saved", "Log activity", timeout=90)
    page.wait_text("the saved status", STATUS, "Activity saved.")
    assert page.texts("//button[contains(@class,'activity-row')]//strong") == ["Stretch by the window"]

    page.press("Enter")
    page.wait_focus("the name of a second activity", "What did you do?", "Log activity")
    page.press("Escape")
    page.wait_focus("'Log activity', once the dialog is cancelled", "Log activity")
    page.wait_gone("the cancelled dialog to close", log)
    ctx.screenshot("keyboard-activity-logged")


def edit_catalogue_move(page, ctx):
    page.navigate("My moves")
    page.wait_text("a new user's library", COUNT_LINE, "40 of 40 moves · 5 enabled for reminders")
    page.click(f"{card('Push-ups')}//button[starts-with(normalize-space(),'Edit move')]")
    edit = dialog("Edit move")
    page.type_into(labelled("Amount", edit), "15")
    page.type_into(labelled("Random weight", edit), "3")
    page.type_into(labelled("A helpful note", edit), "Desk incline today.")
    page.click(enabled_button("Save move", edit))
    page.wait_gone("the move dialog to close", edit)
    page.wait_text("the saved status", STATUS, "Move saved.")

    page.reload()
    page.wait("the signed-in shell after the reload", "//nav[@aria-label='Main navigation']", timeout=90)
    page.navigate("My moves")
    push_ups = card("Push-ups")
    page.wait_text("the edited amount after the reload", f"{push_ups}//p[contains(@class,'move-amount')]", "15 reps")
    assert page.text_of(f"{push_ups}//p[contains(@class,'small')]") == "Random weight 3"
    assert page.text_of(f"{push_ups}//p[contains(@class,'muted')]") == "Desk incline today."
    assert len(page.find_all(push_ups)) == 1, "the edited move shows once, merged with the catalogue"
    page.wait_text("the count line after the reload", COUNT_LINE, "40 of 40 moves · 5 enabled for reminders")
    ctx.screenshot("my-moves-edited")


def preview_voice(page, ctx):
    # The host's bridge is frozen, so the commands are seen through what they
    # leave: prepare_reminder_voice writes the file, and the button reads
    # "Playing…" until preview_reminder_voice has answered.
    voices = os.path.join(ctx.data_home, IDENTIFIER, "reminder-voice")

    def written():
        return [name for name in os.listdir(voices) if name.endswith(".wav")] if os.path.isdir(voices) else []

    assert written() == [], written()
    page.navigate("Settings")
    page.click(enabled_button("Preview voice", RHYTHM))
    files = wait_for("the prepared voice file", written, timeout=90)
    page.wait("the preview button, ready again", enabled_button("Preview voice", RHYTHM), timeout=90)
    assert not page.find_all(f"{RHYTHM}//*[@role='alert']"), page.texts(ALERTS)
    assert not page.find_all(ALERTS), page.texts(ALERTS)
    assert len(files) == 1 and len(files[0]) == 68, files
    assert os.path.getsize(os.path.join(voices, files[0])) > 44, files
    ctx.screenshot("settings-voice-previewed")


def preview_voice_without_output(page, ctx):
    """With the only sound server gone there is no output: the preview says so under its button."""
    ctx.audio.close()
    page.navigate("Settings")
    page.click(enabled_button("Preview voice", RHYTHM))
    page.wait("the preview button, ready again", enabled_button("Preview voice", RHYTHM), timeout=90)
    page.wait_text("the playback failure under the button", f"{RHYTHM}//*[@role='alert']",
                   "Linux could not play the reminder audio.")
    assert page.texts(ALERTS) == ["Linux could not play the reminder audio."], page.texts(ALERTS)
    ctx.screenshot("settings-voice-without-output")


def import_history(page, ctx):
    export = os.path.join(ctx.home, "slatebook-export.json")
    with open(export, "w") as file:
        json.dump(generated_export(250), file)
    page.navigate("Settings")
    chooser = "//label[contains(@class,'file-input')]//input[@type='file']"
    counts = f"{REVIEW}//div[contains(@class,'import-counts')]/div"
    present = f"{REVIEW}//p[contains(normalize-space(),'already present.')]"
    for moves, rows, already, written in [(5, 245, 0, 250), (0, 0, 250, 0)]:
        page.choose_file(chooser, export)
        page.wait("the import review", REVIEW)
        assert page.texts(counts) == [f"{moves} moves", f"{rows} history records"], page.texts(counts)
        assert page.text_of(present).startswith(f"{already} already present."), page.text_of(present)
        if written:
            ctx.screenshot("import-review")
        page.check(labelled("This is my history and I want to add it to this account.", REVIEW))
        page.click(enabled_button("Import my history", REVIEW))
        page.wait_gone("the import review to close", REVIEW, timeout=120)
        page.wait_text("the import's count", STATUS, f"{written} records imported.", timeout=120)
    ctx.screenshot("import-done")


def copy_assistant_address(page, ctx):
    page.navigate("Settings")
    address = page.run("return [...document.querySelectorAll('input[readonly]')].map((i) => i.value)"
                       ".find((v) => v.endsWith('/mcp'))")
    assert address and address.startswith("http"), address
    set_clipboard_text("the user's own clipboard")
    # A script on its own, without a click, neither reads nor writes it.
    attempts = ctx.session.run_async("""
      const done = arguments[arguments.length - 1];
      const outcome = (promise) => promise.then((value) => `allowed ${value ?? ''}`, (e) => e.name);
      const field = document.createElement('textarea');
      field.value = 'copied by a script';
      document.body.append(field);
      field.select();
      const copied = document.execCommand('copy');
      field.remove();
      Promise.all([outcome(navigator.clipboard.readText()), outcome(navigator.clipboard.writeText('written by a script'))])
        .then(([read, written]) => done({ copied, read, written }));""", timeout=20)
    assert attempts == {"copied": False, "read": "NotAllowedError", "written": "NotAllowedError"}, attempts
    assert clipboard_text() == "the user's own clipboard", clipboard_text()

    page.click(enabled_button("Copy address"))
    page.wait("the button to say so", enabled_button("Copied"))
    assert clipboard_text() == address, clipboard_text()


def revoke_connection(page, ctx):
    page.navigate("Settings")
    page.wait("the empty connections list", f"//p[{text_is('No active connections.')}]")
    uid = ctx.cloud.account_id(ctx.email, ctx.password)
    ctx.cloud.add_connection(uid, "Claude", ["read", "activities:write"], int(time.time()) + 30 * 86400)
    # The panel asks the service for the list each time Settings opens.
    page.navigate("Today")
    page.navigate("Settings")
    row = f"{CONNECTION_ROW}[.//strong[{text_is('Claude')}]]"
    page.wait("the assistant connection", row)
    ctx.screenshot("connections-listed")
    page.click(enabled_button("Revoke", row))
    page.wait_gone("the revoked connection to leave the list", row)
    page.navigate("Today")
    page.navigate("Settings")
    page.wait("the list, reloaded without the connection", f"//p[{text_is('No active connections.')}]")
    assert not page.find_all(CONNECTION_ROW), page.texts(CONNECTION_ROW)
    assert not page.find_all(ALERTS), page.texts(ALERTS)
    ctx.screenshot("connections-revoked")


class Context:
    def __init__(self, session, cloud, artifacts):
        self.session, self.cloud, self.artifacts = session, cloud, artifacts
        self.audio = None
        self.home = tempfile.mkdtemp(prefix="kinetta-pages-home-")
        self.data_home = os.path.join(self.home, "data")
        self.email = f"pages.{int(time.time() * 1000)}@example.com"
        self.password = "a patient password"

    def screenshot(self, name):
        self.session.screenshot(os.path.join(self.artifacts, f"{name}.png"))


FLOWS = [keyboard_walk, edit_catalogue_move, preview_voice, preview_voice_without_output, import_history, copy_assistant_address,
         revoke_connection]


def main(program, artifacts):
    os.makedirs(artifacts, exist_ok=True)
    cloud = LocalCloud()
    ctx = Context(None, cloud, artifacts)
    runtime = os.path.join(ctx.home, "run")
    os.mkdir(runtime, 0o700)
    # The program's only sound output: a private server that a flow stops.
    ctx.audio = NullAudioSink(os.path.join(ctx.home, "pulse"))
    env = dict(os.environ, HOME=ctx.home, XDG_DATA_HOME=ctx.data_home, XDG_RUNTIME_DIR=runtime,
               LANG="C.UTF-8", **ctx.audio.client_env())
    NotificationServer()
    TrayHost()
    failures = []
    cloud.start()
    try:
        ctx.session = WebDriverSession(program, env)
        page = PageDriver(ctx.session)
        try:
            sign_up(page, ctx.email, ctx.password)
            for flow in FLOWS:
                try:
                    flow(page, ctx)
                    print(f"{flow.__name__}: ok")
                except Exception:
                    failures.append(flow.__name__)
                    print(f"{flow.__name__}: FAILED\n{traceback.format_exc()}")
                    try:
                        ctx.screenshot(f"{flow.__name__}-failed")
                        # Leave no dialog over the page for the next flow.
                        page.run("document.querySelectorAll('dialog[open]').forEach((d) => d.close());")
                    except AssertionError:
                        pass
        finally:
            ctx.session.close()
    finally:
        cloud.stop()
        ctx.audio.close()
        shutil.rmtree(ctx.home, ignore_errors=True)
        shutil.rmtree(cloud.state_dir, ignore_errors=True)
    if failures:
        sys.exit(f"program pages: failed {', '.join(failures)}")
    print("program pages: ok")


if __name__ == "__main__":
    main(*sys.argv[1:3])
