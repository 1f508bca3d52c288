"""Progress on a terminal: the share of the input read (of the compressed bytes for a
compressed table) with its rate, the share of the rows the plugin's run has made into
edges, the share of nodes and edges written; at most ten redraws a second besides the
first draw of each step, the line cut to the terminal's width and wiped before the
summary, and nothing of it on a pipe.

Nothing here depends on how fast the machine is: a bound on redraws is checked against
the time the run took, and a reading that must be seen in several draws is fed through
a pipe piece by piece, each piece sent once the draw of the one before has arrived."""
import fcntl
import gzip
import os
import pty
import re
import struct
import subprocess
import termios
import threading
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


# The steps whose first draw is made at once, whenever the line was last drawn.
STEP_DRAW = re.compile(rb"\rdyadform: (?:building the graph of|running Dyadform on|writing \d+ edges)")
READING_DRAW = re.compile(rb"\rdyadform: reading[^\r]*")


def on_terminal(command, args, columns=200, feed=None):
    """Runs the command with standard error on a pseudo-terminal `columns` wide; answers
    the exit status, what the terminal got, and the seconds the run took at most.

    With `feed` (a list of byte strings), standard input is a pipe: the first piece is
    sent at once, and each next one a tenth of a second after a new reading draw has
    arrived, so that every piece is read in a draw of its own however fast the machine."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    env = {k: v for k, v in os.environ.items() if k != "MARVOLA_PLUGIN_PATH"}
    start = time.monotonic()
    proc = subprocess.Popen([command.path, *args], stdin=subprocess.DEVNULL if feed is None else subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=slave, env=env)
    os.close(slave)
    seen = bytearray()
    drawn = threading.Condition()

    def feeder():
        for k, piece in enumerate(feed):
            if k > 0:
                with drawn:
                    # A generous bound: the draw comes as soon as the piece is read.
                    drawn.wait_for(lambda: len(READING_DRAW.findall(seen)) >= k, timeout=120)
                time.sleep(0.11)
            proc.stdin.write(piece)
            proc.stdin.flush()
        proc.stdin.close()

    thread = threading.Thread(target=feeder) if feed is not None else None
    if thread:
        thread.start()
    while True:
        try:
            piece = os.read(master, 65536)
        except OSError:  # the terminal's other end closed
            break
        if not piece:
            break
        with drawn:
            seen += piece
            drawn.notify_all()
    os.close(master)
    status = proc.wait(timeout=600)
    if thread:
        thread.join()
    return status, bytes(seen), time.monotonic() - start


def shares(seen, pattern):
    return [int(m) for m in re.findall(pattern, seen)]


def check_redraw_rate(seen, elapsed):
    """Ten redraws a second at most, besides the first draw of each step, made at once."""
    draws = seen.count(b"\rdyadform: ")
    steps = len(STEP_DRAW.findall(seen))
    assert draws - steps <= 10 * elapsed + 1, (draws, steps, elapsed)


@pytest.mark.parametrize("compressed", [False, True], ids=["plain", "gzip"])
def test_shares_rise_and_the_line_is_wiped(command, table, tmp_path, compressed):
    source = table + ".gz" if compressed else table
    out = str(tmp_path / "o.graphml")
    status, seen, elapsed = on_terminal(command, [source, "-o", out])
    assert status == 0, seen
    # Every redraw ends by wiping the rest of the line, and the last one is wiped before
    # the summary, which stands alone on its line.
    assert seen.count(b"\x1b[K\r\x1b[Kdyadform: %d rows read" % ROWS) == 1, seen[-400:]
    assert seen.endswith(b"(graphml)\r\n")
    check_redraw_rate(seen, elapsed)

    size = os.path.getsize(source) / 2**20
    of = rb"reading (\d+)% of ([\d.]+) MiB" + (b" gzip" if compressed else b"")
    reading = re.findall(of, seen)
    # The codec is named from the first draw on, and every reading draw has a share.
    assert len(reading) == len(READING_DRAW.findall(seen)) >= 1, READING_DRAW.findall(seen)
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


@pytest.mark.parametrize("compressed", [False, True], ids=["plain", "gzip"])
def test_a_reading_from_a_pipe_shows_the_bytes_so_far(command, table, tmp_path, compressed):
    data = read_bytes(table + ".gz" if compressed else table)
    count = 5
    step = len(data) // count + 1
    pieces = [data[k:k + step] for k in range(0, len(data), step)]
    status, seen, elapsed = on_terminal(command, ["-", "-o", str(tmp_path / "o.csv")], feed=pieces)
    assert status == 0, seen[-400:]
    codec = rb" gzip" if compressed else rb""
    draws = READING_DRAW.findall(seen)
    sofar = [float(m) for m in re.findall(rb"\rdyadform: reading, ([\d.]+) MiB%s so far" % codec, seen)]
    # One draw a piece at least, each naming the codec, the count rising to the whole.
    assert len(sofar) == len(draws) >= count, draws
    assert sofar == sorted(sofar) and sofar[-1] > sofar[0], sofar
    check_redraw_rate(seen, elapsed)


def test_the_line_is_cut_to_the_terminal_width(command, table, tmp_path):
    status, seen, _ = on_terminal(command, [table + ".gz", "-o", str(tmp_path / "o.graphml")], columns=30)
    assert status == 0, seen[-400:]
    lines = re.findall(rb"\rdyadform: [^\r\x1b]*", seen)
    assert lines, seen[:400]
    # One column short of the width, so that no terminal wraps it.
    assert all(len(line) - 1 <= 29 for line in lines), [line for line in lines if len(line) > 30]
    assert any(len(line) - 1 == 29 for line in lines), lines
    # The summary after it is not progress, and is kept whole.
    assert b"rows read; 60000 + 7000 nodes (p1, p2)" in seen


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
