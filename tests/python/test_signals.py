"""The module in the host's process: the program's own signal handlers stay as they were,
and Ctrl-C stops a call at once, also while it waits for input or writes a large file.
Each case runs a child Python and sends it the signal once the child says it is ready; a
timeout guards only against a hang."""
import os
import platform
import signal
import subprocess
import sys
import textwrap

import pytest

import dyadform

HANG_GUARD = 120


def child(script, **kwargs):
    """A child Python running `script`, with this module importable from any folder."""
    package_folder = os.path.dirname(os.path.dirname(os.path.abspath(dyadform.__file__)))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [package_folder, os.environ.get("PYTHONPATH")])))
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(script)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env, **kwargs)


def wait_for_line(process, line):
    got = process.stdout.readline().strip()
    assert got == line, f"the child said {got!r}; its errors: {process.stderr.read()}"


# The numbers of the system calls a wait for input blocks in, for /proc/PID/syscall.
SYSCALLS = {"x86_64": {"read": 0, "openat": 257}, "aarch64": {"read": 63, "openat": 56}}


def wait_until_blocked(process, call):
    """Waits until the child's main thread waits in the system call `call`, so that the
    signal interrupts the wait itself rather than the Python code before it."""
    number = SYSCALLS.get(platform.machine(), {}).get(call)
    if number is None:
        return
    while process.poll() is None:
        try:
            with open(f"/proc/{process.pid}/syscall") as f:
                if f.read().split()[0] == str(number):
                    return
        except OSError:
            # Not ours to look at (ptrace rules): the repeated signals do without.
            return
        os.sched_yield()


def interrupt_until_done(process):
    """Sends SIGINT until the child ends: one may come before the child waits on a system
    call, which only a later one interrupts. Answers what the child printed."""
    for _ in range(HANG_GUARD):
        process.send_signal(signal.SIGINT)
        try:
            # Not communicate(): it would close the child's standard input, an end of input.
            process.wait(timeout=1)
            return process.stdout.read(), process.stderr.read()
        except subprocess.TimeoutExpired:
            pass
    process.kill()
    out, err = process.communicate()
    pytest.fail(f"Ctrl-C did not stop the call; the child said {out!r} {err!r}")


HOST_SIGNALS = ["SIGTERM", "SIGHUP", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGPIPE", "SIGXFSZ"]


def test_the_hosts_signal_handlers_stay(tmp_path):
    """After reading, writing and projecting, each signal still reaches the program's handler."""
    process = child(f"""
        import io, os, signal
        import dyadform
        names = {HOST_SIGNALS!r}
        handled = []
        for name in names:
            signal.signal(getattr(signal, name), lambda number, frame: handled.append(signal.Signals(number).name))
        graph = dyadform.read_csv(io.BytesIO(b"a,b,w\\nx,y,1\\nz,y,2\\n"))
        graph.write("graph.graphml")
        graph.write("graph.csv", nodes="nodes.csv.gz")
        graph.project(0).write("projection.json")
        dyadform.read_csv("graph.csv", part1="source", part2="target")
        for name in names:
            os.kill(os.getpid(), getattr(signal, name))
        print(" ".join(handled))
    """, cwd=tmp_path)
    out, err = process.communicate(timeout=HANG_GUARD)
    assert process.returncode == 0, f"the child ended with {process.returncode}: {err}"
    assert out.split() == HOST_SIGNALS


def test_ctrl_c_stops_a_large_write_between_blocks(tmp_path):
    """The child writes a GraphML of some 100 MB into a FIFO that this test reads: once
    Ctrl-C is sent, at most a few blocks of 1 MiB follow, not the rest of the file."""
    fifo = tmp_path / "graph.graphml"
    os.mkfifo(fifo)
    process = child(f"""
        import signal
        import numpy as np
        import dyadform
        rows = np.arange(1_000_000, dtype=np.int64)
        graph = dyadform.from_columns({{"p": rows % 50_000, "q": rows % 997, "w": rows / 3.0}})
        print("ready", flush=True)
        try:
            graph.write({str(fifo)!r})
            print("written")
        except KeyboardInterrupt:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            print("interrupted")
    """)
    wait_for_line(process, "ready")
    with open(fifo, "rb") as reader:
        received = len(reader.read(1 << 16))
        process.send_signal(signal.SIGINT)
        while block := reader.read(1 << 20):
            received += len(block)
    out, err = process.communicate(timeout=HANG_GUARD)
    assert out.split() == ["interrupted"], err
    assert received < 8 << 20, f"{received} bytes came after Ctrl-C"


@pytest.mark.parametrize("waiting", ["standard input", "a FIFO"])
def test_ctrl_c_stops_a_wait_for_input(waiting, tmp_path):
    """A pipe that sends nothing and a FIFO no one writes to: Ctrl-C ends the wait with
    KeyboardInterrupt (not an OSError about the file's permissions)."""
    fifo = tmp_path / "table.csv"
    os.mkfifo(fifo)
    source = "-" if waiting == "standard input" else str(fifo)
    process = child(f"""
        import signal
        import dyadform
        try:
            print("ready", flush=True)
            dyadform.read_csv({source!r})
            print("read")
        except KeyboardInterrupt:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            print("interrupted")
        except OSError as error:
            print("OSError:", error)
    """, stdin=subprocess.PIPE)
    wait_for_line(process, "ready")
    wait_until_blocked(process, "read" if waiting == "standard input" else "openat")
    out, err = interrupt_until_done(process)
    assert out.strip() == "interrupted", err


def test_ctrl_c_stops_fdsms_samples():
    """fdsm's samples come long before any edge does: Ctrl-C is looked for every few
    samples, so a projection that would draw two billion of them stops at once."""
    table = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "southern_women.csv")
    process = child(f"""
        import signal
        import dyadform
        graph = dyadform.read_csv({os.path.abspath(table)!r})
        try:
            print("ready", flush=True)
            graph.project(1, backbone="fdsm", trials=2_000_000_000)
            print("projected")
        except KeyboardInterrupt:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            print("interrupted")
    """)
    try:
        wait_for_line(process, "ready")
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=HANG_GUARD)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    assert out.split() == ["interrupted"], err
