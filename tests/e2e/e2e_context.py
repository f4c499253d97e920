"""What the scenarios share: the running program and its page, the desktop
session's recorders, the local cloud, the account, and the day on screen."""

import math
import os
import subprocess
import time

from desktop_session import visible_windows, wait_for
from page_driver import dialog, enabled_button, labelled
from program_page import ProgramPage

MINUTE_MS = 60_000
PLANNED_KEY = "knt-planned-reminder-v1"


class E2EContext:
    def __init__(self, *, program, env, home, config, artifacts, session, notifications, audio, cloud):
        self.program = program
        self.env = env
        self.home = home
        self.product = config["identity"]["productName"]
        self.data_dir = os.path.join(home, "data", config["identity"]["identifier"])
        self.artifacts = artifacts
        self.session = session
        self.page = ProgramPage(session)
        self.notifications = notifications
        self.audio = audio
        self.cloud = cloud
        self.account = {"email": f"e2e.{int(time.time())}@example.com", "password": "a patient password"}
        self.interval_minutes = 5
        self.day_start_ms = None  # the start of the open day, a whole minute
        self.current_step = ""

    def step(self, description):
        """Names the step under way, so a failure says where it happened."""
        self.current_step = description
        print(f"  {time.strftime('%H:%M:%S')} {description}", flush=True)

    def screenshots(self, name):
        self.page.screenshots(self.artifacts, name)

    def uid(self):
        return self.cloud.account_id(self.account["email"], self.account["password"])

    def planned(self):
        return self.page.stored(PLANNED_KEY)

    def windows(self):
        return visible_windows(self.product)

    def launch_again(self):
        """A second launch of the program, as a user double-clicking it."""
        return subprocess.run([self.program], env=self.env, timeout=60).returncode

    # The day ------------------------------------------------------------

    def day_action(self, title, at_ms):
        """Opens a day action's dialog, sets its time and confirms it."""
        page = self.page
        page.click(enabled_button(title), f"the {title} button")
        page.wait(f"the {title} dialog", dialog(title))
        page.set_value(labelled("Time", dialog(title)), page.local_minute(at_ms))
        page.click(enabled_button("Confirm", dialog(title)), "Confirm")
        try:
            page.wait_gone(f"the {title} dialog to close", dialog(title), timeout=60)
        except AssertionError:
            raise AssertionError(f"{title} was refused: {page.error_lines()}") from None

    def start_day(self, start_ms):
        self.day_action("Start my day", start_ms)
        self.day_start_ms = start_ms

    def start_round(self, lead_seconds):
        """Ends the open day at its own start and starts a new one so far back
        (the dialogs take earlier times) that its first reminder falls due at
        the next whole minute at least `lead_seconds` from now; answers that
        due time. Rounds come in a minute or two instead of a full interval."""
        self.page.navigate("Today")
        self.page.record_due_events()
        if self.day_start_ms is not None:
            self.day_action("End my day", self.day_start_ms)
        now = self.page.now_ms()
        due = math.ceil((now + lead_seconds * 1000) / MINUTE_MS) * MINUTE_MS
        self.start_day(due - self.interval_minutes * MINUTE_MS)
        return due

    def wait_planned(self, due_ms, timeout=60):
        """The page has handed this round's reminder to the host."""
        return wait_for(f"the reminder due at {due_ms} to be scheduled", lambda: (
            (record := self.planned()) and round(record["due"]) == due_ms and not record["delivered"] and record),
            timeout=timeout)

    def wait_due_event(self, after_count, timeout):
        events = wait_for("the host's reminder event",
                          lambda: len(self.page.due_events()) > after_count and self.page.due_events(),
                          timeout=timeout)
        return events[after_count]

    def wait_notification(self, count, timeout=60):
        return wait_for(f"notification {count}",
                        lambda: len(self.notifications.shown) >= count and self.notifications.shown[count - 1],
                        timeout=timeout)
