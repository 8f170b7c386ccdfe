"""The build settings the harness shares with the scripts, read from scripts/lib/settings.sh
by bash itself so that both always agree."""

from __future__ import annotations

import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]


def read_settings(root: Path = ROOT) -> dict[str, str]:
    script = 'set -eu; . "$1"; for v in ${!ZAREVO_@}; do printf "%s=%s\\0" "$v" "${!v}"; done'
    out = subprocess.run(
        ["bash", "-c", script, "settings", str(root / "scripts/lib/settings.sh")],
        check=True, capture_output=True, text=True, timeout=10,
    ).stdout
    return dict(item.split("=", 1) for item in out.split("\0") if item)


@dataclass(frozen=True)
class Settings:
    root: Path
    program: Path  # the test build's program, unless ZAREVO_E2E_PROGRAM names another
    site_port: int
    update_port: int
    frame_port: int
    foreign_port: int
    web_origin: str
    update_origin: str

    @staticmethod
    def load(root: Path = ROOT) -> "Settings":
        v = read_settings(root)
        program = os.environ.get("ZAREVO_E2E_PROGRAM") or str(root / v["ZAREVO_BUILD_TEST"] / v["ZAREVO_PROGRAM"])
        return Settings(
            root=root,
            program=Path(program),
            site_port=int(v["ZAREVO_TEST_SITE_PORT"]),
            update_port=int(v["ZAREVO_TEST_UPDATE_PORT"]),
            frame_port=int(v["ZAREVO_TEST_FRAME_PORT"]),
            foreign_port=int(v["ZAREVO_TEST_FOREIGN_PORT"]),
            web_origin=v["ZAREVO_TEST_WEB_ORIGIN"],
            update_origin=v["ZAREVO_TEST_UPDATE_ORIGIN"],
        )
