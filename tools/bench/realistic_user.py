"""Makes a new account into the user the benchmark measures, through the
page as that user would: every one of the 40 moves enabled on My moves, 500
activities over the last 30 days brought in by the history import on
Settings, and a working day started a little while ago on Today."""

import json
import os
import time
from datetime import datetime, timedelta, timezone

from desktop_session import wait_for
from page_driver import STATUS, dialog, enabled_button, labelled, text_is

ACTIVITIES = 500
DAYS = 30
MOVES = 40
DAY_STARTED_MINUTES_AGO = 10

MOVE_SWITCHES = "//article[contains(@class,'move-card')]//input[@type='checkbox']"
MOVE_CARDS = "//article[contains(@class,'move-card')]"
REVIEW = dialog("Review your Slatebook import")
FIGURE = "//*[contains(@class,'countdown-ring')]/strong"
BUSY = "//header[contains(@class,'topbar')]//*[contains(@class,'connection') and normalize-space()='Saving…']"


def describe():
    return (f"{ACTIVITIES} activities over {DAYS} days (history import), all {MOVES} moves enabled, "
            f"a working day started {DAY_STARTED_MINUTES_AGO} min before")


def _uuid(n):
    digits = f"{n:012x}"
    return f"{digits[:8]}-0000-4000-8000-{digits}"


def history_export(moves, now):
    """A work-timer export of `ACTIVITIES` rows, one every so often over the
    last `DAYS` days up to a few minutes ago, naming the user's moves in turn;
    every seventh skipped."""
    first = now - timedelta(days=DAYS)
    step = (timedelta(days=DAYS) - timedelta(minutes=20)) / (ACTIVITIES - 1)
    rows = []
    for i in range(ACTIVITIES):
        name, amount, unit = moves[i % len(moves)]
        rows.append({"id": _uuid(10_000 + i), "updatedAt": now.isoformat(), "name": name,
                     "exerciseId": _uuid(100 + i % len(moves)), "amount": amount, "unit": unit,
                     "at": (first + i * step).strftime("%Y-%m-%dT%H:%M:%S.000Z"),
                     "status": "skipped" if i % 7 == 3 else "done"})
    workspace = {"id": _uuid(0xBE7C4), "timezone": None, "exercises": [], "history": rows, "preferences": None}
    return {"format": "slatebook-movement-export", "version": 1,
            "exportedAt": now.strftime("%Y-%m-%dT%H:%M:%S.000Z"),
            "person": {"id": "bench-user", "email": "bench@example.com", "name": "Bench"},
            "workspaces": [workspace]}


def _wait_saved(page):
    wait_for("the page to save", lambda: not page.find_all(BUSY), timeout=60, step=0.05)


def enable_every_move(page):
    """Turns on each move that is off, one switch at a time; answers the moves
    as (name, amount, unit)."""
    page.navigate("My moves")
    page.wait("the move cards", MOVE_SWITCHES)
    while True:
        switches = page.find_all(MOVE_SWITCHES)
        off = next((s for s in switches if not page._call("GET", f"/element/{s}/selected")), None)
        if off is None:
            break
        page._call("POST", f"/element/{off}/click", {})
        wait_for("the move to turn on", lambda: page._call("GET", f"/element/{off}/selected"), timeout=60)
        _wait_saved(page)
    if len(switches) != MOVES:
        raise AssertionError(f"expected {MOVES} moves on My moves, found {len(switches)}")
    moves = []
    for card in page.find_all(MOVE_CARDS):
        name = page._call("POST", f"/element/{card}/element", {"using": "xpath", "value": ".//h3"})
        amount = page._call("POST", f"/element/{card}/element",
                            {"using": "xpath", "value": ".//p[contains(@class,'move-amount')]"})
        name_text = page._call("GET", f"/element/{_id(name)}/text")
        figure, unit = page._call("GET", f"/element/{_id(amount)}/text").split(" ", 1)
        moves.append((name_text, float(figure) if "." in figure else int(figure), unit))
    return moves


def _id(element):
    return next(iter(element.values()))


def import_history(page, moves, folder):
    export = os.path.join(folder, "work-timer-export.json")
    with open(export, "w") as file:
        json.dump(history_export(moves, datetime.now(timezone.utc)), file)
    page.navigate("Settings")
    page.choose_file("//label[contains(@class,'file-input')]//input[@type='file']", export)
    page.wait("the import review", REVIEW, timeout=120)
    counts = page.texts(f"{REVIEW}//div[contains(@class,'import-counts')]/div")
    if counts != ["0 moves", f"{ACTIVITIES} history records"]:
        raise AssertionError(f"the import review shows {counts}")
    page.check(labelled("This is my history and I want to add it to this account.", REVIEW))
    page.click(enabled_button("Import my history", REVIEW))
    page.wait_gone("the import to finish", REVIEW, timeout=300)
    page.wait_text("the import's count", STATUS, f"{ACTIVITIES} records imported.", timeout=60)


def start_day(page):
    page.navigate("Today")
    title = "Start my day"
    page.click(enabled_button(title), f"the {title} button")
    page.wait(f"the {title} dialog", dialog(title))
    started = page.now_ms() - DAY_STARTED_MINUTES_AGO * 60_000
    page.set_value(labelled("Time", dialog(title)), page.local_minute(started))
    page.click(enabled_button("Confirm", dialog(title)), "Confirm")
    page.wait_gone("the day to start", dialog(title), timeout=60)
    wait_for("the countdown", lambda: (page.text_of(FIGURE) or "").endswith(" min"), timeout=60)


def make_realistic(page, folder, log):
    began = time.monotonic()
    moves = enable_every_move(page)
    log(f"  {len(moves)} moves enabled ({time.monotonic() - began:.0f} s)")
    import_history(page, moves, folder)
    log(f"  {ACTIVITIES} activities imported ({time.monotonic() - began:.0f} s)")
    start_day(page)
    log(f"  day started, countdown {page.text_of(FIGURE)} ({time.monotonic() - began:.0f} s)")


def today_page(page):
    page.navigate("Today")
    page.wait("the Today page", f"//h2[{text_is('Today’s movement')}]")
