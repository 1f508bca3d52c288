#!/usr/bin/python3
"""End-to-end tests of the dyadform command's table and result options.

    beyond_tests.py --binary PATH --group NAME

Groups: split (--split and --trim), merge (--edges and --aggregate), project (--project,
--weight, --min-weight, --estimate), attributes (--node-attr), networkx (the projection's
weights against networkx's bipartite projections, skipped when networkx is missing),
errors (bad uses of these options, with their messages and exit codes).

The fixtures are in tests/data/beyond/; the expected outputs in expected/ were worked
out by hand from them (the comments of each case say how).
"""
import csv
import difflib
import io
import json
import os
import random
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(SOURCE, "tests", "data", "beyond")
EXPECTED = os.path.join(HERE, "expected")
EXAMPLE = os.path.join(SOURCE, "examples", "southern_women.csv")
sys.path.insert(0, os.path.dirname(HERE))
import commandtest  # noqa: E402
from commandtest import TempDirCase, node_link_graph, optional_module, run  # noqa: E402

GRAPHML = "{http://graphml.graphdrawing.org/xmlns}"
GEXF = "{http://www.gexf.net/1.2draft}"


def fixture(name):
    return os.path.join(DATA, name)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def graphml_keys(path):
    """{(domain, attribute name): attr.type} of a GraphML file."""
    root = ET.parse(path).getroot()
    return {(k.get("for"), k.get("attr.name")): k.get("attr.type") for k in root.iter(GRAPHML + "key")}


def gexf_attributes(path):
    """{(class, title): type} of a GEXF file."""
    root = ET.parse(path).getroot()
    found = {}
    for block in root.iter(GEXF + "attributes"):
        for a in block.iter(GEXF + "attribute"):
            found[(block.get("class"), a.get("title"))] = a.get("type")
    return found


class ExpectedOutputCase(TempDirCase):
    """A case that compares the command's output with a file worked out by hand in expected/."""

    def assert_same_file(self, path, expected_name):
        with open(path, "rb") as f:
            got = f.read()
        with open(os.path.join(EXPECTED, expected_name), "rb") as f:
            want = f.read()
        if got != want:
            diff = "".join(difflib.unified_diff(
                want.decode("utf-8", "replace").splitlines(True), got.decode("utf-8", "replace").splitlines(True),
                fromfile=f"expected/{expected_name}", tofile="output"))
            self.fail(f"the output differs from expected/{expected_name}:\n{diff}")

    def check_expected(self, source, args, expected, nodes_expected=None):
        """Runs the command on a fixture into a CSV edge list (and node list) and compares."""
        out, nodes = self.out("out.csv"), self.out("out.nodes.csv")
        extra = ["--nodes", nodes] if nodes_expected else []
        result = self.convert([fixture(source), "-o", out] + args + extra)
        self.assert_same_file(out, expected)
        if nodes_expected:
            self.assert_same_file(nodes, nodes_expected)
        return result.stderr.decode()


class Split(ExpectedOutputCase):
    """papers.csv: "Smith; Jones",p1 / Smith,"p2;p3" / "Jones ;Lee","p3;p4" (years 2001-2003)."""

    def test_expected_outputs(self):
        # name, arguments, expected edges, expected nodes, summary
        cases = [
            # Only the authors: the paper cells stay whole ("p2;p3" is one paper).
            ("author only", ["--split", "author=;"], "papers-split-author.csv", None,
             "3 rows read as 5 records; 4 + 3 nodes (author, paper), 5 edges"),
            # Both: row 3 gives Jones x {p3, p4} then Lee x {p3, p4}; " Jones" and "Jones "
            # are two authors, kept as written.
            ("both", ["--split", "author=;", "--split", "paper=;"], "papers-split.csv", None,
             "3 rows read as 8 records; 4 + 4 nodes (author, paper), 8 edges"),
            # Trimmed, the two Joneses are one node.
            ("both trimmed", ["--split", "author=;", "--split", "paper=;", "--trim"], "papers-split-trim.csv",
             "papers-split-trim.nodes.csv", "3 rows read as 8 records; 3 + 4 nodes (author, paper), 8 edges"),
        ]
        for name, args, expected, nodes, summary in cases:
            with self.subTest(case=name):
                stderr = self.check_expected("papers.csv", args, expected, nodes)
                self.assertIn("dyadform: " + summary + ", 0 pairs met more than once;", stderr)

    def test_separator_of_several_characters_and_empty_values(self):
        # "; " splits "Smith; Jones" but not "Jones ;Lee"; an empty value between two
        # separators is a record of its own, and a row without a separator stays one record.
        data = b'a,b\n"x; y","p"\n"x; ; z",q\n"w;v",r\n'
        result = run(["-", "-f", "csv", "--split", "a=; "], stdin=data)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.reader(io.StringIO(result.stdout.decode())))
        self.assertEqual([r[:2] for r in rows[1:]], [["x", "p"], ["y", "p"], ["x", "q"], ["", "q"], ["z", "q"],
                                                     ["w;v", "r"]])
        self.assertIn("3 rows read as 6 records; 5 + 3 nodes", result.stderr.decode())

    def test_trim_strips_white_space_only(self):
        data = b'a,b\n" x\t;\xc2\xa0y ;z",p\n'
        result = run(["-", "-f", "csv", "--split", "a=;", "--trim", "-q"], stdin=data)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.reader(io.StringIO(result.stdout.decode())))
        # A no-break space is not white space to --trim.
        self.assertEqual([r[0] for r in rows[1:]], ["x", "\u00a0y", "z"])

    def test_summary_without_split_names_no_records(self):
        result = self.convert([fixture("papers.csv"), "-o", self.out("p.csv")])
        self.assertIn("dyadform: 3 rows read; 3 + 3 nodes (author, paper), 3 edges", result.stderr.decode())


class Merge(ExpectedOutputCase):
    """ratings.csv: ann-x three times (stars 5, 2, 4), ann-y once (3), bob-x twice (4, 1)."""

    def test_every_aggregate(self):
        # ann-x: sum 11, mean 11/3, min 2, max 5, first 5, last 4, list 5;2;4;
        # bob-x: 5, 2.5, 1, 4, 4, 1, 4;1; ann-y: 3 everywhere. Counts 3, 1, 2.
        for aggregate in ("sum", "mean", "min", "max", "first", "last", "list"):
            with self.subTest(aggregate=aggregate):
                stderr = self.check_expected("ratings.csv", ["--edges", "merge", "--aggregate", aggregate],
                                             f"ratings-merge-{aggregate}.csv")
                self.assertIn("6 edges, 2 pairs met more than once, merged into 3 edges", stderr)

    def test_other_columns_and_defaults(self):
        cases = [
            # The notes listed in record order; bob's second note is empty, so "fine;".
            ("note list", ["--edge", "note", "--edges", "merge", "--aggregate", "list"],
             "ratings-merge-note-list.csv"),
            # Booleans keep their type: ann-x true, false, true -> true; bob-x true, false -> false.
            ("seen last", ["--edge", "seen", "--edges", "merge", "--aggregate", "last"],
             "ratings-merge-seen-last.csv"),
            # The default aggregate is sum for a numeric column...
            ("numeric default", ["--edges", "merge"], "ratings-merge-sum.csv"),
            # ...and "keep" is one edge per record, as without the option.
            ("keep", ["--edges", "keep"], "ratings-keep.csv"),
            ("no option", [], "ratings-keep.csv"),
        ]
        for name, args, expected in cases:
            with self.subTest(case=name):
                self.check_expected("ratings.csv", args, expected)
        # ...and first for a text column.
        first = self.out("first.csv")
        self.convert([fixture("ratings.csv"), "--edge", "note", "--edges", "merge", "-o", first])
        self.assertEqual([r[2] for r in read_csv(first)[1:]], ["good", "meh", "fine"])

    def test_numeric_aggregate_on_a_text_column_is_refused(self):
        for column, type_name in (("note", "string"), ("seen", "boolean")):
            for aggregate in ("sum", "mean", "min", "max"):
                with self.subTest(column=column, aggregate=aggregate):
                    out = self.out("r.graphml")
                    result = run([fixture("ratings.csv"), "--edge", column, "--edges", "merge", "--aggregate",
                                  aggregate, "-o", out])
                    self.assertEqual(result.returncode, 1)
                    hint = f", or read the column as numbers with --type {column}=double" if column == "note" else ""
                    self.assertEqual(result.stderr.decode(),
                                     f'dyadform: --aggregate {aggregate} needs numbers, but the edge column "{column}" '
                                     f"holds {type_name} values; use first, last or list{hint}\n")
                    self.assertFalse(os.path.exists(out))
        # A text column read as numbers takes them.
        result = run(["-", "--type", "n=double", "--edges", "merge", "--aggregate", "mean", "-f", "csv", "-q"],
                     stdin=b"a,b,n\nx,y,1\nx,y,2\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[1], "x,y,1.5,x->y,2")

    def test_types_follow_in_every_format(self):
        # (arguments, the value's GraphML type, its GEXF type, its Python type read back)
        cases = [
            # Merged integers are 64-bit, whatever the aggregate.
            (["--aggregate", "sum"], "long", "long", int),
            (["--aggregate", "max"], "long", "long", int),
            (["--aggregate", "mean"], "double", "double", float),
            (["--aggregate", "list"], "string", "string", str),
            (["--edge", "seen", "--aggregate", "first"], "boolean", "boolean", bool),
        ]
        nx = optional_module("networkx")
        for args, graphml_type, gexf_type, python_type in cases:
            with self.subTest(args=args):
                column = "seen" if "seen" in args else "stars"
                base = [fixture("ratings.csv"), "-q", "--edges", "merge"] + args
                paths = {ext: self.out(f"m.{ext}") for ext in ("graphml", "gexf", "json", "dot")}
                for ext, path in paths.items():
                    self.convert(base + ["-o", path])
                keys = graphml_keys(paths["graphml"])
                self.assertEqual(keys[("edge", column)], graphml_type)
                self.assertEqual(keys[("edge", "count")], "long")
                declared = gexf_attributes(paths["gexf"])
                self.assertEqual(declared[("edge", column)], gexf_type)
                self.assertEqual(declared[("edge", "count")], "long")
                with open(paths["json"], encoding="utf-8") as f:
                    data = json.load(f)
                links = data["links"]
                self.assertEqual([l["count"] for l in links], [3, 1, 2])
                for link in links:
                    self.assertIs(type(link[column]), python_type)
                with open(paths["dot"], encoding="utf-8") as f:
                    self.assertEqual(f.read().count('"count"='), 3)
                if nx is None:
                    continue
                for ext in ("graphml", "gexf"):
                    g = nx.read_graphml(paths[ext]) if ext == "graphml" else nx.read_gexf(paths[ext])
                    self.assertFalse(g.is_multigraph() and g.number_of_edges() != 3)
                    values = sorted((d["count"], d[column]) for _, _, d in g.edges(data=True))
                    self.assertEqual([c for c, _ in values], [1, 2, 3], ext)
                    for _, value in values:
                        self.assertIs(type(value), python_type, ext)
                g = node_link_graph(nx, data)
                self.assertEqual(g.number_of_edges(), 3)

    def test_integer_sums_outgrow_32_bits(self):
        data = b"a,b,n\nx,y,2000000000\nx,y,2000000000\nx,y,2000000000\n"
        for ext in ("graphml", "gexf", "json", "csv"):
            with self.subTest(format=ext):
                path = self.out(f"s.{ext}")
                result = run(["-", "-q", "--edges", "merge", "-o", path], stdin=data)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn("6000000000", text)
                if ext == "graphml":
                    self.assertEqual(graphml_keys(path)[("edge", "n")], "long")
                elif ext == "gexf":
                    self.assertEqual(gexf_attributes(path)[("edge", "n")], "long")
                elif ext == "json":
                    self.assertEqual(json.loads(text)["links"][0]["n"], 6000000000)
        # Unmerged, the column is the framework's 32-bit integers.
        path = self.out("plain.graphml")
        self.assertEqual(run(["-", "-q", "-o", path], stdin=b"a,b,n\nx,y,2\n").returncode, 0)
        self.assertEqual(graphml_keys(path)[("edge", "n")], "int")

    def test_merged_count_keeps_clear_of_the_edge_column(self):
        result = run(["-", "-f", "csv", "--edges", "merge", "-q"], stdin=b"a,b,count\nx,y,2\nx,y,5\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), ["source,target,count,label,count_records",
                                                               "x,y,7,x->y,2"])


class Project(ExpectedOutputCase):
    """club.csv: A {e1, e2}, B {e1, e2} (B-e1 twice), C {e2, e3}, D {e3}, E {e4}.
    Event degrees: e1 2, e2 3, e3 2, e4 1; every person has degree 2 but D and E (1)."""

    CASES = [
        # count: shared events. A-B 2, A-C and B-C share e2, C-D share e3.
        ("part1", "count", None, "club-persons-count.csv"),
        ("part1", "count", "2", "club-persons-count-min2.csv"),
        ("part1", "count", "1.5", "club-persons-count-min2.csv"),
        # newman: e1 adds 1/(2-1), e2 1/(3-1), e3 1/(2-1). A-B 1.5, A-C 0.5, B-C 0.5, C-D 1.
        ("part1", "newman", None, "club-persons-newman.csv"),
        ("part1", "newman", "1", "club-persons-newman-min1.csv"),
        # jaccard: A-B 2/2, A-C 1/3, B-C 1/3, C-D 1/2.
        ("part1", "jaccard", None, "club-persons-jaccard.csv"),
        # events: e1-e2 share A and B, e2-e3 share C.
        ("part2", "count", None, "club-events-count.csv"),
        # every person has degree 2: each shared one adds 1.
        ("part2", "newman", None, "club-events-newman.csv"),
        # e1-e2 2/3, e2-e3 1/4.
        ("part2", "jaccard", None, "club-events-jaccard.csv"),
    ]

    def test_expected_outputs(self):
        for part, weight, minimum, expected in self.CASES:
            with self.subTest(part=part, weight=weight, min_weight=minimum):
                args = ["--project", part, "--weight", weight] + (["--min-weight", minimum] if minimum else [])
                nodes = expected.replace(".csv", ".nodes.csv") if weight == "count" and minimum is None else None
                self.check_expected("club.csv", args, expected, nodes)

    def test_default_weight_and_summary(self):
        stderr = self.check_expected("club.csv", ["--project", "part1"], "club-persons-count.csv")
        self.assertIn("9 rows read; 5 + 4 nodes (person, event), 9 edges, 1 pair met more than once; "
                      "projected on person: 5 nodes, 4 edges; written to", stderr)
        # One of each is named in the singular.
        result = run(["-", "-f", "csv", "--project", "part2", "--min-weight", "2"], stdin=b"a,b\nx,p\nx,p\nx,q\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 rows read; 1 + 2 nodes (a, b), 3 edges, 1 pair met more than once; projected on b: 2 nodes, "
                      "0 edges;", result.stderr.decode())
        result = run(["-", "-f", "csv", "--edges", "merge"], stdin=b"a,b\nx,p\nx,p\n")
        self.assertIn("2 rows read; 1 + 1 nodes (a, b), 2 edges, 1 pair met more than once, merged into 1 edge;",
                      result.stderr.decode())

    def test_node_attributes_come_along(self):
        # ann went to the party and the dinner, bob to the party, cat to the dinner.
        self.check_expected("people.csv", ["--project", "part1", "--node-attr", "city=list"], "people-project.csv",
                            "people-project.nodes.csv")

    def test_every_format_reads_back(self):
        nx = optional_module("networkx")
        want = {("A", "B"): 1.5, ("A", "C"): 0.5, ("B", "C"): 0.5, ("C", "D"): 1.0}
        for ext in ("graphml", "gexf", "json", "dot"):
            with self.subTest(format=ext):
                path = self.out(f"p.{ext}")
                self.convert([fixture("club.csv"), "-q", "--project", "part1", "--weight", "newman",
                              "--node-attr", "event=count-distinct", "-o", path])
                if ext == "graphml":
                    keys = graphml_keys(path)
                    self.assertEqual((keys[("edge", "weight")], keys[("node", "event")]), ("double", "long"))
                    self.assertEqual(ET.parse(path).getroot().find(GRAPHML + "graph").get("edgedefault"),
                                     "undirected")
                elif ext == "gexf":
                    self.assertEqual(gexf_attributes(path)[("node", "event")], "long")
                elif ext == "dot":
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                    self.assertTrue(text.startswith('graph "person-> event projected on person" {'), text)
                    self.assertEqual(text.count(" -- "), 4)
                    continue
                if nx is None:
                    continue
                if ext == "json":
                    with open(path, encoding="utf-8") as f:
                        g = node_link_graph(nx, json.load(f))
                else:
                    g = nx.read_graphml(path) if ext == "graphml" else nx.read_gexf(path)
                self.assertFalse(g.is_directed())
                name = {n: d.get("name", d.get("label")) for n, d in g.nodes(data=True)}
                self.assertEqual(sorted(name.values()), ["A", "B", "C", "D", "E"])
                got = {tuple(sorted((name[u], name[v]))): d["weight"] for u, v, d in g.edges(data=True)}
                self.assertEqual(got, want)
                self.assertEqual({name[n]: d["event"] for n, d in g.nodes(data=True)},
                                 {"A": 2, "B": 2, "C": 2, "D": 1, "E": 1})

    def test_json_weights_keep_their_type(self):
        path = self.out("p.json")
        self.convert([fixture("club.csv"), "-q", "--project", "part2", "-o", path])
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.assertEqual([(l["source"], l["target"], l["weight"]) for l in data["links"]],
                         [("n0", "n1", 2), ("n1", "n2", 1)])
        self.assertIs(type(data["links"][0]["weight"]), int)
        self.assertEqual((data["directed"], data["multigraph"]), (False, False))
        # The other weights are doubles even when whole (e1-e2 has newman weight 2).
        self.convert([fixture("club.csv"), "-q", "--project", "part2", "--weight", "newman", "-o", path])
        with open(path, encoding="utf-8") as f:
            weights = [l["weight"] for l in json.load(f)["links"]]
        self.assertEqual(weights, [2.0, 1.0])
        self.assertEqual([type(w) for w in weights], [float, float])

    def test_estimate_counts_what_a_run_writes_and_writes_nothing(self):
        for part, weight, minimum, expected in self.CASES:
            with self.subTest(part=part, weight=weight, min_weight=minimum):
                args = ["--project", part, "--weight", weight] + (["--min-weight", minimum] if minimum else [])
                out = self.out("never.csv")
                result = run([fixture("club.csv"), "--estimate", "-o", out] + args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertFalse(os.path.exists(out))
                edges = len(read_csv(os.path.join(EXPECTED, expected))) - 1
                nodes, name = (5, "person") if part == "part1" else (4, "event")
                threshold = f" at least {minimum}" if minimum else ""
                self.assertRegex(result.stdout.decode(),
                                 rf"^projection on {name}: {nodes} nodes, {edges} edges? \({weight}{threshold}\); "
                                 r"memory needed: \d+ bytes beside the two-part graph \(the run has held \d+ "
                                 r"(KiB|MiB) at most so far; the edges are written as they are found\); the walk's "
                                 r"length, the sum of the other part's squared degrees, is "
                                 + ("18" if part == "part1" else "14") + "\n$")
                self.assertEqual(result.stderr, b"")

    def test_southern_women_events(self):
        # E8 and E9 are the most attended events (14 and 12 women); 9 women went to both,
        # and no other two events share as many.
        out = self.out("events.csv")
        self.convert([EXAMPLE, "-q", "--project", "part2", "--min-weight", "9", "-o", out])
        self.assertEqual(read_csv(out)[1:], [["E8", "E9", "9"]])


class Attributes(ExpectedOutputCase):
    """people.csv: ann-party Oslo 30, bob-party Rome 41, ann-dinner Oslo 30,
    ann-party Bergen 31, cat-dinner Rome 29 (person, event, city, age)."""

    def test_expected_outputs(self):
        # ann: cities Oslo, Oslo, Bergen, ages 30, 30, 31; party: Oslo, Rome, Bergen and
        # 30, 41, 31; bob: Rome 41; dinner: Oslo, Rome and 30, 29; cat: Rome 29. A rule on a
        # column taken already is named after it and its rule.
        cases = [
            (["--node-attr", "city", "--node-attr", "city=count-distinct", "--node-attr", "city=list",
              "--node-attr", "age=last"], "people-attributes.nodes.csv"),
            (["--node-attr", "city=last"], "people-attributes-last.nodes.csv"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                nodes = self.out("n.csv")
                self.convert([fixture("people.csv"), "-q", "-o", self.out("e.csv"), "--nodes", nodes] + args)
                self.assert_same_file(nodes, expected)

    def test_written_in_every_format_with_its_type(self):
        # (rule, GraphML type, GEXF type, Python type, the values of ann, party, bob, dinner, cat)
        cases = [
            ("city", "string", "string", str, ["Oslo", "Oslo", "Rome", "Oslo", "Rome"]),
            ("age=last", "long", "long", int, [31, 31, 41, 29, 29]),
            ("city=count-distinct", "long", "long", int, [2, 3, 1, 2, 1]),
            ("age=list", "string", "string", str, ["30;31", "30;41;31", "41", "30;29", "29"]),
        ]
        nx = optional_module("networkx")
        for rule, graphml_type, gexf_type, python_type, values in cases:
            with self.subTest(rule=rule):
                column = rule.split("=")[0]
                base = [fixture("people.csv"), "-q", "--node-attr", rule]
                paths = {ext: self.out(f"a.{ext}") for ext in ("graphml", "gexf", "json", "dot", "csv", "svg")}
                for ext, path in paths.items():
                    self.convert(base + ["-o", path] + (["--nodes", self.out("a.nodes.csv")] if ext == "csv" else []))
                self.assertEqual(graphml_keys(paths["graphml"])[("node", column)], graphml_type)
                self.assertEqual(gexf_attributes(paths["gexf"])[("node", column)], gexf_type)
                with open(paths["json"], encoding="utf-8") as f:
                    data = json.load(f)
                self.assertEqual([n[column] for n in data["nodes"]], values)
                for n in data["nodes"]:
                    self.assertIs(type(n[column]), python_type)
                with open(paths["dot"], encoding="utf-8") as f:
                    dot = f.read()
                self.assertIn(f'n1 [label="party", bipartite=1, part="event", "{column}"="{values[1]}"];', dot)
                nodes = read_csv(self.out("a.nodes.csv"))
                self.assertEqual(nodes[0][-1], column)
                self.assertEqual([r[-1] for r in nodes[1:]], [str(v) for v in values])
                svg = ET.parse(paths["svg"]).getroot()
                self.assertTrue(any(f"{column}: {values[1]}" in (t.text or "") for t in svg.iter()),
                                "the drawing shows the attribute")
                if nx is None:
                    continue
                for reader in (nx.read_graphml, nx.read_gexf):
                    path = paths["graphml"] if reader is nx.read_graphml else paths["gexf"]
                    g = reader(path)
                    by_name = {d.get("name", d.get("label")): d[column] for _, d in g.nodes(data=True)}
                    self.assertEqual(by_name, dict(zip(["ann", "party", "bob", "dinner", "cat"], values)))

    def test_typed_values_are_told_apart_by_value(self):
        # 1.50 and 1.5 are one double; "1.50" and "1.5" are two strings.
        data = b"a,b,v\nx,p,1.50\nx,q,1.5\nx,r,2\n"
        for extra, want in (([], "2"), (["--type", "v=string"], "3")):
            with self.subTest(extra=extra):
                result = run(["-", "-f", "csv", "-q", "--nodes", self.out("n.csv"), "--node-attr",
                              "v=count-distinct", "-o", self.out("e.csv")] + extra, stdin=data)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(read_csv(self.out("n.csv"))[1][-1], want)

    def test_fixed_names_are_kept_clear(self):
        result = run(["-", "-f", "json", "-q", "--node-attr", "name", "--node-attr", "part=list"],
                     stdin=b"a,b,name,part\nx,y,n1,p1\nx,z,n2,p2\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        first = json.loads(result.stdout)["nodes"][0]
        self.assertEqual((first["name"], first["name_first"], first["part"], first["part_list"]),
                         ("x", "n1", "a", "p1;p2"))


class NetworkX(ExpectedOutputCase):
    """The projection's weights against networkx's bipartite projections of the same
    simple graph: projected_graph (the edges), weighted_projected_graph (count),
    collaboration_weighted_projected_graph (newman), overlap_weighted_projected_graph
    (jaccard)."""

    def setUp(self):
        super().setUp()
        self.nx = optional_module("networkx")
        if self.nx is None:
            self.skipTest("networkx is not importable (make deps installs python3-networkx)")
        from networkx.algorithms import bipartite
        self.bipartite = bipartite

    def expected(self, rows, part, weight):
        nx, bipartite = self.nx, self.bipartite
        g = nx.Graph()
        for a, b in rows:
            g.add_node((0, a), bipartite=0)
            g.add_node((1, b), bipartite=1)
            g.add_edge((0, a), (1, b))
        nodes = [n for n, d in g.nodes(data=True) if d["bipartite"] == part]
        if weight == "count":
            p = bipartite.weighted_projected_graph(g, nodes)
        elif weight == "newman":
            p = bipartite.collaboration_weighted_projected_graph(g, nodes)
        else:
            p = bipartite.overlap_weighted_projected_graph(g, nodes)
        plain = bipartite.projected_graph(g, nodes)
        self.assertEqual({frozenset(e) for e in plain.edges()}, {frozenset(e) for e in p.edges()})
        return {frozenset((u[1], v[1])): d["weight"] for u, v, d in p.edges(data=True)}, len(nodes)

    def check(self, path, rows, columns):
        for part in (0, 1):
            for weight in ("count", "newman", "jaccard"):
                with self.subTest(input=os.path.basename(path), part=part + 1, weight=weight):
                    want, node_count = self.expected(rows, part, weight)
                    out, nodes = self.out("p.csv"), self.out("p.nodes.csv")
                    self.convert([path, "-q", "--part1", columns[0], "--part2", columns[1], "--project",
                                  f"part{part + 1}", "--weight", weight, "-o", out, "--nodes", nodes])
                    self.assertEqual(len(read_csv(nodes)) - 1, node_count)
                    got = {frozenset((u, v)): float(w) for u, v, w in read_csv(out)[1:]}
                    self.assertEqual(set(got), set(want))
                    for pair, w in want.items():
                        # networkx sums newman's terms in the order of a set.
                        self.assertAlmostEqual(got[pair], w, delta=1e-12 * max(1.0, w), msg=sorted(pair))
                    # A threshold in the middle keeps exactly the edges networkx gives that weight.
                    if want:
                        middle = sorted(want.values())[len(want) // 2]
                        self.convert([path, "-q", "--part1", columns[0], "--part2", columns[1], "--project",
                                      f"part{part + 1}", "--weight", weight, "--min-weight", repr(middle),
                                      "-o", out])
                        kept = {frozenset((u, v)) for u, v, _ in read_csv(out)[1:]}
                        self.assertEqual(kept, {p for p, w in want.items() if w >= middle * (1 - 1e-12)})

    def test_club(self):
        rows = [tuple(r) for r in read_csv(fixture("club.csv"))[1:]]
        self.check(fixture("club.csv"), rows, ("person", "event"))

    def test_southern_women(self):
        rows = [tuple(r[:2]) for r in read_csv(EXAMPLE)[1:]]
        self.check(EXAMPLE, rows, ("woman", "event"))

    def test_skewed_random_multigraph(self):
        # A few popular values on each side, repeated pairs, and a text found in both parts.
        rng = random.Random(11)
        rows = [(f"u{int(rng.paretovariate(1.2)) % 60}", f"i{int(rng.paretovariate(0.9)) % 40}") for _ in range(700)]
        rows.append(("both", "both"))
        path = self.out("random.csv")
        with open(path, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(["user", "item"])
            w.writerows(rows)
        self.check(path, rows, ("user", "item"))


# name, input (None: the fixture people.csv), arguments, exit code, message after "dyadform: "
ERROR_CASES = [
    ("split without separator", None, ["--split", "city"], 2,
     "--split needs COLUMN=SEPARATOR, for example --split 'author=; ' (got \"city\")"),
    ("split of an unknown column", None, ["--split", "town=;"], 1,
     'INPUT:1: no column is named "town" (--split); the columns are person, event, city, age'),
    ("column split twice", None, ["--split", "city=;", "--split", "city=,"], 2,
     '--split gives the column "city" twice; give one separator per column'),
    ("trim without split", None, ["--trim"], 2, "--trim acts on the values of split cells"),
    ("unknown edge policy", None, ["--edges", "join"], 2, '--edges takes keep or merge (got "join")'),
    ("unknown aggregate", None, ["--edges", "merge", "--aggregate", "median"], 2,
     "--aggregate takes sum, mean, min, max, first, last or list (got \"median\")"),
    ("aggregate without merge", None, ["--aggregate", "sum"], 2, "--aggregate goes with --edges merge"),
    ("numeric aggregate on text", None, ["--edges", "merge", "--aggregate", "sum"], 1,
     '--aggregate sum needs numbers, but the edge column "city" holds string values'),
    ("unknown part", None, ["--project", "part3"], 2, '--project takes part1 or part2 (got "part3")'),
    ("unknown weight", None, ["--project", "part1", "--weight", "overlap"], 2,
     '--weight takes count, newman or jaccard (got "overlap")'),
    ("weight without project", None, ["--weight", "count"], 2, "--weight goes with --project part1 or --project part2"),
    ("min-weight without project", None, ["--min-weight", "2"], 2, "--min-weight goes with --project"),
    ("estimate without project", None, ["--estimate"], 2, "--estimate goes with --project"),
    ("min-weight not a number", None, ["--project", "part1", "--min-weight", "2x"], 2,
     '--min-weight takes a number, for example 2 or 0.25 (got "2x")'),
    ("min-weight nan", None, ["--project", "part1", "--min-weight", "nan"], 2, "--min-weight takes a number"),
    ("merge with project", None, ["--project", "part1", "--edges", "merge"], 2,
     "--edges merge and --project do not go together"),
    ("project drawn", None, ["--project", "part1", "-f", "svg"], 2, "a projection is not drawn as SVG"),
    ("node-attr of an unknown column", None, ["--node-attr", "town"], 1,
     'INPUT:1: no column is named "town" (--node-attr); the columns are person, event, city, age'),
    ("node-attr unknown rule", None, ["--node-attr", "city=median"], 2,
     '--node-attr takes COLUMN or COLUMN=RULE with RULE one of first, last, count-distinct, list (got "city=median")'),
]


class Errors(ExpectedOutputCase):
    def test_bad_uses_leave_no_file(self):
        for name, data, args, code, message in ERROR_CASES:
            with self.subTest(case=name):
                path = fixture("people.csv")
                if data is not None:
                    path = self.out("input.csv")
                    with open(path, "wb") as f:
                        f.write(data)
                output = self.out("out.graphml")
                result = run([path, "-o", output] + args)
                self.assertEqual(result.returncode, code, result.stderr.decode(errors="replace"))
                self.assertIn("dyadform: ", result.stderr.decode())
                self.assertIn(message.replace("INPUT", path), result.stderr.decode())
                self.assertFalse(os.path.exists(output))


GROUPS = {"split": Split, "merge": Merge, "project": Project, "attributes": Attributes, "networkx": NetworkX,
          "errors": Errors}


def main():
    options = commandtest.parse_options(GROUPS)
    commandtest.run_cases(GROUPS[options.group])


if __name__ == "__main__":
    main()
