"""The projection's weights against networkx's bipartite projections of the same simple
graph: projected_graph (the edges), weighted_projected_graph (count),
collaboration_weighted_projected_graph (newman), overlap_weighted_projected_graph
(jaccard)."""
import csv
import os
import random

import pytest

from e2e import EXAMPLE, fixture, read_csv


def expected(nx, rows, part, weight):
    bipartite = nx.algorithms.bipartite
    g = nx.Graph()
    for a, b in rows:
        g.add_node((0, a), bipartite=0)
        g.add_node((1, b), bipartite=1)
        g.add_edge((0, a), (1, b))
    nodes = [n for n, d in g.nodes(data=True) if d["bipartite"] == part]
    if weight == "count":
        p = bipartite.weighted_projected_graph(g, nodes)
    elif weight == "newman":
        p = bipartite.collaboration_weighted_projected_graph(g, nodes)
    else:
        p = bipartite.overlap_weighted_projected_graph(g, nodes)
    plain = bipartite.projected_graph(g, nodes)
    assert {frozenset(e) for e in plain.edges()} == {frozenset(e) for e in p.edges()}
    return {frozenset((u[1], v[1])): d["weight"] for u, v, d in p.edges(data=True)}, len(nodes)


def club():
    return fixture("club.csv"), [tuple(r) for r in read_csv(fixture("club.csv"))[1:]], ("person", "event")


def southern_women():
    return EXAMPLE, [tuple(r[:2]) for r in read_csv(EXAMPLE)[1:]], ("woman", "event")


def skewed_random_multigraph(scratch):
    # A few popular values on each side, repeated pairs, and a text found in both parts.
    rng = random.Random(11)
    rows = [(f"u{int(rng.paretovariate(1.2)) % 60}", f"i{int(rng.paretovariate(0.9)) % 40}") for _ in range(700)]
    rows.append(("both", "both"))
    path = os.path.join(scratch, "random.csv")
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["user", "item"])
        w.writerows(rows)
    return path, rows, ("user", "item")


@pytest.mark.parametrize("table", ["club", "southern-women", "skewed-random"])
@pytest.mark.parametrize("part", [0, 1], ids=["part1", "part2"])
@pytest.mark.parametrize("weight", ["count", "newman", "jaccard"])
def test_weights_match_networkx(command, scratch, table, part, weight):
    path, rows, columns = {"club": club, "southern-women": southern_women,
                           "skewed-random": lambda: skewed_random_multigraph(scratch)}[table]()
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    want, node_count = expected(nx, rows, part, weight)
    out, nodes = os.path.join(scratch, "p.csv"), os.path.join(scratch, "p.nodes.csv")
    base = [path, "-q", "--part1", columns[0], "--part2", columns[1], "--project", f"part{part + 1}",
            "--weight", weight]
    command.convert(base + ["-o", out, "--nodes", nodes])
    assert len(read_csv(nodes)) - 1 == node_count
    got = {frozenset((u, v)): float(w) for u, v, w in read_csv(out)[1:]}
    assert set(got) == set(want)
    for pair, w in want.items():
        # networkx sums newman's terms in the order of a set.
        assert got[pair] == pytest.approx(w, abs=1e-12 * max(1.0, w)), sorted(pair)
    # A threshold in the middle keeps exactly the edges networkx gives that weight.
    if want:
        middle = sorted(want.values())[len(want) // 2]
        command.convert(base + ["--min-weight", repr(middle), "-o", out])
        kept = {frozenset((u, v)) for u, v, _ in read_csv(out)[1:]}
        assert kept == {p for p, w in want.items() if w >= middle * (1 - 1e-12)}
