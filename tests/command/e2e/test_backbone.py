"""--backbone, --alpha and --correction against independent computations: fixedrow's
p-values against scipy's hypergeometric tail, fixedcol's and fixedfill's against the
distributions found by enumerating every graph of their null model, disparity against
a graph worked by hand, the corrections' kept edges against the p-values written, and
every format that carries fields read back with p_value."""
import csv
import itertools
import math
import os
import random
import re
from collections import defaultdict

import pytest

from e2e import EXAMPLE, read_csv, read_networkx


def write_table(scratch, name, pairs):
    path = os.path.join(scratch, name)
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(["person", "event"])
        writer.writerows(pairs)
    return path


def table_pairs(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return [(r[0], r[1]) for r in rows[1:]]


def neighbours(pairs, part):
    """{node of `part` (0 or 1): its set of neighbours}."""
    found = defaultdict(set)
    for pair in pairs:
        found[pair[part]].add(pair[1 - part])
    return found


def backbone_edges(command, scratch, table, *args):
    """{(source, target) sorted: row dict} of the CSV the command writes."""
    out = os.path.join(scratch, "bb.csv")
    command.convert([table, "-q", "-o", out] + list(args))
    rows = read_csv(out)
    header = rows[0]
    return {tuple(sorted(r[:2])): dict(zip(header, r)) for r in rows[1:]}


def random_pairs(seed, people, events, rows, groups=0):
    """A two-part graph with long-tailed degrees on both sides; with `groups`, that many
    groups of ten people who each go to half of their group's ten events besides."""
    rng = random.Random(seed)
    person_weights = [1.0 / (i + 1) ** 0.9 for i in range(people)]
    event_weights = [1.0 / (i + 1) ** 0.7 for i in range(events)]
    pairs = set()
    while len(pairs) < rows:
        p = rng.choices(range(people), person_weights)[0]
        e = rng.choices(range(events), event_weights)[0]
        pairs.add((f"p{p}", f"e{e}"))
    for g in range(groups):
        for p in range(10):
            pairs.update((f"g{g}p{p}", f"g{g}e{e}") for e in rng.sample(range(10), 5))
    return sorted(pairs)


@pytest.mark.parametrize("table,part", [("southern", 0), ("southern", 1), ("random", 0), ("random", 1)])
def test_fixedrow_is_the_hypergeometric_tail(command, scratch, table, part):
    stats = pytest.importorskip("scipy.stats", reason="scipy is not importable (make deps installs python3-scipy)")
    path = EXAMPLE if table == "southern" else write_table(scratch, "r.csv", random_pairs(7, 400, 1500, 6000))
    pairs = table_pairs(path)
    nb = neighbours(pairs, part)
    total = len(neighbours(pairs, 1 - part))
    # At alpha 1 every pair that shares a neighbour is written.
    edges = backbone_edges(command, scratch, path, "--project", f"part{part + 1}", "--backbone", "fixedrow",
                           "--alpha", "1")
    meeting = {tuple(sorted((u, v))) for u, v in itertools.combinations(nb, 2) if nb[u] & nb[v]}
    assert set(edges) == meeting
    worst = 0.0
    smallest = 1.0
    for (u, v), row in edges.items():
        k = len(nb[u] & nb[v])
        expected = stats.hypergeom.sf(k - 1, total, len(nb[u]), len(nb[v]))
        got = float(row["p_value"])
        worst = max(worst, abs(got - expected) / expected)
        smallest = min(smallest, expected)
        assert int(row["observed"]) == k
        assert float(row["expected"]) == pytest.approx(len(nb[u]) * len(nb[v]) / total, rel=1e-12)
    assert worst <= 1e-9, worst
    if table == "random":
        assert smallest < 1e-9  # the test reaches small tails
    # At the default level, the edges of p at most 0.05, uncorrected.
    default = backbone_edges(command, scratch, path, "--project", f"part{part + 1}", "--backbone", "fixedrow")
    assert set(default) == {pair for pair, row in edges.items() if float(row["p_value"]) <= 0.05}


def tail_of(distribution, k):
    return sum(p for x, p in distribution.items() if x >= k)


# A small graph whose null models can be enumerated: 4 people, 4 events.
SMALL = [("A", "x"), ("A", "y"), ("A", "z"), ("B", "x"), ("B", "y"), ("C", "y"), ("C", "w"), ("D", "z")]


def fixedcol_distribution(pairs):
    """The shared events of two given people over every way of giving each event its
    degree's worth of people: each event's people a subset of its size, all alike."""
    people = sorted({p for p, _ in pairs})
    degrees = [len(s) for s in neighbours(pairs, 1).values()]
    counts = defaultdict(int)
    choices = [list(itertools.combinations(range(len(people)), d)) for d in degrees]
    for pick in itertools.product(*choices):
        counts[sum(1 for chosen in pick if 0 in chosen and 1 in chosen)] += 1
    total = sum(counts.values())
    return {k: c / total for k, c in counts.items()}


def fixedfill_distribution(pairs):
    """The shared events of two given people over every graph of as many edges."""
    people = sorted({p for p, _ in pairs})
    events = sorted({e for _, e in pairs})
    cells = [(i, j) for i in range(len(people)) for j in range(len(events))]
    counts = defaultdict(int)
    for chosen in itertools.combinations(cells, len(set(pairs))):
        filled = set(chosen)
        counts[sum(1 for j in range(len(events)) if (0, j) in filled and (1, j) in filled)] += 1
    total = sum(counts.values())
    return {k: c / total for k, c in counts.items()}


@pytest.mark.parametrize("model,distribution", [("fixedcol", fixedcol_distribution),
                                                ("fixedfill", fixedfill_distribution)])
def test_the_closed_forms_are_the_enumerated_null_models(command, scratch, model, distribution):
    path = write_table(scratch, "small.csv", SMALL)
    dist = distribution(SMALL)
    mean = sum(x * p for x, p in dist.items())
    nb = neighbours(SMALL, 0)
    edges = backbone_edges(command, scratch, path, "--project", "part1", "--backbone", model, "--alpha", "1")
    assert set(edges) == {("A", "B"), ("A", "C"), ("B", "C"), ("A", "D")}
    for (u, v), row in edges.items():
        k = len(nb[u] & nb[v])
        assert int(row["observed"]) == k
        assert float(row["p_value"]) == pytest.approx(tail_of(dist, k), rel=1e-9), (u, v, k)
        assert float(row["expected"]) == pytest.approx(mean, rel=1e-12)
    # A-B share two of the events: among the least likely.
    assert float(edges[("A", "B")]["p_value"]) < float(edges[("A", "C")]["p_value"])


# The projection on the people weighted by count: A-B 3, A-C 1, A-D 1, B-C 1. Strengths
# and degrees: A 5 and 3, B 4 and 2, C 2 and 2, D 1 and 1. An edge's p-value for an end
# is (1 - w/s)^(k - 1), the edge's the smaller of the two:
#   A-B: A (2/5)^2 = 0.16, B (1/4)^1 = 0.25        -> 0.16
#   A-C: A (4/5)^2 = 0.64, C (1/2)^1 = 0.5         -> 0.5
#   A-D: A 0.64, D of degree 1 has p = 1            -> 0.64
#   B-C: B (3/4)^1 = 0.75, C 0.5                    -> 0.5
DISPARITY = ([("A", e) for e in ("e1", "e2", "e3", "e4", "e5")] + [("B", e) for e in ("e1", "e2", "e3", "e6")] +
             [("C", "e4"), ("C", "e6"), ("D", "e5")])
DISPARITY_P = {("A", "B"): 0.16, ("A", "C"): 0.5, ("A", "D"): 0.64, ("B", "C"): 0.5}


def test_disparity_on_a_hand_worked_graph(command, scratch):
    path = write_table(scratch, "d.csv", DISPARITY)
    edges = backbone_edges(command, scratch, path, "--project", "part1", "--backbone", "disparity", "--alpha", "1")
    assert {pair: float(row["p_value"]) for pair, row in edges.items()} == pytest.approx(DISPARITY_P, rel=1e-12)
    assert "observed" not in next(iter(edges.values()))
    kept = backbone_edges(command, scratch, path, "--project", "part1", "--backbone", "disparity", "--alpha", "0.2")
    assert set(kept) == {("A", "B")}


def test_corrections_keep_the_edges_their_order_allows(command, scratch):
    """The corrections' kept sets from the p-values the command writes at alpha 1, the
    orders worked here: Holm steps down from the smallest, Benjamini-Hochberg up from the
    largest, over all n (n - 1) / 2 pairs."""
    path = write_table(scratch, "r.csv", random_pairs(11, 120, 300, 1500, groups=6))
    args = ["--project", "part1", "--backbone", "fixedrow"]
    edges = backbone_edges(command, scratch, path, *args, "--alpha", "1")
    n = len({p for p, _ in table_pairs(path)})
    m = n * (n - 1) // 2
    alpha = 0.05
    ordered = sorted(edges.items(), key=lambda item: float(item[1]["p_value"]))
    holm = set()
    for i, (pair, row) in enumerate(ordered):
        if float(row["p_value"]) > alpha / (m - i):
            break
        holm.add(pair)
    fdr = set()
    for i in range(len(ordered), 0, -1):
        if float(ordered[i - 1][1]["p_value"]) <= i * alpha / m:
            fdr = {pair for pair, _ in ordered[:i]}
            break
    bonferroni = {pair for pair, row in edges.items() if float(row["p_value"]) <= alpha / m}
    expected = {"bonferroni": bonferroni, "holm": holm, "fdr": fdr}
    assert bonferroni and len(bonferroni) < len(fdr)
    for correction, kept in expected.items():
        assert set(backbone_edges(command, scratch, path, *args, "--correction", correction)) == kept, correction


@pytest.mark.parametrize("ext", ["graphml", "gexf", "json", "dot", "csv"])
def test_every_format_carries_the_p_values(command, scratch, ext):
    out = os.path.join(scratch, f"w.{ext}")
    command.convert([EXAMPLE, "-q", "--project", "part1", "--backbone", "fixedrow", "-o", out])
    written = backbone_edges(command, scratch, EXAMPLE, "--project", "part1", "--backbone", "fixedrow")
    want = {pair: (float(row["p_value"]), int(row["observed"]), float(row["expected"])) for pair, row in
            written.items()}
    assert len(want) == 17
    if ext == "csv":
        got = want
    elif ext == "dot":
        with open(out, encoding="utf-8") as f:
            text = f.read()
        names = dict(re.findall(r'^  (n\d+) \[label="([^"]*)"', text, re.M))
        got = {}
        # DOT's fields of the data are written as data_NAME, beside Graphviz's own.
        for a, b, attrs in re.findall(r"(n\d+) -- (n\d+) \[(.*?)\];", text):
            fields = dict(re.findall(r'"?(\w+)"?="([^"]*)"', attrs))
            got[tuple(sorted((names[a], names[b])))] = (float(fields["data_p_value"]), int(fields["data_observed"]),
                                                         float(fields["data_expected"]))
    else:
        nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
        g = read_networkx(nx, out, ext)
        name = {n: d.get("name", d.get("label")) for n, d in g.nodes(data=True)}
        got = {tuple(sorted((name[u], name[v]))): (d["p_value"], d["observed"], d["expected"])
               for u, v, d in g.edges(data=True)}
        assert all(type(p) is float and type(o) is int for p, o, _ in got.values())
    assert got == want


@pytest.mark.parametrize("ext", ["net", "mtx"])
def test_the_matrix_formats_write_the_kept_edges(command, scratch, ext):
    out = os.path.join(scratch, f"w.{ext}")
    result = command.convert([EXAMPLE, "--project", "part1", "--backbone", "fixedrow", "-o", out])
    assert "projected on woman: 18 nodes, 17 edges" in result.stderr.decode()


def test_the_estimate_counts_the_pairs_tested(command):
    result = command.convert([EXAMPLE, "--project", "part2", "--backbone", "fixedrow", "--correction", "holm",
                              "--estimate"])
    text = result.stdout.decode() + result.stderr.decode()
    # 14 events make 91 pairs; 66 of them share a woman; 66 p-values of 8 bytes.
    assert ("the backbone fixedrow (holm at 0.05) tests 91 pairs, 66 of which share a neighbour, whose p-values it "
            "holds and sorts first (528 bytes)") in text
    result = command.convert([EXAMPLE, "--project", "part1", "--backbone", "disparity", "--estimate"])
    # 18 women make 153 pairs, 139 of which share an event.
    assert "the backbone disparity (none at 0.05) tests 153 pairs, 139 of which share a neighbour;" in (
        result.stdout.decode() + result.stderr.decode())


@pytest.mark.parametrize("args,message", [
    (["--backbone", "fixedrow"], "--backbone goes with --project part1 or --project part2"),
    (["--project", "part1", "--alpha", "0.1"], "--alpha goes with --backbone MODEL"),
    (["--project", "part1", "--correction", "fdr"], "--correction goes with --backbone MODEL"),
    (["--project", "part1", "--backbone", "fixedrow", "--alpha", "0"], "--alpha takes a number above 0 and at most 1"),
    (["--project", "part1", "--backbone", "fixedrow", "--alpha", "1.5"], "--alpha takes a number above 0"),
    (["--project", "part1", "--backbone", "sdsm2"], "--backbone takes fixedrow, sdsm, fixedcol, fixedfill, fdsm or disparity"),
    (["--project", "part1", "--backbone", "fixedrow", "--correction", "bh"],
     "--correction takes none, bonferroni, holm or fdr"),
    (["--project", "part1", "--backbone", "fixedrow", "--min-weight", "2"],
     "--min-weight and --backbone do not go together"),
    (["--project", "part1", "--tail", "normal"], "--tail goes with --backbone MODEL"),
    (["--project", "part1", "--backbone", "fixedrow", "--tail", "normal"],
     "--tail goes with --backbone sdsm only (fixedrow's p-values are exact)"),
    (["--project", "part1", "--backbone", "disparity", "--tail", "exact"],
     "--tail goes with --backbone sdsm only (disparity's p-values are exact)"),
    (["--project", "part1", "--backbone", "sdsm", "--tail", "approximate"], "--tail takes exact or normal"),
])
def test_misused_options_are_refused(command, args, message):
    result = command.run([EXAMPLE, "-f", "csv"] + args)
    assert result.returncode == 2, result.stderr
    assert message in result.stderr.decode()


def test_far_tails_stay_accurate_on_a_large_other_part(command, scratch):
    """Two people who share all of their 40 events out of 20,000: P = 1 / C(20000, 40),
    far below double's range of a plain ratio of factorials, from the log of the product."""
    pairs = [("A", f"e{i}") for i in range(40)] + [("B", f"e{i}") for i in range(40)]
    pairs += [(f"p{i}", f"e{i}") for i in range(40, 20000)]
    path = write_table(scratch, "far.csv", pairs)
    edges = backbone_edges(command, scratch, path, "--project", "part1", "--backbone", "fixedrow")
    log_p = -sum(math.log((20000 - i) / (40 - i)) for i in range(40))
    assert math.log(float(edges[("A", "B")]["p_value"])) == pytest.approx(log_p, rel=1e-10)


def fitted_probabilities(pairs, part):
    """sdsm's p_uw from a direct solve of the degree equations, one unknown a node (no
    degree classes): sum_w p_uw = d_u and sum_u p_uw = d_w, p_uw = x_u y_w / (1 + x_u y_w),
    solved for log x and log y by scipy's least squares."""
    optimize = pytest.importorskip("scipy.optimize", reason="scipy is not importable")
    np = pytest.importorskip("numpy")
    mine, theirs = neighbours(pairs, part), neighbours(pairs, 1 - part)
    rows, cols = sorted(mine), sorted(theirs)
    d = np.array([len(mine[u]) for u in rows], float)
    e = np.array([len(theirs[w]) for w in cols], float)

    def gaps(theta):
        t = np.add.outer(theta[:len(rows)], theta[len(rows):])
        p = 1 / (1 + np.exp(-t))
        return np.concatenate([p.sum(axis=1) - d, p.sum(axis=0) - e])

    start = np.concatenate([np.log(d / np.sqrt(d.sum())), np.log(e / np.sqrt(d.sum()))])
    solved = optimize.least_squares(gaps, start, xtol=1e-15, ftol=1e-15, gtol=1e-15, method="lm")
    assert np.abs(gaps(solved.x)).max() < 1e-9
    t = np.add.outer(solved.x[:len(rows)], solved.x[len(rows):])
    p = 1 / (1 + np.exp(-t))
    return {u: {w: p[i, j] for j, w in enumerate(cols)} for i, u in enumerate(rows)}


def poisson_binomial_tail(probabilities, k):
    """P(X >= k) for X the sum of independent Bernoulli(p), from its whole distribution by
    dynamic programming (sums of positive terms, exact far into the tail)."""
    dist = [1.0]
    for p in probabilities:
        grown = [0.0] * (len(dist) + 1)
        for x, mass in enumerate(dist):
            grown[x] += mass * (1 - p)
            grown[x + 1] += mass * p
        dist = grown
    return sum(dist[k:])


def far_tail_pairs():
    """A long-tailed random graph, and two people who share forty events that others go to
    as well: their p-value falls far below 1e-15."""
    pairs = set(random_pairs(5, 150, 400, 1500))
    pairs.update((who, f"e{i}") for who in ("A", "B") for i in range(50, 90))
    return sorted(pairs)


@pytest.mark.parametrize("table,part", [("small", 0), ("small", 1), ("southern", 0), ("southern", 1),
                                        ("far", 0)])
def test_sdsm_is_the_poisson_binomial_tail_of_the_fitted_model(command, scratch, table, part):
    if table == "southern":
        path = EXAMPLE
        pairs = table_pairs(path)
    else:
        pairs = SMALL if table == "small" else far_tail_pairs()
        path = write_table(scratch, "t.csv", pairs)
    p = fitted_probabilities(pairs, part)
    nb = neighbours(pairs, part)
    others = sorted(neighbours(pairs, 1 - part))
    edges = backbone_edges(command, scratch, path, "--project", f"part{part + 1}", "--backbone", "sdsm",
                           "--alpha", "1")
    assert set(edges) == {tuple(sorted((u, v))) for u, v in itertools.combinations(nb, 2) if nb[u] & nb[v]}
    smallest = 1.0
    # On the far graph, the pairs of A or B and one in ten of the others.
    checked = [(pair, row) for i, (pair, row) in enumerate(sorted(edges.items()))
               if table != "far" or i % 10 == 0 or {"A", "B"} & set(pair)]
    for (u, v), row in checked:
        q = [p[u][w] * p[v][w] for w in others]
        k = len(nb[u] & nb[v])
        assert int(row["observed"]) == k
        assert float(row["expected"]) == pytest.approx(sum(q), rel=1e-8), (u, v)
        expected = poisson_binomial_tail(q, k)
        assert float(row["p_value"]) == pytest.approx(expected, rel=1e-7), (u, v, k)
        smallest = min(smallest, expected)
    if table == "far":
        assert smallest < 1e-17
        assert float(edges[("A", "B")]["p_value"]) == pytest.approx(smallest, rel=1e-7)


def dense_pairs(seed, people, events):
    """Each person goes to each event with a probability of their two weights' product,
    so that pairs share many events and the counts' deviations pass 3."""
    rng = random.Random(seed)
    person = [rng.uniform(0.3, 0.95) for _ in range(people)]
    event = [rng.uniform(0.3, 0.95) for _ in range(events)]
    return sorted((f"p{i}", f"e{j}") for i, a in enumerate(person) for j, b in enumerate(event)
                  if rng.random() < a * b)


def test_sdsm_normal_tails_stay_within_their_bound_of_the_exact_ones(command, scratch):
    """--tail normal, the refined normal approximation: within 0.1 / s^2 of the exact tail
    (s^2 the variance of the pair's count under the fitted model) where s is past 3, with
    the same edges and expected counts."""
    pairs = dense_pairs(3, 40, 90)
    path = write_table(scratch, "dense.csv", pairs)
    args = ["--project", "part1", "--backbone", "sdsm", "--alpha", "1"]
    exact = backbone_edges(command, scratch, path, *args)
    normal = backbone_edges(command, scratch, path, *args, "--tail", "normal")
    assert set(normal) == set(exact)
    p = fitted_probabilities(pairs, 0)
    others = sorted(neighbours(pairs, 1))
    checked = 0
    for (u, v), row in exact.items():
        q = [p[u][w] * p[v][w] for w in others]
        variance = sum(x * (1 - x) for x in q)
        assert float(normal[(u, v)]["expected"]) == pytest.approx(float(row["expected"]), rel=1e-12)
        if variance < 9:
            continue
        checked += 1
        assert abs(float(normal[(u, v)]["p_value"]) - float(row["p_value"])) <= 0.1 / variance, (u, v)
    assert checked > len(exact) / 2


def test_sdsm_says_how_well_it_fits_the_degrees(command):
    result = command.run([EXAMPLE, "--project", "part2", "--backbone", "sdsm", "--estimate"])
    text = result.stdout.decode() + result.stderr.decode()
    found = re.search(r"sdsm fits the degrees of (\d+) x (\d+) classes within (\S+) of every degree", text)
    assert found, text
    # Southern Women, projected on the events: the events' degrees take 8 values, the women's 7.
    assert (found.group(1), found.group(2)) == ("8", "7")
    assert float(found.group(3)) < 1e-9
