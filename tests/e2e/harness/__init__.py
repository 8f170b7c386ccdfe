"""End-to-end harness: a desktop of its own per test, the program under WebKitWebDriver, and
helpers to reach its windows and commands."""

from .desktop import Desktop, png_size
from .handlers import Handler, register_handler
from .procs import HarnessError, alive, become_subreaper, wait_until
from .program import Program
from .settings import Settings

__all__ = [
    "Desktop", "Handler", "HarnessError", "Program", "Settings", "alive", "become_subreaper", "png_size",
    "register_handler", "wait_until",
]
