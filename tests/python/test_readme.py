"""The README's Python session, run as it is written: its outputs are what the module
prints today."""
import doctest
import os

import pytest

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def readme_session():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    start = text.index("```pycon\n", text.index("\n## Python\n")) + len("```pycon\n")
    return text[start:text.index("```", start)]


def test_the_readme_session_prints_what_it_shows(monkeypatch):
    pytest.importorskip("pandas")
    pytest.importorskip("networkx")
    pytest.importorskip("igraph")
    # The session names its table relative to the checkout.
    monkeypatch.chdir(ROOT)
    parser = doctest.DocTestParser()
    test = parser.get_doctest(readme_session(), {}, "README.md", "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.IGNORE_EXCEPTION_DETAIL)
    runner.run(test)
    assert runner.failures == 0, "the README's Python session printed something else (see above)"
