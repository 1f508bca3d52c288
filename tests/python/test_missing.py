"""Missing values in the module: an empty cell of a typed column is nan in a float array,
masked in an integer or boolean one, None in an object array, and no attribute at all
in networkx (as networkx reads such an element from a file)."""
import math

import numpy as np
import pandas as pd
import pytest

import dyadform

# The poll of A in Y has no sample size, the poll of B in Y no "online".
POLLS = "pollster,state,samplesize,online\nA,X,600,true\nA,Y,,false\nB,X,1000,true\nB,Y,400,\n"


def test_values_of_no_value_as_numpy_and_pandas_hold_them(write_csv):
    path = write_csv(POLLS)
    sizes = dyadform.read_csv(path).values
    assert isinstance(sizes, np.ma.MaskedArray) and sizes.dtype == np.int64
    assert sizes.mask.tolist() == [False, True, False, False]
    assert sizes.compressed().tolist() == [600, 1000, 400]
    assert pd.Series(sizes).isna().tolist() == [False, True, False, False]

    doubles = dyadform.read_csv(path, types={"samplesize": "double"}).values
    assert not isinstance(doubles, np.ma.MaskedArray) and doubles.dtype == np.float64
    assert [math.isnan(v) for v in doubles.tolist()] == [False, True, False, False]

    online = dyadform.read_csv(path, edge="online").values
    assert online.dtype == bool and online.mask.tolist() == [False, False, False, True]

    # A column with every value is a plain array, as it always was.
    full = dyadform.read_csv(write_csv("p,q,n\na,x,1\nb,y,2\n", "full.csv")).values
    assert not isinstance(full, np.ma.MaskedArray)


def test_aggregates_and_node_attributes_of_no_value(write_csv):
    path = write_csv(POLLS)
    merged = dyadform.read_csv(path, edges="merge", aggregate="mean")
    assert [None if math.isnan(v) else v for v in merged.values.tolist()] == [600.0, None, 1000.0, 400.0]
    graph = dyadform.read_csv(path, node_attrs=["samplesize", "part1:online=list"])
    texts = graph.node_texts.tolist()
    firsts = dict(zip(texts, graph.node_attrs["samplesize"].tolist()))
    assert firsts == {"A": 600, "X": 600, "Y": 400, "B": 1000}
    # A node attribute of one part: the other part's nodes have none.
    lists = dict(zip(texts, graph.node_attrs["online"].tolist()))
    assert lists == {"A": "true;false", "X": None, "Y": None, "B": "true"}


def test_networkx_and_igraph_leave_the_value_out(write_csv):
    graph = dyadform.read_csv(write_csv(POLLS), node_attrs=["part1:online"])
    g = graph.to_networkx(multigraph=False)
    sizes = {}
    for u, v, d in g.edges(data=True):
        pollster, state = sorted((u, v), key=lambda n: g.nodes[n]["bipartite"])
        sizes[(g.nodes[pollster]["name"], g.nodes[state]["name"])] = d.get("samplesize", "none")
    assert sizes == {("A", "X"): 600, ("A", "Y"): "none", ("B", "X"): 1000, ("B", "Y"): 400}
    assert {d["name"]: "online" in d for _, d in g.nodes(data=True)} == {"A": True, "X": False, "Y": False, "B": True}
    pytest.importorskip("igraph")
    h = graph.to_igraph()
    assert h.es["samplesize"] == [600, None, 1000, 400]
    assert h.vs["online"] == [True, None, None, True]


def test_pandas_nullable_columns_keep_their_type():
    frame = pd.DataFrame({
        "pollster": ["A", "A", "B"],
        "state": ["X", "Y", "X"],
        "samplesize": pd.array([600, None, 1000], dtype="Int64"),
        "margin": pd.array([0.5, None, 2.0], dtype="Float64"),
        "online": pd.array([True, None, False], dtype="boolean"),
    })
    sizes = dyadform.from_pandas(frame, edge="samplesize")
    assert sizes.value_type == "integer" and sizes.values.mask.tolist() == [False, True, False]
    margins = dyadform.from_pandas(frame, edge="margin").values
    assert margins.dtype == np.float64 and np.isnan(margins).tolist() == [False, True, False]
    assert dyadform.from_pandas(frame, edge="online").values.mask.tolist() == [False, True, False]
    # A type asked for still wins, and in a part column a missing value is, as always, the
    # empty text of a node.
    assert dyadform.from_pandas(frame, edge="samplesize", types={"samplesize": "string"}).values.tolist() == [
        "600", "", "1000"]
    parts = dyadform.from_pandas(frame, "samplesize", "state", "margin")
    assert parts.node_texts.tolist() == ["600", "X", "", "Y", "1000"]


def test_a_projection_of_values_skips_the_pairs_without_one(write_csv):
    # X and Y share A and B: A's poll of Y has no size and adds no term, B's adds
    # 1000 * 400. With only A's polls, the one edge has no term: nan.
    projection = dyadform.read_csv(write_csv(POLLS)).project("state", weight="product")
    assert projection.weights.tolist() == [400000.0]
    alone = dyadform.read_csv(write_csv("pollster,state,samplesize\nA,X,600\nA,Y,\n")).project("state", weight="mean")
    assert (alone.shared.tolist(), [math.isnan(w) for w in alone.weights.tolist()]) == ([1], [True])
