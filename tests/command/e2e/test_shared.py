"""--shared N: each projected edge's number of shared neighbours ("shared") and the texts
of the first N of them in the two-part graph's order ("shared_list", joined by ";"), in
every format that carries fields, read back by networkx; with the other options of a
projection. Hand-worked fixtures."""
import os

import pytest

from e2e import read_csv, read_networkx

# The events in the order first met: z, y, x (A's order), which is neither B's (x, y, z)
# nor the alphabet's. A-B share z, y, x; A-C and B-C share y; D shares nothing.
TABLE = "person,event\nA,z\nA,y\nA,x\nB,x\nB,y\nB,z\nC,y\nD,w\n"
CASES = [
    ("1", {("A", "B"): (3, "z"), ("A", "C"): (1, "y"), ("B", "C"): (1, "y")}),
    ("2", {("A", "B"): (3, "z;y"), ("A", "C"): (1, "y"), ("B", "C"): (1, "y")}),
    ("3", {("A", "B"): (3, "z;y;x"), ("A", "C"): (1, "y"), ("B", "C"): (1, "y")}),
    ("100", {("A", "B"): (3, "z;y;x"), ("A", "C"): (1, "y"), ("B", "C"): (1, "y")}),
]


def table(scratch, text=TABLE):
    path = os.path.join(scratch, "t.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


@pytest.mark.parametrize("n, want", CASES, ids=[c[0] for c in CASES])
def test_csv(command, scratch, n, want):
    out = os.path.join(scratch, "p.csv")
    command.convert([table(scratch), "-q", "--project", "part1", "--shared", n, "-o", out])
    rows = read_csv(out)
    assert rows[0] == ["source", "target", "weight", "shared", "shared_list"]
    assert {(u, v): (int(c), names) for u, v, _, c, names in rows[1:]} == want


def test_none_by_name(command, scratch):
    out = os.path.join(scratch, "p.csv")
    command.convert([table(scratch), "-q", "--project", "part1", "--shared", "0", "-o", out])
    assert read_csv(out) == [["source", "target", "weight", "shared"], ["A", "B", "3", "3"], ["A", "C", "1", "1"],
                             ["B", "C", "1", "1"]]


@pytest.mark.parametrize("ext", ["graphml", "gexf", "json"])
def test_formats_read_back(command, scratch, ext):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    out = os.path.join(scratch, f"p.{ext}")
    command.convert([table(scratch), "-q", "--project", "part1", "--weight", "jaccard", "--shared", "2", "-o", out])
    g = read_networkx(nx, out, ext)
    name = {n: d.get("name", d.get("label")) for n, d in g.nodes(data=True)}
    got = {tuple(sorted((name[u], name[v]))): (d["shared"], d["shared_list"]) for u, v, d in g.edges(data=True)}
    assert got == CASES[1][1]
    assert all(type(d["shared"]) is int for _, _, d in g.edges(data=True))


def test_dot(command, scratch):
    result = command.run([table(scratch), "-q", "--project", "part1", "--shared", "3", "-f", "dot"])
    assert result.returncode == 0, result.stderr
    assert 'n0 -- n1 [label="3", weight=3, "data_shared"="3", "data_shared_list"="z;y;x"];' in result.stdout.decode()


def test_the_list_splits_back_into_the_neighbours(command, scratch):
    # The CSV edge list read again, one record per shared neighbour.
    out, back = os.path.join(scratch, "p.csv"), os.path.join(scratch, "back.csv")
    command.convert([table(scratch), "-q", "--project", "part1", "--shared", "3", "-o", out])
    command.convert([out, "-q", "--part1", "source", "--part2", "shared_list", "--edge", "target",
                     "--split", "shared_list=;", "-f", "csv", "-o", back])
    assert sorted((r[0], r[1], r[2]) for r in read_csv(back)[1:]) == [
        ("A", "x", "B"), ("A", "y", "B"), ("A", "y", "C"), ("A", "z", "B"), ("B", "y", "C")]


def test_with_values_top_k_and_the_estimate(command, scratch):
    # Values: A-B's product is 1*6 + 2*5 + 3*4 = 28, A-C 2*7 = 14, B-C 5*7 = 35.
    text = "person,event,v\nA,z,1\nA,y,2\nA,x,3\nB,x,4\nB,y,5\nB,z,6\nC,y,7\n"
    out = os.path.join(scratch, "p.csv")
    args = [table(scratch, text), "--project", "part1", "--weight", "product", "--shared", "2"]
    command.convert(args + ["-q", "-o", out])
    assert read_csv(out)[1:] == [["A", "B", "28", "3", "z;y"], ["A", "C", "14", "1", "y"], ["B", "C", "35", "1", "y"]]
    # Each node's heaviest: A's B, B's C, C's B: A-C goes.
    command.convert(args + ["-q", "--top-k", "1", "-o", out])
    assert read_csv(out)[1:] == [["A", "B", "28", "3", "z;y"], ["B", "C", "35", "1", "y"]]
    result = command.run(args + ["--top-k", "1", "--estimate", "-f", "csv"])
    size = len(open(out, "rb").read())
    assert f"2 edges (product, the top 1 of each node)" in result.stdout.decode()
    assert f"the output would be {size} bytes" in result.stdout.decode()


@pytest.mark.parametrize("args, says", [
    (["--project", "part1", "--shared", "-1"], '--shared takes a whole number from 0, for example 10 (got "-1")'),
    (["--project", "part1", "--shared", "two"], '--shared takes a whole number from 0, for example 10 (got "two")'),
    (["--shared", "2"], "--shared goes with --project part1 or --project part2"),
])
def test_refused(command, scratch, args, says):
    result = command.run([table(scratch), "-f", "csv"] + args)
    assert result.returncode == 2
    assert f"dyadform: {says}" in result.stderr.decode()


def test_with_a_backbone(command, scratch):
    # Every pair tested: the kept edges carry their shared neighbours beside their p-value.
    out = os.path.join(scratch, "p.csv")
    command.convert([table(scratch), "-q", "--project", "part1", "--shared", "2", "--backbone", "fixedrow",
                     "--alpha", "1", "-o", out])
    rows = read_csv(out)
    assert rows[0][:5] == ["source", "target", "weight", "shared", "shared_list"] and "p_value" in rows[0]
    assert {(r[0], r[1]): (r[3], r[4]) for r in rows[1:]} == {("A", "B"): ("3", "z;y"), ("A", "C"): ("1", "y"),
                                                              ("B", "C"): ("1", "y")}
