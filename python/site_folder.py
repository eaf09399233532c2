"""Prints where a package installed below the prefix PREFIX is imported from by this
interpreter: the first of its site folders (its own, then the user's) below the prefix,
as a path relative to it; else the standard folder below the prefix, with a note that
PYTHONPATH must name it."""

import os
import site
import sys
import sysconfig


def main(prefix):
    prefix = os.path.abspath(prefix)
    folders = list(site.getsitepackages()) + [site.getusersitepackages()]
    for folder in folders:
        relative = os.path.relpath(os.path.abspath(folder), prefix)
        # Below the prefix itself, not below a folder in it that is another prefix
        # (/usr/local below /usr).
        if relative.startswith("lib" + os.sep):
            return relative
    purelib = sysconfig.get_path("purelib", "posix_prefix", vars={"base": prefix})
    relative = os.path.relpath(purelib, prefix)
    print(f"note: {sys.executable} does not search {purelib}: add it to PYTHONPATH",
          file=sys.stderr)
    return relative


if __name__ == "__main__":
    print(main(sys.argv[1]))
