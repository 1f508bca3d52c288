"""Progress on a terminal: the share of the input read (of the compressed bytes for a
compressed table) with its rate, the share of the rows the plugin's run has made into
edges, the share of nodes and edges written; at most ten redraws a second, the line
wiped before the summary, and nothing of it on a pipe."""
import gzip
import os
import pty
import re
import subprocess
import time

import pytest

from e2e import read_bytes

ROWS = 600000


@pytest.fixture(scope="module")
def table(tmp_path_factory):
    folder = tmp_path_factory.mktemp("progress")
    path = folder / "t.csv"
    with open(path, "w") as f:
        f.write("p1,p2,w\n")
        f.writelines(f"a{(i * 7919) % 60000},b{(i * 31) % 7000},{i % 1000 / 8}\n" for i in range(ROWS))
    with open(path, "rb") as plain, gzip.open(folder / "t.csv.gz", "wb", compresslevel=1) as packed:
        packed.write(plain.read())
    return str(path)


def on_terminal(command, args):
    """Runs the command with standard error on a pseudo-terminal; answers the exit status,
    the redraws (each with the time it arrived) and what came after the last one."""
    master, slave = pty.openpty()
    env = {k: v for k, v in os.environ.items() if k != "MARVOLA_PLUGIN_PATH"}
    start = time.monotonic()
    proc = subprocess.Popen([command.path, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=slave, env=env)
    os.close(slave)
    pieces = []
    while True:
        try:
            piece = os.read(master, 65536)
        except OSError:  # the terminal's other end closed
            break
        if not piece:
            break
        pieces.append((time.monotonic() - start, piece))
    os.close(master)
    status = proc.wait(timeout=600)
    seen = b"".join(piece for _, piece in pieces)
    return status, seen, time.monotonic() - start


def shares(seen, pattern):
    return [int(m) for m in re.findall(pattern, seen)]


@pytest.mark.parametrize("compressed", [False, True], ids=["plain", "gzip"])
def test_shares_rise_and_the_line_is_wiped(command, table, tmp_path, compressed):
    source = table + ".gz" if compressed else table
    out = str(tmp_path / "o.graphml")
    status, seen, elapsed = on_terminal(command, [source, "-o", out])
    assert status == 0, seen
    draws = seen.count(b"\rdyadform: ")
    # Every redraw ends by wiping the rest of the line, and the last one is wiped before
    # the summary, which stands alone on its line.
    assert seen.count(b"\x1b[K\r\x1b[Kdyadform: %d rows read" % ROWS) == 1, seen[-400:]
    assert seen.endswith(b"(graphml)\r\n")
    assert draws <= 10 * elapsed + 1, (draws, elapsed)

    size = os.path.getsize(source) / 2**20
    of = rb"reading (\d+)% of ([\d.]+) MiB" + (b" gzip" if compressed else b"")
    reading = re.findall(of, seen)
    assert reading, seen[:400]
    # Of the bytes on disk: the compressed file's size, not the text's.
    assert all(abs(float(total) - size) < 0.1 * size + 0.1 for _, total in reading), (reading, size)
    steps = {
        "reading": [int(share) for share, _ in reading],
        "running": shares(seen, rb"running Dyadform: (\d+)%% of %d rows made into edges" % ROWS),
        "writing": shares(seen, rb"writing (\d+)% of \d+ nodes and edges"),
    }
    for name, values in steps.items():
        assert values == sorted(values), (name, values)
        assert all(0 <= v <= 100 for v in values)
    assert len(set(steps["reading"] + steps["running"] + steps["writing"])) >= 2, seen
    # The steps come in the order of the run.
    order = [seen.find(b"reading"), seen.find(b"building the graph"), seen.find(b"running Dyadform"),
             seen.find(b"writing")]
    assert order == sorted(order) and order[0] >= 0, order
    # Watching the run changes nothing of what it makes.
    unwatched = str(tmp_path / "unwatched.graphml")
    command.convert(["-q", source, "-o", unwatched])
    assert read_bytes(out) == read_bytes(unwatched)


def test_nothing_but_the_summary_on_a_pipe(command, table, tmp_path):
    result = command.convert([table, "-o", str(tmp_path / "o.csv")])
    assert re.fullmatch(rb"dyadform: %d rows read; 60000 \+ 7000 nodes \(p1, p2\), %d edges, \d+ pairs met more "
                        rb"than once; written to \S+ \(csv\)\n" % (ROWS, ROWS), result.stderr), result.stderr


def test_a_failure_starts_on_a_line_of_its_own(command, table, tmp_path):
    status, seen, _ = on_terminal(command, [table, "--part1", "p1", "--edge", "w", "--edges", "merge",
                                            "--aggregate", "list", "-o", str(tmp_path / "o.svg")])
    assert status == 1
    message = b"dyadform: the graph has 67000 nodes; an SVG drawing is made for at most 500"
    assert message in seen
    before = seen[:seen.index(message)]
    assert before == b"" or before.endswith(b"\r\x1b[K"), before[-200:]
