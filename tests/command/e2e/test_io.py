"""Standard input and output, delimiters, the summary line, replacing an existing output,
progress on a terminal, and --list, --help, --version."""
import os
import pty
import re
import subprocess
import time

from e2e import case_file, fixture, read_bytes

# What the command writes for quoting.csv as a CSV edge list.
QUOTING_CSV = case_file("quoting-csv", "expected.csv")


def test_standard_input_and_output(command):
    result = command.run(["-", "-f", "csv", "-q"], stdin=read_bytes(fixture("quoting.csv")))
    assert result.returncode == 0, result.stderr
    assert result.stdout == read_bytes(QUOTING_CSV)
    assert result.stderr == b""


def test_delimiters(command):
    tsv = fixture("two_columns.tsv")
    by_extension = command.run(["-q", tsv, "-f", "csv"])
    piped = command.run(["-q", "-", "-f", "csv", "--delimiter", "tab"], stdin=read_bytes(tsv))
    assert by_extension.returncode == 0, by_extension.stderr
    assert by_extension.stdout == piped.stdout
    assert by_extension.stdout.splitlines()[1] == b"a,b,0,a->b,n0,n1"
    semicolons = command.run(["-q", "-", "-f", "csv", "-d", ";"], stdin=b"x;y;z\n1;2,5;3\n")
    assert semicolons.stdout.splitlines()[1] == b'1,"2,5",3,"1->2,5",n0,n1'


def test_summary_counts_repeated_pairs(command, scratch):
    result = command.run(["-", "-o", os.path.join(scratch, "r.json")], stdin=b"a,b\nx,y\nx,y\nx,y\nz,y\nz,y\nz,w\n")
    assert result.returncode == 0, result.stderr
    assert "6 rows read; 2 + 2 nodes (a, b), 6 edges, 2 pairs met more than once" in result.stderr.decode()


def test_existing_output_replaced_whole(command, scratch):
    out = os.path.join(scratch, "o.csv")
    with open(out, "w") as f:
        f.write("x" * 100000)
    os.chmod(out, 0o640)
    command.convert(["-q", fixture("quoting.csv"), "-o", out])
    assert read_bytes(out) == read_bytes(QUOTING_CSV)
    assert os.stat(out).st_mode & 0o777 == 0o640
    assert os.listdir(scratch) == ["o.csv"]


def run_on_terminal(command, args, chunks):
    """Runs the command with standard error on a pseudo-terminal, feeding standard input
    chunk by chunk with a pause between; answers (exit code, what the terminal got)."""
    master, slave = pty.openpty()
    env = dict(os.environ)
    env.pop("MARVOLA_PLUGIN_PATH", None)
    proc = subprocess.Popen([command.path] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=slave,
                            env=env)
    os.close(slave)
    for chunk in chunks:
        proc.stdin.write(chunk)
        proc.stdin.flush()
        time.sleep(0.4)
    proc.stdin.close()
    seen = b""
    while True:
        try:
            piece = os.read(master, 4096)
        except OSError:  # the terminal's other end closed
            break
        if not piece:
            break
        seen += piece
    os.close(master)
    return proc.wait(timeout=60), seen


ROWS = [b"a,b\n", b"x,y\n", b"z,y\n", b"z,w\n", b"v,w\n"]


def test_progress_on_a_terminal_cleared_before_the_summary(command, scratch):
    code, seen = run_on_terminal(command, ["-", "-o", os.path.join(scratch, "p.csv")], ROWS)
    assert code == 0, seen
    assert b"\rdyadform: reading" in seen
    # The progress line is wiped, and the summary starts on a clean line.
    assert b"\r\x1b[Kdyadform: 4 rows read" in seen


def test_quiet_on_a_terminal_and_no_progress_elsewhere(command, scratch):
    code, seen = run_on_terminal(command, ["-q", "-", "-o", os.path.join(scratch, "q.csv")], ROWS)
    assert (code, seen) == (0, b"")
    # Not a terminal: the summary alone.
    piped = command.run(["-", "-o", os.path.join(scratch, "r.csv")], stdin=b"".join(ROWS))
    assert b"\r" not in piped.stderr


def test_list(command):
    listed = command.run(["--list"])
    assert listed.returncode == 0, listed.stderr
    text = listed.stdout.decode()
    assert "Dyadform  (Algorithm, group General, release 1.0" in text
    for parameter in ("Node property 1", "Node property 2", "Edge property"):
        assert f'parameter "{parameter}": mvl::PropertyInterface*' in text


def test_help_and_version(command):
    helped = command.run(["--help"])
    assert helped.returncode == 0
    assert "Usage: dyadform [options] [INPUT]" in helped.stdout.decode()
    assert "Examples:" in helped.stdout.decode()
    version = command.run(["--version"])
    assert version.returncode == 0
    assert re.match(r"^dyadform \d+\.\d+\.\d+\n$", version.stdout.decode())
