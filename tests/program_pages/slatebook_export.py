"""Work-timer exports for the import flow: one workspace with a few moves and
history rows spread over them, one a minute from a fixed moment."""

from datetime import datetime, timedelta, timezone


def uuid_of(n):
    """A version-4 UUID made from a number, so ids can be named by number."""
    digits = f"{n:012x}"
    return f"{digits[:8]}-0000-4000-8000-{digits}"


def generated_export(records, moves=5):
    """`records` items in all: `moves` moves and the rest history rows."""
    move_ids = [uuid_of(1 + i) for i in range(moves)]
    start = datetime(2024, 5, 1, 9, 0, 0, tzinfo=timezone.utc)
    history = [{
        "id": uuid_of(1000 + i),
        "updatedAt": "2024-05-01T10:00:00Z",
        "name": f"Move {i % moves + 1}",
        "exerciseId": move_ids[i % moves],
        "amount": 10,
        "unit": "reps",
        "at": (start + timedelta(minutes=i)).strftime("%Y-%m-%dT%H:%M:%S.000Z"),
        "status": "skipped" if i % 7 == 0 else "done",
    } for i in range(records - moves)]
    exercises = [{
        "id": move_id,
        "updatedAt": "2024-05-01T10:00:00Z",
        "name": f"Move {i + 1}",
        "amount": 10,
        "unit": "reps",
        "enabled": i != 0,
        "tip": "",
    } for i, move_id in enumerate(move_ids)]
    workspace = {"id": uuid_of(0xABC), "timezone": "Pacific/Auckland", "exercises": exercises,
                 "history": history, "preferences": {"intervalMinutes": 45, "sound": True}}
    return {
        "format": "slatebook-movement-export",
        "version": 1,
        "exportedAt": "2024-05-02T08:00:00.000Z",
        "person": {"id": "person-1", "email": "ana@example.com", "name": "Ana"},
        "workspaces": [workspace],
    }
