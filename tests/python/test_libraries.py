"""The graph in the users' libraries, in their conventions: networkx's bipartite
functions, igraph's bipartite projection, and scipy's sparse matrices, each checked
against what the library computes by itself from the same table."""
import os

import networkx as nx
import numpy as np
import pandas as pd
import pytest
from networkx.algorithms import bipartite
from scipy import sparse

import dyadform

SOUTHERN = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "southern_women.csv")
# Repeated pairs (x-u twice), a text in both parts (u), an empty text.
REPEATS = "p,q,w\nx,u,1.5\nx,u,2\ny,u,-1\ny,v,4\nu,,0.25\nx,v,1\n"




def random_table(rows=5000, seed=3):
    """Skewed texts, many repeated pairs, texts met in both parts, quoted cells."""
    rng = np.random.default_rng(seed)
    texts = np.array([f"t{k}" for k in range(400)] + ['a "b"', "c,d", "e\nf"], dtype=object)
    p = texts[np.minimum(rng.zipf(1.4, rows) - 1, len(texts) - 1)]
    q = texts[rng.integers(300, len(texts), rows)]
    return pd.DataFrame({"p": p, "q": q, "w": rng.integers(-50, 50, rows)})


@pytest.fixture(params=["southern", "repeats", "random"])
def table(request, write_csv, tmp_path):
    if request.param == "random":
        path = str(tmp_path / "random.csv")
        random_table().to_csv(path, index=False)
        return path
    return SOUTHERN if request.param == "southern" else write_csv(REPEATS)


def test_networkx_bipartite_functions(table):
    graph = dyadform.read_csv(table)
    g = graph.to_networkx()
    assert g.is_multigraph() == (graph.repeated_pairs > 0)
    tops = {n for n, d in g.nodes(data=True) if d["bipartite"] == 0}
    assert tops == set(graph.part_nodes(0).tolist())
    assert bipartite.is_bipartite_node_set(g, tops)
    assert g.number_of_edges() == graph.edge_count
    # networkx's own projections of the module's graph are the module's projection.
    projection = graph.project(0)
    nodes = projection.nodes.tolist()
    mine = {tuple(sorted((nodes[u], nodes[v]))): w
            for u, v, w in zip(projection.sources.tolist(), projection.targets.tolist(), projection.weights.tolist())}
    simple = nx.Graph(g)
    assert {tuple(sorted(e)) for e in bipartite.projected_graph(simple, tops).edges()} == set(mine)
    weighted = bipartite.weighted_projected_graph(simple, tops)
    assert {tuple(sorted((u, v))): d["weight"] for u, v, d in weighted.edges(data=True)} == mine
    assert sorted(weighted.nodes()) == sorted(nodes)


def test_networkx_graph_carries_the_values(table):
    graph = dyadform.read_csv(table)
    g = graph.to_networkx(directed=True, labels=True)
    assert g.is_directed()
    edges = sorted((g.nodes[u]["name"], g.nodes[v]["name"], d[graph.value_name], d["label"])
                   for u, v, d in g.edges(data=True))
    texts = graph.node_texts
    assert edges == sorted(zip(texts[graph.sources].tolist(), texts[graph.targets].tolist(),
                               graph.values.tolist(), graph.labels.tolist()))


def test_igraph_bipartite_projection(table):
    graph = dyadform.read_csv(table)
    g = graph.to_igraph()
    assert g.is_bipartite() and g.vs["type"] == graph.node_parts.astype(bool).tolist()
    assert g.vs["name"] == graph.node_texts.tolist() and g.ecount() == graph.edge_count
    # igraph counts a shared neighbour once per pair of edges; on the simple graph of
    # the pairs it gives the module's count weights.
    simple = g.copy()
    simple.simplify(combine_edges="first")
    for part in (0, 1):
        theirs = simple.bipartite_projection(multiplicity=True, which=part)
        projection = graph.project(part)
        assert theirs.vs["name"] == projection.node_texts.tolist()
        assert sorted((*sorted((theirs.vs[e.source]["name"], theirs.vs[e.target]["name"])), e["weight"])
                      for e in theirs.es) == sorted(
            (*sorted((projection.node_texts[u], projection.node_texts[v])), w)
            for u, v, w in zip(projection.sources.tolist(), projection.targets.tolist(), projection.weights.tolist()))
        mine = projection.to_igraph()
        assert mine.ecount() == theirs.ecount() and mine.vs["name"] == theirs.vs["name"]


def igraph_by_hand(path, value_type):
    """The two-part graph as a pandas + igraph user builds it: factorize each column, part 1
    then part 2 as vertices, one edge a row with the row's value."""
    import igraph as ig

    frame = pd.read_csv(path, keep_default_na=False, dtype=None if value_type is None else {2: value_type})
    p, q, w = frame.columns[:3]
    codes1, names1 = pd.factorize(frame[p])
    codes2, names2 = pd.factorize(frame[q])
    graph = ig.Graph(n=len(names1) + len(names2), edges=list(zip(codes1.tolist(), (codes2 + len(names1)).tolist())))
    graph.vs["name"] = names1.tolist() + names2.tolist()
    graph.vs["type"] = [False] * len(names1) + [True] * len(names2)
    graph.es[w] = frame[w].tolist()
    return graph


def igraph_form(graph, value):
    """The vertices (type, name) in order of type, and each edge's ends' names (part 1
    first: an undirected edge's source is its lower vertex) and value, in edge order, with
    the values' Python types."""
    names, types = graph.vs["name"], graph.vs["type"]
    vertices = [(t, n) for t, n in zip(types, names)]
    vertices = [v for v in vertices if not v[0]] + [v for v in vertices if v[0]]
    edges = []
    for e in graph.es:
        u, v = sorted(e.tuple, key=lambda end: types[end])
        edges.append((names[u], names[v], e[value], type(e[value]).__name__))
    return vertices, edges


@pytest.mark.parametrize("value_type", [None, "string", "double"], ids=["integer", "text", "double"])
def test_igraph_graph_equals_pandas_and_igraph(table, value_type):
    column = pd.read_csv(table, nrows=0).columns[2]
    graph = dyadform.read_csv(table, types=None if value_type is None else {column: value_type})
    theirs = igraph_by_hand(table, {None: None, "string": str, "double": float}[value_type])
    mine = graph.to_igraph()
    assert igraph_form(mine, column) == igraph_form(theirs, column)
    assert mine.vs["part"] == [graph.part_names[t] for t in mine.vs["type"]]
    assert not mine.is_directed() and graph.to_igraph(directed=True).is_directed()


def by_hand(path):
    """The biadjacency as a pandas + scipy user builds it: factorize each column in order
    of first appearance, then a COO matrix summed into CSR."""
    frame = pd.read_csv(path, keep_default_na=False)
    p, q, w = frame.columns[:3]
    rows, row_texts = pd.factorize(frame[p])
    columns, column_texts = pd.factorize(frame[q])
    shape = (len(row_texts), len(column_texts))
    count = sparse.coo_matrix((np.ones(len(frame)), (rows, columns)), shape=shape).tocsr()
    value = sparse.coo_matrix((frame[w].to_numpy(dtype=float), (rows, columns)), shape=shape).tocsr()
    return count, value, list(row_texts), list(column_texts)


def test_biadjacency_equals_pandas_and_scipy(table):
    graph = dyadform.read_csv(table)
    count, value, row_texts, column_texts = by_hand(table)
    for weight, expected in [(None, (count > 0).astype(float)), ("count", count), ("value", value)]:
        matrix, rows, columns = graph.biadjacency(weight)
        assert isinstance(matrix, sparse.csr_matrix)
        assert rows.tolist() == row_texts and columns.tolist() == column_texts
        assert matrix.shape == expected.shape and abs(matrix - expected).max() == 0
    merged = dyadform.read_csv(table, edges="merge")
    for weight, expected in [(None, (count > 0).astype(float)), ("count", count), ("value", value)]:
        assert abs(merged.biadjacency(weight)[0] - expected).max() == 0


@pytest.mark.parametrize("directed", [False, True], ids=["undirected", "directed"])
@pytest.mark.parametrize("multigraph", [None, True, False], ids=["kind by pairs", "multigraph", "simple"])
def test_networkx_graph_equals_add_edges_from(table, directed, multigraph):
    """The adjacency is made without networkx's add_edges_from(); it must be what that
    gives, in order, keys and shared dicts included: a repeated pair's edges under keys 0,
    1, ... in a multigraph, its last values over the first in a simple graph."""
    graph = dyadform.read_csv(table, node_attrs=["part1:" + pd.read_csv(table, nrows=0).columns[2] + "=list"])
    mine = graph.to_networkx(directed=directed, multigraph=multigraph, labels=True)
    kind = type(mine)
    expected = kind(name=graph.name)
    expected.add_nodes_from(mine.nodes(data=True))
    values = graph.values.tolist()
    expected.add_edges_from(
        (u, v, {graph.value_name: w, "label": label})
        for u, v, w, label in zip(graph.sources.tolist(), graph.targets.tolist(), values, graph.labels.tolist()))
    assert kind.__name__ == ("Multi" if (multigraph or (multigraph is None and graph.repeated_pairs)) else "") + (
        "DiGraph" if directed else "Graph")
    assert mine.graph == expected.graph
    if mine.is_multigraph():
        assert list(mine.edges(keys=True, data=True)) == list(expected.edges(keys=True, data=True))
    assert list(mine.edges(data=True)) == list(expected.edges(data=True))
    for node in expected:
        assert list(mine.adj[node].items()) == list(expected.adj[node].items())
        if directed:
            assert list(mine.pred[node].items()) == list(expected.pred[node].items())
    # Both ends see one dict, as networkx shares it.
    u, v = graph.sources[0], graph.targets[0]
    assert (mine._pred if directed else mine._adj)[v][u] is mine._adj[u][v]


@pytest.mark.parametrize("weight", ["count", "newman", "jaccard"])
def test_projection_networkx_graph_equals_add_edges_from(table, weight):
    import gc

    projection = dyadform.read_csv(table).project(1, weight=weight)
    mine = projection.to_networkx()
    expected = nx.Graph(name=mine.graph["name"])
    expected.add_nodes_from(mine.nodes(data=True))
    expected.add_edges_from((u, v, {"weight": w}) for u, v, w in zip(
        projection.sources.tolist(), projection.targets.tolist(), projection.weights.tolist()))
    assert list(mine.nodes(data=True)) == list(expected.nodes(data=True))
    assert [list(mine.adj[n].items()) for n in mine] == [list(expected.adj[n].items()) for n in expected]
    assert mine.number_of_edges() == projection.edge_count
    # The collector, paused while the graph is made, runs again; and stays off for a
    # caller who had turned it off.
    assert gc.isenabled()
    gc.disable()
    try:
        projection.to_networkx()
        dyadform.read_csv(table).to_networkx()
        assert not gc.isenabled()
    finally:
        gc.enable()
