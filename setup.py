"""Builds the Python package `tarnwell` with the project's CMake build (see pyproject.toml).

The extension module is the CMake target tarnwell_python, built without the window, the
tests and the benchmarks for the interpreter that runs this build, and copied into the
package with the converter modules it loads (converters/), the package's Python files and
its version.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*Tarnwell\s+VERSION\s+([0-9.]+)", text)
    if not found:
        raise RuntimeError("no project version in CMakeLists.txt")
    return found.group(1)


class BuildPy(build_py):
    """The package's Python files, and _version.py made from the project's version."""

    def run(self):
        super().run()
        target = Path(self.build_lib) / "tarnwell" / "_version.py"
        template = (ROOT / "python" / "tarnwell" / "_version.py.in").read_text(encoding="utf-8")
        target.write_text(template.replace("@PROJECT_VERSION@", project_version()),
                          encoding="utf-8")


class CMakeBuild(build_ext):
    """The extension module, from the CMake build in a folder of its own."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DTARNWELL_WINDOW=OFF", "-DTARNWELL_BENCHMARKS=OFF", "-DTARNWELL_TESTS=OFF",
        ]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                          "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "tarnwell_python",
                        "-j", jobs], check=True)
        built = sorted((build / "python" / "tarnwell").glob("_tarnwell*.so"))
        if not built:
            raise RuntimeError("the CMake build made no _tarnwell module")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)
        # The converters of documents, archives and scans: the modules the extension loads
        # from its converters/ folder on the first input of their kind.
        converters = sorted((build / "python" / "tarnwell" / "converters").glob("*.so"))
        if not converters:
            raise RuntimeError("the CMake build made no converter modules")
        (target.parent / "converters").mkdir(exist_ok=True)
        for module in converters:
            shutil.copyfile(module, target.parent / "converters" / module.name)


setup(
    version=project_version(),
    packages=["tarnwell"],
    package_dir={"": "python"},
    package_data={"tarnwell": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("tarnwell._tarnwell", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "build_py": BuildPy},
    # setuptools' own build folder beside the CMake one, not inside it.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
