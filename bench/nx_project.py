#!/usr/bin/python3
"""The networkx peer of `dyadform --project`: nx_project.py IN.csv OUT.csv PART [WEIGHT]

Reads the first two columns of IN.csv as the two parts, builds the simple two-part graph
(a pair met twice is one edge), projects it on PART (1 or 2) with networkx's
weighted_projected_graph (count, the default), collaboration_weighted_projected_graph
(newman) or overlap_weighted_projected_graph (jaccard), and writes the edge list
"source,target,weight" to OUT.csv. Prints one line of phase timings on standard error.
"""
import csv
import sys
import time

import networkx as nx
from networkx.algorithms import bipartite


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    source, out, part = sys.argv[1], sys.argv[2], int(sys.argv[3]) - 1
    weight = sys.argv[4] if len(sys.argv) == 5 else "count"
    t0 = time.perf_counter()
    g = nx.Graph()
    with open(source, newline="", encoding="utf-8") as f:
        rows = csv.reader(f)
        next(rows)
        for row in rows:
            a, b = (0, row[0]), (1, row[1])
            g.add_edge(a, b)
    for n in g:
        g.nodes[n]["bipartite"] = n[0]
    t1 = time.perf_counter()
    nodes = [n for n in g if n[0] == part]
    if weight == "count":
        p = bipartite.weighted_projected_graph(g, nodes)
    elif weight == "newman":
        p = bipartite.collaboration_weighted_projected_graph(g, nodes)
    else:
        p = bipartite.overlap_weighted_projected_graph(g, nodes)
    t2 = time.perf_counter()
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["source", "target", "weight"])
        w.writerows((u[1], v[1], d["weight"]) for u, v, d in p.edges(data=True))
    t3 = time.perf_counter()
    print(f"peer=networkx build_s={t1 - t0:.2f} project_s={t2 - t1:.2f} write_s={t3 - t2:.2f} "
          f"nodes={p.number_of_nodes()} edges={p.number_of_edges()}", file=sys.stderr)


if __name__ == "__main__":
    main()
