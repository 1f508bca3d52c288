#!/bin/sh
# Times `dyadform --project` beside networkx's projection of the same graph, in one run,
# on generated inputs of 10^6 records (bench/gen_project.py), and prints the median wall
# time and the peak memory of each, with the ratios.
#
#   bench/project.sh [--runs N] [--skip-networkx]
#
# Cases (weight count, CSV edge list written to a file):
#   skewed     10^5 users, 10^4 items with a long tail; projected on the items.
#   movielens  400 users with about 2,500 ratings each over 10^4 items; projected on
#              the users (every two users share items: 79,800 edges).
#   movielens  projected on the items, 5*10^7 edges in all: dyadform alone, with
#   items      --min-weight 100 (the threshold is applied while the walk runs).
# and the --estimate line of each projection, before anything is computed. The skewed
# case is also run with --threads 1 and --threads 8, pinned to as many cores (taskset;
# the cores 0 to 7), with the ratio of the two.
#
# Each networkx run (bench/nx_project.py) is timed once: the skewed case takes it about
# ten minutes. The outputs of both are compared edge by edge. DYADFORM names the command
# (default: build-release/bin/dyadform, else build/bin/dyadform). Needs hyperfine, GNU
# time (/usr/bin/time) and python3-networkx (make bench-deps).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
runs=5
networkx=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --skip-networkx) networkx=no ;;
    *) echo "project.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
script=project.sh
. "$here/bench/common.sh"

data=/tmp/bench-data
mkdir -p "$data"
skewed=$data/project-skewed.csv
movielens=$data/project-movielens.csv
[ -s "$skewed" ] || $python "$here/bench/gen_project.py" skewed 1e6 "$skewed"
[ -s "$movielens" ] || $python "$here/bench/gen_project.py" movielens 1e6 "$movielens"

work=$(mktemp -d /tmp/dyadform-project.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# measure NAME RUNS COMMAND...: appends "name wall_s peak_mib" to $work/results. One
# run is timed by GNU time alone; more by hyperfine (median), GNU time giving the peak.
measure() {
  name=$1; n=$2; shift 2
  /usr/bin/time -v "$@" > /dev/null 2> "$work/$name.time" || {
    cat "$work/$name.time" >&2; echo "project.sh: $name failed: $*" >&2; exit 1; }
  if [ "$n" -gt 1 ]; then
    hyperfine -N -w 1 -r "$n" --export-json "$work/$name.json" --output=null "$*" > /dev/null 2>&1 || {
      echo "project.sh: $name failed under hyperfine: $*" >&2; exit 1; }
    wall=$($python -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][0]['median'])" \
      "$work/$name.json")
  else
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' \
      "$work/$name.time")
  fi
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/$name.time")
  echo "$name $wall $peak" >> "$work/results"
}

# same A.csv B.csv: the two edge lists hold the same edges with the same weights.
same() {
  $python - "$1" "$2" <<'PYEOF'
import csv, sys
def load(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = csv.reader(f)
        next(rows)
        return {frozenset((a, b)): float(w) for a, b, w in rows}
a, b = load(sys.argv[1]), load(sys.argv[2])
if a != b:
    sys.exit(f"project.sh: the outputs differ: {len(a)} and {len(b)} edges, {len(a.keys() ^ b.keys())} not in both")
print(f"  outputs agree: {len(a)} edges")
PYEOF
}

echo "project.sh: $DYADFORM; $runs runs each (networkx: 1)" >&2
for case in "skewed $skewed part2" "movielens $movielens part1" "movielens-items $movielens part2 --min-weight 100"; do
  set -- $case
  name=$1; input=$2; shift 2
  echo "$name, --project $*: $("$DYADFORM" -q "$input" --project "$@" --estimate)"
done

measure skewed-dyadform "$runs" "$DYADFORM" -q "$skewed" --project part2 -o "$work/skewed-dyadform.csv"
measure movielens-dyadform "$runs" "$DYADFORM" -q "$movielens" --project part1 -o "$work/movielens-dyadform.csv"
measure movielens-items-dyadform "$runs" "$DYADFORM" -q "$movielens" --project part2 --min-weight 100 \
  -o "$work/movielens-items-dyadform.csv"
measure skewed-threads1 "$runs" taskset -c 0 "$DYADFORM" -q --threads 1 "$skewed" --project part2 \
  -o "$work/skewed-threads1.csv"
measure skewed-threads8 "$runs" taskset -c 0-7 "$DYADFORM" -q --threads 8 "$skewed" --project part2 \
  -o "$work/skewed-threads8.csv"
cmp -s "$work/skewed-threads1.csv" "$work/skewed-threads8.csv" || {
  echo "project.sh: the skewed projection differs between one thread and eight" >&2; exit 1; }
if [ "$networkx" = yes ]; then
  measure skewed-networkx 1 $python "$here/bench/nx_project.py" "$skewed" "$work/skewed-networkx.csv" 2
  same "$work/skewed-dyadform.csv" "$work/skewed-networkx.csv"
  measure movielens-networkx 1 $python "$here/bench/nx_project.py" "$movielens" "$work/movielens-networkx.csv" 1
  same "$work/movielens-dyadform.csv" "$work/movielens-networkx.csv"
fi
echo "  movielens items at least 100: $(($(wc -l < "$work/movielens-items-dyadform.csv") - 1)) edges written"

$python - "$work/results" <<'PYEOF'
import sys
figures = {}
for line in open(sys.argv[1]):
    name, wall, peak = line.split()
    figures[name] = (float(wall), float(peak))
print(f"{'case (10^6 records)':<26}{'program':<10}{'wall s':>9}{'peak MiB':>10}{'wall / dyadform':>17}{'peak / dyadform':>17}")
threads = {name: figures.pop(name) for name in list(figures) if "-threads" in name}
for name, (wall, peak) in figures.items():
    case, program = name.rsplit("-", 1)
    me_wall, me_peak = figures[case + "-dyadform"]
    print(f"{case:<26}{program:<10}{wall:>9.3f}{peak:>10.1f}{wall / me_wall:>16.1f}x{peak / me_peak:>16.2f}x")
one, eight = threads["skewed-threads1"], threads["skewed-threads8"]
print(f"skewed, pinned: --threads 1 on 1 core {one[0]:.3f} s, --threads 8 on 8 cores {eight[0]:.3f} s: "
      f"{eight[0] / one[0]:.2f}x the time, {eight[1] / one[1]:.2f}x the peak memory")
PYEOF
