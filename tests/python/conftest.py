"""What the tests of the dyadform Python module are given: the module itself (importable
from the build tree, PYTHONPATH=build/python) and, for the tests that compare it with the
command, the command (--dyadform PATH, or the DYADFORM environment variable).

    PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python --dyadform build/bin/dyadform
"""
import os
import subprocess

import pytest

pytest.register_assert_rewrite("graphs")


def pytest_addoption(parser):
    parser.addoption("--dyadform", default=os.environ.get("DYADFORM"),
                     help="the dyadform command to compare with (default: $DYADFORM)")


@pytest.fixture(scope="session")
def command(request):
    """Runs the command with the given arguments; answers its standard error. It must
    succeed, or with fails=True fail."""
    path = request.config.getoption("--dyadform")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("no command to compare with: pass --dyadform PATH or set DYADFORM", pytrace=False)

    def run(*arguments, fails=False):
        done = subprocess.run([path, *arguments], capture_output=True, text=True)
        assert (done.returncode != 0) == fails, done.stderr
        return done.stderr

    return run


@pytest.fixture
def write_csv(tmp_path):
    """Writes a CSV text to a file of the test's own folder; answers its path."""
    def write(text, name="table.csv"):
        path = tmp_path / name
        path.write_text(text, encoding="utf-8")
        return str(path)

    return write
