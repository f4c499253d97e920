"""The program's page as a user works it through WebDriver: find elements by
XPath, click them, type into fields, choose files, and read text back."""

from desktop_session import wait_for

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def literal(text):
    """An XPath string literal; typographic characters stay as they are."""
    if '"' not in text:
        return f'"{text}"'
    if "'" not in text:
        return f"'{text}'"
    pieces = text.split('"')
    return "concat(" + ", '\"', ".join(f'"{piece}"' for piece in pieces) + ")"


def text_is(text):
    return f"normalize-space()={literal(text)}"


def enabled_button(text, scope=""):
    """A button showing `text` that is neither disabled nor aria-disabled."""
    return f"{scope}//button[{text_is(text)} and not(@disabled) and not(@aria-disabled)]"


def labelled(caption, scope=""):
    """The control inside the label whose text starts with `caption`."""
    return (f"{scope}//label[starts-with(normalize-space(), {literal(caption)})]"
            "//*[self::input or self::textarea or self::select]")


def dialog(title):
    return f"//dialog[@open and @aria-label={literal(title)}]"


STATUS = "//main//*[contains(@class,'message') and @role='status']"

# WebDriver's codes for the keys a keyboard user presses.
KEYS = {"Tab": "\ue004", "Enter": "\ue007", "Escape": "\ue00c", "Shift": "\ue008", "Space": " "}

# The focused element as a user would name it (its label, else its text) and
# the dialog it is in: [name, dialog title or null].
FOCUSED = """
const element = document.activeElement;
if (!element || element === document.body) return ['(page)', null];
const label = element.closest('label');
const labelText = label
  ? [...label.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join('').trim()
  : '';
const dialog = element.closest('dialog');
return [element.getAttribute('aria-label') || labelText || element.textContent.trim(),
        dialog ? dialog.getAttribute('aria-label') : null];
"""
ALERTS = "//*[@role='alert']"


class PageDriver:
    def __init__(self, session):
        self.session = session

    def _call(self, method, path, body=None):
        return self.session._call(method, f"/session/{self.session.id}{path}", body)

    def run(self, script, *args):
        return self.session.run(script, *args)

    def find_all(self, xpath):
        # WebKit's driver fails a search with "stale element reference" when a
        # match leaves the page while it makes the handles: search again.
        for attempt in range(5):
            try:
                found = self._call("POST", "/elements", {"using": "xpath", "value": xpath})
                return [item[ELEMENT] for item in found]
            except AssertionError as error:
                if "stale element reference" not in str(error) or attempt == 4:
                    raise

    def wait(self, what, xpath, timeout=60):
        return wait_for(what, lambda: (self.find_all(xpath) or [None])[0], timeout=timeout)

    def wait_gone(self, what, xpath, timeout=60):
        wait_for(what, lambda: not self.find_all(xpath), timeout=timeout)

    def click(self, xpath, what=None):
        element = self.wait(what or xpath, xpath)
        self._call("POST", f"/element/{element}/click", {})

    def type_into(self, xpath, text):
        element = self.wait(xpath, xpath)
        self._call("POST", f"/element/{element}/clear", {})
        self._call("POST", f"/element/{element}/value", {"text": text})

    def check(self, xpath):
        element = self.wait(xpath, xpath)
        if not self._call("GET", f"/element/{element}/selected"):
            self._call("POST", f"/element/{element}/click", {})

    def choose_file(self, xpath, path):
        """Element Send Keys with a path, as a user picking the file would."""
        element = self.wait(xpath, xpath)
        self._call("POST", f"/element/{element}/value", {"text": path})

    def text_of(self, xpath):
        found = self.find_all(xpath)
        return self._call("GET", f"/element/{found[0]}/text") if found else None

    def texts(self, xpath):
        return [self._call("GET", f"/element/{e}/text") for e in self.find_all(xpath)]

    def wait_text(self, what, xpath, expected, timeout=60):
        """Waits until the element reads `expected`; the failure names what it read."""
        seen = [None]

        def reads_expected():
            seen[0] = self.text_of(xpath)
            return seen[0] == expected

        try:
            wait_for(what, reads_expected, timeout=timeout)
        except AssertionError:
            raise AssertionError(f"gave up waiting for {what}: wanted {expected!r}, read {seen[0]!r}; "
                                 f"alerts on the page: {self.texts(ALERTS)}") from None

    def navigate(self, page):
        self.click(f"//nav[@aria-label='Main navigation']//button[{text_is(page)}]", f"the {page} button")
        self.wait(f"the {page} page", f"//nav//button[{text_is(page)} and @aria-current='page']")

    def press(self, *keys):
        """Presses the keys together (e.g. "Shift", "Tab"), then lets them go, as the keyboard would."""
        values = [KEYS.get(key, key) for key in keys]
        actions = ([{"type": "keyDown", "value": value} for value in values]
                   + [{"type": "keyUp", "value": value} for value in reversed(values)])
        self._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def type_keys(self, text):
        """Types into whatever has the focus, one key at a time."""
        actions = []
        for character in text:
            actions += [{"type": "keyDown", "value": character}, {"type": "keyUp", "value": character}]
        self._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def focused(self):
        name, title = self.run(FOCUSED)
        return name, title

    def wait_focus(self, what, name, dialog_title=None, timeout=60):
        """Waits until the focus is on `name` (inside the dialog titled `dialog_title`, or outside any)."""
        seen = [None]

        def there():
            seen[0] = self.focused()
            return seen[0] == (name, dialog_title)

        try:
            wait_for(what, there, timeout=timeout)
        except AssertionError:
            raise AssertionError(f"gave up waiting for {what}: wanted the focus on {(name, dialog_title)!r}, "
                                 f"found it on {seen[0]!r}; alerts on the page: {self.texts(ALERTS)}") from None

    def reload(self):
        self._call("POST", "/refresh", {})
