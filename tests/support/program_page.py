"""The program's own page as the end-to-end scenarios work it: the shared page
driver, plus the page's clock and storage, date-time fields, viewport
screenshots at the window sizes the page is designed for, and a record of the
host's reminder events."""

import json
import os

from desktop_session import wait_for
from page_driver import ALERTS, ELEMENT, PageDriver

SCREEN_SIZES = [(1220, 880), (380, 700)]

PROMPT = "//section[@aria-label='Time to move']"
FIGURE = "//*[contains(@class,'countdown-ring')]/strong"


class ProgramPage(PageDriver):
    def run_async(self, body, timeout=60):
        """Runs an async function body and answers its value, or {error} when it throws."""
        return self.session.run_async(
            "const done = arguments[arguments.length - 1];"
            f"(async () => {{ {body} }})().then(done, (e) => done({{ error: String(e && e.message || e) }}));",
            timeout=timeout)

    def set_value(self, xpath, value):
        """For controls that take no typing through WebDriver (date and time
        pickers): sets the value as the control would and tells the page."""
        element = self.wait(xpath, xpath)
        self.run("""
            const [input, value] = arguments;
            const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            setter.call(input, value);
            input.dispatchEvent(new Event('input', { bubbles: true }));
            input.dispatchEvent(new Event('change', { bubbles: true }));""",
                 {ELEMENT: element}, value)

    def error_lines(self):
        return self.texts(ALERTS)

    def wait_idle(self, timeout=60):
        """No action of the page runs any more (the top bar stops saying so)."""
        wait_for("the page to finish its action",
                 lambda: self.text_of("//header[contains(@class,'topbar')]//*[contains(@class,'connection')]")
                 == "Your account", timeout=timeout)

    def now_ms(self):
        return self.run("return Date.now();")

    def local_minute(self, epoch_ms):
        """The date-time field value of a moment in the page's own time zone."""
        return self.run("""
            const moment = new Date(arguments[0]);
            return new Date(moment.getTime() - moment.getTimezoneOffset() * 60000).toISOString().slice(0, 16);""",
                        epoch_ms)

    def stored(self, key):
        text = self.run("return localStorage.getItem(arguments[0]);", key)
        return json.loads(text) if text else None

    def resize(self, width, height):
        self._call("POST", "/window/rect", {"width": width, "height": height})
        wait_for(f"a {width} x {height} viewport",
                 lambda: self.run("return [innerWidth, innerHeight];") == [width, height], timeout=10)

    def screenshots(self, folder, name):
        """The viewport at each designed size, then back to the main window's size."""
        os.makedirs(folder, exist_ok=True)
        for width, height in SCREEN_SIZES:
            self.resize(width, height)
            # Clicks scroll their target into view; a page is shown from its top.
            self.run_async("document.querySelectorAll('*').forEach((e) => { e.scrollTop = 0; });"
                           "window.scrollTo(0, 0);"
                           "await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));")
            self.session.screenshot(os.path.join(folder, f"{name}-{width}x{height}.png"))
        self.resize(*SCREEN_SIZES[0])

    # The host's reminder event as the page receives it, recorded beside the
    # page's own listener so a test sees when the host fired.
    def record_due_events(self):
        return self.run_async("""
            window.__e2eDue = window.__e2eDue || [];
            if (window.__e2eDueListening) return true;
            window.__e2eDueListening = true;
            const handler = window.hostBridge.transformCallback((event) => {
              window.__e2eDue.push({ token: event.payload, at: Date.now() });
            });
            await window.hostBridge.invoke('plugin:event|listen',
              { event: 'knt-reminder-due', target: { kind: 'Any' }, handler });
            return true;""")

    def due_events(self):
        return self.run("return window.__e2eDue || [];")
