"""Missing values: an empty cell of a numeric column, as one poll of the polls table has no
sample size, read back from every format by the readers users have.

POLLS: five polls of two pollsters in two states; the poll of A in Y has no sample size."""
import json
import math
import os

import pytest

from e2e import graphml_keys, node_link_graph, read_csv

POLLS = b"pollster,state,samplesize\nA,X,600\nA,Y,\nB,X,1000\nB,Y,400\nA,X,200\n"
# Per record, in record order.
SIZES = [600, None, 1000, 400, 200]


def write(command, scratch, ext, *extra):
    path = os.path.join(scratch, f"polls.{ext}")
    result = command.run(["-", "-q", "-o", path] + list(extra), stdin=POLLS)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    return path


def edge_sizes(graph):
    """The sample size of each edge in record order (the edges' ids), None where it has none."""
    edges = graph.edges(data=True, keys=True) if graph.is_multigraph() else graph.edges(data=True)
    found = {}
    for *ends, data in edges:
        key = data.get("id", ends[-1] if graph.is_multigraph() else None)
        found[str(key)] = data.get("samplesize")
    return [found[k] for k in sorted(found, key=lambda k: int(str(k).lstrip("e")))]


# Left as inferred, and with the type the column used to need (which refused that cell).
TYPINGS = [([], int, "int"), (["--type", "samplesize=double"], float, "double")]


@pytest.mark.parametrize("extra,python_type,graphml_type", TYPINGS, ids=["inferred", "given"])
def test_the_column_keeps_its_type_and_the_edge_has_no_value(command, scratch, extra, python_type, graphml_type):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    graphml = write(command, scratch, "graphml", *extra)
    assert graphml_keys(graphml)[("edge", "samplesize")] == graphml_type
    for graph in (nx.read_graphml(graphml, force_multigraph=True), nx.read_gexf(write(command, scratch, "gexf", *extra))):
        sizes = edge_sizes(graph)
        assert sizes == SIZES
        assert all(type(v) is python_type for v in sizes if v is not None)
    with open(write(command, scratch, "json", *extra), encoding="utf-8") as f:
        data = json.load(f)
    assert [link["samplesize"] for link in data["links"]] == SIZES
    assert node_link_graph(nx, data).number_of_edges() == 5

    pd = pytest.importorskip("pandas", reason="pandas is not importable (make deps installs python3-pandas)")
    table = pd.read_csv(write(command, scratch, "csv", *extra))
    assert table["samplesize"].isna().tolist() == [v is None for v in SIZES]
    assert table["samplesize"].dropna().tolist() == [v for v in SIZES if v is not None]


def test_pajek_and_matrix_market_leave_the_value_out(command, scratch):
    ig = pytest.importorskip("igraph", reason="igraph is not importable (make deps installs python3-igraph)")
    pajek = ig.Graph.Read_Pajek(write(command, scratch, "net"))
    # A line without a weight: igraph's nan.
    weights = pajek.es["weight"]
    assert [w for w in weights if not math.isnan(w)] == [600, 1000, 400, 200]
    assert math.isnan(weights[1])
    scipy_io = pytest.importorskip("scipy.io", reason="scipy is not importable (make deps installs python3-scipy)")
    matrix = scipy_io.mmread(write(command, scratch, "mtx")).toarray()
    # Rows A, B; columns X, Y. The pair of no value is nan, the others their sums.
    assert matrix[0][0] == 800 and matrix[1][0] == 1000 and matrix[1][1] == 400
    assert math.isnan(matrix[0][1])


@pytest.mark.parametrize("aggregate,values", [
    ("mean", [400.0, None, 1000.0, 400.0]),
    ("sum", [800, None, 1000, 400]),
    ("list", ["600;200", None, "1000", "400"]),
])
def test_merging_skips_the_missing_value(command, scratch, aggregate, values):
    path = write(command, scratch, "json", "--edges", "merge", "--aggregate", aggregate)
    with open(path, encoding="utf-8") as f:
        links = json.load(f)["links"]
    assert [link["samplesize"] for link in links] == values
    # The count is of every record, with a value or not.
    assert [link["count"] for link in links] == [2, 1, 1, 1]


def test_node_attributes_skip_the_missing_value(command, scratch):
    nodes = os.path.join(scratch, "nodes.csv")
    write(command, scratch, "csv", "--nodes", nodes, "--node-attr", "samplesize=first", "--node-attr",
          "samplesize=count-distinct")
    rows = {(r[1], r[3]): r[5:] for r in read_csv(nodes)[1:]}
    # Y's first poll has no sample size: its first value is the next poll's.
    assert rows[("Y", "state")] == ["400", "1"]
    assert rows[("A", "pollster")] == ["600", "2"]


def test_an_empty_part_cell_is_a_node_of_the_empty_text(command, scratch):
    # As always: the part columns' texts are the nodes, the empty one too.
    nodes = os.path.join(scratch, "nodes.csv")
    result = command.run(["-", "-q", "-f", "csv", "-o", os.path.join(scratch, "e.csv"), "--nodes", nodes],
                         stdin=b"pollster,state,samplesize\n7,X,1\n,Y,2\n8,,3\n")
    assert result.returncode == 0, result.stderr
    assert [(r[1], r[3]) for r in read_csv(nodes)[1:]] == [
        ("7", "pollster"), ("X", "state"), ("", "pollster"), ("Y", "state"), ("8", "pollster"), ("", "state")]


def test_what_the_aggregates_skip_is_told(command, scratch):
    def run(*extra):
        result = command.run(["-", "-f", "csv", "-o", os.path.join(scratch, "out.csv")] + list(extra), stdin=POLLS)
        assert result.returncode == 0, result.stderr
        return result.stderr.decode().splitlines()

    merged = run("--edges", "merge", "--aggregate", "mean")
    assert merged[0] == ('dyadform: warning: 1 record has no value of "samplesize" (an empty cell); '
                         "the merged edges' mean (--edges merge) skipped it"), merged
    assert len(merged) == 2 and merged[1].startswith("dyadform: 5 rows read"), merged
    # Two rules on one column, one line; a column of every value, none.
    attributes = run("--node-attr", "samplesize=first", "--node-attr", "part1:samplesize=list",
                     "--node-attr", "state=count-distinct")
    assert attributes[0] == ('dyadform: warning: 1 record has no value of "samplesize" (an empty cell); '
                             "the node attributes (--node-attr) skipped it"), attributes
    assert len(attributes) == 2, attributes
    assert run("-q", "--edges", "merge", "--node-attr", "samplesize") == []
    # Without merging or node attributes nothing is skipped, and nothing is told.
    assert len(run()) == 1 and len(run("--edges", "merge", "--part2", "samplesize", "--edge", "state")) == 1
