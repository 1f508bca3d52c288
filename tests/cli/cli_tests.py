#!/usr/bin/python3
"""End-to-end tests of the dyadform command.

    cli_tests.py --binary PATH --group NAME [--update]

Groups: golden (every format on small fixtures, compared byte for byte with the files
in golden/), readback (GraphML, GEXF and JSON read by networkx and igraph), svg (drawn by
rsvg-convert; the size limit), southern (the examples data set), errors (bad inputs with
their messages and exit codes, and what they leave on disk), io (standard input and
output, tab-separated input, --list, --help, --version). --update rewrites the golden
files from the current output instead of comparing.
"""
import difflib
import json
import os
import pty
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(SOURCE, "tests", "data", "cli")
GOLDEN = os.path.join(HERE, "golden")
EXAMPLE = os.path.join(SOURCE, "examples", "southern_women.csv")
sys.path.insert(0, os.path.dirname(HERE))
import commandtest  # noqa: E402
from commandtest import TempDirCase, node_link_graph, optional_module, run  # noqa: E402
UPDATE = False


def fixture(name):
    return os.path.join(DATA, name)


# name, fixture, extra arguments, output extension
GOLDEN_CASES = [
    ("quoting", "quoting.csv", [], ext) for ext in ("graphml", "gexf", "json", "dot", "csv", "svg")
] + [
    ("controls", "controls.csv", [], ext) for ext in ("graphml", "gexf", "json", "dot", "csv", "svg")
] + [
    ("typed-double", "typed.csv", [], "graphml"),
    ("typed-double", "typed.csv", [], "json"),
    ("typed-boolean", "typed.csv", ["--edge", "flag"], "gexf"),
    ("typed-forced-string", "typed.csv", ["--type", "w=string"], "csv"),
    ("same-column", "quoting.csv", ["--part1", "author", "--part2", "author", "--edge", "paper"], "graphml"),
    ("view-metric", "two_columns.tsv", [], "json"),
    ("header-only", "header_only.csv", [], "graphml"),
    ("header-only", "header_only.csv", [], "svg"),
]


class Golden(TempDirCase):
    def check(self, name, source, args, ext):
        out = self.out(f"{name}.{ext}")
        nodes = self.out(f"{name}.nodes.csv")
        extra = ["--nodes", nodes] if ext == "csv" else []
        self.convert(["-q", fixture(source), "-o", out] + args + extra)
        produced = [(out, f"{name}.{ext}")] + ([(nodes, f"{name}.nodes.csv")] if extra else [])
        for path, golden_name in produced:
            golden = os.path.join(GOLDEN, golden_name)
            with open(path, "rb") as f:
                got = f.read()
            if UPDATE:
                with open(golden, "wb") as f:
                    f.write(got)
                continue
            with open(golden, "rb") as f:
                want = f.read()
            if got != want:
                diff = "".join(difflib.unified_diff(
                    want.decode("utf-8", "replace").splitlines(True),
                    got.decode("utf-8", "replace").splitlines(True),
                    fromfile=f"golden/{golden_name}", tofile="output"))
                self.fail(f"{golden_name} differs from its golden file:\n{diff}")

    def test_every_format(self):
        for name, source, args, ext in GOLDEN_CASES:
            with self.subTest(name=name, format=ext):
                self.check(name, source, args, ext)

    def test_xml_outputs_parse(self):
        # The control characters and noncharacters of controls.csv must not break a
        # conforming parser; the rule keeps them visible.
        for ext in ("graphml", "gexf", "svg"):
            with self.subTest(format=ext):
                out = self.out(f"c.{ext}")
                self.convert(["-q", fixture("controls.csv"), "-o", out])
                root = ET.parse(out).getroot()
                texts = "".join(root.itertext()) + "".join(
                    v for e in root.iter() for v in e.attrib.values())
                self.assertIn("bell\u2407", texts)
                self.assertIn("nul\u2400byte", texts)
                self.assertIn("\ufffd", texts)
                if ext != "svg":
                    self.assertIn("cr\rmid", texts)  # kept through the character reference

    def test_json_output_parses_with_texts_intact(self):
        out = self.out("c.json")
        self.convert(["-q", fixture("controls.csv"), "-o", out])
        with open(out, encoding="utf-8") as f:
            data = json.load(f)
        names = {n["name"] for n in data["nodes"]}
        self.assertIn("nul\x00byte", names)
        self.assertIn("tab\there", names)
        self.assertEqual(sorted(l["note"] for l in data["links"]), ["a\nb", "cr\rmid", "x\x1fy"])


class Readback(TempDirCase):
    """quoting.csv: 6 authors (one empty, one padded) and 6 papers, 7 rows, a text in
    both parts (Ada), one pair met twice."""

    AUTHORS = {"Smith, J.", "Zo\u00eb", "Ada", "\u6771\u4eac", "", "  padded  "}
    PAPERS = {"Graphs & Trees <1>", 'He said "hi"', "two\r\nlines", "Ada", ""}

    def setUp(self):
        super().setUp()
        self.nx = optional_module("networkx")
        self.ig = optional_module("igraph")

    def need(self, module, name):
        if module is None:
            self.skipTest(f"{name} is not importable (make deps installs it)")

    def check_networkx(self, g):
        # networkx's GraphML reader drops a data element with no text, so an empty
        # text comes back as a missing attribute there.
        for _, d in g.nodes(data=True):
            d.setdefault("name", "")
        self.assertTrue(g.is_directed())
        self.assertEqual(g.number_of_nodes(), 11)
        self.assertEqual(g.number_of_edges(), 7)
        part = {n: d["bipartite"] for n, d in g.nodes(data=True)}
        self.assertEqual({d["name"] for n, d in g.nodes(data=True) if part[n] == 0}, self.AUTHORS)
        self.assertEqual({d["name"] for n, d in g.nodes(data=True) if part[n] == 1}, self.PAPERS)
        self.assertEqual({d["part"] for n, d in g.nodes(data=True) if part[n] == 0}, {"author"})
        for u, v, d in g.edges(data=True):
            self.assertEqual(part[u], 0)
            self.assertEqual(part[v], 1)
            self.assertIsInstance(d["year"], int)
            self.assertEqual(d.get("label", ""), g.nodes[u]["name"] + "->" + g.nodes[v]["name"])
        self.assertEqual(sorted(d["year"] for _, _, d in g.edges(data=True)), list(range(1999, 2012, 2)))

    def test_graphml_networkx(self):
        self.need(self.nx, "networkx")
        out = self.out("q.graphml")
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        g = self.nx.read_graphml(out)
        self.assertTrue(g.is_multigraph())  # the repeated pair
        self.check_networkx(g)

    def test_gexf_networkx(self):
        self.need(self.nx, "networkx")
        out = self.out("q.gexf")
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        self.check_networkx(self.nx.read_gexf(out))

    def test_json_networkx(self):
        self.need(self.nx, "networkx")
        out = self.out("q.json")
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        with open(out, encoding="utf-8") as f:
            data = json.load(f)
        g = node_link_graph(self.nx, data)
        self.assertTrue(g.is_multigraph())
        self.check_networkx(g)

    def check_igraph(self, g):
        self.assertTrue(g.is_directed())
        self.assertEqual(g.vcount(), 11)
        self.assertEqual(g.ecount(), 7)
        names = {int(p): set() for p in (0, 1)}
        for v in g.vs:
            names[int(v["bipartite"])].add(v["name"])
        self.assertEqual(names[0], self.AUTHORS)
        self.assertEqual(names[1], self.PAPERS)
        for e in g.es:
            self.assertEqual(e["label"], g.vs[e.source]["name"] + "->" + g.vs[e.target]["name"])
        self.assertEqual(sorted(int(y) for y in g.es["year"]), list(range(1999, 2012, 2)))

    def test_graphml_igraph(self):
        self.need(self.ig, "igraph")
        out = self.out("q.graphml")
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        self.check_igraph(self.ig.Graph.Read_GraphML(out))

    def test_json_igraph(self):
        # igraph has no node-link reader: its list-of-dicts constructor takes the JSON.
        self.need(self.ig, "igraph")
        out = self.out("q.json")
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        with open(out, encoding="utf-8") as f:
            data = json.load(f)
        g = self.ig.Graph.DictList(data["nodes"], data["links"], directed=True, vertex_name_attr="id",
                                   edge_foreign_keys=("source", "target"))
        # DictList names the vertices by their id; the text is the "name" attribute of the file.
        for v, n in zip(g.vs, data["nodes"]):
            v["name"] = n["name"]
        self.check_igraph(g)

    def test_gexf_igraph(self):
        # igraph reads no GEXF: it takes the graph networkx read.
        self.need(self.nx, "networkx")
        self.need(self.ig, "igraph")
        out = self.out("q.gexf")
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        g = self.ig.Graph.from_networkx(self.nx.read_gexf(out))
        self.check_igraph(g)


class Svg(TempDirCase):
    def test_rsvg_renders(self):
        if shutil.which("rsvg-convert") is None:
            self.skipTest("rsvg-convert is not installed (make deps installs librsvg2-bin)")
        for source in ("quoting.csv", "controls.csv", "header_only.csv"):
            with self.subTest(source=source):
                svg, png = self.out("d.svg"), self.out("d.png")
                self.convert(["-q", fixture(source), "-o", svg])
                result = subprocess.run(["rsvg-convert", svg, "-o", png], capture_output=True)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertGreater(os.path.getsize(png), 0)

    def test_limit_writes_nothing(self):
        big = self.out("big.csv")
        with open(big, "w") as f:
            f.write("a,b\n")
            for i in range(260):
                f.write(f"x{i},y{i}\n")
        svg = self.out("big.svg")
        result = run([big, "-o", svg])
        self.assertEqual(result.returncode, 1)
        self.assertIn("the graph has 520 nodes; an SVG drawing is made for at most 500", result.stderr.decode())
        self.assertEqual(os.listdir(self.dir), ["big.csv"])


class Southern(TempDirCase):
    def test_counts_and_degrees(self):
        out = self.out("sw.graphml")
        result = self.convert([EXAMPLE, "-o", out])
        self.assertEqual(result.stderr.decode().strip(),
                         f"dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than "
                         f"once; written to {out} (graphml)")
        nx = optional_module("networkx")
        if nx is None:
            self.skipTest("networkx is not importable (make deps installs it)")
        g = nx.read_graphml(out)
        women = [n for n, d in g.nodes(data=True) if d["bipartite"] == 0]
        events = [n for n, d in g.nodes(data=True) if d["bipartite"] == 1]
        self.assertEqual((len(women), len(events), g.number_of_edges()), (18, 14, 89))
        degree = {g.nodes[n]["name"]: g.degree(n) for n in g}
        self.assertEqual((degree["Evelyn Jefferson"], degree["Nora Fayette"], degree["Flora Price"]), (8, 8, 2))
        self.assertEqual((degree["E8"], degree["E9"]), (14, 12))
        labels = [d["label"] for _, _, d in g.edges(data=True)]
        self.assertIn("Flora Price->E11", labels)
        self.assertEqual(nx.number_weakly_connected_components(g), 1)


# name, input bytes (None: the path does not exist), arguments, exit code, message after
# "dyadform: " (INPUT stands for the input's path)
ERROR_CASES = [
    ("missing file", None, [], 1, "INPUT: cannot open: No such file or directory; check the path"),
    ("empty file", b"", [], 1, "INPUT:1:1: the input is empty; it needs a header row naming the columns"),
    ("only a byte-order mark and blank lines", b"\xef\xbb\xbf\n\r\n", [], 1,
     "INPUT:1:1: the input is empty; it needs a header row naming the columns"),
    ("unknown column", b"a,b\nx,y\n", ["--part1", "c"], 1,
     'INPUT:1: no column is named "c" (--part1); the columns are a, b'),
    ("unknown column in --type", b"a,b\nx,y\n", ["--type", "z=integer"], 1,
     'INPUT:1: no column is named "z" (--type); the columns are a, b'),
    ("quote never closed", b'a,b\nx,y\nz,"open\nmore\n', [], 1,
     "INPUT:3:3: a quote opened here is never closed; close the quoted cell with a quote"),
    ("quote inside an unquoted cell", b'a,b\nx,y"z\n', [], 1,
     'INPUT:2:3: in the cell that starts here: a quote inside a cell that does not start with one; quote the '
     'whole cell and double the quotes inside it ("")'),
    ("text after a closing quote", b'a,b\n"x"y,z\n', [], 1,
     'INPUT:2:1: in the cell that starts here: text after the closing quote of a cell; put the whole cell in '
     'quotes and double the quotes inside it ("")'),
    ("too many cells", b"a,b\nx,y\nx,y,z\n", [], 1,
     "INPUT:3:5: this row has 3 cells but the header has 2 columns; quote cells that hold the delimiter, or add "
     "the missing column names to the header"),
    ("too few cells, after a multi-line cell", b'a,b,c\n"x\ny",y,z\nq,r\n', [], 1,
     "INPUT:4:4: this row has 2 cells but the header has 3 columns; add the missing cells (an empty cell is "
     "written as nothing between delimiters)"),
    ("duplicate column names", b"a,b,a\nx,y,z\n", [], 1,
     'INPUT:1:5: the column name "a" is used by columns 1 and 3; give every column its own name'),
    ("empty column name", b"a,,c\nx,y,z\n", [], 1,
     "INPUT:1:3: column 2 has no name in the header row; give every column a name"),
    ("not UTF-8", b"a,b\nx,caf\xe9\n", [], 1,
     "INPUT:2:6: this is not UTF-8 text; convert the file to UTF-8 (for example with iconv -f latin1 -t utf-8)"),
    ("forced type refused", b"a,b,n\nx,y,1\nx,\"q,r\",two\n", ["--type", "n=integer"], 1,
     '"two" does not read as integer, the type of column "n"; correct the cell or give the column another type '
     'with --type'),
    ("one column", b"a\nx\n", [], 1,
     "INPUT:1: the table has one column (a); give it a second, or name the same column with --part1 and --part2"),
    ("reserved column name", b"a,viewMetric\nx,y\n", [], 1,
     'INPUT:1:3: the column name "viewMetric" is the framework\'s own double property and this column is string; '
     'rename the column'),
    ("unknown option", b"a,b\n", ["--frobnicate"], 2, "unknown option --frobnicate; see dyadform --help"),
    ("unknown format", b"a,b\n", ["--format", "xls"], 2,
     'unknown format "xls"; use graphml, gexf, json, dot, csv or svg'),
    ("missing option value", b"a,b\n", ["--part1"], 2, "option --part1 needs a value; see dyadform --help"),
    ("bad --type", b"a,b\n", ["--type", "a=date"], 2,
     '--type needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got "a=date")'),
    ("missing plugin directory", b"a,b\n", ["--plugins", "/nonexistent/plugins"], 2,
     "--plugins /nonexistent/plugins: no such directory"),
]


class Errors(TempDirCase):
    def run_case(self, data, args, output):
        path = self.out("input.csv")
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        return path, run([path, "-o", output] + args)

    def test_bad_inputs_leave_no_file(self):
        for name, data, args, code, message in ERROR_CASES:
            with self.subTest(case=name):
                output = self.out("out.graphml")
                path, result = self.run_case(data, args, output)
                self.assertEqual(result.returncode, code, result.stderr.decode(errors="replace"))
                self.assertTrue(result.stderr.decode().startswith("dyadform: "), result.stderr)
                self.assertIn(message.replace("INPUT", path), result.stderr.decode())
                self.assertFalse(os.path.exists(output))
                self.assertEqual(sorted(os.listdir(self.dir)), [] if data is None else ["input.csv"])
                if data is not None:
                    os.remove(path)

    def test_bad_inputs_leave_an_existing_output_as_it_was(self):
        before = b"<previous run's output>\n"
        for name, data, args, code, _ in ERROR_CASES:
            with self.subTest(case=name):
                output = self.out("keep.graphml")
                with open(output, "wb") as f:
                    f.write(before)
                path, result = self.run_case(data, args, output)
                self.assertEqual(result.returncode, code)
                with open(output, "rb") as f:
                    self.assertEqual(f.read(), before)
                expected = ["keep.graphml"] + ([] if data is None else ["input.csv"])
                self.assertEqual(sorted(os.listdir(self.dir)), sorted(expected))
                if data is not None:
                    os.remove(path)
                os.remove(output)

    def test_unwritable_output_directory(self):
        result = run([fixture("quoting.csv"), "-o", self.out("no/such/dir/out.graphml")])
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot create a file in", result.stderr.decode())

    def test_plugin_not_found(self):
        # A copy of the program with no plugin directory beside it finds no plugin.
        bindir = os.path.join(self.dir, "bin")
        os.mkdir(bindir)
        copy = os.path.join(bindir, "dyadform")
        shutil.copy(commandtest.BINARY, copy)
        output = self.out("out.graphml")
        env = dict(os.environ)
        env.pop("MARVOLA_PLUGIN_PATH", None)
        result = subprocess.run([copy, fixture("quoting.csv"), "-o", output], capture_output=True, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("the Dyadform plugin is not loaded", result.stderr.decode())
        self.assertFalse(os.path.exists(output))
        # MARVOLA_PLUGIN_PATH brings it back.
        env["MARVOLA_PLUGIN_PATH"] = "/nonexistent:" + os.path.join(os.path.dirname(os.path.dirname(commandtest.BINARY)),
                                                                   "lib", "marvola", "plugins")
        result = subprocess.run([copy, "-q", fixture("quoting.csv"), "-o", output], capture_output=True, env=env)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertTrue(os.path.exists(output))


class InputOutput(TempDirCase):
    def test_standard_input_and_output(self):
        with open(fixture("quoting.csv"), "rb") as f:
            data = f.read()
        result = run(["-", "-f", "csv", "-q"], stdin=data)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(GOLDEN, "quoting.csv"), "rb") as f:
            self.assertEqual(result.stdout, f.read())
        self.assertEqual(result.stderr, b"")

    def test_delimiters(self):
        tsv = fixture("two_columns.tsv")
        by_extension = run(["-q", tsv, "-f", "csv"])
        with open(tsv, "rb") as f:
            piped = run(["-q", "-", "-f", "csv", "--delimiter", "tab"], stdin=f.read())
        self.assertEqual(by_extension.returncode, 0, by_extension.stderr)
        self.assertEqual(by_extension.stdout, piped.stdout)
        self.assertEqual(by_extension.stdout.splitlines()[1], b"a,b,0,a->b")
        semicolons = run(["-q", "-", "-f", "csv", "-d", ";"], stdin=b"x;y;z\n1;2,5;3\n")
        self.assertEqual(semicolons.stdout.splitlines()[1], b'1,"2,5",3,"1->2,5"')

    def test_summary_counts_repeated_pairs(self):
        result = run(["-", "-o", self.out("r.json")], stdin=b"a,b\nx,y\nx,y\nx,y\nz,y\nz,y\nz,w\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("6 rows read; 2 + 2 nodes (a, b), 6 edges, 2 pairs met more than once",
                      result.stderr.decode())

    def test_existing_output_replaced_whole(self):
        out = self.out("o.csv")
        with open(out, "w") as f:
            f.write("x" * 100000)
        os.chmod(out, 0o640)
        self.convert(["-q", fixture("quoting.csv"), "-o", out])
        with open(out, "rb") as f, open(os.path.join(GOLDEN, "quoting.csv"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
        self.assertEqual(os.listdir(self.dir), ["o.csv"])

    def run_on_terminal(self, args, chunks):
        """Runs the command with standard error on a pseudo-terminal, feeding standard input
        chunk by chunk with a pause between; answers (exit code, what the terminal got)."""
        master, slave = pty.openpty()
        proc = subprocess.Popen([commandtest.BINARY] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        for chunk in chunks:
            proc.stdin.write(chunk)
            proc.stdin.flush()
            time.sleep(0.4)
        proc.stdin.close()
        seen = b""
        while True:
            try:
                piece = os.read(master, 4096)
            except OSError:  # the terminal's other end closed
                break
            if not piece:
                break
            seen += piece
        os.close(master)
        return proc.wait(timeout=60), seen

    def test_progress_only_on_a_terminal_and_cleared_before_the_summary(self):
        rows = [b"a,b\n", b"x,y\n", b"z,y\n", b"z,w\n", b"v,w\n"]
        code, seen = self.run_on_terminal(["-", "-o", self.out("p.csv")], rows)
        self.assertEqual(code, 0, seen)
        self.assertIn(b"\rdyadform: reading", seen)
        # The progress line is wiped, and the summary starts on a clean line.
        self.assertIn(b"\r\x1b[Kdyadform: 4 rows read", seen)
        code, seen = self.run_on_terminal(["-q", "-", "-o", self.out("q.csv")], rows)
        self.assertEqual((code, seen), (0, b""))
        # Not a terminal: the summary alone.
        piped = run(["-", "-o", self.out("r.csv")], stdin=b"".join(rows))
        self.assertNotIn(b"\r", piped.stderr)

    def test_list_help_version(self):
        listed = run(["--list"])
        self.assertEqual(listed.returncode, 0, listed.stderr)
        text = listed.stdout.decode()
        self.assertIn("Dyadform  (Algorithm, group General, release 1.0", text)
        for parameter in ("Node property 1", "Node property 2", "Edge property"):
            self.assertIn(f'parameter "{parameter}": mvl::PropertyInterface*', text)
        helped = run(["--help"])
        self.assertEqual(helped.returncode, 0)
        self.assertIn("Usage: dyadform [options] INPUT", helped.stdout.decode())
        self.assertIn("Examples:", helped.stdout.decode())
        version = run(["--version"])
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^dyadform \d+\.\d+\.\d+\n$")


GROUPS = {"golden": Golden, "readback": Readback, "svg": Svg, "southern": Southern, "errors": Errors,
          "io": InputOutput}


def main():
    global UPDATE
    options = commandtest.parse_options(
        GROUPS, lambda parser: parser.add_argument("--update", action="store_true"))
    UPDATE = options.update
    commandtest.run_cases(GROUPS[options.group])


if __name__ == "__main__":
    main()
