"""The program's own page as a user works it, through WebDriver: find by
visible text, click with the pointer, type into fields, read lines back, and
take viewport screenshots at the window sizes the page is designed for."""

import json
import os

from desktop_session import wait_for

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
SCREEN_SIZES = [(1220, 880), (380, 700)]


def literal(text):
    """An XPath string literal (XPath has no escapes: pick the other quote)."""
    return f"'{text}'" if '"' in text else f'"{text}"'


def text_is(text):
    """XPath test for an element whose visible text is exactly `text`."""
    return f"normalize-space()={literal(text)}"


def button(text):
    """A button that is not disabled, also not by aria-disabled while busy."""
    return f"//button[{text_is(text)} and not(@disabled) and not(@aria-disabled)]"


def field(label):
    """The control inside the label whose caption starts with `label`."""
    control = "*[self::input or self::textarea or self::select]"
    return f"//label[starts-with(normalize-space(), {literal(label)})]//{control}"


PROMPT = "//section[@aria-label='Time to move']"
DIALOG = "//dialog[@open]"
STATUS = "//main//*[@role='status']"
FIGURE = "//*[contains(@class,'countdown-ring')]/strong"


class ProgramPage:
    def __init__(self, session):
        self.session = session

    def _call(self, method, path, body=None):
        return self.session._call(method, f"/session/{self.session.id}{path}", body)

    def run(self, script, *args):
        return self.session.run(script, *args)

    def run_async(self, body, timeout=60):
        """Runs an async function body and answers its value, or {error} when it throws."""
        return self.session.run_async(
            "const done = arguments[arguments.length - 1];"
            f"(async () => {{ {body} }})().then(done, (e) => done({{ error: String(e && e.message || e) }}));",
            timeout=timeout)

    def find_all(self, xpath):
        found = self._call("POST", "/elements", {"using": "xpath", "value": xpath})
        return [item[ELEMENT] for item in found]

    def wait(self, what, xpath, timeout=60):
        return wait_for(what, lambda: (self.find_all(xpath) or [None])[0], timeout=timeout)

    def wait_gone(self, what, xpath, timeout=60):
        wait_for(what, lambda: not self.find_all(xpath), timeout=timeout)

    def click(self, xpath, what=None, timeout=60):
        element = self.wait(what or xpath, xpath, timeout)
        self._call("POST", f"/element/{element}/click", {})

    def type_into(self, xpath, text):
        element = self.wait(xpath, xpath)
        self._call("POST", f"/element/{element}/clear", {})
        self._call("POST", f"/element/{element}/value", {"text": text})

    def set_value(self, xpath, value):
        """For controls that take no typing through WebDriver (date and time
        pickers): sets the value as the control would and tells the page."""
        element = self.wait(xpath, xpath)
        self.run("""
            const [input, value] = arguments;
            const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            setter.call(input, value);
            input.dispatchEvent(new Event('input', { bubbles: true }));
            input.dispatchEvent(new Event('change', { bubbles: true }));""", {ELEMENT: element}, value)

    def text_of(self, xpath):
        found = self.find_all(xpath)
        if not found:
            return None
        return self._call("GET", f"/element/{found[0]}/text")

    def texts(self, xpath):
        return [self._call("GET", f"/element/{e}/text") for e in self.find_all(xpath)]

    def wait_text(self, what, xpath, expected, timeout=60):
        """Waits until the element's text reads `expected`; the failure names what it read."""
        seen = []

        def reads_expected():
            seen.append(self.text_of(xpath))
            return seen[-1] == expected

        try:
            wait_for(what, reads_expected, timeout=timeout)
        except AssertionError:
            raise AssertionError(f"gave up waiting for {what}: wanted {expected!r}, read {seen[-1]!r}; "
                                 f"page errors: {self.error_lines()}") from None

    def error_lines(self):
        return self.texts("//*[@role='alert']")

    def navigate(self, page):
        self.click(f"//nav[@aria-label='Main navigation']//button[{text_is(page)}]", f"the {page} button")
        self.wait(f"the {page} page", f"//nav//button[{text_is(page)} and @aria-current='page']")

    def wait_idle(self, timeout=60):
        """No action of the page runs any more (the top bar stops saying so)."""
        wait_for("the page to finish its action",
                 lambda: self.text_of("//header[contains(@class,'topbar')]//*[contains(@class,'connection')]")
                 == "Your account", timeout=timeout)

    def reload(self):
        self._call("POST", "/refresh", {})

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
