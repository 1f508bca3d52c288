"""--top-k K: each projected node's K heaviest edges, an edge staying when it is among
those of either end; ties go to the other end met first in the table, a missing weight
ranks last; --min-weight acts first. Hand-worked fixtures, then a random table against
a ranking made here from networkx's projection; read back through networkx."""
import json
import os
import random

import pytest

from e2e import node_link_graph, read_csv, write_table

# A {e1, e2, e3}, B {e1, e2}, C {e1, e3}, D {e3}, E {e1}; the persons in the order A..E.
# Shared (count): A-B 2, A-C 2, A-D 1, A-E 1, B-C 1, B-E 1, C-D 1, C-E 1.
#   top 1: A's best is B (B and C tie at 2, B met first); B's A; C's A; D's A (A and C
#          tie at 1); E's A (A, B, C tie).
#   top 2: A: B, C; B: A, C (C and E tie); C: A, B (B, D, E tie); D: A, C; E: A, B.
TABLE = [("A", "e1"), ("A", "e2"), ("A", "e3"), ("B", "e1"), ("B", "e2"), ("C", "e1"), ("C", "e3"), ("D", "e3"),
         ("E", "e1")]
CASES = [
    (["--top-k", "1"], {("A", "B"): 2, ("A", "C"): 2, ("A", "D"): 1, ("A", "E"): 1}),
    (["--top-k", "2"], {("A", "B"): 2, ("A", "C"): 2, ("A", "D"): 1, ("A", "E"): 1, ("B", "C"): 1, ("B", "E"): 1,
                        ("C", "D"): 1}),
    # As many as any node has: every edge.
    (["--top-k", "4"], {("A", "B"): 2, ("A", "C"): 2, ("A", "D"): 1, ("A", "E"): 1, ("B", "C"): 1, ("B", "E"): 1,
                        ("C", "D"): 1, ("C", "E"): 1}),
    (["--top-k", "1000000"], {("A", "B"): 2, ("A", "C"): 2, ("A", "D"): 1, ("A", "E"): 1, ("B", "C"): 1,
                              ("B", "E"): 1, ("C", "D"): 1, ("C", "E"): 1}),
    # --min-weight first: only A-B and A-C are ranked.
    (["--top-k", "1", "--min-weight", "2"], {("A", "B"): 2, ("A", "C"): 2}),
]


@pytest.mark.parametrize("args, want", CASES, ids=[" ".join(c[0]) for c in CASES])
def test_hand_worked(command, scratch, args, want):
    path = write_table(os.path.join(scratch, "t.csv"), ["person", "event"], TABLE)
    out = os.path.join(scratch, "p.csv")
    command.convert([path, "-q", "--project", "part1", "-f", "csv", "-o", out] + args)
    assert {(u, v): int(w) for u, v, w in read_csv(out)[1:]} == want
    # The estimate counts the edges that stay.
    result = command.run([path, "--project", "part1", "--estimate"] + args)
    assert result.returncode == 0, result.stderr
    assert f"projection on person: 5 nodes, {len(want)} edges (count" in result.stdout.decode()


def test_missing_weights_rank_last(command, scratch):
    # mean of values: a-b 2.5 (x), a-c no term (y has no value at a), a-d -1 (z); so a's
    # best is b, then d, then c.
    rows = [("a", "x", "2"), ("a", "y", ""), ("a", "z", "-1"), ("b", "x", "3"), ("c", "y", "4"), ("d", "z", "-1")]
    path = write_table(os.path.join(scratch, "m.csv"), ["who", "what", "v"], rows)
    out = os.path.join(scratch, "p.csv")
    for k, want in [("1", {("a", "b"): "2.5", ("a", "c"): "", ("a", "d"): "-1"}),
                    ("2", {("a", "b"): "2.5", ("a", "c"): "", ("a", "d"): "-1"})]:
        command.convert([path, "-q", "--type", "v=double", "--project", "part1", "--weight", "mean", "--top-k", k,
                         "-f", "csv", "-o", out])
        # c and d each have one edge: they keep it, whatever a ranks it.
        assert {(u, v): w for u, v, w in read_csv(out)[1:]} == want
    # With b and d each tied to one more node, a's ranking decides a-c.
    rows += [("b", "q", "1"), ("e", "q", "1"), ("c", "r", "1"), ("f", "r", "1")]
    path = write_table(os.path.join(scratch, "m.csv"), ["who", "what", "v"], rows)
    command.convert([path, "-q", "--type", "v=double", "--project", "part1", "--weight", "mean", "--top-k", "1",
                     "-f", "csv", "-o", out])
    # c's best is f (1 over no weight): a-c stays for neither end.
    assert {(u, v): w for u, v, w in read_csv(out)[1:]} == {("a", "b"): "2.5", ("a", "d"): "-1", ("b", "e"): "1",
                                                            ("c", "f"): "1"}


def ranked_top(weights, order, k):
    """The edges among the k first of an end: weight down, then the other end's place."""
    ends = {}
    for pair, w in weights.items():
        u, v = tuple(pair)
        ends.setdefault(u, []).append((v, w, pair))
        ends.setdefault(v, []).append((u, w, pair))
    kept = set()
    for node, edges in ends.items():
        edges.sort(key=lambda e: (-e[1], order[e[0]]))
        kept.update(pair for _, _, pair in edges[:k])
    return kept


@pytest.mark.parametrize("weight", ["count", "jaccard", "newman"])
@pytest.mark.parametrize("k", [1, 3, 8])
def test_random_table_against_a_ranking_of_networkx_weights(command, scratch, weight, k):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    rng = random.Random(5)
    rows = [(f"u{int(rng.paretovariate(1.0)) % 70}", f"i{int(rng.paretovariate(0.9)) % 30}") for _ in range(500)]
    path = write_table(os.path.join(scratch, "r.csv"), ["user", "item"], rows)
    g = nx.Graph()
    for a, b in rows:
        g.add_edge((0, a), (1, b))
    users = [n for n in g if n[0] == 0]
    p = {"count": nx.bipartite.weighted_projected_graph, "jaccard": nx.bipartite.overlap_weighted_projected_graph,
         "newman": nx.bipartite.collaboration_weighted_projected_graph}[weight](g, users)
    weights = {frozenset((u[1], v[1])): d["weight"] for u, v, d in p.edges(data=True)}
    # Users in the order first met; networkx's weights rounded past their last bits so
    # that ties stay ties whatever the order of the sums.
    order = {}
    for a, _ in rows:
        order.setdefault(a, len(order))
    weights = {pair: round(w, 9) for pair, w in weights.items()}
    out = os.path.join(scratch, "p.graphml")
    command.convert([path, "-q", "--project", "part1", "--weight", weight, "--top-k", str(k), "-o", out])
    read = nx.read_graphml(out)
    name = {n: d["name"] for n, d in read.nodes(data=True)}
    got = {frozenset((name[u], name[v])): d["weight"] for u, v, d in read.edges(data=True)}
    assert set(got) == ranked_top(weights, order, k)
    for pair, w in got.items():
        assert w == pytest.approx(weights[pair], abs=1e-9)


def test_json_reads_back(command, scratch):
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    path = write_table(os.path.join(scratch, "t.csv"), ["person", "event"], TABLE)
    out = os.path.join(scratch, "p.json")
    command.convert([path, "-q", "--project", "part1", "--top-k", "1", "-o", out])
    with open(out, encoding="utf-8") as f:
        g = node_link_graph(nx, json.load(f))
    name = {n: d["name"] for n, d in g.nodes(data=True)}
    assert {tuple(sorted((name[u], name[v]))): d["weight"] for u, v, d in g.edges(data=True)} == CASES[0][1]


@pytest.mark.parametrize("args, status, says", [
    (["--project", "part1", "--top-k", "0"], 2, '--top-k takes a whole number from 1, for example 10 (got "0")'),
    (["--project", "part1", "--top-k", "2.5"], 2, '--top-k takes a whole number from 1, for example 10 (got "2.5")'),
    (["--project", "part1", "--top-k", "-3"], 2, '--top-k takes a whole number from 1, for example 10 (got "-3")'),
    (["--project", "part1", "--top-k", "4294967296"], 2,
     '--top-k takes a whole number from 1, for example 10 (got "4294967296")'),
    (["--top-k", "2"], 2, "--top-k goes with --project part1 or --project part2"),
    (["--project", "part1", "--top-k", "2", "--backbone", "fixedrow"], 2,
     "--top-k and --backbone do not go together: a backbone keeps its edges by their p-value"),
])
def test_refused(command, scratch, args, status, says):
    path = write_table(os.path.join(scratch, "t.csv"), ["person", "event"], TABLE)
    result = command.run([path, "-f", "csv"] + args)
    assert result.returncode == status
    assert f"dyadform: {says}" in result.stderr.decode()
