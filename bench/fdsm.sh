#!/bin/sh
# Times `dyadform --backbone fdsm` (1,000 samples by default) on Southern Women and on
# the table shaped like MovieLens 100k of bench/gen_movielens.py (943 users x 1,682
# titles, 100,000 ratings), projected on each part, at 1 and at 8 threads, and prints
# the wall time and the peak memory of each (GNU time, one run each), the edges kept,
# and whether the two outputs are the same bytes (they must be: the samples are drawn
# from the seed and their index alone).
#
#   bench/fdsm.sh [--trials N]
#
# DYADFORM names the command (default: build-release/bin/dyadform, else
# build/bin/dyadform). Needs GNU time (/usr/bin/time). On a machine shared with other
# work, pin it (taskset -c 0-7 bench/fdsm.sh) and compare runs made side by side.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
trials=1000
while [ $# -gt 0 ]; do
  case "$1" in
    --trials) trials=$2; shift ;;
    *) echo "fdsm.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
script=fdsm.sh
. "$here/bench/common.sh"

data=/tmp/bench-data
mkdir -p "$data"
ratings=$data/movielens-shaped.csv
[ -s "$ratings" ] || $python "$here/bench/gen_movielens.py" "$ratings"

work=$(mktemp -d /tmp/dyadform-fdsm.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# run TABLE PART THREADS: prints "TABLE PART, THREADS threads: S s, M MiB peak, E edges".
run() {
  out=$work/$(basename "$1" .csv)-$2-$3.csv
  /usr/bin/time -f "%e %M" "$DYADFORM" "$1" --project "$2" --backbone fdsm --trials "$trials" --threads "$3" \
    -o "$out" 2> "$work/err"
  edges=$(grep -o "[0-9]* edges; written" "$work/err" | cut -d' ' -f1)
  tail -1 "$work/err" | awk -v t="$(basename "$1") $2, $3 threads" -v e="$edges" \
    '{ printf "%-40s %7.2f s %6.0f MiB peak %8s edges kept\n", t, $1, $2 / 1024, e }'
}

for table in "$here/examples/southern_women.csv" "$ratings"; do
  for part in part1 part2; do
    run "$table" "$part" 1
    run "$table" "$part" 8
    name=$(basename "$table" .csv)
    if cmp -s "$work/$name-$part-1.csv" "$work/$name-$part-8.csv"; then
      echo "  the same bytes at 1 and 8 threads"
    else
      echo "  DIFFERENT outputs at 1 and 8 threads" >&2
      exit 1
    fi
  done
done
