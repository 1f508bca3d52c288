"""--weight product, min and mean (the edges' values combined over the shared neighbours)
against networkx's generic_weighted_projected_graph with the matching function, on
Southern Women (its day column) and on a random table of repeated pairs and values of
both signs; a pair met in several records, with and without --edges merge; missing
values; the columns refused; every format read back."""
import os
import random

import pytest

from e2e import EXAMPLE, read_csv, read_networkx, write_table

TERMS = {
    "product": lambda a, b: a * b,
    "min": min,
    "mean": lambda a, b: (a + b) / 2,
}


def networkx_weights(nx, values, part, weight):
    """values: {(part-1 text, part-2 text): w}, one value a pair."""
    g = nx.Graph()
    for (a, b), w in values.items():
        g.add_node((0, a), bipartite=0)
        g.add_node((1, b), bipartite=1)
        g.add_edge((0, a), (1, b), w=w)
    nodes = [n for n, d in g.nodes(data=True) if d["bipartite"] == part]
    term = TERMS[weight]

    def combined(graph, u, v):
        return sum(term(graph[u][x]["w"], graph[v][x]["w"]) for x in set(graph[u]) & set(graph[v]))

    p = nx.algorithms.bipartite.generic_weighted_projected_graph(g, nodes, weight_function=combined)
    return {frozenset((u[1], v[1])): d["weight"] for u, v, d in p.edges(data=True)}


def projected(command, scratch, args):
    out = os.path.join(scratch, "p.csv")
    command.convert(args + ["-q", "-f", "csv", "-o", out])
    return {frozenset((u, v)): float(w) for u, v, w in read_csv(out)[1:]}


def assert_same(got, want):
    assert set(got) == set(want)
    for pair, w in want.items():
        assert got[pair] == pytest.approx(w, rel=1e-12, abs=1e-12), sorted(pair)


def random_table(scratch, kind):
    # Long-tailed degrees on both sides, some pairs met two or three times, values of
    # both signs: doubles, or integers.
    rng = random.Random(23)
    rows = []
    for _ in range(600):
        user, item = f"u{int(rng.paretovariate(1.1)) % 50}", f"i{int(rng.paretovariate(0.8)) % 35}"
        value = round(rng.uniform(-10, 10), 3) if kind == "double" else rng.randint(-9, 9)
        rows.append((user, item, value))
    return write_table(os.path.join(scratch, f"random-{kind}.csv"), ["user", "item", "value"], rows), rows


@pytest.mark.parametrize("weight", sorted(TERMS))
@pytest.mark.parametrize("part", [0, 1], ids=["part1", "part2"])
def test_southern_women_match_networkx(command, scratch, weight, part):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    values = {(a, b): float(d) for a, b, d in read_csv(EXAMPLE)[1:]}
    got = projected(command, scratch, [EXAMPLE, "--project", f"part{part + 1}", "--weight", weight])
    assert_same(got, networkx_weights(nx, values, part, weight))


@pytest.mark.parametrize("kind", ["double", "integer"])
@pytest.mark.parametrize("weight", sorted(TERMS))
@pytest.mark.parametrize("part", [0, 1], ids=["part1", "part2"])
def test_random_repeated_pairs_match_networkx(command, scratch, kind, weight, part):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    path, rows = random_table(scratch, kind)
    base = [path, "--project", f"part{part + 1}", "--weight", weight]
    # Without merging, a pair met in several records holds the sum of their values; with
    # --edges merge, the aggregate's value.
    for extra, combine in [([], sum), (["--edges", "merge"], sum), (["--edges", "merge", "--aggregate", "max"], max),
                           (["--edges", "merge", "--aggregate", "mean"], lambda xs: sum(xs) / len(xs))]:
        records = {}
        for a, b, w in rows:
            records.setdefault((a, b), []).append(w)
        values = {pair: float(combine(ws)) for pair, ws in records.items()}
        want = networkx_weights(nx, values, part, weight)
        got = projected(command, scratch, base + extra)
        assert_same(got, want)
        # Weights below 0 stay without --min-weight; a threshold keeps those networkx
        # gives at least that weight.
        if not extra:
            assert any(w < 0 for w in want.values())
            command.convert(base + ["--min-weight", "0", "-q", "-f", "csv", "-o", os.path.join(scratch, "m.csv")])
            kept = {frozenset((u, v)) for u, v, _ in read_csv(os.path.join(scratch, "m.csv"))[1:]}
            assert kept == {p for p, w in want.items() if w >= 0}


# A typed column with empty cells: a pair without a value adds no term; an edge none of
# whose shared neighbours adds one has no weight. Worked by hand:
#   a: x=2, y=(empty)   b: x=3, y=5   c: y=4, z=(empty)   d: z=7
#   a-b: x only (y has no value at a): 2*3 = 6; min 2; mean 2.5
#   a-c: y, no value at a: no weight
#   b-c: y: 5*4 = 20; min 4; mean 4.5
#   c-d: z, no value at c: no weight
MISSING_ROWS = [("a", "x", "2"), ("a", "y", ""), ("b", "x", "3"), ("b", "y", "5"), ("c", "y", "4"), ("c", "z", ""),
                ("d", "z", "7")]
MISSING_WANT = {
    "product": {("a", "b"): 6.0, ("a", "c"): None, ("b", "c"): 20.0, ("c", "d"): None},
    "min": {("a", "b"): 2.0, ("a", "c"): None, ("b", "c"): 4.0, ("c", "d"): None},
    "mean": {("a", "b"): 2.5, ("a", "c"): None, ("b", "c"): 4.5, ("c", "d"): None},
}


@pytest.mark.parametrize("weight", sorted(MISSING_WANT))
def test_missing_values_add_no_term(command, scratch, weight):
    path = write_table(os.path.join(scratch, "m.csv"), ["who", "what", "v"], MISSING_ROWS)
    out = os.path.join(scratch, "p.csv")
    command.convert([path, "-q", "--type", "v=double", "--project", "part1", "--weight", weight, "-f", "csv",
                     "-o", out])
    got = {(u, v): (float(w) if w else None) for u, v, w in read_csv(out)[1:]}
    assert got == MISSING_WANT[weight]
    # A threshold keeps no edge without a weight.
    command.convert([path, "-q", "--type", "v=double", "--project", "part1", "--weight", weight, "--min-weight",
                     "-100", "-f", "csv", "-o", out])
    assert {(u, v) for u, v, _ in read_csv(out)[1:]} == {p for p, w in MISSING_WANT[weight].items() if w is not None}


@pytest.mark.parametrize("ext", ["graphml", "gexf", "json"])
def test_formats_read_back(command, scratch, ext):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    path = write_table(os.path.join(scratch, "m.csv"), ["who", "what", "v"], MISSING_ROWS)
    out = os.path.join(scratch, f"p.{ext}")
    command.convert([path, "-q", "--type", "v=double", "--project", "part1", "--weight", "product", "-o", out])
    g = read_networkx(nx, out, ext)
    name = {n: d.get("name", d.get("label")) for n, d in g.nodes(data=True)}
    got = {(name[u], name[v]) if name[u] < name[v] else (name[v], name[u]): d.get("weight")
           for u, v, d in g.edges(data=True)}
    assert got == MISSING_WANT["product"]


@pytest.mark.parametrize("rows, args, says", [
    ([("a", "x", "p"), ("b", "x", "q")], [], 'the edge column "v" holds string values; name a column of numbers '
                                             'with --edge, or read this one as numbers with --type v=double'),
    ([("a", "x", "true"), ("b", "x", "false")], [], 'the edge column "v" holds boolean values; name a column of '
                                                    'numbers with --edge'),
    ([("a", "x", "1"), ("b", "x", "2")], ["--edges", "merge", "--aggregate", "list"],
     'the edge column "v" holds string values'),
])
def test_columns_without_numbers_refused(command, scratch, rows, args, says):
    path = write_table(os.path.join(scratch, "t.csv"), ["who", "what", "v"], rows)
    result = command.run([path, "--project", "part1", "--weight", "mean", "-f", "csv"] + args)
    assert result.returncode == 1
    assert f"dyadform: --weight mean combines the edges' values, but {says}" in result.stderr.decode()
    assert result.stdout == b""


def test_table_without_edge_column_refused(command, scratch):
    path = write_table(os.path.join(scratch, "t.csv"), ["who", "what"], [("a", "x"), ("b", "x")])
    result = command.run([path, "--project", "part1", "--weight", "product", "-f", "csv"])
    assert result.returncode == 1
    assert ("dyadform: --weight product combines the edges' values, and the table gives none; name a column of "
            "numbers with --edge") in result.stderr.decode()


def test_merging_goes_only_with_weights_of_values(command, scratch):
    result = command.run([EXAMPLE, "--project", "part1", "--weight", "jaccard", "--edges", "merge", "-f", "csv"])
    assert result.returncode == 2
    assert "--edges merge and --project do not go together" in result.stderr.decode()


def test_the_records_without_a_value_are_told(command, scratch):
    path = write_table(os.path.join(scratch, "m.csv"), ["who", "what", "v"], MISSING_ROWS)
    result = command.run([path, "--type", "v=double", "--project", "part1", "--weight", "min", "-f", "csv"])
    assert result.returncode == 0, result.stderr
    assert ('dyadform: warning: 2 records have no value of "v" (empty cells); the projection\'s weight '
            '(--weight min) skipped them') in result.stderr.decode()
    # Merged, the merge says it, once.
    result = command.run([path, "--type", "v=double", "--project", "part1", "--weight", "min", "--edges", "merge",
                          "-f", "csv"])
    assert result.stderr.decode().count("warning:") == 1
    assert "the merged edges' sum (--edges merge) skipped them" in result.stderr.decode()
