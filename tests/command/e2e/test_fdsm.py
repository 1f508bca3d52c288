"""--backbone fdsm against a sampler of the test's own: the p-values and the expected
counts of Southern Women's projections agree with those of an edge-swap chain written
here, within Monte-Carlo error; one seed gives the same bytes on any number of threads;
--trials and --seed are refused where nothing samples."""
import math
import os
import random
import re
from collections import defaultdict

import pytest

from e2e import EXAMPLE, read_bytes, read_csv
from test_backbone import random_pairs, table_pairs, write_table


def swap_chain_counts(pairs, part, samples, spacing, seed):
    """For each pair of nodes of `part` that share a neighbour: its count of shared
    neighbours, how many samples share at least as many, and the samples' counts. The
    samples are every `spacing` steps of the edge-swap chain (two edges a-x, b-y become
    a-y, b-x when neither exists), which keeps both degree sequences and whose steps are
    symmetric, so that it draws every graph of those degrees alike in the long run."""
    rng = random.Random(seed)
    edges = [(p[part], p[1 - part]) for p in pairs]
    present = set(edges)
    rows = sorted({a for a, _ in edges})

    def shared_counts():
        neighbours = defaultdict(set)
        for a, x in edges:
            neighbours[a].add(x)
        return {(u, v): len(neighbours[u] & neighbours[v]) for i, u in enumerate(rows) for v in rows[i + 1:]}

    observed = {pair: k for pair, k in shared_counts().items() if k > 0}
    at_least = dict.fromkeys(observed, 0)
    drawn = {pair: [] for pair in observed}
    for _ in range(samples):
        for _ in range(spacing):
            i, j = rng.randrange(len(edges)), rng.randrange(len(edges))
            (a, x), (b, y) = edges[i], edges[j]
            if a == b or x == y or (a, y) in present or (b, x) in present:
                continue
            present.difference_update({(a, x), (b, y)})
            present.update({(a, y), (b, x)})
            edges[i], edges[j] = (a, y), (b, x)
        counts = shared_counts()
        for pair, k in observed.items():
            at_least[pair] += counts[pair] >= k
            drawn[pair].append(counts[pair])
    return observed, at_least, drawn


def fdsm_edges(command, scratch, path, *args):
    """{(source, target) sorted: row dict} of every pair that shares a neighbour (at
    alpha 1 every such pair is kept)."""
    out = os.path.join(scratch, "fdsm.csv")
    command.convert([path, "-q", "--backbone", "fdsm", "--alpha", "1", "-o", out] + list(args))
    rows = read_csv(out)
    return {tuple(sorted(r[:2])): dict(zip(rows[0], r)) for r in rows[1:]}


@pytest.mark.parametrize("part", [0, 1])
def test_p_values_agree_with_an_edge_swap_chain(command, scratch, part):
    pairs = table_pairs(EXAMPLE)
    trials, samples = 4000, 1500
    observed, at_least, drawn = swap_chain_counts(pairs, part, samples, 400, seed=part + 1)
    edges = fdsm_edges(command, scratch, EXAMPLE, "--project", f"part{part + 1}", "--trials", str(trials))
    assert set(edges) == {tuple(sorted(p)) for p in observed}
    for (u, v), k in observed.items():
        row = edges[tuple(sorted((u, v)))]
        assert int(row["observed"]) == k
        mine = float(row["p_value"])
        # The command's p-value is (1 + samples at least as high) / (1 + trials).
        assert round(mine * (1 + trials)) == pytest.approx(mine * (1 + trials), abs=1e-6)
        theirs = (1 + at_least[(u, v)]) / (1 + samples)
        pooled = (mine * trials + theirs * samples) / (trials + samples)
        error = math.sqrt(max(pooled * (1 - pooled), 1e-4) * (1 / trials + 1 / samples))
        assert abs(mine - theirs) <= 5 * error + 2 / samples, (u, v, k, mine, theirs)
        # The expected count is the mean of the samples'.
        counts = drawn[(u, v)]
        mean = sum(counts) / samples
        spread = math.sqrt(sum((c - mean) ** 2 for c in counts) / (samples - 1))
        assert abs(float(row["expected"]) - mean) <= 5 * spread * math.sqrt(1 / trials + 1 / samples) + 1e-9, (
            u, v, row["expected"], mean)


@pytest.mark.parametrize("ext", ["csv", "graphml", "html"])
def test_one_seed_gives_the_same_bytes_on_any_number_of_threads(command, scratch, ext):
    table = write_table(scratch, "r.csv", random_pairs(3, 120, 200, 1500))
    written = {}
    for threads, seed in [("1", "7"), ("8", "7"), ("3", "7"), ("8", "8")]:
        out = os.path.join(scratch, f"t{threads}-s{seed}.{ext}")
        command.convert([table, "-q", "--project", "part1", "--backbone", "fdsm", "--trials", "300", "--seed", seed,
                         "--threads", threads, "-o", out])
        written[threads, seed] = read_bytes(out)
    assert written["1", "7"] == written["8", "7"] == written["3", "7"]
    # Another seed draws other samples.
    assert written["8", "8"] != written["8", "7"]


def test_the_default_seed_is_one_and_the_default_trials_a_thousand(command, scratch):
    chosen = fdsm_edges(command, scratch, EXAMPLE, "--project", "part2", "--seed", "1", "--trials", "1000")
    assert fdsm_edges(command, scratch, EXAMPLE, "--project", "part2") == chosen
    # A p-value is a count of samples over 1001.
    assert all(float(r["p_value"]) * 1001 == pytest.approx(round(float(r["p_value"]) * 1001))
               for r in chosen.values())


def test_the_estimate_says_what_the_samples_cost(command):
    result = command.convert([EXAMPLE, "--project", "part2", "--backbone", "fdsm", "--trials", "500",
                              "--threads", "2", "--estimate"])
    text = result.stdout.decode() + result.stderr.decode()
    # Nothing is sampled: the edges foreseen are the 66 pairs of events that share a woman.
    assert "projection on event: 14 nodes, 66 edges (count)" in text
    assert re.search(r"fdsm draws 500 samples of [0-9.]+( thousand| million| billion)? steps each \(10 curveball "
                     r"trades a projected node, then the sample's co-occurrences\), about [0-9.]+ (ms|s|min|h) on 2 "
                     r"threads \(a sample took [0-9.]+ (ms|s|min|h) here\)", text), text
    assert "those of the 66 pairs that share a neighbour" in text


def test_too_few_trials_for_the_correction_are_told(command, scratch):
    """With 1000 samples no p-value is below 1/1001, and Bonferroni's level for the 91
    pairs of events is 0.05/91: no edge can pass, which the run and the estimate say."""
    out = os.path.join(scratch, "b.csv")
    args = [EXAMPLE, "--project", "part2", "--backbone", "fdsm", "--correction", "bonferroni"]
    result = command.convert(args + ["-o", out])
    # 1 / (1 + 1819) = 0.05 / 91.
    assert ("warning: fdsm's p-values are at least 1 / (1 + 1000 trials), above the level one pair must reach "
            "(bonferroni at 0.05): no edge can be kept; ask for at least 1819 with --trials") in result.stderr.decode()
    assert len(read_csv(out)) == 1
    result = command.convert(args + ["--trials", "1819", "-o", out])
    assert "warning" not in result.stderr.decode()
    estimate = command.convert(args + ["--estimate"]).stdout.decode()
    assert "ask for at least 1819 with --trials" in estimate


@pytest.mark.parametrize("args,message", [
    (["--project", "part1", "--trials", "10"], "--trials goes with --backbone fdsm, the one backbone that samples"),
    (["--project", "part1", "--backbone", "sdsm", "--trials", "10"], "--trials goes with --backbone fdsm"),
    (["--project", "part1", "--backbone", "fdsm", "--trials", "0"], "--trials takes a whole number from 1"),
    (["--project", "part1", "--backbone", "fdsm", "--trials", "many"], "--trials takes a whole number from 1"),
    (["--project", "part1", "--backbone", "fixedrow", "--seed", "3"],
     "--seed goes with the HTML format, the one laid out (.html or --format html), and with --backbone fdsm"),
    (["--seed", "3"], "--seed goes with the HTML format"),
    (["--backbone", "fdsm", "--trials", "10"], "--backbone goes with --project part1 or --project part2"),
])
def test_sampling_options_are_refused_where_nothing_samples(command, args, message):
    result = command.run([EXAMPLE, "-f", "csv"] + args)
    assert result.returncode == 2, result.stderr
    assert message in result.stderr.decode()
