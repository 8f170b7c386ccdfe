"""The size of a built page set: its script modules and stylesheets raw and gzipped, and the
other files (fonts, pictures) apart."""

from __future__ import annotations

import gzip
from pathlib import Path

KINDS = {".js": "script", ".css": "style", ".woff2": "font", ".woff": "font", ".ttf": "font", ".otf": "font",
         ".png": "picture", ".svg": "picture", ".jpg": "picture", ".webp": "picture", ".gif": "picture"}


def _gzip_size(data: bytes) -> int:
    # mtime=0: the same file always gives the same size.
    return len(gzip.compress(data, compresslevel=9, mtime=0))


def page_set(dist: Path) -> dict:
    """Every file under dist/assets by kind; script and style files carry their gzip size."""
    files = []
    for path in sorted((dist / "assets").iterdir()) if (dist / "assets").is_dir() else []:
        if not path.is_file():
            continue
        kind = KINDS.get(path.suffix.lower(), "other")
        data = path.read_bytes()
        entry = {"name": path.name, "kind": kind, "bytes": len(data)}
        if kind in ("script", "style"):
            entry["gzip_bytes"] = _gzip_size(data)
        files.append(entry)
    return {"dir": str(dist), "files": files}


def totals(files: list[dict], kind: str) -> dict:
    chosen = [f for f in files if f["kind"] == kind]
    return {"count": len(chosen), "bytes": sum(f["bytes"] for f in chosen),
            "gzip_bytes": sum(f.get("gzip_bytes", 0) for f in chosen),
            "largest": max((f["bytes"] for f in chosen), default=0)}
