"""The Southern Women data set of the examples, converted and read back by networkx."""
import os

import pytest

from e2e import EXAMPLE


def test_counts_and_degrees(command, scratch):
    out = os.path.join(scratch, "sw.graphml")
    result = command.convert([EXAMPLE, "-o", out])
    assert result.stderr.decode().strip() == (
        f"dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; "
        f"written to {out} (graphml)")
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    g = nx.read_graphml(out)
    women = [n for n, d in g.nodes(data=True) if d["bipartite"] == 0]
    events = [n for n, d in g.nodes(data=True) if d["bipartite"] == 1]
    assert (len(women), len(events), g.number_of_edges()) == (18, 14, 89)
    degree = {g.nodes[n]["name"]: g.degree(n) for n in g}
    assert (degree["Evelyn Jefferson"], degree["Nora Fayette"], degree["Flora Price"]) == (8, 8, 2)
    assert (degree["E8"], degree["E9"]) == (14, 12)
    labels = [d["label"] for _, _, d in g.edges(data=True)]
    assert "Flora Price->E11" in labels
    assert not g.is_directed()
    assert nx.number_connected_components(g) == 1
