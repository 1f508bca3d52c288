"""Standard input is read when no file is named and it is not a terminal; a named file
wins over it; on a terminal, forgetting the file is the usage error it always was."""
import os
import pty
import subprocess

from e2e import EXAMPLE, read_bytes

TABLE = b"a,b\nx,y\nz,y\n"


def test_no_file_named_reads_standard_input(command):
    named = command.convert(["-q", "-", "-f", "csv"], stdin=TABLE)
    unnamed = command.convert(["-f", "csv"], stdin=TABLE)
    assert unnamed.stdout == named.stdout
    assert named.stdout.startswith(b"source,target,viewMetric,label") and named.stdout.count(b"\n") == 3
    assert unnamed.stderr.decode().startswith("dyadform: 2 rows read;")
    # An empty standard input is an empty table, as an empty file is.
    empty = command.run(["-f", "csv"], stdin=b"")
    assert (empty.returncode, empty.stderr) == (
        1, b"dyadform: <stdin>:1:1: the input is empty; it needs a header row naming the columns\n")


def test_a_named_file_wins_over_standard_input(command):
    plain = command.convert(["-q", EXAMPLE, "-f", "csv"], stdin=None)
    with_stdin = command.convert(["-q", EXAMPLE, "-f", "csv"], stdin=TABLE)
    assert with_stdin.stdout == plain.stdout
    assert with_stdin.stdout.count(b"\n") == 90


def test_on_a_terminal_no_file_is_a_usage_error(command):
    master, slave = pty.openpty()
    try:
        env = {k: v for k, v in os.environ.items() if k != "MARVOLA_PLUGIN_PATH"}
        result = subprocess.run([command.path, "-f", "csv"], stdin=slave, capture_output=True, env=env,
                                timeout=60)
    finally:
        os.close(slave)
        os.close(master)
    assert result.returncode == 2
    assert result.stderr == (b"dyadform: no input file; name a CSV file (or - for standard input); "
                             b"see dyadform --help\n")
    assert result.stdout == b""
    # --list needs no input either way.
    assert command.run(["--list"], stdin=read_bytes(EXAMPLE)).returncode == 0
