"""The HTML view's layout, as the command writes it: one seed, one picture."""
import base64
import json
import os
import re
import struct

import pytest

from e2e import fixture

GRAPH = re.compile(rb'<script type="application/json" id="dyadform-graph">(.*?)</script>', re.S)


def page(command, scratch, name, *args):
    path = os.path.join(scratch, name)
    command.convert(["-q", fixture("ratings.csv"), "-o", path, *args])
    with open(path, "rb") as f:
        return f.read()


def positions(html):
    data = json.loads(GRAPH.search(html).group(1))
    xy = base64.b64decode(data["xy"])
    return struct.unpack("<%df" % (len(xy) // 4), xy)


@pytest.mark.parametrize("args", [(), ("--project", "part1"), ("--project", "part2", "--weight", "jaccard")])
def test_one_seed_one_page(command, scratch, args):
    first = page(command, scratch, "a.html", "--seed", "7", *args)
    assert page(command, scratch, "b.html", "--seed", "7", *args) == first
    # Without --seed the layout starts from seed 1.
    assert page(command, scratch, "c.html", *args) == page(command, scratch, "d.html", "--seed", "1", *args)
    other = page(command, scratch, "e.html", "--seed", "8", *args)
    assert positions(other) != positions(first)
    # Only the layout moves: the rest of the page is the same.
    assert GRAPH.sub(b"", other) == GRAPH.sub(b"", first)
