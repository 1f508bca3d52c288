"""Errors come back as exceptions with the command's message and its place: InputError
(a ValueError) for the table, ValueError for a wrong option, the Python exception of a
file object's read() as it was raised."""
import io

import numpy as np
import pytest

import dyadform

# (id, table, options, message start, line, column)
INPUT_ERRORS = [
    ("short row", "a,b,w\nx,y,1\nx,z\n", {}, "this row has 2 cells but the header has 3 columns", 3, 4),
    ("quote in an unquoted cell", 'a,b\nx,y"z\n', {}, "a quote inside a cell that does not start with one", 2, 3),
    ("forced type", "a,b,w\nx,y,1\nx,z,one\n", {"types": {"w": "integer"}}, '"one" does not read as integer', 3, 5),
    ("no such column", "a,b,w\nx,y,1\n", {"part1": "nope"}, 'no column is named "nope"', 1, None),
    ("mean of texts", "a,b,w\nx,y,one\n", {"edges": "merge", "aggregate": "mean"}, 'aggregate="mean" needs numbers',
     None, None),
]


@pytest.mark.parametrize("text, options, message, line, column", [c[1:] for c in INPUT_ERRORS],
                         ids=[c[0] for c in INPUT_ERRORS])
def test_input_errors_carry_their_place(text, options, message, line, column, write_csv):
    path = write_csv(text)
    sources = {path: path, "file object": open(path, "rb"), "<file>": io.BytesIO(text.encode())}
    for name, source in sources.items():
        with pytest.raises(dyadform.InputError) as raised:
            dyadform.read_csv(source, **options)
        error = raised.value
        expected = path if name == "file object" else name
        assert (error.path, error.line, error.column) == (expected, line, column)
        if line is not None:
            place = expected + ":" + "".join(f"{n}:" for n in (line, column) if n is not None) + " "
            assert str(error).startswith(place), str(error)
        assert message in str(error)
        assert isinstance(error, ValueError) and error.row is None


def test_errors_of_columns_in_memory_name_the_row():
    columns = {"a": ["x", "y", "z"], "b": ["u", "v", "w"], "n": ["1", "2", "three"]}
    with pytest.raises(dyadform.InputError) as raised:
        dyadform.from_columns(columns, types={"n": "integer"})
    assert (raised.value.path, raised.value.row, raised.value.line) == ("<columns>", 2, 4)
    with pytest.raises(dyadform.InputError) as raised:
        dyadform.from_pandas(__import__("pandas").DataFrame(columns), edge="m")
    assert (raised.value.path, raised.value.line, raised.value.row) == ("<DataFrame>", 1, None)


# (id, columns, options, message, row, column): the place is the cell's in the table
# written as a CSV, its column counted over the texts of the cells before it.
MEMORY_PLACES = [
    ("after typed columns", {"a": ["x", "y"], "w": [1.5, -20.25], "ok": [True, False], "n": ["1", "two"]},
     dict(types={"n": "integer"}), '"two" does not read as integer', 1, 16),
    ("in a split cell", {"a": ["1", "2;zz"], "b": ["u", "v"], "n": [1.5, 2.0]},
     dict(split={"a": ";"}, types={"a": "double"}), '"zz" does not read as double', 1, 1),
    ("after a split cell", {"a": ["x", "yy;z"], "n": np.array([1, 7]), "m": ["1", "x"]},
     dict(split={"a": ";"}, types={"m": "integer"}), '"x" does not read as integer', 1, 8),
    ("bytes after a double", {"a": ["x", "y"], "w": [0.125, 3.0], "b": [b"u", b"\xff"]}, {}, "not UTF-8", 1, 5),
]


@pytest.mark.parametrize("columns, options, message, row, column", [c[1:] for c in MEMORY_PLACES],
                         ids=[c[0] for c in MEMORY_PLACES])
def test_errors_of_columns_in_memory_name_the_cells_place(columns, options, message, row, column):
    with pytest.raises(dyadform.InputError) as raised:
        dyadform.from_columns(columns, **options)
    error = raised.value
    assert message in str(error)
    assert (error.row, error.line, error.column) == (row, row + 2, column)
    assert str(error).startswith(f"<columns>:{row + 2}:{column}: ")


@pytest.mark.parametrize("options, message", [
    (dict(edges="sometimes"), 'edges takes keep or merge (got "sometimes")'),
    (dict(aggregate="sum"), 'aggregate goes with edges="merge"'),
    (dict(edges="merge", aggregate="median"), "aggregate takes sum, mean"),
    (dict(types={"w": "date"}),
     'types needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got "w=date")'),
    (dict(types="w"), 'types needs COLUMN=TYPE with TYPE one of string, integer, double, boolean (got "w")'),
    (dict(types=[("w", 1)]), "types takes COLUMN=VALUE texts or a mapping of columns to texts (got ('w', 1))"),
    (dict(split={"a": ""}), 'split needs COLUMN=SEPARATOR, for example split={"author": "; "} (got "a=")'),
    (dict(edges=1), "edges takes a text (got 1)"),
    (dict(trim=True), "trim acts on the values of split cells"),
    (dict(node_attrs="w=median"), "node_attrs takes [part1:|part2:]COLUMN[=RULE]"),
    (dict(delimiter='"'), "is not one ASCII character other than a quote"),
    (dict(part1=0), "part1 names a column by its name"),
], ids=lambda value: value if isinstance(value, str) else None)
def test_wrong_options_are_value_errors(options, message):
    with pytest.raises(ValueError) as raised:
        dyadform.read_csv(io.BytesIO(b"a,b,w\nx,y,1\n"), **options)
    assert not isinstance(raised.value, dyadform.InputError)
    assert message in str(raised.value)


# (id, options on the table below, what the message says): the options the pipeline's
# messages name are the keywords they were given as.
KEYWORD_MESSAGES = [
    ("an unknown column", dict(part1="nope"), '(part1=)'),
    ("a column for node_attrs", dict(node_attrs="nope"), '(node_attrs=)'),
    ("a cell of a forced type", dict(types={"w": "integer"}), "give the column another type with types="),
    ("numbers for a mean", dict(edges="merge", aggregate="mean"),
     'aggregate="mean" needs numbers, but the edge column "w" holds string values; use first, last or list, '
     'or read the column as numbers with types={"w": "double"}'),
]


@pytest.mark.parametrize("options, message", [c[1:] for c in KEYWORD_MESSAGES], ids=[c[0] for c in KEYWORD_MESSAGES])
def test_messages_name_the_keywords_not_the_commands_options(options, message):
    for read in (lambda: dyadform.read_csv(io.BytesIO(b"a,b,w\nx,y,1\nx,z,one\n"), **options),
                 lambda: dyadform.from_columns({"a": ["x", "x"], "b": ["y", "z"], "w": ["1", "one"]}, **options)):
        with pytest.raises(ValueError) as raised:
            read()
        assert message in str(raised.value)
        assert "--" not in str(raised.value)


def test_wrong_arguments_of_the_graphs_methods(tmp_path):
    graph = dyadform.read_csv(io.BytesIO(b"a,b,w\nx,y,1\nz,y,2\n"))
    for call, message in [
        (lambda: graph.project(2), "part is 0, 1"),
        (lambda: graph.project("c"), "part is 0, 1"),
        (lambda: graph.project("a", weight="cosine"),
         'weight takes count, newman, jaccard, product, min or mean (got "cosine")'),
        (lambda: graph.biadjacency(weight="w"), 'weight is None, "count" or "value"'),
        (lambda: graph.project("a", top_k=0), "top_k is a whole number from 1 (got 0)"),
        (lambda: graph.project("a", shared=-1), "shared is a whole number from 0 (got -1)"),
        (lambda: dyadform.read_csv(io.BytesIO(b"a,b,w\nx,y,p\nz,y,q\n")).project("a", weight="min"),
         'weight="min" combines the edges\' values, but the edge column "w" holds string values; name a column of '
         'numbers with edge=, or read this one as numbers with types={"w": "double"}'),
        (lambda: dyadform.read_csv(io.BytesIO(b"a,b\nx,y\nz,y\n")).project("a", weight="product"),
         'weight="product" combines the edges\' values, and the table gives none; name a column of numbers with edge='),
        (lambda: graph.write(tmp_path / "g.txt"),
         '; end it in .graphml, .gexf, .json, .dot, .csv, .svg, .net, .mtx or .html, or use format'),
        (lambda: graph.write(tmp_path / "g", format="pdf"), "format takes graphml"),
        (lambda: graph.write(tmp_path / "g.graphml", nodes=tmp_path / "n.csv"),
         "nodes goes with the CSV edge list, Pajek and Matrix Market (.csv, .net, .mtx or format)"),
        (lambda: graph.write(tmp_path / "g.csv", nodes=tmp_path / "g.csv"), "nodes and path name the same file"),
        (lambda: graph.project(0).write(tmp_path / "p.svg"),
         "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot, csv, "
         "pajek, mtx or html"),
    ]:
        with pytest.raises(ValueError) as raised:
            call()
        assert message in str(raised.value)
    assert sorted(p.name for p in tmp_path.iterdir()) == []


# (id, the command's arguments, the same mistake made in write(), what both messages
# say): write() refuses what the command refuses, in the command's words, the formats
# and codecs listed from the command's own lists.
WRITE_MISTAKES = [
    ("a name of no format", ["-o", "g.txt"], lambda g, d: g.write(d / "g.txt"),
     "; end it in .graphml, .gexf, .json, .dot, .csv, .svg, .net, .mtx or .html, or use "),
    ("a node list beside GraphML", ["-o", "g.graphml", "--nodes", "n.csv"],
     lambda g, d: g.write(d / "g.graphml", nodes=d / "n.csv"),
     "nodes goes with the CSV edge list, Pajek and Matrix Market (.csv, .net, .mtx or "),
    ("an unknown codec", ["-o", "g.csv", "--compress", "lz4"], lambda g, d: g.write(d / "g.csv", compress="lz4"),
     'compress takes gzip, zstd, xz, bzip2 or none (got "lz4")'),
    ("a projection drawn", ["--project", "part1", "-o", "p.svg"], lambda g, d: g.project(0).write(d / "p.svg"),
     "a projection is not drawn as SVG (the drawing shows two parts); choose graphml, gexf, json, dot, csv, pajek, "
     "mtx or html"),
    ("a codec the name disagrees with", ["-o", "g.csv.gz", "--compress", "xz"],
     lambda g, d: g.write(d / "g.csv.gz", compress="xz"), " disagree (.gz is gzip); name the file "),
    ("one file for both", ["-o", "g.csv", "--nodes", "g.csv"], lambda g, d: g.write(d / "g.csv", nodes=d / "g.csv"),
     " name the same file"),
]


@pytest.mark.parametrize("arguments, mistake, message", [c[1:] for c in WRITE_MISTAKES],
                         ids=[c[0] for c in WRITE_MISTAKES])
def test_write_refuses_what_the_command_refuses(arguments, mistake, message, command, tmp_path):
    table = tmp_path / "t.csv"
    table.write_text("a,b,w\nx,y,1\nz,y,2\n")
    # The files named are in the test's folder.
    arguments = [str(tmp_path / a) if "." in a else a for a in arguments]
    said = command(str(table), *arguments, fails=True)
    assert message in said
    with pytest.raises(ValueError) as raised:
        mistake(dyadform.read_csv(table), tmp_path)
    assert message in str(raised.value) and "--" not in str(raised.value)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["t.csv"]


def test_a_message_names_both_files_keywords(tmp_path):
    graph = dyadform.read_csv(io.BytesIO(b"a,b\nx,y\n"))
    with pytest.raises(ValueError) as raised:
        graph.write(tmp_path / "g.csv", nodes=tmp_path / "g.csv")
    assert str(raised.value) == "nodes and path name the same file"
    graph.write(tmp_path / "g.csv")
    with pytest.raises(ValueError) as raised:
        graph.write(tmp_path / "g.csv", nodes=f"{tmp_path}/./g.csv")
    assert str(raised.value).startswith(f"nodes {tmp_path}/./g.csv and path {tmp_path}/g.csv name the same file")


def test_a_node_list_that_leads_to_the_edge_list_is_refused(tmp_path):
    # n.csv is a link to o.csv, not made yet: the node list would land over the edge list.
    graph = dyadform.read_csv(io.BytesIO(b"a,b,w\nx,y,1\n"))
    (tmp_path / "n.csv").symlink_to("o.csv")
    for path, nodes in [("o.csv", "n.csv"), ("n.csv", "o.csv")]:
        with pytest.raises(ValueError) as raised:
            graph.write(tmp_path / path, nodes=tmp_path / nodes)
        assert f"nodes {tmp_path / nodes} and path {tmp_path / path} name the same file" in str(raised.value)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["n.csv"]


def test_the_files_on_standard_input_and_output_are_no_table_of_the_module(tmp_path):
    # The module reads no standard input unless asked: a file there is no table to spare.
    import subprocess
    import sys
    table, graph = tmp_path / "t.tsv", tmp_path / "g.csv"
    table.write_text("a\tb\nx\ty\n")
    graph.write_text("old")
    script = (f"import dyadform; g = dyadform.read_csv({str(table)!r}); g.write({str(graph)!r}); "
              f"print(g.node_count)")
    with open(graph, "rb") as stdin, open(table, "ab") as stdout:
        done = subprocess.run([sys.executable, "-c", script], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
    assert done.returncode == 0, done.stderr
    assert graph.read_text().startswith("source,target,")
    assert table.read_text() == "a\tb\nx\ty\n2\n"


def test_files_that_cannot_be_opened_or_made(tmp_path):
    with pytest.raises(FileNotFoundError):
        dyadform.read_csv(tmp_path / "missing.csv")
    graph = dyadform.read_csv(io.BytesIO(b"a,b\nx,y\n"))
    with pytest.raises(OSError) as raised:
        graph.write(tmp_path / "no" / "such" / "dir.graphml")
    assert "cannot create a file in" in str(raised.value)
    # The graph and its node list appear together or not at all: an old graph file stays.
    for name in ("g.net", "g.mtx.gz", "g.csv"):
        (tmp_path / name).write_bytes(b"old")
        with pytest.raises(OSError) as raised:
            graph.write(tmp_path / name, nodes=tmp_path / "no" / "nodes.csv")
        assert "cannot create a file in" in str(raised.value)
        assert (tmp_path / name).read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["g.csv", "g.mtx.gz", "g.net"]


class Failing:
    def __init__(self, error):
        self.error = error
        self.calls = 0

    def read(self, size):
        self.calls += 1
        if self.calls == 1:
            return b"a,b\nx,y\n"
        raise self.error


class Miscounting:
    """A file object whose readinto() fills the buffer's start but answers `count(size)`."""

    def __init__(self, count):
        self.count = count
        self.done = False

    def readinto(self, buffer):
        if self.done:
            return 0
        self.done = True
        data = b"a,b\nx,y\n"
        buffer[:len(data)] = data
        return self.count(len(buffer))


# (id, what readinto() answers for a buffer of `size` bytes, exception, message)
MISCOUNTS = [
    ("one byte more than the buffer", lambda size: size + 1, ValueError,
     r"readinto\(\) answered 4194305 for a buffer of 4194304 bytes; it must answer the number of bytes"),
    ("a hundred buffers", lambda size: 100 * size, ValueError, r"answered 419430400 for a buffer of 4194304"),
    ("past 64 bits", lambda size: 2 ** 70, ValueError, r"answered 1180591620717411303424 for a buffer"),
    ("a negative count", lambda size: -1, ValueError, r"readinto\(\) answered -1 for a buffer of 4194304 bytes"),
    ("not a number", lambda size: "8", TypeError, r"readinto\(\) answered str, not the number of bytes it read"),
]


@pytest.mark.parametrize("count, exception, message", [c[1:] for c in MISCOUNTS], ids=[c[0] for c in MISCOUNTS])
def test_a_readinto_that_miscounts_is_refused(count, exception, message):
    with pytest.raises(exception, match=message) as raised:
        dyadform.read_csv(Miscounting(count))
    assert not isinstance(raised.value, dyadform.InputError)


def test_a_file_objects_own_errors_come_through():
    with pytest.raises(ConnectionResetError, match="gone"):
        dyadform.read_csv(Failing(ConnectionResetError("gone")))
    with pytest.raises(TypeError, match=r"gives str, not bytes; open the file in binary mode \('rb'\)"):
        dyadform.read_csv(io.StringIO("a,b\nx,y\n"))
    # A KeyboardInterrupt met while reading (Ctrl-C during read()) stops the call.
    with pytest.raises(KeyboardInterrupt):
        dyadform.read_csv(Failing(KeyboardInterrupt()))
    # And the module works on.
    assert dyadform.read_csv(io.BytesIO(b"a,b\nx,y\n")).edge_count == 1
