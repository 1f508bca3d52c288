#!/bin/sh
# Times the projections over time windows beside one projection of the whole table, in
# one run: 10^7 records with times (bench/gen_windows.py), projected on the items, 100
# windows of 88 hours over the year, against the same projection without windows; the
# same weight and threshold, a CSV written to /dev/null. Prints each one's median wall
# time (hyperfine) and peak memory (GNU time), and their ratios.
#
#   bench/windows.sh [--rows N] [--runs N]
#
# DYADFORM names the command (default: build-release/bin/dyadform, else
# build/bin/dyadform). Needs hyperfine and GNU time (/usr/bin/time) (make bench-deps).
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
work=$(mktemp -d /tmp/dyadform-windows.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

common="$table -q --time at --time-unit s --project part2 --min-weight 3 -f csv -o /dev/null"
# shellcheck disable=SC2086
hyperfine -N -w 1 -r "$runs" --export-json "$work/times.json" \
  -n windows "$dyadform $common --window 88h" -n whole "$dyadform $common" > /dev/null
# shellcheck disable=SC2086
/usr/bin/time -f "%M" -o "$work/windows.peak" "$dyadform" $common --window 88h
# shellcheck disable=SC2086
/usr/bin/time -f "%M" -o "$work/whole.peak" "$dyadform" $common
/usr/bin/python3 - "$work" "$rows" <<'PYEOF'
import json, sys
work, rows = sys.argv[1], sys.argv[2]
wall = {r["command"]: r["median"] for r in json.load(open(f"{work}/times.json"))["results"]}
peak = {name: int(open(f"{work}/{name}.peak").read().split()[-1]) / 1024 for name in ("windows", "whole")}
print(f"{rows} rows, projected on the items, --min-weight 3:")
for name, what in (("windows", "100 windows of 88h"), ("whole", "the whole table")):
    print(f"  {what:<20}{wall[name]:8.2f} s {peak[name]:8.0f} MiB peak")
print(f"  windows / whole: {wall['windows'] / wall['whole']:.2f}x wall, {peak['windows'] / peak['whole']:.2f}x peak")
PYEOF
# shellcheck disable=SC2086
"$dyadform" $common --window 88h --estimate | tail -1
