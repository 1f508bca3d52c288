#!/bin/sh
# Times the projections over time windows beside one projection of the whole table, in
# one run: 10^7 records with times (bench/gen_windows.py), projected on the items, 100
# windows of 88 hours over the year, against the same projection without windows; the
# same weight and threshold, a CSV written to /dev/null. Prints each one's median wall
# time (farm-bench, interleaved pairs) and peak memory, and their ratios.
#
#   bench/windows.sh [--rows N] [--runs N]
#
# DYADFORM names the command (default: build-release/bin/dyadform, else build/bin/dyadform).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
rows=1e7
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "windows.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
dyadform=${DYADFORM:-$here/build-release/bin/dyadform}
[ -x "$dyadform" ] || dyadform=$here/build/bin/dyadform
data=/tmp/bench-data
mkdir -p "$data"
table=$data/windows-$rows.csv
[ -s "$table" ] || /usr/bin/python3 "$here/bench/gen_windows.py" "$rows" "$table"

common="$table -q --time at --time-unit s --project part2 --min-weight 3 -f csv -o /dev/null"
echo "windows.sh: $rows rows; A: 100 windows of 88h, B: the whole table"
# shellcheck disable=SC2086
farm-bench -n "$runs" --timeout 3000 --vs "$dyadform $common" -- $dyadform $common --window 88h
# shellcheck disable=SC2086
"$dyadform" $common --window 88h --estimate | tail -1
