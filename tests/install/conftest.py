"""What the tests of the installed tree as its users meet it are given: the build tree to
install (--build-dir) with CMake (--cmake), the interpreter the Python module is built for (--python), and,
for a sanitised build, the libraries that interpreter must load first (--preload).

    /usr/bin/python3 -m pytest tests/install --build-dir build --python /usr/bin/python3
"""
import os

import pytest


def pytest_addoption(parser):
    parser.addoption("--build-dir", help="the build tree that `cmake --install` installs")
    parser.addoption("--cmake", default="", help="the cmake that installs (default: cmake on PATH)")
    parser.addoption("--python", default="", help="the interpreter the Python module is built for (none: no module)")
    parser.addoption("--preload", default="", help="LD_PRELOAD for that interpreter (a sanitised build)")


@pytest.fixture(scope="session")
def build_dir(request):
    path = request.config.getoption("--build-dir")
    if not path or not os.path.isdir(path):
        pytest.fail("no build tree to install: pass --build-dir DIR", pytrace=False)
    return os.path.abspath(path)


@pytest.fixture(scope="session")
def python(request):
    path = request.config.getoption("--python")
    if not path:
        pytest.skip("the build has no Python module")
    return path


@pytest.fixture(scope="session")
def preload(request):
    return request.config.getoption("--preload")
