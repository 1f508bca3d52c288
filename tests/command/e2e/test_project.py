"""--project, --weight, --min-weight and --estimate beyond the case folders (project-*):
the summary's singulars, every format read back, the JSON weights' types, the estimate
and the Southern Women events.

club.csv: A {e1, e2}, B {e1, e2} (B-e1 twice), C {e2, e3}, D {e3}, E {e4}. Event degrees:
e1 2, e2 3, e3 2, e4 1; every person has degree 2 but D and E (1)."""
import json
import os
import re
import xml.etree.ElementTree as ET

import pytest

from e2e import EXAMPLE, GRAPHML, case_file, fixture, gexf_attributes, graphml_keys, node_link_graph, read_csv


def test_summary_names_one_of_each_in_the_singular(command):
    result = command.run(["-", "-f", "csv", "--project", "part2", "--min-weight", "2"], stdin=b"a,b\nx,p\nx,p\nx,q\n")
    assert result.returncode == 0, result.stderr
    assert ("3 rows read; 1 + 2 nodes (a, b), 3 edges, 1 pair met more than once; projected on b: 2 nodes, 0 edges;"
            in result.stderr.decode())
    result = command.run(["-", "-f", "csv", "--edges", "merge"], stdin=b"a,b\nx,p\nx,p\n")
    assert ("2 rows read; 1 + 1 nodes (a, b), 2 edges, 1 pair met more than once, merged into 1 edge;"
            in result.stderr.decode())


@pytest.mark.parametrize("ext", ["graphml", "gexf", "json", "dot"])
def test_every_format_reads_back(command, scratch, ext):
    path = os.path.join(scratch, f"p.{ext}")
    command.convert([fixture("club.csv"), "-q", "--project", "part1", "--weight", "newman",
                     "--node-attr", "event=count-distinct", "-o", path])
    if ext == "graphml":
        keys = graphml_keys(path)
        assert (keys[("edge", "weight")], keys[("node", "event")]) == ("double", "long")
        assert ET.parse(path).getroot().find(GRAPHML + "graph").get("edgedefault") == "undirected"
    elif ext == "gexf":
        assert gexf_attributes(path)[("node", "event")] == "long"
    elif ext == "dot":
        with open(path, encoding="utf-8") as f:
            text = f.read()
        assert text.startswith('graph "person-> event projected on person" {'), text
        assert text.count(" -- ") == 4
        return
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    if ext == "json":
        with open(path, encoding="utf-8") as f:
            g = node_link_graph(nx, json.load(f))
    else:
        g = nx.read_graphml(path) if ext == "graphml" else nx.read_gexf(path)
    assert not g.is_directed()
    name = {n: d.get("name", d.get("label")) for n, d in g.nodes(data=True)}
    assert sorted(name.values()) == ["A", "B", "C", "D", "E"]
    got = {tuple(sorted((name[u], name[v]))): d["weight"] for u, v, d in g.edges(data=True)}
    assert got == {("A", "B"): 1.5, ("A", "C"): 0.5, ("B", "C"): 0.5, ("C", "D"): 1.0}
    assert {name[n]: d["event"] for n, d in g.nodes(data=True)} == {"A": 2, "B": 2, "C": 2, "D": 1, "E": 1}


def test_json_weights_keep_their_type(command, scratch):
    path = os.path.join(scratch, "p.json")
    command.convert([fixture("club.csv"), "-q", "--project", "part2", "-o", path])
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    assert [(link["source"], link["target"], link["weight"]) for link in data["links"]] == [("n0", "n1", 2),
                                                                                           ("n1", "n2", 1)]
    assert type(data["links"][0]["weight"]) is int
    assert (data["directed"], data["multigraph"]) == (False, False)
    # The other weights are doubles even when whole (e1-e2 has newman weight 2).
    command.convert([fixture("club.csv"), "-q", "--project", "part2", "--weight", "newman", "-o", path])
    with open(path, encoding="utf-8") as f:
        weights = [link["weight"] for link in json.load(f)["links"]]
    assert weights == [2.0, 1.0]
    assert [type(w) for w in weights] == [float, float]


# part, weight, --min-weight, the case folder whose run the estimate counts
ESTIMATES = [
    ("part1", "count", None, "project-persons-count"),
    ("part1", "count", "2", "project-persons-count-min2"),
    ("part1", "count", "1.5", "project-persons-count-min1.5"),
    ("part1", "newman", None, "project-persons-newman"),
    ("part1", "newman", "1", "project-persons-newman-min1"),
    ("part1", "jaccard", None, "project-persons-jaccard"),
    ("part2", "count", None, "project-events-count"),
    ("part2", "newman", None, "project-events-newman"),
    ("part2", "jaccard", None, "project-events-jaccard"),
]


@pytest.mark.parametrize("part,weight,minimum,case", ESTIMATES, ids=[e[3][len("project-"):] for e in ESTIMATES])
def test_estimate_counts_what_a_run_writes_and_writes_nothing(command, scratch, part, weight, minimum, case):
    args = ["--project", part, "--weight", weight] + (["--min-weight", minimum] if minimum else [])
    out = os.path.join(scratch, "never.csv")
    result = command.run([fixture("club.csv"), "--estimate", "-o", out] + args)
    assert result.returncode == 0, result.stderr
    assert not os.path.exists(out)
    edges = len(read_csv(case_file(case, "expected.csv"))) - 1
    nodes, name = (5, "person") if part == "part1" else (4, "event")
    threshold = f" at least {minimum}" if minimum else ""
    assert re.match(rf"^projection on {name}: {nodes} nodes, {edges} edges? \({weight}{threshold}\); "
                    r"memory needed: \d+ bytes beside the two-part graph \(the run has held \d+ "
                    r"(KiB|MiB) at most so far; the edges are written as they are found\); the walk's "
                    r"length, the sum of the other part's squared degrees, is "
                    + ("18" if part == "part1" else "14") + r"; written as csv, the output would be [\d,]+ bytes\n$",
                    result.stdout.decode()), result.stdout.decode()
    assert result.stderr == b""


def foreseen_bytes(text):
    return int(re.search(r"the output would be (?:about [\d.]+ [kMGT]?B \()?([\d,]+) bytes", text).group(1)
               .replace(",", ""))


@pytest.mark.parametrize("fmt", ["graphml", "gexf", "json", "dot", "csv", "pajek", "mtx"])
def test_estimate_foresees_the_bytes_of_the_output(command, scratch, fmt):
    args = [EXAMPLE, "--project", "part1", "--weight", "newman", "-f", fmt]
    estimate = command.convert(args + ["--estimate"]).stdout.decode()
    written = command.convert(["-q"] + args).stdout
    # Small enough for every edge to be measured: exact.
    assert foreseen_bytes(estimate) == len(written), estimate


def test_estimate_of_a_large_projection_measures_a_sample(command, scratch):
    # Three events of about 700 people each: over 600,000 projected edges.
    rows = [f"person{i},e{j}" for i in range(1200) for j in range(3) if (i * 7 + j) % 5 < 3]
    source = os.path.join(scratch, "hub.csv")
    with open(source, "w") as f:
        f.write("p,q\n" + "\n".join(rows) + "\n")
    args = [source, "--project", "part1", "-f", "graphml"]
    estimate = command.convert(args + ["--estimate"]).stdout.decode()
    assert "the output would be about 45 MB (" in estimate and "of its edges spread over the walk" in estimate, estimate
    written = len(command.convert(["-q"] + args).stdout)
    assert abs(foreseen_bytes(estimate) - written) < 0.01 * written, (estimate, written)


def test_estimate_says_a_compressed_size_is_not_foreseen(command, scratch):
    args = [EXAMPLE, "--project", "part1", "--estimate"]
    plain = command.convert(args + ["-o", os.path.join(scratch, "p.graphml")]).stdout.decode()
    assert plain.endswith(" bytes\n") and "compression" not in plain, plain
    for name, codec in [("p.graphml.gz", "gzip"), ("p.csv.zst", "zstd")]:
        estimate = command.convert(args + ["-o", os.path.join(scratch, name)]).stdout.decode()
        assert estimate.endswith(f" bytes before {codec} compression\n"), estimate
    assert os.listdir(scratch) == []


def test_estimate_refuses_what_the_run_refuses(command, scratch):
    for extra in (["-f", "svg"], ["-o", os.path.join(scratch, "p.svg")]):
        result = command.run([EXAMPLE, "--project", "part1", "--estimate"] + extra)
        assert result.returncode == 2 and result.stdout == b"", result
        assert result.stderr.decode().startswith("dyadform: a projection is not drawn as SVG"), result.stderr


def test_estimate_shows_a_column_name_escaped(command):
    # A header holding a line break cannot print a line of its own on standard output.
    result = command.convert(["-", "--project", "part1", "--estimate"],
                             stdin=b'"a\nforged: x\x1b[2J",b\n1,2\n3,2\n')
    out = result.stdout.decode()
    assert out.startswith("projection on a\\nforged: x\\x1b[2J: 2 nodes, 1 edge (count)"), out
    assert out.count("\n") == 1 and "\x1b" not in out, out


def test_southern_women_events(command, scratch):
    # E8 and E9 are the most attended events (14 and 12 women); 9 women went to both,
    # and no other two events share as many.
    out = os.path.join(scratch, "events.csv")
    command.convert([EXAMPLE, "-q", "--project", "part2", "--min-weight", "9", "-o", out])
    assert read_csv(out)[1:] == [["E8", "E9", "9"]]
