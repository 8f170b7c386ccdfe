"""The process plugin in the real program: a restart starts the same program again with the
same arguments, and this copy ends."""

import os
from pathlib import Path

from selenium.common.exceptions import WebDriverException

from harness import alive, wait_until
from harness.procs import children_of


def copies_of(program: Path) -> dict[int, list[str]]:
    """pid -> arguments of every running process of `program` that is our child."""
    found = {}
    for pid in children_of(os.getpid()):
        try:
            if os.readlink(f"/proc/{pid}/exe") != str(program):
                continue
            found[pid] = Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")[1:-1]
        except OSError:
            continue
    return found


def test_restart_starts_the_program_again_and_ends_this_copy(app, program_path):
    program = program_path.resolve()
    old = app.pid
    try:
        app.invoke("welcome", "plugin:process|restart")
    except WebDriverException:
        pass  # the answer may not outlive the copy that sent it
    wait_until(lambda: not alive(old), 15, "the restarted copy to end")
    # The new copy is no child of the driver: it was started on its own, and became ours.
    new = wait_until(lambda: copies_of(program), 15, "the new copy to start")
    assert list(new.values()) == [list(app.args)], new
