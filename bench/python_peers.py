#!/usr/bin/python3
"""The dyadform Python module beside the paths users take without it, on one table.

    bench/python_peers.py [--runs N] [--build DIR] [--threads T] [--jobs JOB,...] [CSV]

Four jobs, each done by the users' own path (the peer) and by dyadform:

  igraph      CSV -> igraph Graph with names, the boolean type and the edge values:
              pandas read_csv + factorize + igraph.Graph + attributes,
              against dyadform.read_csv(...).to_igraph()
  biadjacency CSV -> scipy CSR biadjacency with its row and column labels:
              pandas read_csv + factorize + coo_matrix(...).tocsr(),
              against dyadform.read_csv(...).biadjacency("count")
  networkx    DataFrame (already read) -> networkx bipartite graph:
              the networkx recipe (add_nodes_from(..., bipartite=0/1), add_edges_from),
              against dyadform.from_pandas(df).to_networkx() (a MultiGraph when some pair
              repeats, as in the generated table) and .to_networkx(multigraph=False),
              the recipe's kind of graph
  projection  CSV -> the part-2 projection's edges with count weights, as arrays:
              pandas + factorize + igraph.Graph + bipartite_projection(multiplicity=True),
              against dyadform.read_csv(...).project(1)

The table's first three columns are part 1, part 2 and the edge value. Without CSV the
10^6-row table of the peers' generator is used (gen_records.py 1e6 1e5 1e4, from PEERS,
default ../shared/peers beside the source tree, written to /tmp/bench-data/medium.csv).

Every run is a process of its own that imports everything first (numpy, pandas, scipy,
networkx, igraph, dyadform), then times its job alone; for the networkx job the
DataFrame is read before the clock starts. The sides of a job run in turn (peer, dyadform,
peer, dyadform, ...), so that a machine whose speed drifts moves both alike. Printed: the
median of the runs' job times, the median of the ratios to the peer's run beside each
(time / peer), and the job's peak memory: the process's peak resident set (from wait4)
less its resident set when the job began. T is dyadform's threads= (default: its own,
the cores the process may use); pin the whole with taskset to choose the cores. dyadform's time is split into the pipeline (read_csv or
from_pandas: reading, the framework's graph, the plugin's run, the result) and the
conversion after it. DIR is the build tree whose python/ holds the module (default
build-release, else build).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


# ---- the jobs, run in a child process


def factorized(pd, path):
    frame = pd.read_csv(path)
    p1, p2, w = frame.columns[:3]
    codes1, names1 = pd.factorize(frame[p1])
    codes2, names2 = pd.factorize(frame[p2])
    return frame, w, codes1, names1, codes2, names2


def peer_igraph(modules, path, frame):
    np, pd, ig = modules["numpy"], modules["pandas"], modules["igraph"]
    frame, w, codes1, names1, codes2, names2 = factorized(pd, path)
    n1 = len(names1)
    # Pairs of Python ints, the form igraph reads fastest.
    edges = list(zip(codes1.tolist(), (codes2 + n1).tolist()))
    graph = ig.Graph(n=n1 + len(names2), edges=edges)
    graph.vs["name"] = names1.tolist() + names2.tolist()
    graph.vs["type"] = [False] * n1 + [True] * len(names2)
    graph.es[w] = frame[w].tolist()
    return {"vertices": graph.vcount(), "edges": graph.ecount()}


def dyadform_igraph(modules, path, frame):
    dyadform = modules["dyadform"]
    start = time.perf_counter()
    two_part = dyadform.read_csv(path, **THREADS)
    pipeline = time.perf_counter() - start
    graph = two_part.to_igraph()
    return {"vertices": graph.vcount(), "edges": graph.ecount(), "pipeline_s": pipeline}


def peer_biadjacency(modules, path, frame):
    np, pd, sparse = modules["numpy"], modules["pandas"], modules["scipy.sparse"]
    frame, w, codes1, names1, codes2, names2 = factorized(pd, path)
    matrix = sparse.coo_matrix((np.ones(len(frame)), (codes1, codes2)), shape=(len(names1), len(names2))).tocsr()
    return {"shape": list(matrix.shape), "stored": int(matrix.nnz), "labels": len(names1) + len(names2)}


def dyadform_biadjacency(modules, path, frame):
    dyadform = modules["dyadform"]
    start = time.perf_counter()
    two_part = dyadform.read_csv(path, **THREADS)
    pipeline = time.perf_counter() - start
    matrix, rows, columns = two_part.biadjacency("count")
    return {"shape": list(matrix.shape), "stored": int(matrix.nnz), "labels": len(rows) + len(columns),
            "pipeline_s": pipeline}


def peer_networkx(modules, path, frame):
    nx = modules["networkx"]
    p1, p2, w = frame.columns[:3]
    graph = nx.Graph()
    graph.add_nodes_from(frame[p1].unique(), bipartite=0)
    graph.add_nodes_from(frame[p2].unique(), bipartite=1)
    graph.add_edges_from((a, b, {w: x}) for a, b, x in zip(frame[p1].tolist(), frame[p2].tolist(), frame[w].tolist()))
    return {"nodes": graph.number_of_nodes(), "edges": graph.number_of_edges()}


def dyadform_networkx(modules, path, frame, **options):
    dyadform = modules["dyadform"]
    start = time.perf_counter()
    two_part = dyadform.from_pandas(frame, **THREADS)
    pipeline = time.perf_counter() - start
    graph = two_part.to_networkx(**options)
    return {"nodes": graph.number_of_nodes(), "edges": graph.number_of_edges(), "pipeline_s": pipeline,
            "kind": type(graph).__name__}


def dyadform_networkx_simple(modules, path, frame):
    return dyadform_networkx(modules, path, frame, multigraph=False)


def peer_projection(modules, path, frame):
    np, pd, ig = modules["numpy"], modules["pandas"], modules["igraph"]
    frame, w, codes1, names1, codes2, names2 = factorized(pd, path)
    n1 = len(names1)
    graph = ig.Graph(n=n1 + len(names2), edges=list(zip(codes1.tolist(), (codes2 + n1).tolist())))
    graph.vs["type"] = [False] * n1 + [True] * len(names2)
    projection = graph.bipartite_projection(types="type", multiplicity=True, which=1)
    edges = np.array(projection.get_edgelist(), dtype=np.uint32)
    weights = np.array(projection.es["weight"])
    return {"nodes": projection.vcount(), "edges": len(edges), "weight_sum": int(weights.sum())}


def dyadform_projection(modules, path, frame):
    dyadform = modules["dyadform"]
    start = time.perf_counter()
    two_part = dyadform.read_csv(path, **THREADS)
    pipeline = time.perf_counter() - start
    projection = two_part.project(1, **THREADS)
    sources, targets, weights = projection.sources, projection.targets, projection.weights
    return {"nodes": projection.node_count, "edges": len(sources), "weight_sum": int(weights.sum()),
            "pipeline_s": pipeline}


JOBS = {
    "igraph": [("peer", peer_igraph), ("dyadform", dyadform_igraph)],
    "biadjacency": [("peer", peer_biadjacency), ("dyadform", dyadform_biadjacency)],
    "networkx": [("peer", peer_networkx), ("dyadform", dyadform_networkx),
                 ("dyadform, multigraph=False", dyadform_networkx_simple)],
    "projection": [("peer", peer_projection), ("dyadform", dyadform_projection)],
}


# dyadform's threads=, from the parent's --threads.
THREADS = {}


def child(job, side, path, threads):
    import importlib

    if threads:
        THREADS["threads"] = int(threads)
    modules = {name: importlib.import_module(name)
               for name in ("numpy", "pandas", "scipy.sparse", "networkx", "igraph", "dyadform")}
    frame = modules["pandas"].read_csv(path) if job == "networkx" else None
    function = dict(JOBS[job])[side]
    before = resident_bytes()
    start = time.perf_counter()
    result = function(modules, path, frame)
    result["job_s"] = time.perf_counter() - start
    result["resident_at_start"] = before
    print(json.dumps(result))


# ---- the parent: runs every job's sides, prints the table


def run_child(job, side, path, build, threads):
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"), PYTHONDONTWRITEBYTECODE="1")
    process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--child", job, side, path,
                                str(threads or "")],
                               stdout=subprocess.PIPE, env=env, text=True)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{job} / {side} failed")
    result = json.loads(output)
    result["peak_job"] = usage.ru_maxrss * 1024 - result["resident_at_start"]
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=None)
    parser.add_argument("--threads", type=int, default=None)
    parser.add_argument("--jobs", default=",".join(JOBS), help="the jobs to run, by name, comma-separated")
    parser.add_argument("--child", nargs=4, help=argparse.SUPPRESS)
    parser.add_argument("csv", nargs="?")
    arguments = parser.parse_args()
    if arguments.child:
        child(*arguments.child)
        return

    build = arguments.build
    if build is None:
        build = next((os.path.join(SOURCE, b) for b in ("build-release", "build")
                      if os.path.isdir(os.path.join(SOURCE, b, "python", "dyadform"))), None)
        if build is None:
            sys.exit("no build tree with python/dyadform; build the release preset (make bench) or give --build")
    path = arguments.csv
    if path is None:
        peers = os.environ.get("PEERS", os.path.join(SOURCE, "..", "shared", "peers"))
        path = "/tmp/bench-data/medium.csv"
        if not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            subprocess.run([sys.executable, os.path.join(peers, "gen_records.py"), "1e6", "1e5", "1e4", path],
                           check=True)

    print(f"table {path}, build {build}, median of {arguments.runs} runs, threads={arguments.threads}")
    print()
    print("| job | path | job s | pipeline s | after s | job peak MiB | time / peer | peak / peer | result |")
    print("|---|---|--:|--:|--:|--:|--:|--:|---|")
    for job in arguments.jobs.split(","):
        sides = JOBS[job]
        runs = {side: [] for side, _ in sides}
        for _ in range(arguments.runs):
            for side, _ in sides:
                runs[side].append(run_child(job, side, path, build, arguments.threads))
        peer = runs[sides[0][0]]
        for side, _ in sides:
            mine = runs[side]
            seconds = statistics.median(r["job_s"] for r in mine)
            peak = statistics.median(r["peak_job"] for r in mine) / 2 ** 20
            ratio = statistics.median(m["job_s"] / p["job_s"] for m, p in zip(mine, peer))
            peak_ratio = statistics.median(m["peak_job"] / p["peak_job"] for m, p in zip(mine, peer))
            pipeline = [r["pipeline_s"] for r in mine if "pipeline_s" in r]
            pipeline_s = statistics.median(pipeline) if pipeline else None
            shown = {k: v for k, v in mine[0].items()
                     if k not in ("job_s", "pipeline_s", "resident_at_start", "peak_job")}
            print(f"| {job} | {side} | {seconds:.3f} | "
                  f"{'' if pipeline_s is None else f'{pipeline_s:.3f}'} | "
                  f"{'' if pipeline_s is None else f'{seconds - pipeline_s:.3f}'} | {peak:.0f} | "
                  f"{ratio:.2f}x | {peak_ratio:.2f}x | {shown} |", flush=True)


if __name__ == "__main__":
    main()
