"""The package as users install it: `cmake --install` into a prefix the interpreter
searches, and `pip wheel .` from a checkout, without network."""

import os
import shutil
import subprocess
import sys
import zipfile

import pytest

BUILD = os.environ.get("TARNWELL_BUILD", "")
SOURCE = os.environ.get("TARNWELL_SOURCE", "")
FIXTURES = os.environ.get("TARNWELL_FIXTURES", "")
# The package where it was installed, and a PDF read by the converter module installed with it.
CHECK = ("import sys, tarnwell; "
         "print(tarnwell.__file__); print(tarnwell.__version__); "
         "print(tarnwell.addresses(text='Jane Roe\\nAlbany, NY 12210\\n')[0].city); "
         "print(tarnwell.extract(sys.argv[1])[0].text)")
PDF_ROW = "Springfield, IL 62701"


def _check_command():
    if not FIXTURES:
        pytest.fail("TARNWELL_FIXTURES is not set: run the tests through ctest")
    return [sys.executable, "-c", CHECK, os.path.join(FIXTURES, "documents", "letter.pdf")]


@pytest.fixture(scope="module")
def version():
    import tarnwell

    return tarnwell.__version__


def _run_clean(command, **env):
    """`command` without this test's PYTHONPATH: only what the interpreter finds itself."""
    clean = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PYTHONDONTWRITEBYTECODE": "1",
             **env}
    # A sanitized module needs the sanitizers' runtime loaded first (see CMakeLists.txt).
    for name in ("LD_PRELOAD", "ASAN_OPTIONS"):
        if name in os.environ:
            clean[name] = os.environ[name]
    return subprocess.run(command, env=clean, capture_output=True, text=True, check=False)


def test_cmake_install_into_the_users_prefix_is_imported_there(tmp_path, version):
    if not BUILD:
        pytest.fail("TARNWELL_BUILD is not set: run the tests through ctest")
    home = tmp_path / "home"
    # The package's changelog is made by the build.
    subprocess.run(["cmake", "--build", BUILD, "--target", "tarnwell_man_page"],
                   capture_output=True, check=True)
    done = subprocess.run(["cmake", "--install", BUILD, "--component", "python",
                           "--prefix", str(home / ".local")],
                          capture_output=True, text=True, check=False,
                          env={**os.environ, "HOME": str(home)})
    assert done.returncode == 0, done.stderr
    found = _run_clean(_check_command(), HOME=str(home))
    assert found.returncode == 0, found.stderr
    where, got, city, row = found.stdout.splitlines()
    assert where.startswith(str(home / ".local" / "lib")) and "site-packages" in where
    assert (got, city, row) == (version, "Albany", PDF_ROW)


def test_pip_wheel_builds_from_a_checkout_offline(tmp_path, version):
    if not SOURCE:
        pytest.fail("TARNWELL_SOURCE is not set: run the tests through ctest")
    checkout = tmp_path / "checkout"

    def left_out(folder, names):
        """Version control and the build folders at the top, Python's leftovers anywhere."""
        top = os.path.samefile(folder, SOURCE)
        return [n for n in names if n in (".git", "__pycache__") or n.endswith(".egg-info")
                or (top and n.startswith("build"))]

    shutil.copytree(SOURCE, checkout, symlinks=True, ignore=left_out)
    wheels = tmp_path / "wheels"
    done = subprocess.run(
        [sys.executable, "-m", "pip", "wheel", "--no-deps", "--no-index", "-w", str(wheels),
         "."],
        cwd=checkout, capture_output=True, text=True, check=False,
        env={**{k: v for k, v in os.environ.items() if k != "LD_PRELOAD"},
             "PIP_NO_INPUT": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"})
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    [wheel] = list(wheels.glob(f"tarnwell-{version}-*.whl"))
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        metadata = archive.read(f"tarnwell-{version}.dist-info/METADATA").decode()
    for name in ("tarnwell/__init__.py", "tarnwell/__init__.pyi", "tarnwell/dask.py",
                 "tarnwell/_version.py", "tarnwell/py.typed",
                 "tarnwell/converters/libtarnwell-pdf.so", "tarnwell/converters/libtarnwell-ocr.so"):
        assert name in names, name
    assert any(n.startswith("tarnwell/_tarnwell") and n.endswith(".so") for n in names)
    assert f"Version: {version}" in metadata
    # Installed from the wheel, it is the package.
    target = tmp_path / "site"
    with zipfile.ZipFile(wheel) as archive:
        archive.extractall(target)
    found = _run_clean(_check_command(), PYTHONPATH=str(target))
    assert found.returncode == 0, found.stderr
    assert found.stdout.splitlines()[1:] == [version, "Albany", PDF_ROW]
