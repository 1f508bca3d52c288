"""The SVG drawing: rendered by a real renderer, and refused past its size limit."""
import os
import shutil
import subprocess

import pytest

from e2e import fixture


@pytest.mark.parametrize("source", ["quoting.csv", "controls.csv", "header_only.csv"])
def test_rsvg_renders(command, scratch, source):
    if shutil.which("rsvg-convert") is None:
        pytest.skip("rsvg-convert is not installed (make deps installs librsvg2-bin)")
    svg, png = os.path.join(scratch, "d.svg"), os.path.join(scratch, "d.png")
    command.convert(["-q", fixture(source), "-o", svg])
    result = subprocess.run(["rsvg-convert", svg, "-o", png], capture_output=True)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    assert os.path.getsize(png) > 0


def test_limit_writes_nothing(command, scratch):
    big = os.path.join(scratch, "big.csv")
    with open(big, "w") as f:
        f.write("a,b\n")
        for i in range(260):
            f.write(f"x{i},y{i}\n")
    result = command.run([big, "-o", os.path.join(scratch, "big.svg")])
    assert result.returncode == 1
    # The formats it names are every one without a limit.
    assert result.stderr.decode() == (
        "dyadform: the graph has 520 nodes; an SVG drawing is made for at most 500 to stay readable, so nothing "
        "was written; choose another format (graphml, gexf, json, dot, csv, pajek, mtx)\n")
    assert os.listdir(scratch) == ["big.csv"]
