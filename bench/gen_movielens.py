#!/usr/bin/python3
"""A table shaped like MovieLens 100k: gen_movielens.py OUT.csv [SEED]

943 users and 1,682 titles joined by 100,000 distinct ratings, written as a CSV
`user,title,rating` (one row a rating, 1 to 5). As in the real table, every user rates at
least 20 titles, every title has a rating, and both sides are long-tailed: a user's
number of ratings is 20 plus a share of the rest that falls as a power of the user's
rank, (r + USER_SHIFT)^-USER_POWER (a few users rate hundreds), and each user's titles
are drawn without repeats with weights (r + TITLE_SHIFT)^-TITLE_POWER for the title of
rank r, after one rating of each title by a user drawn as often as they rate, so a few
titles are rated by hundreds of users and dozens by one or two. The ratings lean with the
title's popularity (popular titles rate higher), around the real table's mean of 3.5.
Randomness is Python's Mersenne Twister from SEED (default 1), so the file is the same on
every machine.
"""
import bisect
import itertools
import random
import sys

USERS, TITLES, RATINGS, LEAST = 943, 1682, 100000, 20
USER_SHIFT, USER_POWER = 100, 1.4
TITLE_SHIFT, TITLE_POWER = 60, 2.2


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) == 3 else 1)
    ranks = list(range(USERS))
    rng.shuffle(ranks)
    shares = [(r + USER_SHIFT) ** -USER_POWER for r in ranks]
    least = min(shares)
    shares = [s - least for s in shares]
    rest = RATINGS - LEAST * USERS
    counts = [LEAST + int(rest * s / sum(shares)) for s in shares]
    for i in rng.sample(range(USERS), RATINGS - sum(counts)):
        counts[i] += 1
    order = list(range(TITLES))
    rng.shuffle(order)
    weight = [(order[t] + TITLE_SHIFT) ** -TITLE_POWER for t in range(TITLES)]
    rated = [set() for _ in range(USERS)]
    # Every title once, by a user drawn as often as they rate (and with room left).
    users = list(itertools.accumulate(counts))
    for title in range(TITLES):
        while True:
            user = bisect.bisect(users, rng.random() * users[-1])
            if len(rated[user]) < counts[user]:
                rated[user].add(title)
                break
    cumulative = list(itertools.accumulate(weight))
    for user, count in enumerate(counts):
        while len(rated[user]) < count:
            rated[user].add(bisect.bisect(cumulative, rng.random() * cumulative[-1]))
    top = max(weight)
    rows = []
    for user in range(USERS):
        for title in sorted(rated[user]):
            lean = 0.8 * (weight[title] / top) ** 0.3
            rating = min(5, max(1, round(rng.gauss(3.2 + lean, 1.1))))
            rows.append((f"u{user + 1}", f"t{title + 1}", rating))
    rng.shuffle(rows)
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("user,title,rating\n")
        out.writelines(f"{u},{t},{r}\n" for u, t, r in rows)


if __name__ == "__main__":
    main()
