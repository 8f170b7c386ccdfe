"""The program's settings store file, as the tests prepare and read it."""

from __future__ import annotations

import json
from pathlib import Path

from .desktop import Desktop

STORE = "zarevo-plus-store.bin"


def store_file(desktop: Desktop) -> Path:
    return desktop.config / "com.zarevo-plus" / STORE


def write_store(desktop: Desktop, values: dict) -> None:
    """The store as an earlier run would have left it, written before the program starts."""
    path = store_file(desktop)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(values))
