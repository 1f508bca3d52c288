"""Importing the package into an interpreter that cannot load it: another Python (a copy of
this one in a virtual environment without numpy, as a python3 earlier on PATH is) is told
which Python the package is built for; this Python with numpy out of reach keeps the
plain error, which names what is missing."""
import os
import subprocess
import sys

import dyadform
from dyadform import _interpreter

PACKAGE_ROOT = os.path.dirname(os.path.dirname(dyadform.__file__))


def import_error(interpreter, *flags, cwd):
    env = {name: value for name, value in os.environ.items() if not name.startswith("PYTHON")}
    env.update(PYTHONPATH=PACKAGE_ROOT, PYTHONDONTWRITEBYTECODE="1")
    done = subprocess.run([interpreter, *flags, "-c", "import dyadform"], env=env, cwd=cwd,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 1, done.stderr
    return done.stderr.splitlines()[-1]


def test_another_python_is_told_which_one_the_package_is_built_for(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--copies", "--without-pip", str(venv)], check=True, timeout=120)
    other = str(venv / "bin" / "python3")
    built_for = _interpreter.BUILT_FOR
    assert os.path.realpath(built_for) == os.path.realpath(sys.executable)
    version = "%d.%d" % sys.version_info[:2]
    assert import_error(other, cwd=tmp_path) == (
        f"ImportError: dyadform is built for the Python at {built_for} (Python {version}), and this is "
        f"{other} (Python {sys.version.split()[0]}), where it cannot be imported (No module named 'numpy'): "
        f"run it with {built_for}, or build dyadform for this Python (cmake -DMVL_PYTHON=PATH)")


def test_the_python_it_is_built_for_keeps_the_plain_error(tmp_path):
    # -S: without the site directories, where numpy is.
    assert import_error(sys.executable, "-S", cwd=tmp_path) == "ModuleNotFoundError: No module named 'numpy'"
