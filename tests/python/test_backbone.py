"""The module's backbones: project()'s backbone, alpha and correction keywords, the
p-values beside the weights against scipy and against the command's own output, and the
keywords' refusals in the module's terms."""
import csv
import os

import numpy as np
import pytest
from scipy import stats

import dyadform

SOUTHERN = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "southern_women.csv")


@pytest.mark.parametrize("part", [0, 1])
def test_p_values_are_the_hypergeometric_tail(part):
    graph = dyadform.read_csv(SOUTHERN)
    projection = graph.project(part, backbone="fixedrow", alpha=1)
    assert (projection.backbone, projection.alpha, projection.correction) == ("fixedrow", 1.0, "none")
    sources, targets = projection.sources.tolist(), projection.targets.tolist()
    nodes = projection.nodes.tolist()
    # Each projected node's neighbours, from the two-part graph's own arrays.
    ends = {}
    for s, t in zip(graph.sources.tolist(), graph.targets.tolist()):
        mine, other = (s, t) if graph.node_parts[s] == part else (t, s)
        ends.setdefault(mine, set()).add(other)
    total = int((graph.node_parts == 1 - part).sum())
    want = []
    for u, v in zip(sources, targets):
        a, b = ends[nodes[u]], ends[nodes[v]]
        want.append(stats.hypergeom.sf(len(a & b) - 1, total, len(a), len(b)))
    np.testing.assert_allclose(projection.p_values, want, rtol=1e-9)
    assert projection.p_values.dtype == np.float64 and projection.p_values.size == projection.edge_count
    np.testing.assert_array_equal(projection.shared, projection.weights)
    degree = {n: len(s) for n, s in ends.items()}
    np.testing.assert_allclose(projection.expected,
                               [degree[nodes[u]] * degree[nodes[v]] / total for u, v in zip(sources, targets)],
                               rtol=1e-12)


@pytest.mark.parametrize("keywords,args", [
    ({"backbone": "fixedrow"}, ["--backbone", "fixedrow"]),
    ({"backbone": "fixedcol", "alpha": 0.2}, ["--backbone", "fixedcol", "--alpha", "0.2"]),
    ({"backbone": "disparity", "weight": "newman", "alpha": 0.3, "correction": "fdr"},
     ["--backbone", "disparity", "--weight", "newman", "--alpha", "0.3", "--correction", "fdr"]),
    ({"backbone": "sdsm", "alpha": 0.5, "tail": "normal"}, ["--backbone", "sdsm", "--alpha", "0.5", "--tail", "normal"]),
])
def test_the_module_keeps_the_commands_edges(command, tmp_path, keywords, args):
    out = tmp_path / "p.csv"
    command(SOUTHERN, "-q", "--project", "part1", *args, "-o", str(out))
    with open(out, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    projection = dyadform.read_csv(SOUTHERN).project(0, **keywords)
    texts = projection.node_texts
    got = [(texts[u], texts[v], p) for u, v, p in
           zip(projection.sources.tolist(), projection.targets.tolist(), projection.p_values.tolist())]
    assert got == [(r["source"], r["target"], float(r["p_value"])) for r in rows]
    assert (projection.expected is None) == (keywords["backbone"] == "disparity")


def test_without_a_backbone_there_are_no_p_values():
    projection = dyadform.read_csv(SOUTHERN).project(1)
    assert (projection.backbone, projection.alpha, projection.p_values, projection.expected) == (None, None, None,
                                                                                                 None)


@pytest.mark.parametrize("keywords,message", [
    ({"backbone": "nope"}, "backbone takes fixedrow, sdsm, fixedcol, fixedfill, fdsm or disparity"),
    ({"backbone": "fixedrow", "alpha": 0}, "alpha takes a number above 0 and at most 1"),
    ({"backbone": "fixedrow", "correction": "bh"}, "correction takes none, bonferroni, holm or fdr"),
    ({"backbone": "fixedrow", "min_weight": 2}, "min_weight and backbone do not go together"),
    ({"tail": "normal"}, "tail goes with backbone"),
    ({"backbone": "fixedrow", "tail": "normal"}, "tail goes with backbone=\"sdsm\" only"),
    ({"backbone": "sdsm", "tail": "approximate"}, "tail takes exact or normal"),
])
def test_keywords_are_refused_in_the_modules_terms(keywords, message):
    graph = dyadform.read_csv(SOUTHERN)
    with pytest.raises(ValueError, match=message):
        graph.project(0, **keywords)


@pytest.mark.parametrize("keywords,args", [
    ({"trials": 300, "seed": 5}, ["--trials", "300", "--seed", "5"]),
    ({}, []),
    ({"trials": 200, "correction": "fdr", "alpha": 0.5}, ["--trials", "200", "--correction", "fdr", "--alpha", "0.5"]),
])
def test_fdsm_keeps_the_commands_edges_with_its_samples(command, tmp_path, keywords, args):
    out = tmp_path / "f.csv"
    command(SOUTHERN, "-q", "--project", "part2", "--backbone", "fdsm", *args, "-o", str(out))
    with open(out, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    projection = dyadform.read_csv(SOUTHERN).project(1, backbone="fdsm", **keywords)
    texts = projection.node_texts
    got = [(texts[u], texts[v], p, e) for u, v, p, e in
           zip(projection.sources.tolist(), projection.targets.tolist(), projection.p_values.tolist(),
               projection.expected.tolist())]
    assert got == [(r["source"], r["target"], float(r["p_value"]), float(r["expected"])) for r in rows]
    assert rows


def test_fdsm_written_from_the_module_is_the_commands_file(command, tmp_path):
    expected, written = tmp_path / "c.graphml", tmp_path / "m.graphml"
    command(SOUTHERN, "-q", "--project", "part1", "--backbone", "fdsm", "--trials", "150", "--seed", "9", "-o",
            str(expected))
    dyadform.read_csv(SOUTHERN).project(0, backbone="fdsm", trials=150, seed=9).write(written)
    assert written.read_bytes() == expected.read_bytes()


@pytest.mark.parametrize("keywords,message", [
    ({"trials": 10}, 'trials goes with backbone="fdsm"'),
    ({"backbone": "fixedrow", "trials": 10}, 'trials goes with backbone="fdsm"'),
    ({"backbone": "sdsm", "seed": 2}, 'seed goes with the HTML format, .* and with backbone="fdsm"'),
    ({"backbone": "fdsm", "trials": 0}, "trials takes a whole number from 1"),
    ({"backbone": "fdsm", "seed": -1}, "seed takes a whole number from 0"),
])
def test_sampling_keywords_are_refused_in_the_modules_terms(keywords, message):
    graph = dyadform.read_csv(SOUTHERN)
    with pytest.raises(ValueError, match=message):
        graph.project(0, **keywords)
