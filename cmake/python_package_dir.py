"""Prints where the interpreter that runs this script reads packages for an install prefix,
relative to the prefix: python3 python_package_dir.py PREFIX

`cmake --install` asks it, with the interpreter the Python module is built for, once the
prefix is known. In order:

1. the user site, when PREFIX is the user base (~/.local, or $PYTHONUSERBASE), which
   site adds to sys.path for the user: lib/python3.11/site-packages;
2. one of the interpreter's own site directories, when one is under PREFIX. Debian's
   Python reads /usr/local/lib/python3.11/dist-packages and /usr/lib/python3/dist-packages,
   not the site-packages of its prefix scheme; of several under PREFIX (/usr holds
   /usr/local/...), the one nearest to PREFIX;
3. otherwise the layout of a Python prefix of its own, lib/python3.11/site-packages: what
   a virtual environment at PREFIX reads, and what PYTHONPATH names for any other prefix.
"""
import os
import site
import sys
import sysconfig


def within(path, prefix):
    """PATH relative to PREFIX, or None when PATH is not below it."""
    relative = os.path.relpath(os.path.realpath(path), os.path.realpath(prefix))
    return None if relative == os.pardir or relative.startswith(os.pardir + os.sep) else relative


def package_dir(prefix):
    if os.path.realpath(prefix) == os.path.realpath(site.getuserbase()):
        scheme = sysconfig.get_preferred_scheme("user")
        return within(sysconfig.get_path("platlib", scheme, vars={"userbase": prefix}), prefix)
    read = [relative for relative in (within(d, prefix) for d in site.getsitepackages()) if relative]
    if read:
        return min(read, key=lambda relative: relative.count(os.sep))
    return within(sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix}), prefix)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 python_package_dir.py PREFIX")
    print(package_dir(os.path.abspath(sys.argv[1])))
