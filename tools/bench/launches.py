"""Start-up as the user sees it, read from the X server: a plain launch to its
window, first paint and content, and a second launch to the hidden window
showing again."""

import subprocess
import time

from desktop_session import request_close, visible_windows, wait_for
from window_state import WindowWatch

BLACK = 0x000000
CONTENT_COLOURS = 8  # text and cards on the sampled rows, not just a background


def plain_launch(command, env, title, inspect=None):
    """Seconds from starting `command` to its window `title` being mapped, to
    the page's first paint and to the page's content on screen. Before the
    page paints, the window shows black and then the toolkit's own
    background: any other colour on the sampled rows is the page's. Once the
    content shows, `inspect` gets the program's pid; then the program is
    killed."""
    started = time.monotonic()
    launched = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
    try:
        while not (windows := visible_windows(title)):
            if time.monotonic() - started > 60:
                raise AssertionError(f"the window {title!r} was not shown")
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
                    if inspect:
                        inspect(launched.pid)
                    return {"window_shown_s": shown - started, "first_paint_s": painted - started,
                            "content_s": now - started}
                time.sleep(0.002)
            raise AssertionError(f"{title!r} did not paint")
        finally:
            watch.close()
    finally:
        launched.kill()
        launched.wait()
        wait_for(f"{title!r} to end", lambda: not visible_windows(title))


def second_launch(program, env, window, title):
    """Seconds from starting a second instance to the hidden window showing;
    the window is hidden again afterwards."""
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
    hide(window, title)
    return shown - started


def hide(window, title):
    """Closes the window as its close button would; the program keeps running."""
    request_close(window)
    wait_for(f"{title!r} to hide", lambda: not visible_windows(title))
