"""The build backend of pyproject.toml: setuptools' own, from the interpreter's site folders.

pip builds a package in an environment of its own where only what `requires` names is
installed, and installing that needs an index. The build needs nothing that is not on a
machine that builds the C++ code already (setuptools, wheel and pybind11 come with the
interpreter's distribution packages), so nothing is required and the interpreter's own
site folders are searched here, after whatever pip put first.
"""

import site
import sys

try:
    import setuptools  # noqa: F401
except ImportError:
    for folder in site.getsitepackages():
        if folder not in sys.path:
            sys.path.append(folder)
    try:
        import setuptools  # noqa: F401
    except ImportError:
        raise ImportError(
            "building tarnwell needs setuptools and wheel for this interpreter "
            "(Debian: apt-get install python3-setuptools python3-wheel)"
        ) from None

from setuptools.build_meta import *  # noqa: E402,F401,F403
from setuptools.build_meta import __all__  # noqa: E402,F401


# What setuptools would have pip install (wheel) is importable from those folders already.
def get_requires_for_build_wheel(config_settings=None):
    import wheel  # noqa: F401  (python3-wheel on Debian)

    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    import wheel  # noqa: F401

    return []
