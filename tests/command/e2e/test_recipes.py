"""What users' own tools make of the files, as the README shows it: networkx's and
igraph's bipartite functions with their conventions and no further arguments, the CSV
edge list joined to the node list with pandas, the Matrix Market biadjacency read by
scipy, Pajek's two-mode file read by igraph, and DOT drawn by Graphviz whatever the
columns are called. Each test is skipped, with the reason, where its reader is missing."""
import json
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

from e2e import EXAMPLE, fixture, node_link_graph


def need(module, package):
    return pytest.importorskip(module, reason=f"{module} is not importable (make deps installs {package})")


def networkx():
    return need("networkx", "python3-networkx")


def igraph():
    return need("igraph", "python3-igraph")


def pandas():
    return need("pandas", "python3-pandas")


def scipy_io():
    need("scipy", "python3-scipy")
    import scipy.io
    return scipy.io


def write(command, scratch, name, *args):
    out = os.path.join(scratch, name)
    command.convert(["-q", "-o", out] + list(args))
    return out


def read_graph(nx, path):
    if path.endswith(".graphml"):
        return nx.read_graphml(path)
    if path.endswith(".gexf"):
        return nx.read_gexf(path)
    with open(path, encoding="utf-8") as f:
        return node_link_graph(nx, json.load(f))


@pytest.mark.filterwarnings("ignore:biadjacency_matrix will return:FutureWarning")
@pytest.mark.parametrize("ext", ["graphml", "gexf", "json"])
def test_networkx_bipartite_functions(command, scratch, ext):
    nx = networkx()
    from networkx.algorithms import bipartite
    g = read_graph(nx, write(command, scratch, f"sw.{ext}", EXAMPLE))
    women = {n for n, d in g.nodes(data=True) if d["bipartite"] == 0}
    assert len(women) == 18
    # Read back with their types: networkx's integer, igraph's boolean.
    assert {(type(d["bipartite"]), type(d["type"])) for _, d in g.nodes(data=True)} == {(int, bool)}
    assert all(d["type"] == (d["bipartite"] == 1) for _, d in g.nodes(data=True))
    assert bipartite.is_bipartite_node_set(g, women)
    assert bipartite.projected_graph(g, women).number_of_edges() == 139
    assert bipartite.weighted_projected_graph(g, women).number_of_edges() == 139
    assert bipartite.collaboration_weighted_projected_graph(g, women).number_of_edges() == 139
    matrix = bipartite.biadjacency_matrix(g, sorted(women))
    assert matrix.shape == (18, 14)
    assert matrix.sum() == 89


def test_networkx_parallel_edges(command, scratch):
    # ratings.csv meets two pairs more than once: the file reads as a multigraph, and
    # nx.Graph() of it is the simple graph the bipartite functions take.
    nx = networkx()
    from networkx.algorithms import bipartite
    for ext in ("graphml", "gexf", "json"):
        multi = read_graph(nx, write(command, scratch, f"r.{ext}", fixture("ratings.csv")))
        assert multi.is_multigraph() and not multi.is_directed(), ext
        assert multi.number_of_edges() == 6, ext
        g = nx.Graph(multi)
        users = {n for n, d in g.nodes(data=True) if d["bipartite"] == 0}
        assert bipartite.is_bipartite_node_set(g, users), ext
        assert bipartite.projected_graph(g, users).number_of_edges() == 1, ext


def test_igraph_bipartite_functions(command, scratch):
    ig = igraph()
    g = ig.Graph.Read_GraphML(write(command, scratch, "sw.graphml", EXAMPLE))
    assert not g.is_directed()
    assert {type(t) for t in g.vs["type"]} == {bool}
    assert g.is_bipartite()
    women, events = g.bipartite_projection()
    assert (women.vcount(), women.ecount()) == (18, 139)
    assert (events.vcount(), events.ecount()) == (14, 66)


# Users and movies both numbered from 1: user 1 and movie 1 share their text.
SHARED_TEXTS = b"user,movie,stars\n1,1,5\n1,2,3\n2,1,4\n3,3,2\n3,1,1\n"


def test_pandas_edge_list_joined_to_the_node_list(command, scratch):
    nx = networkx()
    pd = pandas()
    from networkx.algorithms import bipartite
    table = os.path.join(scratch, "ratings.csv")
    with open(table, "wb") as f:
        f.write(SHARED_TEXTS)
    edges_path = write(command, scratch, "edges.csv", table, "--nodes", os.path.join(scratch, "nodes.csv"))
    edges = pd.read_csv(edges_path)
    nodes = pd.read_csv(os.path.join(scratch, "nodes.csv"))
    # The README's recipe.
    g = nx.from_pandas_edgelist(edges, "source_id", "target_id", edge_attr="stars")
    nx.set_node_attributes(g, nodes.set_index("id").to_dict("index"))
    assert g.number_of_nodes() == 6  # 3 users and 3 movies
    assert nx.number_of_selfloops(g) == 0
    users = {n for n, d in g.nodes(data=True) if d["bipartite"] == 0}
    assert bipartite.is_bipartite_node_set(g, users)
    assert {g.nodes[n]["text"] for n in users} == {1, 2, 3}
    assert sorted(d["stars"] for _, _, d in g.edges(data=True)) == [1, 2, 3, 4, 5]
    # What the texts alone would have given: user 1 and movie 1 as one node.
    assert nx.from_pandas_edgelist(edges, "source", "target").number_of_nodes() == 3


def biadjacency_from_csv(pd, edges_path, nodes_path, value):
    """The matrix the README builds from the CSV edge list: rows the part-1 nodes and
    columns the part-2 nodes in the order of the node list, the pair's values summed."""
    import numpy as np
    nodes = pd.read_csv(nodes_path)
    rows = {i: k for k, i in enumerate(nodes[nodes.bipartite == 0].id)}
    columns = {i: k for k, i in enumerate(nodes[nodes.bipartite == 1].id)}
    matrix = np.zeros((len(rows), len(columns)))
    for _, e in pd.read_csv(edges_path).iterrows():
        matrix[rows[e.source_id], columns[e.target_id]] += 1 if value is None else e[value]
    return matrix


@pytest.mark.parametrize("table,args,value", [
    pytest.param(EXAMPLE, [], "day", id="southern-women"),
    pytest.param(fixture("ratings.csv"), [], "stars", id="repeated-pairs-summed"),
    pytest.param(fixture("ratings.csv"), ["--edges", "merge", "--aggregate", "mean"], "stars", id="merged-mean"),
    pytest.param(fixture("ratings.csv"), ["--edge", "note"], None, id="text-values-counted"),
    pytest.param(fixture("club.csv"), [], None, id="no-edge-column-counted"),
])
def test_scipy_reads_the_biadjacency(command, scratch, table, args, value):
    mmio = scipy_io()
    pd = pandas()
    import numpy as np
    nodes = os.path.join(scratch, "nodes.csv")
    matrix = mmio.mmread(write(command, scratch, "b.mtx", table, "--nodes", nodes, *args))
    edges = write(command, scratch, "e.csv", table, "--nodes", nodes, *args)
    assert np.array_equal(matrix.toarray(), biadjacency_from_csv(pd, edges, nodes, value))


@pytest.mark.parametrize("weight", ["count", "newman"])
def test_scipy_reads_the_projection(command, scratch, weight):
    mmio = scipy_io()
    pd = pandas()
    import numpy as np
    args = [EXAMPLE, "--project", "part1", "--weight", weight]
    nodes = os.path.join(scratch, "nodes.csv")
    matrix = mmio.mmread(write(command, scratch, "p.mtx", *args)).toarray()
    edges = pd.read_csv(write(command, scratch, "p.csv", *args, "--nodes", nodes))
    index = {t: k for k, t in enumerate(pd.read_csv(nodes).text)}
    expected = np.zeros((len(index), len(index)))
    for _, e in edges.iterrows():
        expected[index[e.source], index[e.target]] = expected[index[e.target], index[e.source]] = e.weight
    assert matrix.shape == (18, 18)
    assert np.allclose(matrix, expected, rtol=0, atol=1e-15)


def test_igraph_reads_pajek_two_modes(command, scratch):
    ig = igraph()
    pd = pandas()
    nodes_path = os.path.join(scratch, "nodes.csv")
    g = ig.Graph.Read_Pajek(write(command, scratch, "sw.net", EXAMPLE, "--nodes", nodes_path))
    nodes = pd.read_csv(nodes_path)
    # Part 1 first, each part in the order of the node list.
    order = pd.concat([nodes[nodes.bipartite == 0], nodes[nodes.bipartite == 1]])
    assert g.vs["type"] == [t == 1 for t in order.bipartite]
    assert g.vs["name"] == list(order.text)
    assert g.ecount() == 89 and not g.is_directed()
    assert g.is_bipartite()
    assert [p.ecount() for p in g.bipartite_projection()] == [139, 66]
    assert sorted(g.es["weight"])[:3] == [1.0, 1.0, 1.0]  # the day column


def test_igraph_reads_pajek_projection(command, scratch):
    ig = igraph()
    g = ig.Graph.Read_Pajek(write(command, scratch, "p.net", EXAMPLE, "--project", "part2"))
    assert (g.vcount(), g.ecount()) == (14, 66)
    assert "E1" in g.vs["name"]


def overflowing_table(scratch):
    # Merged by sum, a->x is 1e308 + 1e308 = inf and a->y its negative.
    table = os.path.join(scratch, "overflow.csv")
    with open(table, "w") as f:
        f.write("p,q,w\na,x,1e308\na,x,1e308\na,y,-1e308\na,y,-1e308\nb,x,1\n")
    return table


def test_readers_take_the_infinite_values_of_each_format(command, scratch):
    nx, ig, pd, sio = networkx(), igraph(), pandas(), scipy_io()
    table = overflowing_table(scratch)
    inf = float("inf")

    def merged(ext):
        return write(command, scratch, "m." + ext, table, "--edges", "merge")

    def weights(graph):
        return sorted(d["w"] for _, _, d in graph.edges(data=True))
    assert weights(nx.read_graphml(merged("graphml"))) == [-inf, 1.0, inf]
    assert sorted(ig.Graph.Read_GraphML(merged("graphml")).es["w"]) == [-inf, 1.0, inf]
    assert weights(nx.read_gexf(merged("gexf"))) == [-inf, 1.0, inf]
    # JSON has no number for them: null, and the field keeps its type elsewhere.
    with open(merged("json")) as f:
        assert [link["w"] for link in json.load(f)["links"]] == [None, None, 1.0]
    assert sorted(pd.read_csv(merged("csv"))["w"]) == [-inf, 1.0, inf]
    assert sio.mmread(merged("mtx")).toarray().tolist() == [[inf, -inf], [1.0, 0.0]]


def test_pajek_refuses_an_infinite_weight_by_its_edge(command, scratch):
    table = overflowing_table(scratch)
    out = os.path.join(scratch, "m.net")
    result = command.run(["-q", "--edges", "merge", "-o", out, table])
    assert result.returncode == 1
    assert result.stderr.decode() == (
        f"dyadform: {out}: edge e0 (a->x) has the weight inf, which a Pajek file cannot hold (its readers "
        "take finite numbers only); write GraphML, GEXF or CSV, which keep it\n")
    assert not os.path.exists(out)
    assert os.listdir(scratch) == ["overflow.csv"]


def test_dot_keeps_texts_longer_than_graphviz_scans_at_once(command, scratch):
    # Graphviz refuses a quoted string with a run of more than 16,381 bytes between
    # backslashes; the command continues such a run on the next line.
    dot = shutil.which("dot")
    if dot is None:
        pytest.skip("Graphviz's dot is not installed (make deps installs graphviz)")
    long_text = "x" * 20000 + "\u00e9" * 9000 + "end"
    table = os.path.join(scratch, "long.csv")
    with open(table, "w", encoding="utf-8") as f:
        f.write(f"person,event,note\n{long_text},party,{'n' * 40000}\nbob,party,short\n")
    out = write(command, scratch, "g.dot", table, "--dot-labels")
    svg = subprocess.run([dot, "-Tsvg", out], capture_output=True, text=True, check=True).stdout
    texts = [t.text for t in ET.fromstring(svg).iter("{http://www.w3.org/2000/svg}text")]
    assert long_text in texts
    assert long_text + "->party" in texts


def test_dot_draws_every_edge_whatever_the_columns_are_called(command, scratch):
    dot = shutil.which("dot")
    if dot is None:
        pytest.skip("Graphviz's dot is not installed (make deps installs graphviz)")
    table = os.path.join(scratch, "styled.csv")
    with open(table, "wb") as f:
        f.write(b"person,event,style,URL,color\n"
                b"ann,party,invis,javascript:alert(1),red\n"
                b"bob,party,invis,javascript:alert(2),red\n"
                b"bob,dinner,invis,javascript:alert(3),red\n")
    for args in (["--edge", "style", "--node-attr", "URL", "--node-attr", "color"],
                 ["--edge", "URL", "--node-attr", "style"],
                 ["--edge", "color", "--dot-labels", "--node-attr", "URL"]):
        out = write(command, scratch, "g.dot", table, *args)
        svg = subprocess.run([dot, "-Tsvg", out], capture_output=True, text=True, check=True).stdout
        assert svg.count('class="edge"') == 3, args
        assert svg.count('class="node"') == 4, args
        assert "javascript" not in svg and "<a " not in svg, args
        assert 'stroke="red"' not in svg and 'fill="red"' not in svg, args
