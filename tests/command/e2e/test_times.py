"""--time: a generated log of ratings with date-times in several zones, dates and empty
cells, whose first and last times per node and per pair are checked against pandas
(to_datetime with utc=True, grouped); the times read back from every format that carries
fields with the users' readers; epoch numbers; cells refused with their place, the exit
status and no output written."""
import json
import os
import random

import pytest

from e2e import graphml_keys, read_csv, read_networkx, write_table

ZONES = ["Z", "+02:00", "-05:00", "+0530", "", "+01"]


def ratings(scratch):
    """A table of 300 records of 30 users and 20 movies, some pairs met several times;
    times within a few days, written in one of several zones or as a date, a tenth of
    them missing."""
    rng = random.Random(7)
    rows = []
    for _ in range(300):
        user, movie = f"u{rng.randrange(30)}", f"m{int(rng.paretovariate(1.0)) % 20}"
        if rng.random() < 0.1:
            when = ""
        elif rng.random() < 0.2:
            when = f"2020-03-{rng.randint(1, 9):02d}"
        else:
            when = (f"2020-03-{rng.randint(1, 9):02d}T{rng.randrange(24):02d}:{rng.randrange(60):02d}:"
                    f"{rng.randrange(60):02d}{rng.choice(ZONES)}")
        rows.append((user, movie, when))
    return write_table(os.path.join(scratch, "ratings.csv"), ["user", "movie", "rated"], rows), rows


def instants(pd, texts):
    # A date-time without a zone is UTC, as the command takes it.
    return pd.Series([pd.Timestamp(t).tz_localize("UTC") if t and pd.Timestamp(t).tzinfo is None
                      else (pd.Timestamp(t).tz_convert("UTC") if t else pd.NaT) for t in texts])


def spans(pd, rows, key):
    """{key: (first, last)} as UTC instants over the records with a time."""
    frame = pd.DataFrame({"key": [key(r) for r in rows], "at": instants(pd, [r[2] for r in rows])})
    grouped = frame.dropna().groupby("key")["at"]
    first, last = grouped.min(), grouped.max()
    return {k: (first[k], last[k]) for k in first.index}


def test_first_and_last_times_match_a_pandas_grouping(command, scratch):
    pd = pytest.importorskip("pandas", reason="pandas is not importable (make deps installs python3-pandas)")
    table, rows = ratings(scratch)
    nodes_out, edges_out = os.path.join(scratch, "n.csv"), os.path.join(scratch, "e.csv")
    command.convert([table, "-q", "--time", "rated", "--edges", "merge", "-o", edges_out, "--nodes", nodes_out])

    users = spans(pd, rows, lambda r: r[0])
    movies = spans(pd, rows, lambda r: r[1])
    nodes = read_csv(nodes_out)
    header = nodes[0]
    seen = 0
    for line in nodes[1:]:
        node = dict(zip(header, line))
        want = (users if node["part"] == "user" else movies).get(node["text"])
        if want is None:
            assert node["first_time"] == node["last_time"] == ""
            continue
        seen += 1
        assert tuple(instants(pd, [node["first_time"], node["last_time"]])) == want, node["text"]
    assert seen > 40

    pairs = spans(pd, rows, lambda r: (r[0], r[1]))
    edges = read_csv(edges_out)
    header = edges[0]
    assert header[4:7] == ["count", "first_time", "last_time"]
    for line in edges[1:]:
        edge = dict(zip(header, line))
        want = pairs.get((edge["source"], edge["target"]))
        got = (edge["first_time"], edge["last_time"])
        assert (tuple(instants(pd, got)) == want) if want else got == ("", ""), edge["label"]


@pytest.mark.parametrize("ext", ["graphml", "gexf", "json"])
def test_the_times_read_back_as_fields(command, scratch, ext):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    table = write_table(os.path.join(scratch, "t.csv"), ["a", "b", "year"],
                        [("x", "p", 1999), ("x", "q", ""), ("y", "p", 2003), ("x", "p", 1997)])
    out = os.path.join(scratch, f"t.{ext}")
    command.convert([table, "-q", "--time", "year", "-o", out])
    graph = read_networkx(nx, out, ext)
    by_name = {data.get("name", data.get("label")): data for _, data in graph.nodes(data=True)}
    assert (by_name["x"]["first_time"], by_name["x"]["last_time"]) == (1997, 1999)
    assert (by_name["p"]["first_time"], by_name["p"]["last_time"]) == (1997, 2003)
    assert "first_time" not in by_name["q"]
    times = sorted(d["time"] for *_, d in graph.edges(data=True) if "time" in d)
    assert times == [1997, 1999, 2003]
    if ext == "graphml":
        assert graphml_keys(out)[("node", "first_time")] == "long"


def test_epoch_numbers_compare_as_instants_and_are_written_as_given(command, scratch):
    table = write_table(os.path.join(scratch, "t.csv"), ["a", "b", "at"],
                        [("x", "p", "1583020800.25"), ("x", "q", "-1"), ("y", "q", "1583020800")])
    out = os.path.join(scratch, "t.json")
    command.convert([table, "-q", "--time", "at", "--time-unit", "s", "-o", out])
    with open(out, encoding="utf-8") as f:
        data = json.load(f)
    x = next(n for n in data["nodes"] if n["name"] == "x")
    assert (x["first_time"], x["last_time"]) == (-1, 1583020800.25)
    assert [link["time"] for link in data["links"]] == [1583020800.25, -1, 1583020800]


REFUSED = [
    ("a,b,t\nx,p,2020-03-01\ny,q,\"2021-02-29\"\n", [],
     't.csv:3:5: "2021-02-29" does not read as a time of column "t" (--time): February 2021 has 28 days'),
    ("a,b,t\nx,p,\"2020-03-01\nT10:00\"\n", [],
     't.csv:2:5: "2020-03-01\\nT10:00" does not read as a time of column "t" (--time): a date-time is written'),
    ("a;b;t\nx;p;1999\ny;q;2001-01-01\n", ["-d", ";"],
     't.csv:3:5: "2001-01-01" does not read as a time of column "t" (--time): it is a date, and the column\'s '
     'first time, on line 2, is a number'),
    ("t,a,b\n17e,x,p\n", ["--part1", "a", "--part2", "b", "--time-unit", "ms"],
     't.csv:2:1: "17e" does not read as a time of column "t" (--time): with --time-unit ms, a time is a number'),
]


@pytest.mark.parametrize("table,extra,message", REFUSED, ids=["day", "line-break", "kinds", "unit"])
def test_a_cell_that_is_no_time_is_refused_at_its_place(command, scratch, table, extra, message):
    path = os.path.join(scratch, "t.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(table)
    out = os.path.join(scratch, "out.graphml")
    result = command.run(["t.csv", "--time", "t", "-o", out] + extra, cwd=scratch)
    assert result.returncode == 1
    assert result.stderr.decode().startswith("dyadform: " + message), result.stderr.decode()
    assert not os.path.exists(out)


# Dynamic GEXF: a table of time forms, each written with its records kept and merged, in
# both versions, through the official schemas; then read back.
SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "schemas")
GEXF_SCHEMAS = {"1.2": os.path.join(SCHEMAS, "gexf-1.2draft", "gexf.xsd"),
                "1.3": os.path.join(SCHEMAS, "gexf-1.3", "gexf.xsd")}
GEXF_NS = {"1.2": "{http://www.gexf.net/1.2draft}", "1.3": "{http://gexf.net/1.3}"}

# form: (cells of the records x-p, x-q, y-p, x-p, extra options, timeformat, the UTC
# texts of x-p's two records' times as GEXF writes them)
FORMS = {
    "dates": (["2020-03-01", "2020-01-31", "", "2019-12-31"], [], "date", ["2019-12-31", "2020-03-01"]),
    "date-times": (["2020-03-01T10:00+02:00", "2020-03-01 09:00", "2020-03-01", "2020-03-01T07:59:59.5Z"], [],
                   "dateTime", ["2020-03-01T07:59:59.5Z", "2020-03-01T08:00:00Z"]),
    "years": (["1999", "2001", "", "1997"], [], "integer", ["1997", "1999"]),
    "decimals": (["1999.5", "2001", "1998", "1997.25"], [], "double", ["1997.25", "1999.5"]),
    "epoch-ms": (["1583020800500", "-1", "", "1583020800000"], ["--time-unit", "ms"], "dateTime",
                 ["2020-03-01T00:00:00Z", "2020-03-01T00:00:00.5Z"]),
}


@pytest.fixture(scope="module")
def xmllint():
    import shutil
    path = shutil.which("xmllint")
    if path is None:
        pytest.skip("xmllint is not installed (make deps installs libxml2-utils)")
    return path


def write_form(command, scratch, form, version, merged, ext="gexf"):
    cells, extra, _, _ = FORMS[form]
    table = write_table(os.path.join(scratch, "t.csv"), ["a", "b", "t"],
                        [(a, b, t) for (a, b), t in zip([("x", "p"), ("x", "q"), ("y", "p"), ("x", "p")], cells)])
    out = os.path.join(scratch, f"{form}-{version}-{merged}.{ext}")
    args = [table, "-q", "--time", "t", "-o", out] + extra
    if ext == "gexf":
        args += ["--gexf-version", version]
    if merged == "merge":
        args += ["--edges", "merge"]
    command.convert(args)
    return out


@pytest.mark.parametrize("merged", ["keep", "merge"])
@pytest.mark.parametrize("version", ["1.2", "1.3"])
@pytest.mark.parametrize("form", sorted(FORMS))
def test_dynamic_gexf_is_valid_and_timed(command, scratch, xmllint, form, version, merged):
    import subprocess
    import xml.etree.ElementTree as ET
    out = write_form(command, scratch, form, version, merged)
    result = subprocess.run([xmllint, "--noout", "--nonet", "--schema", GEXF_SCHEMAS[version], out],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr[-3000:]
    ns = GEXF_NS[version]
    graph = ET.parse(out).getroot().find(ns + "graph")
    assert graph.get("mode") == "dynamic"
    assert graph.get("timeformat") == FORMS[form][2]
    assert graph.get("timerepresentation") == ("timestamp" if version == "1.3" else None)
    first, last = FORMS[form][3]
    nodes = {n.get("label"): n for n in graph.iter(ns + "node")}
    edges = [e for e in graph.iter(ns + "edge") if (e.get("source"), e.get("target")) == ("n0", "n1")]

    def spells(element):
        return [s.get("timestamp") for s in element.iter(ns + "spell")]

    if version == "1.2":
        assert (nodes["x"].get("start"), nodes["x"].get("end"))[0] is not None
        if merged == "merge":
            assert [(e.get("start"), e.get("end")) for e in edges] == [(first, last)]
        else:
            assert {(e.get("start"), e.get("end")) for e in edges} == {(first, first), (last, last)}
    else:
        assert nodes["x"].get("start") is None and first in spells(nodes["x"]) and last in spells(nodes["x"])
        if merged == "merge":
            assert [spells(e) for e in edges] == [[first, last]]
        else:
            assert {e.get("timestamp") for e in edges} == {first, last}
    if merged == "merge":
        counts = [(a.get("value"), a.get("timestamp") or a.get("start")) for a in edges[0].iter(ns + "attvalue")
                  if a.get("timestamp") or a.get("start")]
        assert counts == [("1", first), ("2", last)]


@pytest.mark.parametrize("form", ["dates", "years", "decimals"])
def test_networkx_reads_the_dynamic_gexf(command, scratch, form):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    merged = nx.read_gexf(write_form(command, scratch, form, "1.2", "merge"))
    kept = nx.read_gexf(write_form(command, scratch, form, "1.2", "keep"))
    assert merged.graph["mode"] == kept.graph["mode"] == "dynamic"
    python = {"dates": str, "years": int, "decimals": float}[form]
    first, last = (python(t) for t in FORMS[form][3])
    x = next(d for _, d in merged.nodes(data=True) if d["label"] == "x")
    assert x["start"] == first
    pair = merged.edges["n0", "n1"]
    assert (pair["start"], pair["end"]) == (first, last)
    assert pair["count"] == [(1, first, first), (2, last, last)]
    assert sorted((d["start"], d["end"]) for u, v, d in kept.edges(data=True) if (u, v) == ("n0", "n1")) == \
        [(first, first), (last, last)]


def test_gexf_1_3_without_times_is_static_and_valid(command, scratch, xmllint):
    import subprocess
    out = os.path.join(scratch, "static.gexf")
    table = write_table(os.path.join(scratch, "t.csv"), ["a", "b", "w"], [("x", "p", 1.5), ("y", "p", 2)])
    for extra in ([], ["--project", "part1"], ["--time", "w"]):
        command.convert([table, "-q", "--gexf-version", "1.3", "-o", out] + extra)
        result = subprocess.run([xmllint, "--noout", "--nonet", "--schema", GEXF_SCHEMAS["1.3"], out],
                                capture_output=True, text=True)
        assert result.returncode == 0, result.stderr[-3000:]
