"""What a long session needs of the module: repeated calls that give their memory back,
and Ctrl-C that stops a call and leaves no file behind."""
import gc
import os
import signal
import threading
import time

import numpy as np
import pytest

import dyadform


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def columns(rows):
    index = np.arange(rows, dtype=np.int64)
    return {"p": index % 5000, "q": (index * 7919) % 997, "w": index / 3.0}


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer holds freed memory back (its quarantine): the size says nothing")
def test_repeated_calls_do_not_grow_the_process(tmp_path):
    path = str(tmp_path / "table.csv")
    dyadform.from_columns(columns(40_000)).write(path)
    table = columns(40_000)

    def one_round():
        graph = dyadform.read_csv(path, part1="source", part2="target", edge="w", node_attrs="label=count-distinct")
        arrays = (graph.sources, graph.values, graph.node_texts, graph.labels, graph.node_attrs)
        merged = dyadform.from_columns(table, edges="merge")
        projection = merged.project(1, weight="newman")
        kept = (projection.weights, projection.node_texts, merged.biadjacency("value"))
        merged.write(tmp_path / "out.graphml")
        projection.write(tmp_path / "projection.json")
        del graph, arrays, merged, projection, kept
        gc.collect()

    def settled():
        # What the rounds let go is freed on the module's own thread, which a busy machine
        # may not have run yet.
        dyadform._core.wait_for_freeing()
        return resident_bytes()

    # Each thread of a run's pool allocates from a malloc arena of its own, which keeps
    # what it was given back for the next thread to take: the process grows over the first
    # rounds until every arena holds its share, then stays. Warm up until it has stopped.
    before = settled()
    for _ in range(8):
        for _ in range(5):
            one_round()
        after = settled()
        if after - before < 2 ** 20:
            break
        before = after
    for _ in range(12):
        one_round()
    grown = settled() - before
    # One round holds some 15 MB; a graph or a table kept per round would add it 12 times.
    assert grown < 8 * 2 ** 20, f"the process grew by {grown / 2 ** 20:.1f} MiB over 12 rounds"


def interrupt_soon(started):
    """Sends SIGINT to this process once `started` is set."""
    def send():
        started.wait()
        os.kill(os.getpid(), signal.SIGINT)

    thread = threading.Thread(target=send)
    thread.start()
    return thread


@pytest.fixture(scope="module")
def large():
    return dyadform.from_columns(columns(400_000))


def test_ctrl_c_during_a_write_leaves_no_file(large, tmp_path):
    target = tmp_path / "large.graphml"
    started = threading.Event()
    thread = interrupt_soon(started)
    with pytest.raises(KeyboardInterrupt):
        started.set()
        large.write(target)
        # Had the signal come after the write, it would be raised here: the file exists.
        assert not target.exists()
    thread.join()
    assert list(tmp_path.iterdir()) == []
    # The handler of Python is in place again: a second Ctrl-C is a KeyboardInterrupt too.
    # (Had the file's own handler stayed, this would end the process.)
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(5)


def test_ctrl_c_during_a_run_stops_it(tmp_path):
    path = str(tmp_path / "table.csv")
    dyadform.from_columns(columns(400_000)).write(path)
    started = threading.Event()
    thread = interrupt_soon(started)
    with pytest.raises(KeyboardInterrupt):
        started.set()
        dyadform.read_csv(path).project(0)
    thread.join()
    assert dyadform.read_csv(path).edge_count == 400_000


def test_calls_from_several_threads_at_once(tmp_path):
    """The GIL is let go during the runs, so they overlap; each gives its own graph."""
    from concurrent.futures import ThreadPoolExecutor

    from graphs import assert_same_graph

    paths = []
    for k in range(4):
        path = str(tmp_path / f"t{k}.csv")
        dyadform.from_columns({"p": np.arange(30_000) % (100 + k), "q": np.arange(30_000) % 7,
                               "w": np.arange(30_000) * 0.5}).write(path)
        paths.append(path)
    with ThreadPoolExecutor(max_workers=4) as pool:
        graphs = list(pool.map(lambda path: dyadform.read_csv(path, part1="source", part2="target"), paths * 3))
    for k, graph in enumerate(graphs):
        assert_same_graph(graph, dyadform.read_csv(paths[k % 4], part1="source", part2="target"))
        assert graph.part_sizes == (100 + k % 4, 7) and graph.edge_count == 30_000


class Endless:
    """A file object that never ends: a header, then `pattern` again and again."""

    def __init__(self, pattern):
        self.header = b"a,b\n"
        self.block = pattern * ((1 << 20) // len(pattern))

    def readinto(self, buffer):
        data, self.header = (self.header, b"") if self.header else (self.block, None)
        n = min(len(buffer), len(data))
        buffer[:n] = data[:n]
        return n


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer reserves more address space than the limit allows")
@pytest.mark.parametrize("pattern", [b"x,y\n", b"x"], ids=["endless rows", "an endless cell"])
def test_memory_running_out_says_what_ran_out(pattern):
    """Under an address-space limit, a table that never ends is a MemoryError that says
    what was being done, not std::bad_alloc nor the CSV library's words."""
    import resource
    import subprocess
    import sys
    import textwrap

    script = textwrap.dedent(f"""
        import resource, sys
        sys.path[:0] = {sys.path!r}
        import dyadform
        from test_resources import Endless
        with open("/proc/self/statm") as f:
            used = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + (384 << 20), resource.RLIM_INFINITY))
        try:
            dyadform.read_csv(Endless({pattern!r}))
        except MemoryError as error:
            print(error)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300,
                          cwd=os.path.dirname(os.path.abspath(__file__)))
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("out of memory while reading the table (<file>); nothing was kept. Try a smaller"), \
        done.stdout


# The framework's graph of a table, and a two-part graph let go, are freed on a thread of
# the module's own after the call returns; the process may end or fork meanwhile.
AFTER_A_LARGE_RUN = {
    "exit": """
        graph = dyadform.from_columns(columns(400_000))
        kept = graph.sources
        del graph
        print("done")
    """,
    "exit without letting go": """
        graph = dyadform.read_csv(sys.argv[1])
        print("done")
    """,
    "fork": """
        dyadform.from_columns(columns(400_000))
        pid = os.fork()
        if pid == 0:
            # The child has no copy of the freeing thread: its runs must not wait for it.
            graph = dyadform.from_columns(columns(1000), edges="merge")
            os._exit(0 if graph.edge_count == 1000 else 3)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0, status
        assert dyadform.read_csv(sys.argv[1]).edge_count == 400_000
        print("done")
    """,
}


@pytest.mark.parametrize("script", AFTER_A_LARGE_RUN.values(), ids=AFTER_A_LARGE_RUN.keys())
def test_the_process_ends_or_forks_while_a_graph_is_freed(script, tmp_path):
    import subprocess
    import sys
    import textwrap

    path = str(tmp_path / "table.csv")
    dyadform.from_columns(columns(400_000)).write(path)
    program = textwrap.dedent(f"""
        import os, sys
        sys.path[:0] = {sys.path!r}
        import dyadform
        from test_resources import columns
    """) + textwrap.dedent(script)
    # The time bound only stops a hang (a child waiting for a thread it has not).
    done = subprocess.run([sys.executable, "-c", program, path], capture_output=True, text=True, timeout=300,
                          cwd=os.path.dirname(os.path.abspath(__file__)))
    assert (done.returncode, done.stdout, done.stderr) == (0, "done\n", "")
