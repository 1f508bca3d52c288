#!/usr/bin/python3
"""Deterministic input for the time windows' benchmark: gen_windows.py N OUT.csv [SEED]

Writes a CSV with header `user,item,at` and N rows: users uniform over N/10 values, items
over N/100 with the long tail of gen_project.py's skewed shape, and times uniform over
the 366 days of 2020 as epoch seconds (read with --time at --time-unit s).
"""
import random
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    n, out = int(float(sys.argv[1])), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) == 4 else 1)
    users, items = max(1, n // 10), max(1, n // 100)
    start, span = 1577836800, 366 * 86400
    with open(out, "w") as f:
        f.write("user,item,at\n")
        lines = []
        for _ in range(n):
            lines.append(f"{rng.randrange(users)},{int(items * rng.random() ** 3)},{start + rng.randrange(span)}\n")
            if len(lines) == 100000:
                f.write("".join(lines))
                lines.clear()
        f.write("".join(lines))


if __name__ == "__main__":
    main()
