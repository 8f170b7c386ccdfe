"""Stand-in desktop handlers: a program registered in a Desktop's own XDG folders as the
default application for some MIME types (x-scheme-handler/https, inode/directory, ...), which
notes every address it is started with instead of opening it."""

from __future__ import annotations

import configparser
import shlex

from .desktop import Desktop
from .procs import wait_until


class Handler:
    def __init__(self, desktop: Desktop, name: str, mime_types: list[str]) -> None:
        self.name = name
        self.record = desktop.root / f"{name}.received"
        program = desktop.bin / name
        # NUL-separated, so that any address, line breaks included, comes back as it was given.
        program.write_text(f"#!/bin/sh\nprintf '%s\\0' \"$@\" >> {shlex.quote(str(self.record))}\n")
        program.chmod(0o755)

        applications = desktop.data / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / f"{name}.desktop").write_text(
            "[Desktop Entry]\n"
            "Type=Application\n"
            f"Name={name}\n"
            f"Exec=\"{program}\" %u\n"
            f"MimeType={';'.join(mime_types)};\n"
            "NoDisplay=true\n"
        )
        # The user's choices: GIO asks this file before anything the system has installed.
        choices = configparser.ConfigParser(interpolation=None, delimiters=("=",))
        choices.optionxform = str
        path = desktop.config / "mimeapps.list"
        choices.read(path)
        if not choices.has_section("Default Applications"):
            choices.add_section("Default Applications")
        for mime_type in mime_types:
            choices.set("Default Applications", mime_type, f"{name}.desktop")
        with open(path, "w") as out:
            choices.write(out, space_around_delimiters=False)

    def received(self) -> list[str]:
        """Every address the handler was started with so far, in order."""
        try:
            data = self.record.read_bytes()
        except FileNotFoundError:
            return []
        return data.decode(errors="replace").split("\0")[:-1]

    def wait_for(self, address: str, timeout: float = 15) -> list[str]:
        """Waits until `address` has arrived; everything received by then."""
        wait_until(lambda: address in self.received(), timeout, f"{self.name} to receive {address}")
        return self.received()


def register_handler(desktop: Desktop, name: str, mime_types: list[str]) -> Handler:
    return Handler(desktop, name, mime_types)
