#!/usr/bin/python3
"""Deterministic inputs for the projection benchmark: gen_project.py SHAPE N OUT.csv [SEED]

Writes a CSV with header `user,item,rating` and N rows.

  skewed     users uniform over N/10 values, items over N/100 values with a long tail:
             item j = floor(K * u^3) for u uniform in [0, 1), so the density of item j
             falls as j^(-2/3) (item 0 is met in about 2% of the records, the median item
             in 0.02%), as popularity goes in ratings or purchases.
  movielens  a few hundred users who each rate thousands of items: 400 users, N/400
             ratings each on average (between a quarter and twice that), over N/100
             items with the same long tail; pairs may repeat (a film rated twice).

Randomness is Python's Mersenne Twister from SEED (default 1), so a file is the same on
every machine with the same Python.
"""
import random
import sys


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    shape, n, out = sys.argv[1], int(float(sys.argv[2])), sys.argv[3]
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) == 5 else 1)
    items = max(1, n // 100)
    rows = []
    if shape == "skewed":
        users = max(1, n // 10)
        for _ in range(n):
            rows.append((rng.randrange(users), int(items * rng.random() ** 3), rng.randrange(1, 6)))
    elif shape == "movielens":
        users = 400
        mean = n / users
        sizes = [rng.uniform(mean / 4, mean * 2) for _ in range(users)]
        scale = n / sum(sizes)
        sizes = [int(s * scale) for s in sizes]
        sizes[0] += n - sum(sizes)
        for user, size in enumerate(sizes):
            for _ in range(size):
                rows.append((user, int(items * rng.random() ** 3), rng.randrange(1, 6)))
    else:
        sys.exit(f"unknown shape {shape!r}: skewed or movielens")
    with open(out, "w", newline="") as f:
        f.write("user,item,rating\n")
        f.write("".join(f"u{u},i{i},{r}\n" for u, i, r in rows))


if __name__ == "__main__":
    main()
