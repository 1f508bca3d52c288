"""time=, times and project(window=, step=, within=): the edges' instants against pandas,
numpy and pandas datetimes (naive, zoned, dates, NaT) taken as the instants they are, the
windows' projections equal to the command's long CSV, one window's arrays slices of
the others', and the lengths refused with the keywords' names."""
import csv
import os

import numpy as np
import pytest

import dyadform

ROWS = [("ann", "x", "2020-01-01T10:00:00+02:00"), ("bob", "x", "2020-01-03"), ("cid", "x", "2020-01-20"),
        ("ann", "y", "2020-01-02T23:00:00-01:00"), ("bob", "y", ""), ("cid", "y", "2020-02-06"),
        ("ann", "z", "2020-03-01T00:00:00Z")]


@pytest.fixture
def table(tmp_path):
    path = tmp_path / "t.csv"
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["user", "item", "at"])
        writer.writerows(ROWS)
    return path


def test_times_are_the_instants_pandas_reads(table):
    pd = pytest.importorskip("pandas")
    g = dyadform.read_csv(table, time="at")
    # Debian's pandas reads mixed offsets one cell at a time.
    expected = pd.Series([pd.Timestamp(r[2], tz="UTC") if r[2] and pd.Timestamp(r[2]).tzinfo is None
                          else (pd.Timestamp(r[2]).tz_convert("UTC") if r[2] else pd.NaT) for r in ROWS])
    got = g.times
    assert got.dtype == np.dtype("datetime64[us]")
    assert np.isnat(got).tolist() == expected.isna().tolist()
    assert got[~np.isnat(got)].tolist() == [t.to_pydatetime().replace(tzinfo=None) for t in expected.dropna()]
    assert dyadform.read_csv(table).times is None


def test_pandas_datetimes_are_taken_as_instants(table):
    pd = pytest.importorskip("pandas")
    stamps = pd.to_datetime(["2020-01-01 10:00", "2020-01-02", None, "2020-01-02 00:00:00.000250"])
    for column, utc in [(stamps, stamps), (stamps.tz_localize("Europe/Paris"), stamps - pd.Timedelta(hours=1))]:
        df = pd.DataFrame({"u": ["a", "b", "a", "c"], "i": ["x", "x", "y", "y"], "t": column})
        times = dyadform.from_pandas(df, time="t").times
        assert np.isnat(times).tolist() == [False, False, True, False]
        assert times[~np.isnat(times)].tolist() == [t.to_pydatetime() for t in utc.dropna()]
    # Dates as dates: midnights of UTC.
    days = np.array(["2021-05-01", "2021-05-03"], dtype="datetime64[D]")
    g = dyadform.from_columns({"u": ["a", "b"], "i": ["x", "x"], "t": days}, time="t")
    assert g.times.astype("datetime64[D]").tolist() == days.tolist()
    assert g.node_attrs["first_time"].tolist()[0] == "2021-05-01"


def test_windows_are_the_commands(table, tmp_path, command):
    g = dyadform.read_csv(table, time="at")
    windows = g.project("user", window="30d", step="10d", weight="jaccard")
    out = tmp_path / "cmd.csv"
    command(str(table), "--time", "at", "--project", "part1", "--window", "30d", "--step", "10d", "--weight",
            "jaccard", "-o", str(out))
    with open(out, newline="") as f:
        expected = list(csv.reader(f))[1:]
    got = []
    for window in windows:
        texts = window.node_texts
        assert window.edge_count == len(window.sources) > 0
        for u, v, w in zip(window.sources.tolist(), window.targets.tolist(), window.weights.tolist()):
            got.append([texts[u], texts[v], repr(w) if w != int(w) else str(int(w)), str(window.window_start),
                        str(window.window_end)])
    assert [[float(c) if k == 2 else c for k, c in enumerate(row)] for row in got] == \
           [[float(c) if k == 2 else c for k, c in enumerate(row)] for row in expected]
    # All of them written at once are the command's bytes.
    written = tmp_path / "mod.csv"
    windows.write(written)
    assert written.read_bytes() == out.read_bytes()
    with pytest.raises(TypeError, match="written with the others"):
        windows[0].write(tmp_path / "one.csv")


def test_within_joins_the_neighbours_met_close_in_time(table):
    g = dyadform.read_csv(table, time="at")
    p = g.project("user", within="3d")
    texts = p.node_texts
    # ann and bob met x 46 hours apart; ann met y on 3 January 00:00Z, cid on 6 February.
    assert [(texts[u], texts[v], w) for u, v, w in zip(p.sources, p.targets, p.weights)] == [("ann", "bob", 1)]


@pytest.mark.parametrize("keywords,said", [
    ({"window": "1m"}, "window: \"1m\": say min for minutes or mo for months"),
    ({"step": "1d"}, "step moves the windows of window="),
    ({"window": "30"}, "give window= and step= with a unit"),
    ({"within": "1d", "weight": "newman"}, "weight and within do not go together"),
])
def test_lengths_are_refused(table, keywords, said):
    g = dyadform.read_csv(table, time="at")
    with pytest.raises(ValueError) as raised:
        g.project("user", **keywords)
    assert said in str(raised.value)


def test_windows_need_times(table):
    with pytest.raises(ValueError, match="time"):
        dyadform.read_csv(table).project("user", window="5d")
