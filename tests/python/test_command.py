"""The module's graph is the command's: for the same table and options, the graph read
back from the command's GraphML file has the same nodes, edges and values as the one the
module hands back, and so has the projection."""
import csv
import os

import pytest

import dyadform
from graphs import file_form, module_form, projection_file_form, projection_module_form

SOUTHERN = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "southern_women.csv")

PAPERS = """author,paper,year
"Smith; Jones",p1,2001
Smith,p2;p3,2002
"Jones ;Lee",p3;p4,2003
"""

RATINGS = """user,item,stars,note,seen
ann,x,5,good,true
ann,y,3,meh,false
bob,x,4,fine,true
ann,x,2,"bad, really",false
"""

PEOPLE = """person,event,city,age
ann,party,Oslo,30
bob,party,Rome,41
ann,dinner,Oslo,30
ann,party,Bergen,31
"""

# (id, table, command arguments, module keyword arguments)
CASES = [
    ("plain", None, [], {}),
    ("columns by name", RATINGS, ["--part1", "item", "--part2", "user", "--edge", "note"],
     dict(part1="item", part2="user", edge="note")),
    ("split and trim", PAPERS, ["--split", "author=;", "--split", "paper=;", "--trim"],
     dict(split={"author": ";", "paper": ";"}, trim=True)),
    ("merge, default sum", RATINGS, ["--edges", "merge"], dict(edges="merge")),
    ("merge, mean", RATINGS, ["--edges", "merge", "--aggregate", "mean"], dict(edges="merge", aggregate="mean")),
    ("merge, list of texts", RATINGS, ["--edge", "note", "--edges", "merge", "--aggregate", "list"],
     dict(edge="note", edges="merge", aggregate="list")),
    ("boolean edge", RATINGS, ["--edge", "seen"], dict(edge="seen")),
    ("node attributes", PEOPLE, ["--node-attr", "city", "--node-attr", "age=count-distinct",
                                 "--node-attr", "city=list"],
     dict(node_attrs=["city", "age=count-distinct", "city=list"])),
    ("forced type", PEOPLE, ["--edge", "age", "--type", "age=string"], dict(edge="age", types={"age": "string"})),
    ("two columns", "a,b\nx,y\nx,z\n", [], {}),
    ("empty texts", "a,b,w\n,x,1\ny,,2\n,,3\n", [], {}),
    ("a text in both parts", "a,b,w\nx,y,1\ny,x,2\nx,x,3\n", [], {}),
    ("one column for both parts", "a,w\nx,1\ny,2\n", ["--part1", "a", "--part2", "a"], dict(part1="a", part2="a")),
    ("repeated pairs kept", "a,b,w\nx,y,1\nx,y,2\nx,z,3\n", [], {}),
]


def table(text, write_csv):
    return SOUTHERN if text is None else write_csv(text)


@pytest.mark.parametrize("text, arguments, options", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_graph_equals_the_commands_file(text, arguments, options, command, write_csv, tmp_path):
    path = table(text, write_csv)
    output = str(tmp_path / "out.graphml")
    command("-q", path, "-o", output, *arguments)
    graph = dyadform.read_csv(path, **options)
    assert module_form(graph) == file_form(output)


# (id, table, part, weight, min weight)
PROJECTIONS = [
    ("women, count", None, "part1", "count", None),
    ("events, newman", None, "part2", "newman", None),
    ("women, jaccard at least 0.5", None, "part1", "jaccard", 0.5),
    ("split papers on authors", PAPERS, "part1", "count", None),
    ("repeated pairs count once", "a,b,w\nx,y,1\nx,y,2\nz,y,3\nz,q,1\n", "part1", "count", 1),
    ("events, product of days", None, "part2", "product", None),
    ("women, mean day at least 6", None, "part1", "mean", 6),
    ("repeated pairs' values summed, min", "a,b,w\nx,y,1\nx,y,2\nz,y,3\nz,q,1\nx,q,-4\n", "part1", "min", None),
]


@pytest.mark.parametrize("text, part, weight, min_weight", [c[1:] for c in PROJECTIONS],
                         ids=[c[0] for c in PROJECTIONS])
def test_projection_equals_the_commands_file(text, part, weight, min_weight, command, write_csv, tmp_path):
    path = table(text, write_csv)
    split = ["--split", "author=;", "--trim"] if text is PAPERS else []
    options = dict(split={"author": ";"}, trim=True) if text is PAPERS else {}
    output = str(tmp_path / "out.graphml")
    arguments = ["--project", part, "--weight", weight] + ([] if min_weight is None else ["--min-weight", str(min_weight)])
    command("-q", path, "-o", output, *split, *arguments)
    projection = dyadform.read_csv(path, **options).project(part, weight=weight, min_weight=min_weight)
    assert projection_module_form(projection) == projection_file_form(output)


@pytest.mark.parametrize("name", ["out.graphml", "out.gexf", "out.json", "out.dot", "out.csv", "out.html"])
def test_write_gives_the_commands_bytes(name, command, tmp_path):
    """write() is the command's writer: the same file, byte for byte, in every format."""
    expected = str(tmp_path / ("command-" + name))
    command("-q", SOUTHERN, "--node-attr", "day", "-o", expected)
    written = tmp_path / name
    dyadform.read_csv(SOUTHERN, node_attrs="day").write(written)
    with open(expected, "rb") as f:
        assert written.read_bytes() == f.read()


@pytest.mark.parametrize("name", ["out.csv", "out.net", "out.mtx"])
@pytest.mark.parametrize("projected", [False, True], ids=["two-part", "projected"])
def test_write_gives_the_commands_node_lists(name, projected, command, tmp_path):
    """Every format whose node list the command writes has it from write() too."""
    project = ["--project", "part2"] if projected else []
    command("-q", SOUTHERN, *project, "-o", str(tmp_path / ("command-" + name)),
            "--nodes", str(tmp_path / "command-nodes.csv"))
    graph = dyadform.read_csv(SOUTHERN)
    (graph.project("event") if projected else graph).write(tmp_path / name, nodes=tmp_path / "nodes.csv")
    for written in (name, "nodes.csv"):
        assert (tmp_path / written).read_bytes() == (tmp_path / ("command-" + written)).read_bytes(), written


def test_write_of_a_projection_and_a_node_list(command, tmp_path):
    command("-q", SOUTHERN, "--project", "part2", "--weight", "jaccard", "-o", str(tmp_path / "c.csv"),
            "--nodes", str(tmp_path / "c-nodes.csv"))
    projection = dyadform.read_csv(SOUTHERN).project("event", weight="jaccard")
    projection.write(tmp_path / "m.csv", nodes=tmp_path / "m-nodes.csv")
    assert (tmp_path / "m.csv").read_bytes() == (tmp_path / "c.csv").read_bytes()
    assert (tmp_path / "m-nodes.csv").read_bytes() == (tmp_path / "c-nodes.csv").read_bytes()
    # The page's layout too is the command's, to the byte.
    command("-q", SOUTHERN, "--project", "part2", "--weight", "jaccard", "-o", str(tmp_path / "c.htm"))
    projection.write(tmp_path / "m.htm")
    assert (tmp_path / "m.htm").read_bytes() == (tmp_path / "c.htm").read_bytes()


@pytest.mark.parametrize("name, nodes", [("out.csv.gz", "nodes.csv.zst"), ("out.graphml.xz", None),
                                         ("out.json.bz2", None), ("OUT.DOT.GZ", None),
                                         ("view.html.gz", None)])
def test_write_compresses_by_the_name_as_the_command_does(name, nodes, command, tmp_path):
    expected = tmp_path / ("command-" + name)
    arguments = ["--nodes", str(tmp_path / ("command-" + nodes))] if nodes else []
    command("-q", SOUTHERN, "-o", str(expected), *arguments)
    graph = dyadform.read_csv(SOUTHERN)
    graph.write(tmp_path / name, nodes=None if nodes is None else tmp_path / nodes)
    assert (tmp_path / name).read_bytes() == expected.read_bytes()
    if nodes:
        assert (tmp_path / nodes).read_bytes() == (tmp_path / ("command-" + nodes)).read_bytes()
    # A format named beside a compressed name is compressed too, and pandas reads it back.
    graph.write(tmp_path / "named.csv.gz", "csv")
    import pandas as pd
    assert len(pd.read_csv(tmp_path / "named.csv.gz")) == graph.edge_count


@pytest.mark.parametrize("part, weight, min_weight, top_k", [
    ("part1", "count", None, 1),
    ("part2", "newman", None, 3),
    ("part1", "jaccard", 0.3, 2),
    ("part2", "product", None, 2),
])
def test_top_k_equals_the_commands_file(part, weight, min_weight, top_k, command, tmp_path):
    output = str(tmp_path / "out.graphml")
    arguments = ["--project", part, "--weight", weight, "--top-k", str(top_k)]
    threshold = [] if min_weight is None else ["--min-weight", str(min_weight)]
    command("-q", SOUTHERN, "-o", output, *arguments, *threshold)
    projection = dyadform.read_csv(SOUTHERN).project(part, weight=weight, min_weight=min_weight, top_k=top_k)
    assert projection.top_k == top_k
    assert projection_module_form(projection) == projection_file_form(output)
    # Fewer edges than the whole projection, which a node of the top keeps at least one of.
    whole = dyadform.read_csv(SOUTHERN).project(part, weight=weight, min_weight=min_weight)
    assert projection.edge_count < whole.edge_count


@pytest.mark.parametrize("part, weight, shared", [("part1", "count", 2), ("part2", "mean", 4), ("part1", "min", 0)])
def test_shared_equals_the_commands_file(part, weight, shared, command, tmp_path):
    output = str(tmp_path / "out.csv")
    command("-q", SOUTHERN, "-o", output, "--project", part, "--weight", weight, "--shared", str(shared))
    with open(output, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))[1:]
    projection = dyadform.read_csv(SOUTHERN).project(part, weight=weight, shared=shared)
    texts = projection.node_texts.tolist()
    lists = projection.shared_texts.tolist()
    got = [[texts[u], texts[v], str(c)] + ([lists[e]] if shared else [])
           for e, (u, v, c) in enumerate(zip(projection.sources.tolist(), projection.targets.tolist(),
                                             projection.shared.tolist()))]
    assert got == [[r[0], r[1]] + r[3:] for r in rows]
    assert projection.shared_texts.dtype == object
    with pytest.raises(ValueError, match="without shared="):
        dyadform.read_csv(SOUTHERN).project(part).shared_texts


# (id, table, command arguments, read_csv keywords, project() arguments, write() keywords,
# the files written: the graph's, then the node list's or None): the same bytes from
# write() as from the command for the same table and options.
SOUTHERN_TSV_GZ = "southern_women.tsv.gz"
WRITES = [
    ("a tsv.gz table read as tab-separated", SOUTHERN_TSV_GZ, [], {}, None, {}, "out.csv", None),
    ("gzip GraphML by the name", None, [], {}, None, {}, "out.graphml.gz", None),
    ("gzip CSV by the name", None, [], {}, None, {}, "out.csv.gz", None),
    ("a codec named", None, ["--compress", "zstd"], {}, None, dict(compress="zstd"), "out.csv.zst", None),
    ("no codec, for a name of none", None, ["--compress", "none"], {}, None, dict(compress="none"), "out.json",
     None),
    ("a codec by its short name", None, ["--compress", "bz2"], {}, None, dict(compress="bz2"), "out.dot.bz2", None),
    ("a codec for the graph and its node list", None, ["--compress", "xz"], {}, None, dict(compress="xz"),
     "out.csv.xz", "nodes.csv.xz"),
    ("Pajek with its node list", None, [], {}, None, {}, "out.net", "nodes.csv"),
    ("Matrix Market with its node list, both compressed", None, [], {}, None, {}, "out.mtx.xz", "nodes.csv.gz"),
    ("a format named for the name", None, ["--format", "pajek"], {}, None, dict(format="pajek"), "out.txt",
     "nodes.txt"),
    ("a projection in Pajek with its node list", None, ["--project", "part2", "--weight", "newman"], {},
     ("event", "newman"), {}, "out.net", "nodes.csv"),
    ("a projection in Matrix Market, gzip", None, ["--project", "part1"], {}, ("woman",), {}, "out.mtx.gz",
     "nodes.csv.zst"),
]


def southern_tsv_gz(folder):
    import gzip
    with open(SOUTHERN, encoding="utf-8") as f:
        text = f.read().replace(",", "\t")
    path = folder / SOUTHERN_TSV_GZ
    path.write_bytes(gzip.compress(text.encode(), mtime=0))
    return str(path)


@pytest.mark.parametrize("text, arguments, options, projected, keywords, name, nodes", [c[1:] for c in WRITES],
                         ids=[c[0] for c in WRITES])
def test_write_gives_the_commands_files(text, arguments, options, projected, keywords, name, nodes, command,
                                        tmp_path):
    path = southern_tsv_gz(tmp_path) if text == SOUTHERN_TSV_GZ else SOUTHERN
    by_command, by_module = tmp_path / "command", tmp_path / "module"
    by_command.mkdir()
    by_module.mkdir()
    node_list = ["--nodes", str(by_command / nodes)] if nodes else []
    command("-q", path, *arguments, "-o", str(by_command / name), *node_list)
    graph = dyadform.read_csv(path, **options)
    written = graph if projected is None else graph.project(*projected)
    written.write(by_module / name, nodes=None if nodes is None else by_module / nodes, **keywords)
    assert sorted(p.name for p in by_module.iterdir()) == sorted(p.name for p in by_command.iterdir())
    for file in by_command.iterdir():
        assert (by_module / file.name).read_bytes() == file.read_bytes(), file.name


def test_write_warns_of_what_the_command_warns_of(command, tmp_path):
    """A codec given for a name without its extension: written, and said, as the command says it."""
    said = command(SOUTHERN, "--compress", "gzip", "-o", str(tmp_path / "command.csv"))
    assert "(--compress) under a name without .gz" in said
    with pytest.warns(UserWarning, match=r"\(compress=\) under a name without \.gz"):
        dyadform.read_csv(SOUTHERN).write(tmp_path / "module.csv", compress="gzip")
    assert (tmp_path / "module.csv").read_bytes() == (tmp_path / "command.csv").read_bytes()


def test_a_notebook_shows_the_commands_page_in_a_frame(command, tmp_path):
    """_repr_html_ is the page write() gives, in an iframe; past the limit, nothing."""
    import html

    command("-q", SOUTHERN, "-o", str(tmp_path / "c.html"))
    shown = dyadform.read_csv(SOUTHERN)._repr_html_()
    srcdoc = shown.split('srcdoc="', 1)[1].split('"', 1)[0]
    assert html.unescape(srcdoc) == (tmp_path / "c.html").read_text(encoding="utf-8")
    assert dyadform.read_csv(SOUTHERN).project("woman")._repr_html_().startswith("<iframe srcdoc=")
    large = "a,b\n" + "".join(f"a{i},b{i}\n" for i in range(dyadform.NOTEBOOK_VIEW_LIMIT))
    (tmp_path / "large.csv").write_text(large)
    assert dyadform.read_csv(tmp_path / "large.csv")._repr_html_() is None
