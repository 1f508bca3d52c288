"""--edges merge and --aggregate beyond the case folders (merge-*, edges-*, and the
refusals error-aggregate-*): the default for a text column, a text column read as
numbers, the types of merged values in every format, 64-bit sums and the merged count's
name.

ratings.csv: ann-x three times (stars 5, 2, 4), ann-y once (3), bob-x twice (4, 1)."""
import json
import os

import pytest

from e2e import fixture, gexf_attributes, graphml_keys, node_link_graph, read_csv


def test_text_column_default_is_first(command, scratch):
    first = os.path.join(scratch, "first.csv")
    command.convert([fixture("ratings.csv"), "--edge", "note", "--edges", "merge", "-o", first])
    assert [r[2] for r in read_csv(first)[1:]] == ["good", "meh", "fine"]


def test_text_column_read_as_numbers_is_aggregated(command):
    # A numeric aggregate refuses a text column (error-aggregate-*-on-note) unless --type
    # reads it as numbers.
    result = command.run(["-", "--type", "n=double", "--edges", "merge", "--aggregate", "mean", "-f", "csv", "-q"],
                         stdin=b"a,b,n\nx,y,1\nx,y,2\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().splitlines()[1] == "x,y,1.5,x->y,2,n0,n1"


# arguments, the value's GraphML type, its GEXF type, its Python type read back
TYPE_CASES = [
    # Merged integers are 64-bit, whatever the aggregate.
    pytest.param(["--aggregate", "sum"], "long", "long", int, id="sum"),
    pytest.param(["--aggregate", "max"], "long", "long", int, id="max"),
    pytest.param(["--aggregate", "mean"], "double", "double", float, id="mean"),
    pytest.param(["--aggregate", "list"], "string", "string", str, id="list"),
    pytest.param(["--edge", "seen", "--aggregate", "first"], "boolean", "boolean", bool, id="seen-first"),
]


@pytest.mark.parametrize("args,graphml_type,gexf_type,python_type", TYPE_CASES)
def test_types_follow_in_every_format(command, scratch, args, graphml_type, gexf_type, python_type):
    column = "seen" if "seen" in args else "stars"
    base = [fixture("ratings.csv"), "-q", "--edges", "merge"] + args
    paths = {ext: os.path.join(scratch, f"m.{ext}") for ext in ("graphml", "gexf", "json", "dot")}
    for path in paths.values():
        command.convert(base + ["-o", path])
    keys = graphml_keys(paths["graphml"])
    assert keys[("edge", column)] == graphml_type
    assert keys[("edge", "count")] == "long"
    declared = gexf_attributes(paths["gexf"])
    assert declared[("edge", column)] == gexf_type
    assert declared[("edge", "count")] == "long"
    with open(paths["json"], encoding="utf-8") as f:
        data = json.load(f)
    links = data["links"]
    assert [link["count"] for link in links] == [3, 1, 2]
    for link in links:
        assert type(link[column]) is python_type
    with open(paths["dot"], encoding="utf-8") as f:
        assert f.read().count('"data_count"=') == 3
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    for ext in ("graphml", "gexf"):
        g = nx.read_graphml(paths[ext]) if ext == "graphml" else nx.read_gexf(paths[ext])
        assert not (g.is_multigraph() and g.number_of_edges() != 3)
        values = sorted((d["count"], d[column]) for _, _, d in g.edges(data=True))
        assert [c for c, _ in values] == [1, 2, 3], ext
        for _, value in values:
            assert type(value) is python_type, ext
    assert node_link_graph(nx, data).number_of_edges() == 3


@pytest.mark.parametrize("ext", ["graphml", "gexf", "json", "csv"])
def test_integer_sums_outgrow_32_bits(command, scratch, ext):
    path = os.path.join(scratch, f"s.{ext}")
    result = command.run(["-", "-q", "--edges", "merge", "-o", path],
                         stdin=b"a,b,n\nx,y,2000000000\nx,y,2000000000\nx,y,2000000000\n")
    assert result.returncode == 0, result.stderr
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert "6000000000" in text
    if ext == "graphml":
        assert graphml_keys(path)[("edge", "n")] == "long"
    elif ext == "gexf":
        assert gexf_attributes(path)[("edge", "n")] == "long"
    elif ext == "json":
        assert json.loads(text)["links"][0]["n"] == 6000000000


def test_unmerged_integers_are_32_bits(command, scratch):
    # Unmerged, the column is the framework's 32-bit integers.
    path = os.path.join(scratch, "plain.graphml")
    assert command.run(["-", "-q", "-o", path], stdin=b"a,b,n\nx,y,2\n").returncode == 0
    assert graphml_keys(path)[("edge", "n")] == "int"


def test_merged_count_keeps_clear_of_the_edge_column(command):
    result = command.run(["-", "-f", "csv", "--edges", "merge", "-q"], stdin=b"a,b,count\nx,y,2\nx,y,5\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().splitlines() == ["source,target,count,label,count_records,source_id,target_id",
                                                   "x,y,7,x->y,2,n0,n1"]
