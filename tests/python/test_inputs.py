"""Every way in gives the same graph: a CSV path, a binary file object, a DataFrame and a
mapping of columns, the columns typed by their dtypes as the CSV's by their cells."""
import gzip
import io

import numpy as np
import pandas as pd
import pytest

import dyadform
from graphs import assert_same_graph

# (id, CSV text, the same table as columns)
TABLES = [
    ("integers", "p,q,w\nx,u,1\nx,v,-7\ny,u,2147483647\n",
     {"p": ["x", "x", "y"], "q": ["u", "v", "u"], "w": np.array([1, -7, 2147483647])}),
    ("doubles, integral ones too", "p,q,w\nx,u,0.5\nx,v,-0.002\ny,u,3\n",
     {"p": ["x", "x", "y"], "q": ["u", "v", "u"], "w": [0.5, -2e-3, 3.0]}),
    ("booleans", "p,q,w\nx,u,true\nx,v,false\n",
     {"p": ["x", "x"], "q": ["u", "v"], "w": [True, False]}),
    ("texts with empty and missing cells", "p,q,w\nx,,a\n,v,\ny,u,c\n",
     {"p": ["x", None, "y"], "q": [np.nan, "v", "u"], "w": ["a", pd.NA, "c"]}),
    ("integers past 32 bits are typed as their texts", "p,q,w\nx,u,1099511627776\nx,v,1\n",
     {"p": ["x", "x"], "q": ["u", "v"], "w": np.array([2 ** 40, 1], dtype=np.int64)}),
    ("integers as the parts", "p,q,w\n1,10,x\n2,10,y\n1,20,z\n",
     {"p": [1, 2, 1], "q": np.array([10, 10, 20], dtype=np.uint16), "w": ["x", "y", "z"]}),
    ("a header alone", "p,q,w\n", {"p": [], "q": [], "w": np.array([], dtype=object)}),
]


class Trickle:
    """A file object with read() alone, which gives fewer bytes than asked for."""

    def __init__(self, data):
        self.data = data

    def read(self, size):
        block, self.data = self.data[:3], self.data[3:]
        return block


@pytest.mark.parametrize("text, columns", [t[1:] for t in TABLES], ids=[t[0] for t in TABLES])
def test_every_input_gives_the_same_graph(text, columns, write_csv):
    expected = dyadform.read_csv(write_csv(text))
    data = text.encode()
    inputs = {
        "binary file": lambda: dyadform.read_csv(io.BytesIO(data)),
        "compressed file": lambda: dyadform.read_csv(gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(data)))),
        "read() in small blocks": lambda: dyadform.read_csv(Trickle(data)),
        "columns": lambda: dyadform.from_columns(columns),
        "DataFrame": lambda: dyadform.from_pandas(pd.DataFrame(columns)),
    }
    for name, make in inputs.items():
        graph = make()
        try:
            assert_same_graph(graph, expected)
        except AssertionError as error:
            raise AssertionError(f"{name}: {error}") from None


def test_a_dataframe_read_by_pandas_gives_the_csvs_graph(write_csv):
    text = "user,item,stars,seen,note\nann,x,5,true,good\nann,y,3,false,\nbob,x,4,true,fine\nann,x,2,false,bad\n"
    path = write_csv(text)
    frame = pd.read_csv(path)
    assert [str(t) for t in frame.dtypes] == ["object", "object", "int64", "bool", "object"]
    for options in [dict(edge="stars", node_attrs=["seen", "note=list"]), dict(edge="note", edges="merge"),
                    dict(part1="item", part2="user", edge="seen")]:
        assert_same_graph(dyadform.from_pandas(frame, **options), dyadform.read_csv(path, **options))


# (id, CSV text, the same table as columns, options): the records of split cells copy
# their row's values of every other column, whatever its dtype.
SPLIT_TABLES = [
    ("typed columns beside a split one", "a,b,w,seen,big\n\"x;y\",u,0.5,true,1099511627776\nz,v,-2,false,3\n",
     {"a": ["x;y", "z"], "b": ["u", "v"], "w": [0.5, -2.0], "seen": [True, False],
      "big": np.array([2 ** 40, 3], dtype=np.int64)},
     dict(split={"a": ";"}, node_attrs=["seen", "big=list"])),
    ("both parts split, a nullable value", "a,b,n\n\"x; y\",\"u;v\",4\nz,u,\n",
     {"a": ["x; y", "z"], "b": ["u;v", "u"], "n": pd.array([4, None], dtype="Int64")},
     dict(split={"a": ";", "b": ";"}, trim=True)),
    ("an integer column split", "a,b,w\nx,123,1\ny,4,2\n",
     {"a": ["x", "y"], "b": np.array([123, 4]), "w": [1, 2]}, dict(split={"b": "2"})),
]


@pytest.mark.parametrize("text, columns, options", [t[1:] for t in SPLIT_TABLES], ids=[t[0] for t in SPLIT_TABLES])
def test_split_records_keep_the_typed_values_of_their_row(text, columns, options, write_csv):
    path = write_csv(text)
    expected = dyadform.read_csv(path, **options)
    for graph in (dyadform.from_columns(columns, **options), dyadform.from_pandas(pd.DataFrame(columns), **options)):
        assert_same_graph(graph, expected)
        assert (graph.rows, graph.records) == (expected.rows, expected.records)


def test_dtypes_decide_types_the_texts_would_not():
    # Texts that read as numbers stay texts; numbers that print as integers stay doubles.
    graph = dyadform.from_columns({"p": ["x", "y"], "q": ["u", "v"], "w": ["007", "1"]})
    assert graph.value_type == "string" and graph.values.tolist() == ["007", "1"]
    graph = dyadform.from_columns({"p": ["x", "y"], "q": ["u", "v"], "w": np.array([1.0, 2.0])})
    assert graph.value_type == "double"
    frame = pd.DataFrame({"p": ["x", "y"], "q": ["u", "v"], "w": pd.array([1, 2], dtype="Int64")})
    assert dyadform.from_pandas(frame).value_type == "integer"
    # A type asked for wins over the dtype's.
    graph = dyadform.from_columns({"p": ["x"], "q": ["u"], "w": [3]}, types={"w": "double"})
    assert graph.value_type == "double" and graph.values.tolist() == [3.0]


# (id, values of the edge column, the texts the graph must hold): numbers that the
# framework's types cannot hold keep their exact digits as texts.
WIDE_NUMBERS = [
    # Through doubles, 2**63 + 1023 and 2**63 - 1 are one number.
    ("uint64 just past int64", np.array([1, 2 ** 63, 2 ** 63 + 1023], dtype=np.uint64),
     ["1", "9223372036854775808", "9223372036854776831"]),
    ("uint64 to its end", np.array([0, 2 ** 64 - 1, 7], dtype=np.uint64), ["0", "18446744073709551615", "7"]),
    # numpy makes doubles of such a list.
    ("Python integers past int64 beside negative ones", [-1, 2 ** 63 + 1, 2],
     ["-1", "9223372036854775809", "2"]),
    ("long doubles that no double holds", np.array([1, 2, 3], dtype=np.longdouble) / 3 + 2 ** 60,
     [str(v) for v in (np.array([1, 2, 3], dtype=np.longdouble) / 3 + 2 ** 60)]),
]


@pytest.mark.parametrize("values, texts", [c[1:] for c in WIDE_NUMBERS], ids=[c[0] for c in WIDE_NUMBERS])
def test_numbers_past_the_frameworks_types_keep_their_digits(values, texts):
    columns = {"p": ["x", "y", "z"], "q": ["u", "u", "v"], "w": values}
    for graph in (dyadform.from_columns(columns), dyadform.from_pandas(pd.DataFrame(columns))):
        assert graph.value_type == "string"
        assert graph.values.tolist() == texts


def test_uint64_that_fits_int64_stays_an_integer():
    values = np.array([1, 2 ** 31 - 1], dtype=np.uint64)
    graph = dyadform.from_columns({"p": ["x", "y"], "q": ["u", "v"], "w": values})
    assert graph.value_type == "integer" and graph.values.tolist() == [1, 2 ** 31 - 1]


def test_bytes_cells_are_utf8_text_or_refused_at_their_row():
    frame = pd.DataFrame({"p": [b"ann", "caf\u00e9".encode(), b"bob"], "q": ["u", "v", "w"]})
    assert dyadform.from_pandas(frame).node_texts.tolist()[::2] == ["ann", "caf\u00e9", "bob"]
    frame = pd.DataFrame({"p": ["ann", "bob", "cy"], "q": [b"u", "caf\u00e9".encode("latin1"), b"\xff"]})
    with pytest.raises(dyadform.InputError) as raised:
        dyadform.from_pandas(frame)
    error = raised.value
    assert (error.path, error.row, error.line, error.column) == ("<DataFrame>", 1, 3, 5)
    assert "not UTF-8" in str(error) and 'df["q"].str.decode(' in str(error)


def test_arrays_are_shared_read_only_and_outlive_the_graph():
    graph = dyadform.from_columns({"p": ["x", "y", "x"], "q": ["u", "u", "v"], "w": [1, 2, 3]}, edges="merge")
    arrays = [graph.sources, graph.targets, graph.node_parts, graph.values, graph.counts]
    for array in arrays:
        assert not array.flags.writeable and not array.flags.owndata
        with pytest.raises(ValueError):
            array[0] = 0
    # The same storage each time it is asked for.
    assert graph.sources.__array_interface__["data"] == arrays[0].__array_interface__["data"]
    expected = [a.tolist() for a in arrays]
    del graph
    assert [a.tolist() for a in arrays] == expected
