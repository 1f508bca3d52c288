#!/bin/sh
# Times `dyadform --project part1 --backbone fixedrow` and `--backbone sdsm`, each on one
# thread and on 8 (--threads), on the generated two-part graph of bench/gen_backbone.py
# (13,300 authors x 38,000 papers, 1.13 million distinct pairs, long-tailed degrees on
# both sides, about 19 million pairs of authors who share a paper), beside the same
# projection without a backbone, and prints the wall time and the peak memory of each
# (GNU time, one run each), the edges kept, and the largest relative difference of the
# written fixedrow p-values from scipy's hypergeometric tail on a sample of 20,000 of
# them.
#
#   bench/backbone.sh [--correction C]
#
# DYADFORM names the command (default: build-release/bin/dyadform, else
# build/bin/dyadform). Needs GNU time (/usr/bin/time) and python3-scipy.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
correction=none
while [ $# -gt 0 ]; do
  case "$1" in
    --correction) correction=$2; shift ;;
    *) echo "backbone.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
script=backbone.sh
. "$here/bench/common.sh"

data=/tmp/bench-data
mkdir -p "$data"
graph=$data/backbone-authors.csv
[ -s "$graph" ] || $python "$here/bench/gen_backbone.py" "$graph"

work=$(mktemp -d /tmp/dyadform-backbone.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# run NAME ARGS...: prints "NAME: S s, M MiB peak" and keeps the summary line.
run() {
  name=$1; shift
  /usr/bin/time -f "%e %M" "$DYADFORM" "$graph" --project part1 "$@" -o "$work/$name.csv" 2> "$work/$name.err"
  tail -1 "$work/$name.err" | awk -v n="$name" '{ printf "%-10s %6.2f s %6.0f MiB peak\n", n, $1, $2 / 1024 }'
  grep -o "projected on author: [0-9]* nodes, [0-9]* edges" "$work/$name.err"
}

run plain
run fixedrow1 --backbone fixedrow --correction "$correction" --threads 1
run fixedrow --backbone fixedrow --correction "$correction" --threads 8
run sdsm1 --backbone sdsm --correction "$correction" --threads 1
run sdsm --backbone sdsm --correction "$correction" --threads 8

$python - "$graph" "$work/fixedrow.csv" <<'PY'
import csv, random, sys
from collections import defaultdict
from scipy.stats import hypergeom
authors = defaultdict(set)
papers = set()
with open(sys.argv[1], newline="") as f:
    for author, paper in list(csv.reader(f))[1:]:
        authors[author].add(paper)
        papers.add(paper)
with open(sys.argv[2], newline="") as f:
    rows = list(csv.DictReader(f))
sample = random.Random(1).sample(rows, min(20000, len(rows)))
worst = 0.0
for r in sample:
    a, b = authors[r["source"]], authors[r["target"]]
    want = hypergeom.sf(len(a & b) - 1, len(papers), len(a), len(b))
    worst = max(worst, abs(float(r["p_value"]) - want) / want)
print(f"p-values of {len(sample)} kept edges against scipy.stats.hypergeom.sf: largest relative difference {worst:.2e}")
PY
