#!/usr/bin/python3
"""The two-part graph of the backbone benchmark: gen_backbone.py OUT.csv [SEED]

13,300 authors and 38,000 papers joined by 1.13 million distinct pairs, written as a CSV
`author,paper` (one row a pair). Both sides' degrees are long-tailed: an author or paper
is drawn with a weight that falls as a power of its rank (authors (r + 10)^-1.1, papers
(r + 30)^-0.75), and a pair drawn twice is drawn again. Randomness is Python's Mersenne
Twister from SEED (default 1), so the file is the same on every machine.
"""
import bisect
import itertools
import random
import sys

AUTHORS, PAPERS, PAIRS = 13300, 38000, 1130000


def cumulative(count, shift, power):
    return list(itertools.accumulate((r + shift) ** -power for r in range(count)))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) == 3 else 1)
    authors = cumulative(AUTHORS, 10, 1.1)
    papers = cumulative(PAPERS, 30, 0.78)
    seen = set()
    while len(seen) < PAIRS:
        a = bisect.bisect(authors, rng.random() * authors[-1])
        p = bisect.bisect(papers, rng.random() * papers[-1])
        seen.add((min(a, AUTHORS - 1), min(p, PAPERS - 1)))
    # Shuffled ranks, so that no order of the texts follows the degrees.
    author_names, paper_names = list(range(AUTHORS)), list(range(PAPERS))
    rng.shuffle(author_names)
    rng.shuffle(paper_names)
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("author,paper\n")
        for a, p in sorted(seen):
            out.write(f"a{author_names[a]},p{paper_names[p]}\n")


if __name__ == "__main__":
    main()
