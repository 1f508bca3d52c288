"""GraphML, GEXF and JSON outputs read back by networkx and igraph.

quoting.csv: 6 authors (one empty, one padded) and 6 papers, 7 rows, a text in both parts
(Ada), one pair met twice."""
import json
import os

import pytest

from e2e import fixture, node_link_graph

AUTHORS = {"Smith, J.", "Zo\u00eb", "Ada", "\u6771\u4eac", "", "  padded  "}
PAPERS = {"Graphs & Trees <1>", 'He said "hi"', "two\r\nlines", "Ada", ""}


def networkx():
    return pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")


def igraph():
    return pytest.importorskip("igraph", reason="igraph is not importable (make deps installs python3-igraph)")


def convert(command, scratch, ext, *extra):
    out = os.path.join(scratch, f"q.{ext}")
    command.convert(["-q", fixture("quoting.csv"), "-o", out, *extra])
    return out


def ends(part, u, v):
    """The edge's ends, part 1 first: an undirected reader may give them either way."""
    return (u, v) if part[u] == 0 else (v, u)


def check_networkx(g, directed=False):
    # networkx's GraphML reader drops a data element with no text, so an empty text comes
    # back as a missing attribute there.
    for _, d in g.nodes(data=True):
        d.setdefault("name", "")
    assert g.is_directed() == directed
    assert g.number_of_nodes() == 11
    assert g.number_of_edges() == 7
    part = {n: d["bipartite"] for n, d in g.nodes(data=True)}
    assert {d["name"] for n, d in g.nodes(data=True) if part[n] == 0} == AUTHORS
    assert {d["name"] for n, d in g.nodes(data=True) if part[n] == 1} == PAPERS
    assert {d["part"] for n, d in g.nodes(data=True) if part[n] == 0} == {"author"}
    for u, v, d in g.edges(data=True):
        if directed:
            assert (part[u], part[v]) == (0, 1)
        u, v = ends(part, u, v)
        assert (part[u], part[v]) == (0, 1)
        assert isinstance(d["year"], int)
        assert d.get("label", "") == g.nodes[u]["name"] + "->" + g.nodes[v]["name"]
    assert sorted(d["year"] for _, _, d in g.edges(data=True)) == list(range(1999, 2012, 2))


def check_igraph(g, directed=False):
    assert g.is_directed() == directed
    assert g.vcount() == 11
    assert g.ecount() == 7
    names = {0: set(), 1: set()}
    for v in g.vs:
        names[int(v["bipartite"])].add(v["name"])
    assert names[0] == AUTHORS
    assert names[1] == PAPERS
    part = {v.index: int(v["bipartite"]) for v in g.vs}
    for e in g.es:
        u, v = ends(part, e.source, e.target)
        assert e["label"] == g.vs[u]["name"] + "->" + g.vs[v]["name"]
    assert sorted(int(y) for y in g.es["year"]) == list(range(1999, 2012, 2))


def test_graphml_networkx(command, scratch):
    nx = networkx()
    g = nx.read_graphml(convert(command, scratch, "graphml"))
    assert g.is_multigraph()  # the repeated pair
    check_networkx(g)


def test_directed_graphml_networkx_and_igraph(command, scratch):
    nx = networkx()
    path = convert(command, scratch, "graphml", "--directed")
    g = nx.read_graphml(path)
    assert g.is_multigraph()
    check_networkx(g, directed=True)
    check_igraph(igraph().Graph.Read_GraphML(path), directed=True)


def test_gexf_networkx(command, scratch):
    nx = networkx()
    check_networkx(nx.read_gexf(convert(command, scratch, "gexf")))


def test_json_networkx(command, scratch):
    nx = networkx()
    with open(convert(command, scratch, "json"), encoding="utf-8") as f:
        g = node_link_graph(nx, json.load(f))
    assert g.is_multigraph()
    check_networkx(g)


def test_graphml_igraph(command, scratch):
    ig = igraph()
    check_igraph(ig.Graph.Read_GraphML(convert(command, scratch, "graphml")))


def test_json_igraph(command, scratch):
    # igraph has no node-link reader: its list-of-dicts constructor takes the JSON.
    ig = igraph()
    with open(convert(command, scratch, "json"), encoding="utf-8") as f:
        data = json.load(f)
    g = ig.Graph.DictList(data["nodes"], data["links"], directed=data["directed"], vertex_name_attr="id",
                          edge_foreign_keys=("source", "target"))
    # DictList names the vertices by their id; the text is the "name" attribute of the file.
    for v, n in zip(g.vs, data["nodes"]):
        v["name"] = n["name"]
    check_igraph(g)


def test_gexf_igraph(command, scratch):
    # igraph reads no GEXF: it takes the graph networkx read.
    nx = networkx()
    ig = igraph()
    check_igraph(ig.Graph.from_networkx(nx.read_gexf(convert(command, scratch, "gexf"))))
