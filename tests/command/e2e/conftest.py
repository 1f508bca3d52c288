"""What every end-to-end test of the dyadform command is given: the command under test
(--dyadform PATH, or the DYADFORM environment variable) and a scratch folder of its own.

    /usr/bin/python3 -m pytest tests/command/e2e --dyadform build/bin/dyadform
    /usr/bin/python3 -m pytest tests/command/e2e/test_cases.py --dyadform build/bin/dyadform --update

--update makes the case folders' runner rewrite their expected files from the command's
current output instead of comparing (see test_cases.py).
"""
import os
import shutil
import tempfile

import pytest

# Helpers shared by the modules report failing checks as readable pytest assertions.
pytest.register_assert_rewrite("e2e")

import e2e  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--dyadform", default=os.environ.get("DYADFORM"),
                     help="the dyadform command to test (default: $DYADFORM)")
    parser.addoption("--update", action="store_true",
                     help="rewrite the expected files of the case folders from the command's output")


@pytest.fixture(scope="session")
def command(request):
    path = request.config.getoption("--dyadform")
    if not path:
        pytest.fail("no command to test: pass --dyadform PATH or set DYADFORM", pytrace=False)
    if not os.access(path, os.X_OK):
        pytest.fail(f"{path} is not an executable command", pytrace=False)
    return e2e.Command(os.path.abspath(path))


@pytest.fixture(scope="session")
def update(request):
    return request.config.getoption("--update")


@pytest.fixture
def scratch():
    """A folder of the test's own, removed afterwards, so that a test can check exactly
    which files the command left in it."""
    path = tempfile.mkdtemp(prefix="dyadform-e2e-")
    yield path
    shutil.rmtree(path, ignore_errors=True)
