"""Tables to two-part (bipartite) graphs, in process, as the ``dyadform`` command makes them.

The module runs the command's own pipeline: the table becomes the framework's graph, the
Dyadform plugin runs on it through the framework's registry, and the command's steps
(splitting cells, merging repeated pairs, node attributes, projection) shape the result.
Nothing is written to a file on the way: the result comes back as numpy arrays.

Three ways in, with the command's options as keyword arguments (``--type`` is
``types``, ``--node-attr`` is ``node_attrs``, the others keep their names):

    read_csv(source, part1=None, part2=None, edge=None, **options)    a CSV path or binary file
    from_pandas(df, part1=None, part2=None, edge=None, **options)     a DataFrame
    from_columns(columns, part1=None, part2=None, edge=None, **options)  a mapping of columns

Each gives a TwoPartGraph: its nodes (texts, part 0 or 1), its edges (part-1 node to
part-2 node, one per record, or one per pair with ``edges="merge"``) and their values,
with ``to_networkx()``, ``to_igraph()``, ``biadjacency()``, ``project()`` and ``write()``.

Errors: InputError (a ValueError) for a table that cannot be read or used, with the
command's message and its place (``path``, ``line``, ``column``); ValueError for a wrong
option; KeyboardInterrupt when Ctrl-C stops a long call, which leaves no file behind.

Example:

    >>> import dyadform
    >>> g = dyadform.read_csv("examples/southern_women.csv")
    >>> g
    <dyadform.TwoPartGraph 'woman-> event': 18 woman + 14 event nodes, 89 edges, day (integer)>
"""

import builtins
import contextlib
import gc
import operator
import os
import sys
from collections.abc import Mapping

try:
    import numpy as np

    from . import _dyadform as _core
    from ._dyadform import InputError, __version__
except ImportError as error:
    # The compiled part and numpy are those of one interpreter: in another (a python3
    # earlier on PATH, a virtual environment without numpy) say which one to run.
    from ._interpreter import BUILT_FOR, BUILT_FOR_VERSION

    if sys.executable and os.path.realpath(sys.executable) == os.path.realpath(BUILT_FOR):
        raise
    this = sys.executable or "an embedded interpreter"
    raise ImportError(
        f"dyadform is built for the Python at {BUILT_FOR} (Python {BUILT_FOR_VERSION}), and this is "
        f"{this} (Python {sys.version.split()[0]}), where it cannot be imported ({error}): run it "
        f"with {BUILT_FOR}, or build dyadform for this Python (cmake -DMVL_PYTHON=PATH)",
        name=__name__,
    ) from error

__all__ = [
    "read_csv",
    "from_pandas",
    "from_columns",
    "TwoPartGraph",
    "Projection",
    "InputError",
    "plugins",
    "__version__",
]


# The names of the command's closed sets (formats, codecs, weights, aggregates, node
# rules, column types, parts), from the tables the command itself reads.
_CHOICES = _core.choices


def _listed(key, last="or"):
    """"a, b or c" of a table's names."""
    names = list(_CHOICES[key])
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + f" {last} " + names[-1]


def plugins():
    """The loaded plugins with their parameters and defaults, as ``dyadform --list`` prints them.

    The plugins are looked for as the command looks for them: in ``lib/marvola/plugins``
    of the tree the module belongs to (the build tree or the installed prefix), then in
    each directory of the environment variable MARVOLA_PLUGIN_PATH.
    """
    return _core.plugins()


# ---- Options: the command's long options as keyword arguments, handed over as the
# texts the command line would give them; the command's own readers take them from there.


def _text(value, keyword):
    if isinstance(value, str):
        return value
    raise ValueError(f"{keyword} takes a text (got {value!r})")


def _texts(value, keyword):
    """A repeatable option's texts: one "COLUMN=VALUE" text, a mapping of columns to
    values, or a sequence of texts or (column, value) pairs."""
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    items = value.items() if isinstance(value, Mapping) else value
    texts = []
    for item in items:
        if isinstance(item, str):
            texts.append(item)
            continue
        pair = tuple(item) if isinstance(item, (tuple, list)) else ()
        if len(pair) != 2 or not all(isinstance(part, str) for part in pair):
            raise ValueError(f"{keyword} takes COLUMN=VALUE texts or a mapping of columns to texts (got {item!r})")
        texts.append(f"{pair[0]}={pair[1]}")
    return texts


def _column_name(value, keyword):
    if value is None or isinstance(value, str):
        return value
    raise ValueError(f"{keyword} names a column by its name (got {value!r})")


def _threads(value):
    """threads= as the text of --threads, for the command's own reader to check: nothing
    for None (the cores the process may use), else a whole number (a numpy integer too)."""
    if value is None:
        return []
    try:
        count = None if isinstance(value, bool) else operator.index(value)
    except TypeError:
        count = None
    if count is None:
        raise ValueError(f"threads takes a whole number from 1, for example 10 (got {value!r})")
    return [("threads", str(count))]


def _named_values(part1, part2, edge, delimiter, types, split, trim, edges, aggregate, node_attrs, threads=None,
                  time=None, time_unit=None):
    """The keywords as (long option name, text) pairs, in the command line's terms."""
    values = []
    if _column_name(time, "time") is not None:
        values.append(("time", time))
    if time_unit is not None:
        values.append(("time-unit", _text(time_unit, "time_unit")))
    for name, value in (("part1", part1), ("part2", part2), ("edge", edge)):
        if _column_name(value, name) is not None:
            values.append((name, value))
    if delimiter is not None:
        values.append(("delimiter", _text(delimiter, "delimiter")))
    values += [("type", text) for text in _texts(types, "types")]
    values += [("split", text) for text in _texts(split, "split")]
    if trim:
        values.append(("trim", ""))
    for name, value in (("edges", edges), ("aggregate", aggregate)):
        if value is not None:
            values.append((name, _text(value, name)))
    values += [("node-attr", text) for text in _texts(node_attrs, "node_attrs")]
    return values + _threads(threads)


def _document(function, text):
    # Docstrings are gone under python -OO.
    if function.__doc__ is not None:
        function.__doc__ += text


_OPTIONS_DOC = f"""
    part1, part2, edge: the columns of the two parts and of the edge value, by name (by
        default the first, the second and the third column; with two columns the edge
        value is the framework's viewMetric, 0 everywhere). part1 and part2 may name the
        same column.
    types: column types forced, as a mapping {{"year": "integer"}} or "COLUMN=TYPE" texts;
        TYPE is {_listed("column_types")}.
    split: multi-valued cells, as a mapping {{"authors": ";"}} or "COLUMN=SEP" texts: one
        record per value (several split columns give the cross product of their values).
    trim: strip the ASCII white space around split values.
    edges: "keep" (one edge per record, the default) or "merge" (one edge per distinct
        pair, with its count and its values aggregated).
    aggregate: with edges="merge": {_listed("aggregates")} (default: sum
        for a numeric edge column, first for another).
    node_attrs: node attributes from other columns: "COLUMN" or "COLUMN=RULE" texts (or a
        mapping column -> rule), RULE {_listed("node_rules")} (the first is the default).
    threads: the threads the work is spread over, a whole number from 1 (default: the
        cores the process may use, from its affinity mask), as the command's --threads;
        the graph is the same whatever the number, and 1 runs it all on the caller's.
    time: the column of the records' times, as the command's --time: ISO 8601 dates or
        date-times (an offset taken to UTC, none as UTC), numbers, or, with time_unit
        ({_listed("time_units")}), epoch numbers; numpy and pandas datetimes are taken
        as the instants they are (in UTC; a zone's offset taken off). Each edge then has
        its time (TwoPartGraph.times), each node its first_time and last_time.
"""


def read_csv(
    source,
    part1=None,
    part2=None,
    edge=None,
    *,
    delimiter=None,
    types=None,
    split=None,
    trim=False,
    edges="keep",
    aggregate=None,
    node_attrs=None,
    threads=None,
    time=None,
    time_unit=None,
):
    """The two-part graph of a CSV table, made by the dyadform pipeline.

    source: a path (str or os.PathLike; "-" is standard input) or a binary file object
        (anything with readinto() or read() giving bytes: open(path, "rb"), io.BytesIO,
        gzip.open(path)). The CSV is RFC 4180, UTF-8, with a header row; column types come
        from the cells as the command infers them.
    delimiter: one ASCII character, or "tab" (default: a tab for a path ending in .tsv,
        or in .tsv and a codec's extension as in "t.tsv.gz", else a comma).
    """
    if isinstance(source, os.PathLike):
        source = os.fspath(source)
    if isinstance(source, bytes):
        source = os.fsdecode(source)
    if isinstance(source, str) and source != "-" and not os.path.exists(source):
        raise FileNotFoundError(2, f"{source}: cannot open: No such file or directory; check the path", source)
    options = _named_values(part1, part2, edge, delimiter, types, split, trim, edges, aggregate, node_attrs, threads,
                            time, time_unit)
    return TwoPartGraph(_core.read_csv(source, options))


_document(read_csv, _OPTIONS_DOC + """
    Raises InputError (with path, line and column) for a table that cannot be read or
    does not fit the options, ValueError for a wrong option, OSError when the file
    cannot be opened.
    """)


_INT64_MAX = int(np.iinfo(np.int64).max)
_INT64_MIN = int(np.iinfo(np.int64).min)


def _has_wide_int(values):
    """Whether a sequence holds a Python integer outside int64."""
    return any(
        isinstance(v, int) and not isinstance(v, bool) and not _INT64_MIN <= v <= _INT64_MAX for v in values
    )


def _column(values):
    """One column as an int64, float64, bool or object numpy array."""
    if not isinstance(values, np.ndarray) and hasattr(values, "to_numpy"):
        # pandas: a nullable integer, float or boolean column without missing values is
        # that type; with missing values its cells are objects, the missing ones empty,
        # and _nullable_type gives the type they are read as.
        numpy_dtype = getattr(getattr(values, "dtype", None), "numpy_dtype", None)
        if getattr(getattr(values, "dtype", None), "tz", None) is not None:
            # Datetimes of a zone: the same instants in UTC.
            values = values.dt.tz_convert("UTC").dt.tz_localize(None).to_numpy()
        elif numpy_dtype is not None and not values.isna().any():
            values = values.to_numpy(dtype=numpy_dtype)
        else:
            values = values.to_numpy()
    array = np.asarray(values)
    if not hasattr(values, "dtype") and (
        array.dtype.kind in "US" or array.size == 0 or (array.dtype.kind == "f" and _has_wide_int(values))
    ):
        # A list of texts: numpy would make None and NaN among them texts too; an empty
        # list: numpy would make it a column of doubles; integers past 64 bits beside
        # others: numpy would round them to doubles.
        array = np.asarray(values, dtype=object)
    if array.ndim == 0:
        raise ValueError("a column is one value; give a sequence of values, one per row")
    kind = array.dtype.kind
    if kind == "b":
        return np.ascontiguousarray(array, dtype=bool)
    if kind == "i":
        return np.ascontiguousarray(array, dtype=np.int64)
    if kind == "u":
        # Compared as Python integers: numpy compares uint64 with int64 through doubles,
        # for which 2**63 - 1 and 2**63 are one number.
        if array.size == 0 or int(array.max()) <= _INT64_MAX:
            return np.ascontiguousarray(array, dtype=np.int64)
        return np.ascontiguousarray(array.astype(object))
    if kind == "f":
        doubles = np.ascontiguousarray(array, dtype=np.float64)
        if array.dtype.itemsize <= 8 or np.array_equal(doubles.astype(array.dtype), array, equal_nan=True):
            return doubles
        # Long doubles that no double holds: their texts, not other numbers.
        return np.ascontiguousarray(array.astype(str).astype(object))
    if kind == "M":
        # Datetimes as the ISO 8601 texts of their instants in UTC (dates as dates), to the
        # microsecond; NaT a missing time. Finer units keep their digits, so that a time
        # finer than a microsecond is refused as in a CSV rather than cut short.
        unit = np.datetime_data(array.dtype)[0]
        if unit in ("Y", "M", "W", "D"):
            texts = np.datetime_as_string(array, unit="D")
        elif unit in ("ns", "ps", "fs", "as"):
            texts = np.datetime_as_string(array, unit=unit, timezone="UTC")
        else:
            texts = np.datetime_as_string(array.astype("datetime64[us]"), unit="us", timezone="UTC")
        texts = texts.astype(object)
        texts[np.isnat(array)] = None
        return np.ascontiguousarray(texts)
    if kind == "m":
        array = array.astype(str)
    # An object column (a DataFrame's texts) is handed over as it is, not copied.
    return np.ascontiguousarray(array.astype(object, copy=False))


def _nullable_type(values):
    """The type of a pandas nullable integer, float or boolean column that has missing
    values, whose cells then come as objects: "integer" (within the framework's 32 bits,
    past them it is typed by its texts), "double" or "boolean"; None for any other column."""
    numpy_dtype = getattr(getattr(values, "dtype", None), "numpy_dtype", None)
    if numpy_dtype is None or not hasattr(values, "isna") or not values.isna().any():
        return None
    kind = np.dtype(numpy_dtype).kind
    if kind == "b":
        return "boolean"
    if kind == "f":
        return "double"
    present = values.dropna()
    if kind in "iu" and (len(present) == 0 or (present.min() >= -(2**31) and present.max() < 2**31)):
        return "integer"
    return None


def from_columns(
    columns,
    part1=None,
    part2=None,
    edge=None,
    *,
    types=None,
    split=None,
    trim=False,
    edges="keep",
    aggregate=None,
    node_attrs=None,
    threads=None,
    time=None,
    time_unit=None,
    _source="<columns>",
):
    """The two-part graph of columns in memory: a mapping of column names to sequences.

    columns: a mapping {name: values} of equal-length sequences (lists, numpy arrays,
        pandas Series), in the table's column order. Each column is typed by its dtype:
        integers are integer columns (past 32 bits they are typed by their texts, as in
        a CSV; unsigned ones from 2**63 up, and Python integers past 64 bits, are string
        columns of their exact digits), floats double columns (long doubles that no
        double holds are string columns of their texts), booleans boolean columns,
        anything else string columns (str() of each value; bytes as UTF-8 text, refused
        with an InputError at their row when they are not UTF-8; None, NaN and pandas'
        NA are empty texts). A pandas nullable integer, float or boolean column keeps its
        type, its missing values missing values (in a part column, an empty text: a
        node's).
    """
    if not isinstance(columns, Mapping):
        raise ValueError(f"columns is a mapping of column names to values (got {builtins.type(columns).__name__})")
    names = list(columns.keys())
    for name in names:
        if not isinstance(name, str):
            raise ValueError(f"column names are texts (got {name!r})")
    arrays = [_column(columns[name]) for name in names]
    nullable = [(name, _nullable_type(columns[name])) for name in names]
    options = _named_values(part1, part2, edge, None, types, split, trim, edges, aggregate, node_attrs, threads,
                            time, time_unit)
    return TwoPartGraph(_core.from_columns(names, arrays, _source, options, [(n, t) for n, t in nullable if t]))


_document(from_columns, _OPTIONS_DOC + """
    Raises InputError for a table that does not fit the options (its place is that of
    the table written as a CSV, and ``row`` the index of the row), ValueError for a
    wrong option or columns of unequal lengths.
    """)


def from_pandas(
    df,
    part1=None,
    part2=None,
    edge=None,
    *,
    types=None,
    split=None,
    trim=False,
    edges="keep",
    aggregate=None,
    node_attrs=None,
    threads=None,
    time=None,
    time_unit=None,
):
    """The two-part graph of a pandas DataFrame, its columns typed by their dtypes.

    Column names are taken as str(name); the index is not a column (reset_index() makes
    it one). dtypes as in from_columns: int64 and the other integers are integer
    columns, floats double, bool boolean, object, str and category string columns
    (missing values are empty texts); pandas' nullable Int64, Float64 and boolean
    columns are of their type, their missing values missing values.
    """
    names = [str(name) for name in df.columns]
    columns = {}
    for position, name in enumerate(names):
        if name in columns:
            raise ValueError(f'two columns are named "{name}"; rename one')
        columns[name] = df.iloc[:, position]
    return from_columns(
        columns,
        part1,
        part2,
        edge,
        types=types,
        split=split,
        trim=trim,
        edges=edges,
        aggregate=aggregate,
        node_attrs=node_attrs,
        threads=threads,
        time=time,
        time_unit=time_unit,
        _source="<DataFrame>",
    )


_document(from_pandas, _OPTIONS_DOC + """
    Raises as from_columns does; an InputError's path is "<DataFrame>".
    """)



def _as_list(values, missing):
    """The values as Python objects, None where `missing` (a bool array, or None) says an
    element has no value."""
    values = values.tolist()
    if missing is not None:
        for i in np.flatnonzero(missing).tolist():
            values[i] = None
    return values


@contextlib.contextmanager
def _collector_paused():
    """Building a graph of millions of new objects would set Python's cyclic collector off
    again and again, each time walking every one of them made so far, though none is
    garbage: it waits until the graph is made, then runs as before."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if enabled:
            gc.enable()


def _part_index(part, part_names):
    if part in (0, 1) and not isinstance(part, bool):
        return part
    if part in _CHOICES["parts"]:
        return _CHOICES["parts"].index(part)
    if isinstance(part, str) and part in part_names:
        if part_names[0] == part_names[1]:
            raise ValueError(f'both parts are column "{part}"; give part="part1" or part="part2"')
        return part_names.index(part)
    raise ValueError(f'part is 0, 1, "part1", "part2" or a part\'s column name {part_names} (got {part!r})')


# The largest graph a notebook shows as the HTML view; a larger one shows its repr only,
# rather than a page of megabytes in the notebook's file.
NOTEBOOK_VIEW_LIMIT = 5000


def _notebook_view(graph):
    """The page of write("x.html") in an iframe of its own, so that its script and style
    stay out of the notebook's."""
    import html
    import tempfile

    if graph.node_count > NOTEBOOK_VIEW_LIMIT or graph.edge_count > 10 * NOTEBOOK_VIEW_LIMIT:
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "view.html")
        graph.write(path)
        with open(path, encoding="utf-8") as page:
            text = page.read()
    return (f'<iframe srcdoc="{html.escape(text, quote=True)}" title="{html.escape(repr(graph))}" '
            'style="width: 100%; height: 36em; border: 1px solid #ccc"></iframe>')


class TwoPartGraph:
    """A two-part graph made by the dyadform pipeline.

    Node i has a text (``node_texts[i]``) and a part (``node_parts[i]``: 0 for the part-1
    column, 1 for the part-2 column); a text met in both columns has a node in each part.
    Nodes come in the order the plugin made them, which mixes the parts. Edge e runs from
    the part-1 node ``sources[e]`` to the part-2 node ``targets[e]``: one edge per record,
    in record order, or one per distinct pair, in the order the pairs were first met,
    after ``edges="merge"``.

    Arrays shared with the graph's C++ storage, read-only and never copied: node_parts
    (uint8), sources, targets (uint32), values when the edge column is numeric (int64,
    float64 or bool), counts (int64), and the numeric node attributes. Copied into Python
    strings when first asked for and then kept: node_texts, labels, and the values of
    text columns (numpy object arrays).
    """

    __slots__ = ("_core", "_texts", "_labels", "_values")

    def __init__(self, core):
        self._core = core
        self._texts = None
        self._labels = None
        self._values = None

    # ---- what the graph holds

    @property
    def name(self):
        """The graph's name as the plugin gives it: "<part1 column>-> <part2 column>"."""
        return self._core.name

    @property
    def part_names(self):
        """The names of the part-1 and part-2 columns."""
        return self._core.part_names

    @property
    def node_count(self):
        """The number of nodes of both parts."""
        return self._core.node_count

    @property
    def edge_count(self):
        """The number of edges."""
        return self._core.edge_count

    @property
    def part_sizes(self):
        """The number of nodes of part 1 and of part 2."""
        ones = int(np.count_nonzero(self.node_parts))
        return (self.node_count - ones, ones)

    @property
    def node_texts(self):
        """The text of each node (numpy object array of str, copied once)."""
        if self._texts is None:
            self._texts = self._core.node_texts()
        return self._texts

    @property
    def node_parts(self):
        """The part of each node, 0 or 1 (uint8, shared)."""
        return self._core.node_parts()

    @property
    def sources(self):
        """The part-1 node of each edge (uint32 node indexes, shared)."""
        return self._core.sources()

    @property
    def targets(self):
        """The part-2 node of each edge (uint32 node indexes, shared)."""
        return self._core.targets()

    @property
    def values(self):
        """The edge column's value of each edge, in the column's type (shared when numeric;
        an object array of str for a text column). After edges="merge": the aggregate.

        An edge of no value (an empty cell of a typed column; a merged pair none of whose
        records has one) is nan in a float64 array, masked in a numpy masked array of
        int64 or bool (whose data there is 0 or False), None in an object array; a column
        without such an edge is a plain array."""
        if self._values is None:
            self._values = self._core.edge_values()
        return self._values

    @property
    def value_name(self):
        """The name the edge value has in the graph's files and in to_networkx/to_igraph:
        the edge column's, with "_value" appended when a format uses it already."""
        return self._core.edge_value_name

    @property
    def value_type(self):
        """The edge value's type: "string", "integer", "double" or "boolean"."""
        return self._core.edge_value_type

    @property
    def edge_column(self):
        """The edge column's name (viewMetric for a table of two columns)."""
        return self._core.edge_column

    @property
    def labels(self):
        """The label of each edge, "<part-1 text>-><part-2 text>" (object array, copied once)."""
        if self._labels is None:
            self._labels = self._core.labels()
        return self._labels

    @property
    def merged(self):
        """Whether the edges were merged (edges="merge")."""
        return self._core.summary["merged_edges"] is not None

    @property
    def counts(self):
        """After edges="merge", the number of records of each edge (int64, shared); else None."""
        if not self.merged:
            return None
        return self._core.edge_attributes()[0][2]

    @property
    def node_attrs(self):
        """The node attributes of node_attrs, {name: values} in their order, one value per node."""
        return {name: values for name, _, values, _ in self._core.node_attributes()}

    @property
    def edge_attrs(self):
        """The computed edge attributes ({count name: counts} after a merge)."""
        return {name: values for name, _, values, _ in self._core.edge_attributes()}

    @property
    def rows(self):
        """The number of rows of the table."""
        return self._core.summary["rows"]

    @property
    def records(self):
        """The number of records after splitting, or None without split."""
        return self._core.summary["records"]

    @property
    def repeated_pairs(self):
        """The number of node pairs joined by more than one edge (0 after a merge)."""
        return 0 if self.merged else self._core.summary["repeated_pairs"]

    def part_nodes(self, part):
        """The node indexes of a part (0, 1, "part1", "part2" or its column name), in node order."""
        return np.flatnonzero(self.node_parts == _part_index(part, self.part_names))

    def __repr__(self):
        sizes = self.part_sizes
        text = (
            f"<dyadform.TwoPartGraph {self.name!r}: {sizes[0]} {self.part_names[0]} + {sizes[1]} "
            f"{self.part_names[1]} nodes, {self.edge_count} edges"
        )
        if self.merged:
            text += " (merged)"
        return text + f", {self.value_name} ({self.value_type})>"

    def _repr_html_(self):
        return _notebook_view(self)

    # ---- into other libraries

    def _node_attr_lists(self, nodes=None):
        """[(name, values as a list)] of the node attributes, of `nodes` (all by default),
        None for a node of no value."""
        lists = []
        for name, _, values, missing in self._core.node_attributes():
            if nodes is not None:
                values = values[nodes]
                missing = None if missing is None else missing[nodes]
            lists.append((name, _as_list(values, missing)))
        return lists

    def _node_attribute_dicts(self, with_labels=True):
        texts = self.node_texts.tolist()
        parts = self.node_parts.tolist()
        names = self.part_names
        attrs = self._node_attr_lists()
        dicts = []
        for i, (text, part) in enumerate(zip(texts, parts)):
            d = {"bipartite": part, "part": names[part], "name": text}
            for name, values in attrs:
                if values[i] is not None:
                    d[name] = values[i]
            dicts.append(d)
        return dicts

    def _edge_columns(self, labels):
        """[(name, values as a list)] of the edges' fields, None for an edge of no value."""
        columns = [(self.value_name, _as_list(self.values, self._core.edge_values_missing()))]
        if labels:
            columns.append(("label", self.labels.tolist()))
        for name, _, values, missing in self._core.edge_attributes():
            columns.append((name, _as_list(values, missing)))
        return columns

    def to_networkx(self, directed=False, multigraph=None, labels=False):
        """The graph as a networkx graph, in the conventions of networkx's bipartite functions.

        Nodes are the integers 0..node_count-1 (the indexes of the arrays), with the
        attributes ``bipartite`` (0 or 1, what networkx.algorithms.bipartite looks for),
        ``part`` (the part's column name), ``name`` (the node's text; texts are not the
        keys, since a text may have a node in each part) and the node attributes. Edges
        carry the edge value under value_name, the count after a merge, and with
        labels=True the label.

        directed: a DiGraph (part-1 node to part-2 node) rather than an undirected graph.
        multigraph: None gives a MultiGraph when some pair is joined by more than one
            edge (so that no edge is lost), else a Graph; True or False forces the kind
            (False with repeated pairs keeps the last edge of each pair).

        Time: making networkx's dicts (one a node, one an edge, one a pair) dominates;
        the adjacency is filled in one pass, as add_edges_from() fills it, with Python's
        cyclic collector held back until the graph is made.
        """
        import networkx as nx

        if multigraph is None:
            multigraph = self.repeated_pairs > 0
        kind = {
            (False, False): nx.Graph,
            (True, False): nx.DiGraph,
            (False, True): nx.MultiGraph,
            (True, True): nx.MultiDiGraph,
        }[(bool(directed), bool(multigraph))]
        with _collector_paused():
            return self._networkx_graph(kind(name=self.name), directed, multigraph, labels)

    def _networkx_graph(self, graph, directed, multigraph, labels):
        graph.add_nodes_from(enumerate(self._node_attribute_dicts()))
        columns = self._edge_columns(labels)
        # An edge of no value has no attribute of it, as networkx reads such an edge from
        # a file.
        if len(columns) == 1:
            name, values = columns[0]
            edge_data = ({} if v is None else {name: v} for v in values)
        else:
            names = [name for name, _ in columns]
            edge_data = (
                {n: v for n, v in zip(names, row) if v is not None}
                for row in zip(*(values for _, values in columns))
            )
        # networkx's own add_edges_from() makes the same adjacency one Python call an edge.
        successors = graph._succ if directed else graph._adj
        predecessors = graph._pred if directed else graph._adj
        _core.add_networkx_edges(successors, predecessors, self.sources, self.targets, edge_data, bool(multigraph))
        return graph

    def to_igraph(self, directed=False, labels=False):
        """The graph as an igraph Graph, in the conventions of igraph's bipartite functions.

        Vertex i is node i, with the attributes ``type`` (False for part 1, True for part
        2, what bipartite_projection() and is_bipartite() look for), ``name`` (the text),
        ``part`` and the node attributes; edges carry the edge value under value_name,
        the count after a merge and, with labels=True, the label. Repeated pairs stay
        parallel edges.
        """
        import igraph as ig

        # Pairs of Python ints, the form igraph reads fastest (a numpy array is slower),
        # made in one pass over the shared arrays.
        edges = _core.edge_pairs(self.sources, self.targets, self.node_count)
        graph = ig.Graph(n=self.node_count, edges=edges, directed=bool(directed))
        del edges
        graph["name"] = self.name
        parts = self.node_parts
        graph.vs["name"] = self.node_texts.tolist()
        graph.vs["type"] = parts.astype(bool).tolist()
        graph.vs["part"] = np.array(self.part_names, dtype=object)[parts].tolist()
        # None for an element of no value, as igraph leaves an attribute it was not given.
        for name, values in self._node_attr_lists():
            graph.vs[name] = values
        for name, values in self._edge_columns(labels):
            graph.es[name] = values
        return graph

    def biadjacency(self, weight=None):
        """The biadjacency matrix: (matrix, row_texts, column_texts).

        matrix: a scipy.sparse CSR matrix, one row per part-1 node and one column per
            part-2 node, both in node order; row_texts and column_texts are their texts.
        weight: None, 1 where a pair is joined; "count", the number of records joining
            it (the merged count after a merge); "value", the sum of the edge values of
            its edges (numeric or boolean edge columns only; after a merge, the aggregate).
        """
        from scipy import sparse

        parts = self.node_parts
        rows = np.flatnonzero(parts == 0)
        columns = np.flatnonzero(parts == 1)
        rank = np.empty(self.node_count, dtype=np.int64)
        rank[rows] = np.arange(rows.size)
        rank[columns] = np.arange(columns.size)
        if weight is None or weight == "count":
            counts = self.counts
            data = np.ones(self.edge_count, dtype=np.int64) if counts is None else counts
        elif weight == "value":
            if self.value_type == "string":
                raise ValueError(f'the edge column "{self.edge_column}" holds texts; weight="value" needs numbers')
            # An edge of no value adds nothing to its pair.
            data = np.ma.filled(self.values, 0) if self.values.dtype.kind != "f" else self.values
            missing = self._core.edge_values_missing()
            if missing is not None and data.dtype.kind == "f":
                data = np.where(missing, 0.0, data)
            if data.dtype == bool:
                data = data.astype(np.int64)
        else:
            raise ValueError(f'weight is None, "count" or "value" (got {weight!r})')
        matrix = sparse.csr_matrix(
            (data, (rank[self.sources], rank[self.targets])), shape=(rows.size, columns.size)
        )
        matrix.sum_duplicates()
        if weight is None:
            matrix.data[:] = 1
        texts = self.node_texts
        return matrix, texts[rows], texts[columns]

    @property
    def times(self):
        """Each edge's time with time= (its record's; once merged, its pair's first), or
        None without: calendar times as numpy datetime64[us] in UTC, other times as
        their numbers (int64 or float64); shared with the C++ storage when every edge
        has a time, else a copy with NaT (or nan; None for whole numbers, as an object
        array) where an edge has none."""
        times = self._core.times()
        if times is None:
            return None
        calendar, values, missing = times
        if calendar:
            values = values.view("datetime64[us]")
        if missing is None:
            return values
        if values.dtype.kind in "Mf":
            values = values.copy()
            values[missing] = np.datetime64("NaT") if calendar else np.nan
            return values
        return np.array([None if m else v for v, m in zip(values.tolist(), missing.tolist())], dtype=object)

    # ---- projection and files

    def project(self, part, weight="count", min_weight=None, backbone=None, alpha=0.05, correction="none",
                top_k=None, shared=None, tail=None, threads=None, window=None, step=None, within=None, trials=None,
                seed=None):
        """The one-part projection on a part: its nodes joined when they share a neighbour.

        part: 0, 1, "part1", "part2" or a part's column name.
        weight: "count" (the shared neighbours), "newman" (Newman's collaboration
            weight) or "jaccard" (shared / all neighbours), the weights of networkx's
            weighted, collaboration and overlap projected graphs; parallel edges count once.
            Or, of the edges' values w (the edge column's, or the merged value of
            edges="merge"), the sum over the shared neighbours x of w_ux * w_vx
            ("product", the entries of B^T B), min(w_ux, w_vx) ("min") or
            (w_ux + w_vx) / 2 ("mean"): a pair met in several records holds the sum of
            their values, a pair without a value adds no term, and an edge none of whose
            shared neighbours adds one weighs nan (written as a missing value).
        min_weight: keep only the edges of at least this weight (default: all of them).
        top_k: keep only each node's top_k heaviest edges: an edge stays when it is among
            those of either end, ranked by weight (a missing one last), then by the other
            end, the one first in the graph's node order first; after min_weight. The
            walk then runs twice.
        shared: also give each edge the texts of its first `shared` shared neighbours,
            in the order of the graph's nodes, joined by ";" (Projection.shared_texts;
            Projection.shared has their number), as the command's --shared writes them.
        backbone: keep only the edges significant under a null model, as the command's
            --backbone: "fixedrow" (hypergeometric), "sdsm" (the stochastic degree
            sequence model), "fixedcol", "fixedfill", "fdsm" (the fixed degree sequence
            model, sampled) or "disparity"; their p-values are then ``p_values`` (and, but for disparity,
            ``expected`` beside ``shared``).
        alpha: the backbone's level, above 0 and at most 1.
        correction: "none", "bonferroni", "holm" or "fdr" (Benjamini-Hochberg), over
            every pair of the projected part.
        tail: sdsm's upper tails, as the command's --tail: "exact" (the default) or
            "normal" (the refined normal approximation); with sdsm only.
        threads: the threads the walk may spread over, as read_csv's threads= (default:
            the cores the process may use); the edges are the same whatever the number.
        window, step: with time=, one projection per time window, as the command's
            --window and --step: lengths such as "30d", "12h", "1mo", "1y" (a number for
            times that are numbers); step defaults to window. The answer is then a list of
            WindowProjection, one a window that holds records, in order, each with its
            window_start and window_end.
        within: with time=, join two nodes only for the neighbours they met less than
            this apart ("7d", or a number), as the command's --within; count weights.
        trials: the samples fdsm draws (default 1000), as the command's --trials: a
            p-value is (1 + the samples sharing at least as many) / (1 + trials), so at
            least 1 / (1 + trials).
        seed: the seed fdsm's samples are drawn from (default 1), as the command's
            --seed: the same seed gives the same p-values, whatever the cores.

        Time grows as the sum over the other part's nodes of their degree squared; the
        edges are kept as arrays (16 bytes an edge with a double weight, 12 with count).
        """
        index = _part_index(part, self.part_names)
        lengths = [None if x is None else str(x) for x in (window, step, within)]
        core = self._core.project(index, weight, None if min_weight is None else float(min_weight), backbone,
                                  float(alpha), correction, None if top_k is None else operator.index(top_k),
                                  None if shared is None else operator.index(shared), tail, _threads(threads),
                                  *lengths, None if trials is None else operator.index(trials),
                                  None if seed is None else operator.index(seed))
        if window is None:
            return Projection(self, core)
        starts, ends, firsts = core.windows()
        firsts = firsts.tolist()
        return WindowProjections(
            core, [WindowProjection(self, core, starts[k], ends[k], firsts[k], firsts[k + 1])
                   for k in range(len(firsts) - 1) if firsts[k] < firsts[k + 1]])

    def write(self, path, format=None, nodes=None, compress=None, seed=None, threads=None):
        self._core.write(os.fspath(path), format, None if nodes is None else os.fspath(nodes), compress,
                         None if seed is None else str(seed), _threads(threads))

    write.__doc__ = f"""Writes the graph as the command does: {_listed("formats")}.

        path: the file (str or os.PathLike); it appears only once complete, and an
            existing file stays as it was when writing fails or is interrupted. A name
            ending in .gz, .zst, .xz or .bz2 is compressed with that codec, the format
            told from the name before it ("edges.csv.gz" is a gzip CSV edge list).
        format: the format's name; default: from the path's extension.
        nodes: with the {_listed("node_list_formats")} formats, a second file for the node list
            (compressed by its name as well). The two files appear together, or neither.
        compress: the codec of both files, as the command's --compress: {_listed("codecs")};
            a name ending in another codec's extension is refused, and a UserWarning
            says so of a compressed file whose name ends in none.
        seed: with the HTML format, the seed of the layout (a whole number from 0; default
            1), as the command's --seed: the same seed gives the same page.
        threads: the threads the writing may spread over, as read_csv's threads=; the
            files are the same bytes whatever the number.

        The module sets no signal handler. A signal whose Python handler raises (Ctrl-C:
        KeyboardInterrupt) stops the write between two blocks and removes the unfinished
        file; a signal that ends the process (SIGTERM by default, SIGKILL) leaves the old
        file as it was and the unfinished one in a hidden temporary beside it,
        ".NAME.XXXXXX".
        """


class Projection:
    """The one-part projection of a TwoPartGraph on one part (TwoPartGraph.project).

    Projected node i is the two-part node ``nodes[i]``. Edge e joins the projected nodes
    ``sources[e] < targets[e]`` with ``weights[e]``; ``shared[e]`` is the number of shared
    neighbours. Edges come grouped by their first node, in increasing order of both ends.

    Shared with the C++ storage, read-only: nodes, sources, targets, shared (uint32) and
    weights (uint32 for count, float64 for the others). Copied: node_texts.
    """

    __slots__ = ("graph", "_core")

    def __init__(self, graph, core):
        self.graph = graph
        self._core = core

    @property
    def part(self):
        """The part projected on, 0 or 1."""
        return self._core.part

    @property
    def part_name(self):
        """The column name of the part projected on."""
        return self.graph.part_names[self.part]

    @property
    def weight(self):
        """The weight: "count", "newman", "jaccard", "product", "min" or "mean"."""
        return self._core.weight

    @property
    def min_weight(self):
        """The least weight kept, or None."""
        return self._core.min_weight

    @property
    def top_k(self):
        """The number of each node's heaviest edges kept, or None."""
        return self._core.top_k

    @property
    def nodes(self):
        """The two-part node of each projected node (uint32 indexes, shared)."""
        return self._core.nodes()

    @property
    def node_count(self):
        """The number of projected nodes."""
        return self.nodes.size

    @property
    def edge_count(self):
        """The number of projected edges."""
        return self._core.edge_count

    @property
    def node_texts(self):
        """The text of each projected node (object array, copied)."""
        return self.graph.node_texts[self.nodes]

    @property
    def node_attrs(self):
        """The two-part graph's node attributes of the projected nodes (copied)."""
        nodes = self.nodes
        return {name: values[nodes] for name, values in self.graph.node_attrs.items()}

    @property
    def sources(self):
        """The first projected node of each edge (uint32, shared)."""
        return self._core.sources()

    @property
    def targets(self):
        """The second projected node of each edge (uint32, shared)."""
        return self._core.targets()

    @property
    def weights(self):
        """The weight of each edge (uint32 for count, float64 otherwise; shared)."""
        return self._core.weights()

    @property
    def shared(self):
        """The number of shared neighbours of each edge's nodes (uint32, shared)."""
        return self._core.shared()

    @property
    def shared_texts(self):
        """With project(shared=N): the texts of each edge's first N shared neighbours, in
        the order of the graph's nodes, joined by ";" (an object array of str, copied)."""
        return self._core.shared_texts()

    @property
    def backbone(self):
        """The backbone's model ("fixedrow", "sdsm", "fixedcol", "fixedfill", "disparity"), or
        None."""
        return self._core.backbone

    @property
    def alpha(self):
        """The backbone's level, or None without a backbone."""
        return self._core.alpha

    @property
    def correction(self):
        """The backbone's correction, or None without a backbone."""
        return self._core.correction

    @property
    def p_values(self):
        """With a backbone, the p-value of each edge (float64, shared), else None."""
        return self._core.p_values()

    @property
    def expected(self):
        """With a backbone of co-occurrence (all but disparity), the shared neighbours each
        edge's nodes are expected to have under the model (float64, shared), else None."""
        return self._core.expected()

    def __repr__(self):
        text = (
            f"<dyadform.Projection on {self.part_name}: {self.node_count} nodes, {self.edge_count} edges, "
            f"weight {self.weight}"
        )
        if self.min_weight is not None:
            text += f" >= {self.min_weight:g}"
        if self.backbone is not None:
            text += f", backbone {self.backbone} ({self.correction} at {self.alpha:g})"
        return text + ">"

    def _repr_html_(self):
        return _notebook_view(self)

    def _node_attribute_dicts(self):
        texts = self.node_texts.tolist()
        attrs = self.graph._node_attr_lists(self.nodes)
        dicts = []
        for i, text in enumerate(texts):
            d = {"bipartite": self.part, "part": self.part_name, "name": text}
            for name, values in attrs:
                if values[i] is not None:
                    d[name] = values[i]
            dicts.append(d)
        return dicts

    def to_networkx(self):
        """The projection as an undirected networkx Graph: nodes 0..node_count-1 with
        ``bipartite``, ``part``, ``name`` and the node attributes, edges with ``weight``."""
        import networkx as nx

        graph = nx.Graph(name=f"{self.graph.name} projected on {self.part_name}")
        with _collector_paused():
            graph.add_nodes_from(enumerate(self._node_attribute_dicts()))
            _core.add_networkx_edges(graph._adj, graph._adj, self.sources, self.targets,
                                     ({"weight": w} for w in self.weights.tolist()), False)
        return graph

    def to_igraph(self):
        """The projection as an undirected igraph Graph: vertices with ``name``, ``part``
        and the node attributes, edges with ``weight``."""
        import igraph as ig

        edges = _core.edge_pairs(self.sources, self.targets, self.node_count)
        graph = ig.Graph(n=self.node_count, edges=edges)
        del edges
        graph.vs["name"] = self.node_texts.tolist()
        graph.vs["part"] = [self.part_name] * self.node_count
        for name, values in self.node_attrs.items():
            graph.vs[name] = values.tolist()
        graph.es["weight"] = self.weights.tolist()
        return graph

    def write(self, path, format=None, nodes=None, compress=None, seed=None, threads=None):
        self._core.write(os.fspath(path), format, None if nodes is None else os.fspath(nodes), compress,
                         None if seed is None else str(seed), _threads(threads))

    write.__doc__ = f"""Writes the projection as ``dyadform --project`` does ({_listed("projection_formats")},
        from the extension or format; nodes: the node list, with {_listed("node_list_formats")}; compress: the
        codec; seed: the HTML view's layout seed; threads: as TwoPartGraph.write's); the files appear only once complete, compressed and interrupted as TwoPartGraph.write says."""


class WindowProjection(Projection):
    """The projection of the records of one time window (TwoPartGraph.project with
    window=): a Projection whose edges are those of the window, with its bounds
    ``window_start`` and ``window_end`` (numpy datetime64 texts in UTC as the command
    writes them, or numbers). Its nodes are every node of the projected part; its arrays
    are slices of the windows' shared arrays."""

    __slots__ = ("window_start", "window_end", "_first", "_last")

    def __init__(self, graph, core, start, end, first, last):
        super().__init__(graph, core)
        self.window_start, self.window_end = start, end
        self._first, self._last = first, last

    def _window(self, values):
        return None if values is None else values[self._first:self._last]

    @property
    def edge_count(self):
        return self._last - self._first

    @property
    def sources(self):
        return self._window(self._core.sources())

    @property
    def targets(self):
        return self._window(self._core.targets())

    @property
    def weights(self):
        return self._window(self._core.weights())

    @property
    def shared(self):
        return self._window(self._core.shared())

    @property
    def shared_texts(self):
        return self._window(self._core.shared_texts())

    @property
    def p_values(self):
        return self._window(self._core.p_values())

    @property
    def expected(self):
        return self._window(self._core.expected())

    def __repr__(self):
        return super().__repr__()[:-1] + f", window {self.window_start} to {self.window_end}>"

    def write(self, path, format=None, nodes=None, compress=None, seed=None, threads=None):
        raise TypeError("a window's projection is written with the others: WindowProjections.write(path) "
                        "writes them all as one CSV with window_start and window_end, as the command does")


class WindowProjections(list):
    """The projections of TwoPartGraph.project(window=...), one WindowProjection a window
    that holds edges, in the windows' order."""

    def __init__(self, core, windows):
        super().__init__(windows)
        self._core = core

    def write(self, path, format=None, nodes=None, compress=None, threads=None):
        """Writes every window's projection as one CSV edge list, each edge with its
        window_start and window_end, as ``dyadform --project ... --window`` does (nodes:
        the node list; compress: the codec; the files appear only once complete)."""
        self._core.write(os.fspath(path), format, None if nodes is None else os.fspath(nodes), compress, None,
                         _threads(threads))
