"""What the benchmark needs on the machine, and building the baseline and the program."""

from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path

# Loopback origins where nothing listens: whatever the pages would fetch fails at once and
# stays on this machine.
LOOPBACK_ORIGINS = [
    "-DZAREVO_WEB_ORIGIN=http://127.0.0.1:47890",
    "-DZAREVO_UPDATE_ORIGIN=http://127.0.0.1:47891",
    "-DZAREVO_UPDATE_FETCH_ORIGINS=http://127.0.0.1:47891",
]


def _ok(*cmd: str) -> bool:
    try:
        return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def missing(root: Path, build_program: bool, web: bool = True, capture: bool = False) -> list[tuple[str, str]]:
    """(what is missing, the Debian package or step that brings it). `web`: the parts that run
    WebKit; `capture`: the screen-capture part, which builds its helper with the program's build."""
    gaps = []
    for tool, package in (("Xvfb", "xvfb"), ("dbus-daemon", "dbus-daemon"), ("cc", "gcc"),
                          ("pkg-config", "pkgconf")):
        if not shutil.which(tool, path="/usr/local/bin:/usr/bin:/bin"):
            gaps.append((tool, package))
    if capture:
        if not shutil.which("import", path="/usr/local/bin:/usr/bin:/bin"):
            gaps.append(("ImageMagick's import", "imagemagick"))
        if not shutil.which("cmake"):
            gaps.append(("cmake", "cmake"))
        if not shutil.which("xdotool", path="/usr/local/bin:/usr/bin:/bin"):
            gaps.append(("xdotool, to end the program's captures", "xdotool"))
        if shutil.which("pkg-config") and not _ok("pkg-config", "--exists", "zlib"):
            gaps.append(("zlib, for the PNG encoder", "zlib1g-dev"))
        if shutil.which("pkg-config"):
            for module, package in (("xcb-randr", "libxcb-randr0-dev"), ("xcb-shm", "libxcb-shm0-dev"),
                                    ("xdamage", "libxdamage-dev"), ("pangocairo", "libpango1.0-dev"),
                                    ("libpng", "libpng-dev")):
                if not _ok("pkg-config", "--exists", module):
                    gaps.append((f"{module}, for building the capture helper", package))
    if not web:
        return gaps
    if not os.access("/usr/bin/WebKitWebDriver", os.X_OK):
        gaps.append(("/usr/bin/WebKitWebDriver", "webkit2gtk-driver"))
    if not _ok("/usr/bin/python3", "-c", "import selenium.webdriver.webkitgtk.options"):
        gaps.append(("selenium for /usr/bin/python3", "python3-selenium"))
    if shutil.which("pkg-config"):
        if not _ok("pkg-config", "--atleast-version=2.40", "webkit2gtk-4.1"):
            gaps.append(("webkit2gtk-4.1 >= 2.40 for building the baseline", "libwebkit2gtk-4.1-dev"))
        if not _ok("pkg-config", "--exists", "x11"):
            gaps.append(("x11 for building mapwatch", "libx11-dev"))
    if not shutil.which("npx", path="/usr/local/bin:/usr/bin:/bin"):
        gaps.append(("npx, for building the React baseline page", "npm"))
    if not (root / "node_modules" / "vite").is_dir():
        gaps.append(("the pages' packages, for building the React baseline page",
                     "step: cd " + str(root) + " && npm ci"))
    if build_program:
        if not shutil.which("cmake"):
            gaps.append(("cmake", "cmake"))
        if not shutil.which("xdotool", path="/usr/local/bin:/usr/bin:/bin"):
            gaps.append(("xdotool, to end the program's captures", "xdotool"))
        if shutil.which("pkg-config") and not _ok("pkg-config", "--exists", "zlib"):
            gaps.append(("zlib, for the PNG encoder", "zlib1g-dev"))
        if not (root / "dist" / "index.html").is_file():
            gaps.append((f"the built pages ({root}/dist)", "step: cd " + str(root) + " && npm ci && npm run build"))
    return gaps


def _stale(target: Path, source: Path) -> bool:
    return not target.exists() or target.stat().st_mtime < source.stat().st_mtime


def build_helpers(bench: Path, out: Path, log: Path) -> dict[str, Path]:
    """bare (the baseline), pair (the floor of website translation) and mapwatch (the window
    watcher), into out/bin."""
    bin_dir = out / "bin"
    bin_dir.mkdir(parents=True, exist_ok=True)
    built = {}
    for name, packages in (("bare", "webkit2gtk-4.1"), ("pair", "webkit2gtk-4.1"), ("mapwatch", "x11")):
        source = bench / "baseline" / f"{name}.c"
        target = bin_dir / name
        if _stale(target, source):
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", packages], check=True,
                                   capture_output=True, text=True).stdout.split()
            _run(["cc", "-O2", "-Wall", "-Wextra", "-o", str(target), str(source), *flags], log)
        built[name] = target
    return built


def build_react_baseline(root: Path, bench: Path, log: Path) -> Path:
    """The minimal React page, built by the pages' own Vite into out/react."""
    _run(["npx", "--no-install", "vite", "build", "--config", str(bench / "baseline" / "react" / "vite.config.ts")],
         log, cwd=root)
    return bench / "out" / "react"


def build_program(root: Path, build_dir: Path, log: Path) -> None:
    configure = ["cmake", "-S", str(root), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                 "-DZAREVO_AUTOMATION=ON", *LOOPBACK_ORIGINS]
    # The program's target brings the web-process extension with it.
    compile_ = ["cmake", "--build", str(build_dir), f"-j{os.cpu_count() or 2}", "--target", "zarevo-didu"]
    _run(configure, log)
    try:
        _run(compile_, log)
    except SystemExit:
        # The embedded pages are listed at configure time; a rebuild of dist/ in between (in a
        # shared tree) leaves that list stale, which a second configure mends.
        print("the build failed; configuring again once (dist/ may have changed meanwhile)", flush=True)
        _run(configure, log)
        _run(compile_, log)


def build_capture_helper(root: Path, build_dir: Path, log: Path) -> None:
    """capture_bench: the shell's grabber and PNG encoder behind a command line."""
    _run(["cmake", "-S", str(root), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=RelWithDebInfo", *LOOPBACK_ORIGINS], log)
    _run(["cmake", "--build", str(build_dir), f"-j{os.cpu_count() or 2}", "--target", "capture_bench"], log)


def _run(cmd: list[str], log: Path, cwd: Path | None = None) -> None:
    with open(log, "ab") as f:
        f.write(("$ " + " ".join(cmd) + "\n").encode())
        f.flush()
        r = subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, cwd=cwd)
    if r.returncode != 0:
        tail = "\n".join(log.read_text(errors="replace").splitlines()[-25:])
        raise SystemExit(f"build step failed ({r.returncode}): {' '.join(cmd)}\n{tail}\n(full log: {log})")
