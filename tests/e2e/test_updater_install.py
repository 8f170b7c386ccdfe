"""The updater's download and install in the real program, run from a self-updating install in
a temporary folder: packages of this build are made and signed with the test build's key at
test time and served by the update stand-in; a good one is installed and restarted into, and
each bad one is refused with the install left as it was."""

import os
import platform
import re
import shutil
import signal
import subprocess
from pathlib import Path

import pytest

from harness import alive, wait_until

PLATFORM = f"linux-{platform.machine()}"
CURRENT = "1.10.0"
NEXT = "1.10.1"

# arguments: timeout (ms), callback -> {ok, handle} | {ok: false, err}
CHECK_AND_INSTALL = """
const [timeout, done] = arguments;
const shell = window.__SHELL__;
(async () => {
  const handle = await shell.invoke('plugin:updater|check', {});
  if (handle === null) return {ok: true, handle: null};
  await shell.invoke('plugin:updater|download_and_install', {rid: handle.rid, timeout});
  return {ok: true, handle};
})().then(done, (e) => done({ok: false, err: typeof e === 'string' ? e : String((e && e.message) || e)}));
"""


@pytest.fixture(scope="module")
def build(settings) -> Path:
    folder = settings.program.parents[2]
    for needed in (settings.program, folder / "native/src/zarevo-didu-next", folder / "updater-test/updater-test.key"):
        if not needed.exists():
            pytest.fail(f"no {needed}: the test build makes it", pytrace=False)
    return folder


def make_package(build: Path, program: Path, version: str, out: Path, key: Path | None) -> Path:
    script = Path(__file__).resolve().parents[2] / "scripts/lib/make-package.sh"
    sign = ["--sign", str(key)] if key else []
    made = subprocess.run([str(script), *sign, str(program), str(build / "lib"), version,
                           str(out)], check=True, capture_output=True, text=True, timeout=300)
    return Path(made.stdout.strip())


@pytest.fixture(scope="module")
def packages(build, tmp_path_factory):
    out = tmp_path_factory.mktemp("packages")
    key = build / "updater-test/updater-test.key"
    good = make_package(build, build / "native/src/zarevo-didu-next", NEXT, out, key)
    old = make_package(build, build / "native/src/zarevo-didu", CURRENT, out, key)
    # A key of its own, which the program does not trust.
    subprocess.run(["minisign", "-G", "-W", "-f", "-p", str(out / "other.pub"), "-s", str(out / "other.key")],
                   check=True, capture_output=True, timeout=30)
    subprocess.run(["minisign", "-S", "-s", str(out / "other.key"), "-m", str(good), "-x", str(out / "other.minisig"),
                    "-t", f"version:{NEXT} file:{good.name}"], check=True, capture_output=True, timeout=60)
    sig = (good.parent / (good.name + ".minisig")).read_text()
    lines = sig.split("\n")
    # One character of the signature itself changed, still base64.
    lines[1] = lines[1][:40] + ("A" if lines[1][40] != "A" else "B") + lines[1][41:]
    data = good.read_bytes()
    return {
        "good": (data, sig),
        "old": (old.read_bytes(), (old.parent / (old.name + ".minisig")).read_text()),
        "other key": (data, (out / "other.minisig").read_text()),
        "bad signature": (data, "\n".join(lines)),
        "truncated": (data[: len(data) // 2], sig),
    }


@pytest.fixture
def install(build, tmp_path) -> Path:
    """<root>/versions/1.10.0 holding this build, <root>/current pointing at it."""
    root = tmp_path / "install"
    tree = root / "versions" / CURRENT
    (tree / "bin").mkdir(parents=True)
    (tree / "lib/zarevo-didu/webext").mkdir(parents=True)
    shutil.copy2(build / "native/src/zarevo-didu", tree / "bin/zarevo-didu")
    shutil.copy2(build / "lib/shell-net.so", tree / "lib/zarevo-didu/shell-net.so")
    shutil.copy2(build / "lib/webext/shell-webext.so", tree / "lib/zarevo-didu/webext/shell-webext.so")
    (root / "current").symlink_to(f"versions/{CURRENT}")
    root.chmod(0o700)
    return root


@pytest.fixture
def installed(install, standins, launch):
    return launch(install / "current/bin/zarevo-didu", script_timeout=120)


def offer(standins, version: str, data: bytes, signature: str) -> None:
    url = standins.update.serve_package(f"zarevo-didu-{version}.tar.gz", data)
    standins.update.offer(version, platforms={PLATFORM: {"url": url, "signature": signature}})


def assert_unchanged(root: Path) -> None:
    assert os.readlink(root / "current") == f"versions/{CURRENT}"
    assert sorted(p.name for p in (root / "versions").iterdir()) == [CURRENT]
    assert sorted(p.name for p in root.iterdir()) == ["current", "versions"]


def test_a_signed_newer_package_is_installed_and_restarted_into(installed, install, standins, packages):
    data, signature = packages["good"]
    offer(standins, NEXT, data, signature)
    installed.listen("welcome", "updater://download")
    answer = installed.run_async("welcome", CHECK_AND_INSTALL, 20000)
    assert answer["ok"], answer
    rid = answer["handle"]["rid"]
    assert os.readlink(install / "current") == f"versions/{NEXT}"
    assert sorted(p.name for p in (install / "versions").iterdir()) == [CURRENT, NEXT]

    events = [e["payload"] for e in installed.events("welcome", "updater://download")]
    assert all(e["rid"] == rid for e in events), events
    kinds = [e["event"] for e in events]
    assert kinds[0] == "Started" and kinds[-1] == "Finished" and set(kinds[1:-1]) == {"Progress"}, kinds
    assert events[0]["data"] == {"contentLength": len(data)}
    assert sum(e["data"]["chunkLength"] for e in events[1:-1]) == len(data)

    new = installed.restart(install / "versions" / NEXT)
    try:
        (pid, argv), = new.items()
        # Started through the stable path, which now leads to the new tree.
        assert argv == [str(install / "current/bin/zarevo-didu"), *installed.args]
        installed.wait_for_output("=> version: " + re.escape(NEXT) + "\n", 30)
    finally:
        for pid in new:
            os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not any(alive(p) for p in new), 15, "the new version to end")


@pytest.mark.parametrize("case, version, error", [
    ("other key", NEXT, "the package was signed with another key than the updater's"),
    ("bad signature", NEXT, "the package's signature does not match its content"),
    ("truncated", NEXT, "the package's signature does not match its content"),
    ("old", NEXT, f"the package is signed as version {CURRENT}, not the offered {NEXT}"),
    ("no signature", NEXT, f"the update server's manifest has no signature for {PLATFORM}"),
])
def test_a_bad_package_is_refused_and_the_install_stays(installed, install, standins, packages, case, version, error):
    data, signature = packages["good" if case == "no signature" else case]
    offer(standins, version, data, "" if case == "no signature" else signature)
    answer = installed.run_async("welcome", CHECK_AND_INSTALL, 20000)
    assert answer == {"ok": False, "err": error}
    assert_unchanged(install)
    assert installed.running()


def test_a_package_announced_over_the_size_limit_is_refused_before_its_download(installed, install, standins,
                                                                               packages):
    _, signature = packages["good"]
    # A few bytes are all it sends: before, the updater took them in as the start of a download.
    url = standins.update.serve_package(f"zarevo-didu-{NEXT}.tar.gz", b"not a package", announced=(512 << 20) + 1)
    standins.update.offer(NEXT, platforms={PLATFORM: {"url": url, "signature": signature}})
    installed.listen("welcome", "updater://download")
    answer = installed.run_async("welcome", CHECK_AND_INSTALL, 20000)
    assert answer == {"ok": False,
                      "err": f"the package cannot be downloaded: the answer of {url} is over the limit of "
                             f"{512 << 20} bytes"}
    assert installed.events("welcome", "updater://download") == []
    assert_unchanged(install)


def test_what_a_killed_download_and_install_left_goes_at_the_next_start(install, standins, launch):
    (install / ".update-download.partial-Ab12cD").write_bytes(b"half a package")
    tree = install / "versions" / f".{NEXT}.partial-Ab12cD"
    (tree / "bin").mkdir(parents=True)
    (tree / "bin/zarevo-didu").write_text("half")
    app = launch(install / "current/bin/zarevo-didu")
    app.window("welcome")
    assert_unchanged(install)


def test_an_old_manifest_with_its_own_package_offers_nothing(installed, install, standins, packages):
    data, signature = packages["old"]
    offer(standins, CURRENT, data, signature)
    assert installed.run_async("welcome", CHECK_AND_INSTALL, 20000) == {"ok": True, "handle": None}
    assert_unchanged(install)


def test_a_build_tree_is_not_updated_in_place(app, standins, packages):
    data, signature = packages["good"]
    offer(standins, NEXT, data, signature)
    answer = app.run_async("welcome", CHECK_AND_INSTALL, 20000)
    assert answer == {"ok": False, "err": "this installation is managed by the system's package manager; update it there"}
