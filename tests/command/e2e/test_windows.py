"""--window, --step and --within: the windows' projections against a pandas grouping of
the same windows followed by networkx's projection of each (dates with calendar months,
overlapping windows of days, numbers); --within against a direct computation over every
pair of records; lengths refused with their reason and nothing written."""
import os
import random
import shutil
import subprocess

import pytest

from e2e import read_csv, write_table


def log(scratch, name, times):
    """A table of 400 records of 40 users and 25 items, each at one of `times`, a tenth
    of them without a time; users meet some items more than once."""
    rng = random.Random(11)
    rows = []
    for _ in range(400):
        when = "" if rng.random() < 0.1 else rng.choice(times)
        rows.append((f"u{rng.randrange(40)}", f"i{int(rng.paretovariate(1.2)) % 25}", when))
    return write_table(os.path.join(scratch, name), ["user", "item", "at"], rows), rows


def windowed(command, scratch, args):
    """{(window_start, window_end): {frozenset(pair): weight}} from the long CSV."""
    out = os.path.join(scratch, "w.csv")
    command.convert(args + ["-q", "-f", "csv", "-o", out])
    rows = read_csv(out)
    header = rows[0]
    assert header[-2:] == ["window_start", "window_end"]
    result = {}
    for row in rows[1:]:
        result.setdefault((row[-2], row[-1]), {})[frozenset(row[:2])] = float(row[2])
    return result


def networkx_projection(nx, records, weight):
    """The projection on the users of the two-part graph of `records` (user, item)."""
    g = nx.Graph()
    for user, item in records:
        g.add_node(("u", user), bipartite=0)
        g.add_node(("i", item), bipartite=1)
        g.add_edge(("u", user), ("i", item))
    users = [n for n, d in g.nodes(data=True) if d["bipartite"] == 0]
    if weight == "jaccard":
        p = nx.algorithms.bipartite.overlap_weighted_projected_graph(g, users)
    else:
        p = nx.algorithms.bipartite.weighted_projected_graph(g, users)
    return {frozenset((u[1], v[1])): d["weight"] for u, v, d in p.edges(data=True)}




@pytest.fixture
def libs():
    pd = pytest.importorskip("pandas", reason="pandas is not importable (make deps installs python3-pandas)")
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    return pd, nx


def check_windows(nx, got, frame, bounds, weight):
    """`bounds`: [(start, end, start text, end text)] of every window; `frame` has a column
    `t` of comparable times."""
    expected = {}
    for start, end, start_text, end_text in bounds:
        inside = frame[(frame["t"] >= start) & (frame["t"] < end)]
        if len(inside):
            projection = networkx_projection(nx, zip(inside["user"], inside["item"]), weight)
            if projection:
                expected[(start_text, end_text)] = projection
    assert got.keys() == expected.keys()
    for window, edges in expected.items():
        assert got[window].keys() == edges.keys(), window
        for pair, w in edges.items():
            assert got[window][pair] == pytest.approx(w, rel=1e-12), (window, pair)


def test_calendar_months_match_a_pandas_grouping(command, scratch, libs):
    pd, nx = libs
    days = [f"2021-{m:02d}-{d:02d}" for m in range(1, 13) for d in (1, 9, 17, 28, 30, 31) if not (m == 2 and d > 28)
            and not (d == 31 and m in (4, 6, 9, 11)) and not (d == 30 and m == 2)]
    table, rows = log(scratch, "dates.csv", days)
    got = windowed(command, scratch, [table, "--time", "at", "--project", "part1", "--window", "2mo", "--step", "1mo"])
    frame = pd.DataFrame(rows, columns=["user", "item", "at"])
    frame = frame[frame["at"] != ""].copy()
    frame["t"] = pd.to_datetime(frame["at"])
    first = frame["t"].min()
    bounds = []
    k = 0
    while first + pd.DateOffset(months=k) <= frame["t"].max():
        start, end = first + pd.DateOffset(months=k), first + pd.DateOffset(months=k + 2)
        bounds.append((start, end, start.strftime("%Y-%m-%d"), end.strftime("%Y-%m-%d")))
        k += 1
    check_windows(nx, got, frame, bounds, "count")


def test_overlapping_windows_of_date_times_with_jaccard(command, scratch, libs):
    pd, nx = libs
    rng = random.Random(3)
    moments = [f"2022-05-{rng.randint(1, 28):02d}T{rng.randrange(24):02d}:{rng.randrange(60):02d}:00+02:00"
               for _ in range(60)]
    table, rows = log(scratch, "moments.csv", moments)
    got = windowed(command, scratch, [table, "--time", "at", "--project", "part1", "--window", "7d", "--step", "36h",
                                      "--weight", "jaccard"])
    frame = pd.DataFrame(rows, columns=["user", "item", "at"])
    frame = frame[frame["at"] != ""].copy()
    frame["t"] = pd.to_datetime(frame["at"], utc=True)
    first, last = frame["t"].min(), frame["t"].max()
    bounds = []
    start = first
    while start <= last:
        end = start + pd.Timedelta(days=7)
        bounds.append((start, end, start.strftime("%Y-%m-%dT%H:%M:%SZ"), end.strftime("%Y-%m-%dT%H:%M:%SZ")))
        start += pd.Timedelta(hours=36)
    check_windows(nx, got, frame, bounds, "jaccard")


def test_windows_of_numbers_leave_gaps_when_the_step_is_longer(command, scratch, libs):
    pd, nx = libs
    table, rows = log(scratch, "years.csv", [str(y) for y in range(1990, 2021)])
    got = windowed(command, scratch, [table, "--time", "at", "--project", "part1", "--window", "3", "--step", "5"])
    frame = pd.DataFrame(rows, columns=["user", "item", "at"])
    frame = frame[frame["at"] != ""].copy()
    frame["t"] = frame["at"].astype(int)
    first, last = frame["t"].min(), frame["t"].max()
    bounds = [(s, s + 3, str(s), str(s + 3)) for s in range(first, last + 1, 5)]
    check_windows(nx, got, frame, bounds, "count")


def within_directly(rows, delta):
    """{frozenset(u, v): number of items both met less than delta apart}, over every
    pair of records."""
    shared = {}
    timed = [(u, i, t) for u, i, t in rows if t is not None]
    for a, (u, i, t) in enumerate(timed):
        for v, j, s in timed[a + 1:]:
            if u != v and i == j and abs(t - s) < delta:
                shared.setdefault(frozenset((u, v)), set()).add(i)
    return {pair: len(items) for pair, items in shared.items()}


@pytest.mark.parametrize("delta,given", [(3, "3"), (0.5, "0.5"), (1, "1"), (100, "100")])
def test_within_counts_the_neighbours_met_close_in_time(command, scratch, delta, given):
    table, rows = log(scratch, "steps.csv", [str(t) for t in range(40)])
    out = os.path.join(scratch, "p.csv")
    command.convert([table, "-q", "--time", "at", "--project", "part1", "--within", given, "-f", "csv", "-o", out])
    got = {frozenset((u, v)): int(w) for u, v, w in read_csv(out)[1:]}
    expected = within_directly([(u, i, int(t) if t else None) for u, i, t in rows], delta)
    assert got == expected


def test_within_on_date_times_compares_instants(command, scratch):
    # 10:00+02:00 and 08:30Z are thirty minutes apart; 23:00-05:00 is the next day's 04:00Z.
    table = write_table(os.path.join(scratch, "t.csv"), ["user", "item", "at"], [
        ("a", "x", "2020-01-01T10:00:00+02:00"), ("b", "x", "2020-01-01T08:30:00Z"),
        ("c", "x", "2019-12-31T23:00:00-05:00"), ("d", "y", "2020-01-02"), ("c", "y", "2020-01-01T23:59:59Z")])
    out = os.path.join(scratch, "p.csv")
    command.convert([table, "-q", "--time", "at", "--project", "part1", "--within", "1h", "-f", "csv", "-o", out])
    assert [tuple(r) for r in read_csv(out)[1:]] == [("a", "b", "1"), ("c", "d", "1")]


# Exit status 2 for options that cannot go together whatever the table, 1 for lengths
# that do not fit the table's times.
@pytest.mark.parametrize("args,status,said", [
    (["--window", "30"], 1, "give --window and --step with a unit"),
    (["--window", "1s"], 1, "more than 1,000,000"),
    (["--window", "1m"], 2, "say min for minutes or mo for months"),
    (["--window", "0d"], 2, "a number above 0"),
    (["--window", "1.5mo"], 2, "counted whole"),
    (["--window", "3fortnights"], 2, "unknown unit of time"),
    (["--step", "1d"], 2, "give it too"),
    (["--within", "1mo"], 2, "no fixed length"),
    (["--within", "2d", "--window", "5d"], 2, "do not go together"),
    (["--within", "2d", "--weight", "jaccard"], 2, "do not go together"),
    (["--window", "5d", "-f", "graphml"], 2, "choose --format csv or --format gexf"),
])
def test_lengths_refused_with_their_reason(command, scratch, args, status, said):
    table = write_table(os.path.join(scratch, "t.csv"), ["user", "item", "at"],
                        [("a", "x", "2020-01-01"), ("b", "x", "2090-01-05")])
    out = os.path.join(scratch, "p.csv")
    extra = [] if "-f" in args else ["-f", "csv"]
    result = command.run([table, "--time", "at", "--project", "part1", *args, *extra, "-o", out])
    assert result.returncode == status, result.stderr
    assert said in result.stderr.decode()
    assert not os.path.exists(out)


def test_window_without_time_is_refused(command, scratch):
    table = write_table(os.path.join(scratch, "t.csv"), ["user", "item", "at"], [("a", "x", "2020-01-01")])
    result = command.run([table, "--project", "part1", "--window", "5d", "-f", "csv"])
    assert result.returncode == 2
    assert "give --time COLUMN too" in result.stderr.decode()


def test_estimate_tells_each_window(command, scratch):
    table = write_table(os.path.join(scratch, "t.csv"), ["user", "item", "at"], [
        ("a", "x", "2020-01-01"), ("b", "x", "2020-01-03"), ("b", "y", "2020-03-05"), ("c", "y", "2020-03-06")])
    result = command.convert([table, "--time", "at", "--project", "part1", "--window", "1mo", "--estimate"])
    assert result.stdout.decode().splitlines() == [
        "window 2020-01-01 to 2020-02-01: 2 records, 1 edge",
        "window 2020-03-01 to 2020-04-01: 2 records, 1 edge",
        "3 windows, 2 with records; 2 edges in all",
    ]


SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "schemas")


@pytest.mark.parametrize("version,schema", [("1.2", "gexf-1.2draft"), ("1.3", "gexf-1.3")])
@pytest.mark.parametrize("times,window", [("dates", "2mo"), ("numbers", "3")])
def test_windows_as_one_dynamic_gexf(command, scratch, libs, version, schema, times, window):
    """Valid against the official schema; networkx reads each pair once, present in the
    windows of the long CSV with their weights."""
    _, nx = libs
    xmllint = shutil.which("xmllint")
    if xmllint is None:
        pytest.skip("xmllint is not installed (make deps installs libxml2-utils)")
    values = ([f"2021-{m:02d}-{d:02d}" for m in range(1, 13) for d in (3, 14, 27)] if times == "dates"
              else [str(y) for y in range(1990, 2021)])
    table, _ = log(scratch, f"{times}.csv", values)
    args = [table, "--time", "at", "--project", "part1", "--window", window, "--step", "1", "--weight", "newman"]
    if times == "dates":
        args[-3] = "1mo"
    long = windowed(command, scratch, args)
    out = os.path.join(scratch, "w.gexf")
    command.convert(args + ["-q", "-f", "gexf", "--gexf-version", version, "-o", out])
    checked = subprocess.run([xmllint, "--noout", "--nonet", "--schema", os.path.join(SCHEMAS, schema, "gexf.xsd"),
                              out], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stderr
    if version == "1.3":
        return  # networkx reads 1.2draft only
    g = nx.read_gexf(out)
    expected = {}
    for (start, end), edges in long.items():
        for pair, w in edges.items():
            expected.setdefault(pair, []).append((w, start, end))
    got = {}
    for u, v, data in g.edges(data=True):
        pair = frozenset((g.nodes[u]["label"], g.nodes[v]["label"]))
        got[pair] = [(w, str(s), str(e)) for w, s, e in data["weight"]]
        assert [(str(s), str(e)) for s, e in data["spells"]] == [(s, e) for _, s, e in got[pair]]
    assert got.keys() == expected.keys()
    for pair, entries in got.items():
        assert entries == [(pytest.approx(w), s, e) for w, s, e in expected[pair]], pair


def test_each_window_is_the_projection_of_its_rows_alone(command, scratch):
    """With a backbone and shared neighbours, each window's edges are those of the command
    run on the window's rows written as a table of their own (in the whole graph's node
    order rather than the window's: compared as sets)."""
    table, rows = log(scratch, "steps.csv", [str(t) for t in range(30)])
    options = ["--project", "part1", "--backbone", "fixedrow", "--alpha", "0.5", "--shared", "99"]

    def edges(rows):
        # (u, v) either way round; the shared neighbours as a set.
        return {(frozenset(r[:2]), r[2], r[3], frozenset(r[4].split(";")), *r[5:]) for r in rows}

    out = os.path.join(scratch, "w.csv")
    command.convert([table, "-q", "--time", "at", "--window", "10", "--step", "7", "-f", "csv", "-o", out] + options)
    got = {}
    for row in read_csv(out)[1:]:
        got.setdefault(row[-2], []).append(row[:-2])
    for start in range(0, 30, 7):
        inside = [r for r in rows if r[2] and start <= int(r[2]) < start + 10]
        alone = os.path.join(scratch, f"alone-{start}.csv")
        write_table(os.path.join(scratch, f"rows-{start}.csv"), ["user", "item", "at"], inside)
        command.convert([os.path.join(scratch, f"rows-{start}.csv"), "-q", "-f", "csv", "-o", alone] + options)
        expected = edges(read_csv(alone)[1:])
        assert expected, start
        assert edges(got.get(str(start), [])) == expected, start
