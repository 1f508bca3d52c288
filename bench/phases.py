#!/usr/bin/python3
"""Where a run's time goes: phases.py [--runs N] -- DYADFORM ARGS...

Runs the command with its standard error on a terminal of its own, where it draws what
it is doing, and notes when each step is first drawn: reading (and typing) the table,
building the framework's graph, the plugin's run, writing (the steps after the run
included). Prints each step's median seconds over the runs and its share of the whole.
"""
import os
import pty
import select
import statistics
import subprocess
import sys
import time

STEPS = [("reading", b"reading"), ("building", b"building the graph"), ("run", b"running Dyadform"),
         ("writing", b"writing")]


def one_run(command):
    leader, follower = pty.openpty()
    start = time.monotonic()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=follower)
    os.close(follower)
    seen, text = {}, b""
    while True:
        ready, _, _ = select.select([leader], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            text += chunk
            now = time.monotonic()
            for name, marker in STEPS:
                if name not in seen and marker in text:
                    seen[name] = now
            text = text[-256:]
        elif child.poll() is not None:
            break
    child.wait()
    end = time.monotonic()
    os.close(leader)
    if child.returncode != 0:
        sys.exit(f"phases.py: the command failed ({child.returncode})")
    marks = [start] + [seen.get(name) for name, _ in STEPS[1:]] + [end]
    # A step never drawn (too quick) takes no time of its own.
    for k in range(1, len(marks)):
        if marks[k] is None:
            marks[k] = marks[k - 1]
    return [marks[k + 1] - marks[k] for k in range(len(STEPS))]


def main():
    args = sys.argv[1:]
    runs = 3
    if args[:1] == ["--runs"]:
        runs, args = int(args[1]), args[2:]
    if args[:1] == ["--"]:
        args = args[1:]
    if not args:
        sys.exit(__doc__)
    results = [one_run(args) for _ in range(runs)]
    medians = [statistics.median(r[k] for r in results) for k in range(len(STEPS))]
    total = sum(medians)
    print("| step | seconds | share |\n|---|--:|--:|")
    for (name, _), seconds in zip(STEPS, medians):
        print(f"| {name} | {seconds:.2f} | {100 * seconds / total:.0f}% |")
    print(f"| all | {total:.2f} | |")


if __name__ == "__main__":
    main()
