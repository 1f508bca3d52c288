"""threads=: the work spread over one thread or many gives the same graph, projection and
files, element for element and byte for byte; a wrong count is refused as the command
refuses --threads."""
import numpy as np
import pandas as pd
import pytest

import dyadform
from graphs import assert_same_graph


def random_frame(rows=20_000, seed=7):
    """Skewed texts on both sides (a text in both parts too), repeated pairs, quoted and
    multi-line cells once written, a split column and a few missing values."""
    rng = np.random.default_rng(seed)
    left = np.array([f"a{k}" for k in range(900)] + ['say "hi"', "two\nlines", "x,y", "b3"], dtype=object)
    right = np.array([f"b{k}" for k in range(300)], dtype=object)
    p = left[np.minimum(rng.zipf(1.3, rows) - 1, len(left) - 1)]
    q = right[rng.integers(0, len(right), rows)]
    tags = np.array(["t1;t2", "t2", "t3; t1", ""], dtype=object)[rng.integers(0, 4, rows)]
    stars = pd.array(rng.integers(1, 6, rows), dtype="Int64")
    stars[rng.random(rows) < 0.01] = pd.NA
    return pd.DataFrame({"p": p, "q": q, "w": rng.random(rows).round(3), "stars": stars, "tags": tags})


@pytest.fixture(scope="module")
def frame():
    return random_frame()


@pytest.fixture(scope="module")
def csv_path(frame, tmp_path_factory):
    path = tmp_path_factory.mktemp("threads") / "table.csv"
    frame.to_csv(path, index=False)
    return str(path)


GRAPH_CASES = {
    "csv": ("csv", {}),
    "csv merged, mean": ("csv", {"edges": "merge", "aggregate": "mean", "node_attrs": ["stars=list", "part2:w=last"]}),
    "csv split, trimmed": ("csv", {"split": {"tags": ";"}, "trim": True, "part2": "tags", "edge": "stars"}),
    "csv typed": ("csv", {"types": {"stars": "double", "q": "string"}, "edge": "stars"}),
    "frame": ("frame", {}),
    "frame merged": ("frame", {"edges": "merge", "node_attrs": {"stars": "count-distinct"}}),
    "frame split, both parts": ("frame", {"split": ["tags=;", "p=,"], "part1": "p", "part2": "tags"}),
}


def made(source, options, frame, csv_path, threads):
    if source == "csv":
        return dyadform.read_csv(csv_path, threads=threads, **options)
    return dyadform.from_pandas(frame, threads=threads, **options)


@pytest.mark.parametrize("source, options", GRAPH_CASES.values(), ids=GRAPH_CASES.keys())
def test_one_thread_and_eight_make_the_same_graph(source, options, frame, csv_path):
    one, eight = (made(source, options, frame, csv_path, n) for n in (1, 8))
    assert_same_graph(eight, one)
    assert (eight.rows, eight.records, eight.repeated_pairs) == (one.rows, one.records, one.repeated_pairs)
    # As by default, on the cores the process may use.
    assert_same_graph(made(source, options, frame, csv_path, None), one)


PROJECTION_CASES = {
    "count": {},
    "newman, top 3": {"weight": "newman", "top_k": 3},
    "jaccard, shared texts": {"weight": "jaccard", "min_weight": 0.05, "shared": 2},
    "fixedrow backbone": {"backbone": "fixedrow", "alpha": 0.2, "correction": "fdr"},
}


@pytest.mark.parametrize("options", PROJECTION_CASES.values(), ids=PROJECTION_CASES.keys())
def test_one_thread_and_eight_make_the_same_projection(options, csv_path):
    graph = dyadform.read_csv(csv_path)
    one, eight = (graph.project(1, threads=n, **options) for n in (1, 8))
    for name in ("nodes", "sources", "targets", "shared", "weights"):
        assert getattr(eight, name).tolist() == getattr(one, name).tolist(), name
    if "backbone" in options:
        assert eight.p_values.tolist() == one.p_values.tolist()
    if "shared" in options:
        assert eight.shared_texts.tolist() == one.shared_texts.tolist()


@pytest.mark.parametrize("name", ["g.graphml", "g.gexf", "g.json", "g.csv.gz", "g.mtx", "g.net"])
@pytest.mark.parametrize("projected", [False, True], ids=["two-part", "projection"])
def test_one_thread_and_eight_write_the_same_bytes(name, projected, csv_path, tmp_path):
    graph = dyadform.read_csv(csv_path, edges="merge")
    result = graph.project(0, weight="newman") if projected else graph
    written = []
    for threads in (1, 8):
        path = tmp_path / f"{threads}-{name}"
        result.write(path, threads=threads)
        written.append(path.read_bytes())
    assert written[0] == written[1] and written[0]


@pytest.mark.parametrize("threads, message", [
    (0, 'threads takes a whole number from 1, for example 10 (got "0")'),
    (-2, 'threads takes a whole number from 1, for example 10 (got "-2")'),
    (5000, 'threads takes a whole number from 1 to 1024 (got "5000")'),
    (99999999999, 'threads takes a whole number from 1 to 1024 (got "99999999999")'),
    (2.0, "threads takes a whole number from 1, for example 10 (got 2.0)"),
    ("4", "threads takes a whole number from 1, for example 10 (got '4')"),
    (True, "threads takes a whole number from 1, for example 10 (got True)"),
])
def test_a_count_the_command_refuses_is_refused_everywhere(threads, message, csv_path, tmp_path):
    graph = dyadform.read_csv(csv_path, threads=np.int64(2))
    calls = [
        lambda: dyadform.read_csv(csv_path, threads=threads),
        lambda: dyadform.from_columns({"a": ["x"], "b": ["y"]}, threads=threads),
        lambda: graph.project(0, threads=threads),
        lambda: graph.write(tmp_path / "g.graphml", threads=threads),
        lambda: graph.project(0).write(tmp_path / "p.graphml", threads=threads),
    ]
    for call in calls:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == message
    assert not list(tmp_path.iterdir())
