#!/usr/bin/python3
"""The host's side of one reminder in the real program: the page schedules a
reminder due at once, receives knt-reminder-due, confirms it, and the desktop
notification arrives with the title, body and sound hints; a spoken reminder
is prepared, previewed and delivered silently, and its voice never starts when
the page cancels and stops it while the notification is being handed over."""

import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from audio_sink import NullAudioSink  # noqa: E402
from desktop_session import NotificationServer, TrayHost, wait_for  # noqa: E402
from webdriver_session import WebDriverSession  # noqa: E402

# Page-side steps through the injected bridge, as the page's own modules use it.
PAGE_HELPERS = """
window.__knt = {
  call: (cmd, args) => window.hostBridge.invoke(cmd, args),
  // The event for `token`, or null when none came within `ms`.
  due: (token, ms) => new Promise((resolve) => {
    const handler = window.hostBridge.transformCallback((event) => {
      if (event.payload === token) resolve(event);
    });
    window.hostBridge.invoke('plugin:event|listen',
      { event: 'knt-reminder-due', target: { kind: 'Any' }, handler });
    setTimeout(() => resolve(null), ms);
  }),
  // Schedules a reminder due now and confirms its event; answers what happened.
  // The page itself cancels the host's reminder once while it starts up, which
  // can land after ours, before its event or between the event and our
  // confirmation: then schedule again. A confirmation that keeps failing is
  // answered as it stands.
  remind: async (title, body, sound, voiceFile) => {
    let last = null;
    for (let attempt = 0; attempt < 10; attempt++) {
      const token = crypto.randomUUID();
      const due = window.__knt.due(token, 5000);
      const scheduled = await window.__knt.call('schedule_reminder',
        { dueMs: Date.now(), title, body, sound, voiceFile, confirmation: token });
      const event = await due;
      if (!event) continue;
      const confirmed = await window.__knt.call('confirm_reminder', { confirmation: token, allow: true });
      last = { scheduled, payload: event.payload, token, confirmed, again: null };
      if (!confirmed) continue;
      last.again = await window.__knt.call('confirm_reminder', { confirmation: token, allow: true });
      return last;
    }
    if (last) return last;
    throw new Error('the reminder never fell due');
  },
};
"""

# Confirms a reminder due now while the notification service answers nothing,
# and stops the voice while the confirmation waits.
STALLED_CONFIRMATION = """
for (let attempt = 0; attempt < 10; attempt++) {
  const token = crypto.randomUUID();
  const due = window.__knt.due(token, 5000);
  await window.__knt.call('schedule_reminder',
    { dueMs: Date.now(), title: 'Stalled', body: 'Never shown', sound: false, voiceFile: null, confirmation: token });
  if (!(await due)) continue;
  let confirmed = null;
  const confirming = window.__knt.call('confirm_reminder', { confirmation: token, allow: true })
    .then((value) => { confirmed = { value }; }, (e) => { confirmed = { error: e.message }; });
  await window.__knt.call('stop_reminder_voice', {});
  const answered_meanwhile = confirmed === null;
  await confirming;
  if (confirmed.value === false) continue;
  return { confirmed, answered_meanwhile };
}
throw new Error('the reminder never fell due');
"""


# Confirms a spoken reminder due now while the notification service holds its
# answers, then cancels the reminder and stops the voice, as the page does on
# sign-out, a settings change or a break. The confirmation's answer is left in
# window.__knt.confirming; null when the reminder never fell due.
WITHDRAWN_WHILE_HANDED_OVER = """
const file = arguments[0];
for (let attempt = 0; attempt < 10; attempt++) {
  const token = crypto.randomUUID();
  const due = window.__knt.due(token, 5000);
  await window.__knt.call('schedule_reminder',
    { dueMs: Date.now(), title: 'Withdrawn', body: 'Stopped while shown', sound: true, voiceFile: file, confirmation: token });
  if (!(await due)) continue;
  window.__knt.confirming = window.__knt.call('confirm_reminder', { confirmation: token, allow: true })
    .then((value) => ({ value }), (e) => ({ error: e.message }));
  await window.__knt.call('schedule_reminder', { dueMs: null, title: '', body: '', sound: false, voiceFile: null });
  await window.__knt.call('stop_reminder_voice', {});
  return token;
}
return null;
"""

def add_page_helpers(session):
    """Waits for the started page, then gives it PAGE_HELPERS."""
    wait_for("the page's bridge", lambda: session.run("return !!window.hostBridge && document.readyState === 'complete'"))
    # The page cancels any host reminder as it loads; let that settle first.
    wait_for("the start page", lambda: session.run("return !!document.querySelector('#root *')"))
    session.run(PAGE_HELPERS)


def run_async(session, body):
    return session.run_async(
        "const done = arguments[arguments.length - 1];"
        f"(async () => {{ {body} }})().then(done, (e) => done({{ error: e.message }}));")


def main(program, artifacts):
    os.makedirs(artifacts, exist_ok=True)
    home = tempfile.mkdtemp(prefix="kinetta-home-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    # A sound output, so that the spoken reminder can start.
    audio = NullAudioSink(os.path.join(home, "pulse"))
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", **audio.client_env())

    notifications = NotificationServer()
    TrayHost()
    session = WebDriverSession(program, env)
    try:
        add_page_helpers(session)

        title, body = "Kinetta. The chair can wait.", "Time for 5 minutes of EXO cycle."
        result = run_async(session, f"return await window.__knt.remind({json.dumps(title)}, {json.dumps(body)}, true, null);")
        assert result.get("error") is None, result
        assert result["scheduled"] is None and result["payload"] == result["token"], result
        assert result["confirmed"] is True and result["again"] is False, result
        shown = wait_for("the notification", lambda: notifications.shown and notifications.shown[-1])
        assert shown["summary"] == title and shown["body"] == body, shown
        assert shown["app"] == "Kinetta", shown
        assert shown["hints"].get("sound-name") and not shown["hints"].get("suppress-sound"), shown["hints"]

        quiet = run_async(session, "return await window.__knt.remind('Quiet', 'No sound', false, null);")
        assert quiet["confirmed"] is True, quiet
        shown = wait_for("the silent notification", lambda: len(notifications.shown) == 2 and notifications.shown[-1])
        assert shown["hints"].get("suppress-sound") is True and "sound-name" not in shown["hints"], shown

        spoken = run_async(session, """
          const file = await window.__knt.call('prepare_reminder_voice', { text: 'Kinetta. Time to move.' });
          const again = await window.__knt.call('prepare_reminder_voice', { text: 'Kinetta. Time to move.' });
          const preview = await window.__knt.call('preview_reminder_voice', { fileName: file });
          const stop = await window.__knt.call('stop_reminder_voice', {});
          const delivered = await window.__knt.remind('Spoken', 'With a voice', true, file);
          return { file, again, preview, stop, delivered };""")
        assert spoken.get("error") is None, spoken
        assert spoken["file"] == spoken["again"] and len(spoken["file"]) == 68 and spoken["file"].endswith(".wav"), spoken
        assert spoken["preview"] is None and spoken["stop"] is None, spoken
        assert spoken["delivered"]["confirmed"] is True, spoken
        shown = wait_for("the spoken reminder's notification", lambda: len(notifications.shown) == 3 and notifications.shown[-1])
        assert shown["hints"].get("suppress-sound") is True, shown
        voice_file = os.path.join(home, "data", "nz.tarnwick.kinettaapp", "reminder-voice", spoken["file"])
        assert os.path.getsize(voice_file) > 44, voice_file

        # The page withdraws a spoken reminder while its notification is being
        # handed over: the notification shows, the voice never starts, and the
        # confirmation says so.
        wait_for("the spoken reminder's voice to end", lambda: not audio.streams())
        for _ in range(5):
            notifications.hold()
            try:
                token = run_async(session, WITHDRAWN_WHILE_HANDED_OVER.replace("arguments[0]", json.dumps(spoken["file"])))
                assert token and not isinstance(token, dict), token
            finally:
                notifications.release()
            withdrawn = run_async(session, "return await window.__knt.confirming;")
            if withdrawn != {"value": False}:  # the cancel came first: nothing was shown
                break
        # A voice is started before the confirmation answers; look once more
        # a moment later for one that came after all.
        playing = [audio.streams()]
        time.sleep(1.0)
        playing.append(audio.streams())
        assert withdrawn == {"error": "The reminder voice was stopped before it started."}, withdrawn
        assert playing == [[], []], playing
        assert "Withdrawn" in [shown["summary"] for shown in notifications.shown], notifications.shown

        # A notification service that has stopped: the page is told so, other
        # commands are answered meanwhile, and once the service answers again
        # the notification it was sent too late never shows.
        notifications.hold()
        try:
            stalled = run_async(session, STALLED_CONFIRMATION)
        finally:
            notifications.release()
        assert stalled.get("error") is None, stalled
        assert stalled["confirmed"] == {"error": "The notification service does not answer"}, stalled
        assert stalled["answered_meanwhile"], "the window waited for the notification service"
        after = run_async(session, "return await window.__knt.remind('After', 'Shown again', false, null);")
        assert after["confirmed"] is True, after
        # The host sends notifications in turn: a late one would have come first.
        wait_for("the next notification", lambda: notifications.shown[-1]["summary"] == "After")
        assert "Stalled" not in [shown["summary"] for shown in notifications.shown], notifications.shown

        refused = run_async(session, "return await window.__knt.call('schedule_reminder', { dueMs: Date.now(), body: 'b', sound: false });")
        assert refused == {"error": "invalid args `title` for command `schedule_reminder`: command schedule_reminder missing required key title"}, refused
        print("host reminder: ok")
    finally:
        session.close()
        audio.close()


if __name__ == "__main__":
    main(*sys.argv[1:3])
