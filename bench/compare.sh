#!/bin/sh
# Compares the dyadform command with the peers on one generated table: the networkx and
# igraph scripts doing the same job end to end, and the hand-written C++ reference
# (limit.cpp). Prints the median wall time and the peak memory of each, with the ratios;
# then the command with --threads 1, 2 and 8, pinned to as many cores (taskset), beside
# the lower bound on one core.
#
#   bench/compare.sh [--large] [--runs N] [--skip-networkx]
#
# --large also times the command alone on 10^7 rows, against its 10^6 time. DYADFORM
# names the command (default: build-release/bin/dyadform, else build/bin/dyadform);
# PEERS the peers' directory (default: ../shared/peers beside the source tree). Needs
# hyperfine, GNU time (/usr/bin/time), python3-networkx, python3-igraph, python3-pandas
# and libabsl-dev (make bench-deps). The pinned rows need the cores 0 to 7.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
peers=${PEERS:-$here/../shared/peers}
python=/usr/bin/python3
runs=5
large=no
networkx=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --large) large=yes ;;
    --runs) runs=$2; shift ;;
    --skip-networkx) networkx=no ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
script=compare.sh
. "$here/bench/common.sh"

data=/tmp/bench-data
mkdir -p "$data"
medium=$data/medium.csv
[ -s "$medium" ] || $python "$peers/gen_records.py" 1e6 1e5 1e4 "$medium"

work=$(mktemp -d /tmp/dyadform-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
# The peers' directory may be read-only: the lower bound is built in a copy.
cp "$peers/limit.cpp" "$peers/Makefile" "$work/"
make -s -C "$work" limit > /dev/null

# measure NAME RUNS COMMAND...: appends "name wall_s peak_mib" to $work/results.
measure() {
  name=$1; n=$2; shift 2
  warm=1
  [ "$n" -le 1 ] && warm=0
  hyperfine -N -w "$warm" -r "$n" --export-json "$work/$name.json" --output=null "$*" > /dev/null 2>&1 || {
    echo "compare.sh: $name failed: $*" >&2; exit 1; }
  /usr/bin/time -v "$@" > /dev/null 2> "$work/$name.time" || { echo "compare.sh: $name failed" >&2; exit 1; }
  wall=$($python -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][0]['median'])" "$work/$name.json")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/$name.time")
  echo "$name $wall $peak" >> "$work/results"
}

out=$work/out.graphml
echo "compare.sh: $(wc -l < "$medium") lines in $medium; $runs runs each (networkx: 1)" >&2
measure dyadform "$runs" "$DYADFORM" -q "$medium" -o "$out"
measure limit "$runs" "$work/limit" "$medium" "$out" std
measure igraph "$runs" $python "$peers/ig_bipartite.py" "$medium" "$out"
[ "$networkx" = yes ] && measure networkx 1 $python "$peers/nx_bipartite.py" "$medium" "$out"
# Cores 0 to N-1 for N threads; the lower bound is single-threaded.
measure limit-pinned "$runs" taskset -c 0 "$work/limit" "$medium" "$out" std
for n in 1 2 8; do
  measure "threads-$n" "$runs" taskset -c "0-$((n - 1))" "$DYADFORM" -q --threads "$n" "$medium" -o "$out"
done

$python - "$work/results" <<'PYEOF'
import sys
rows = [line.split() for line in open(sys.argv[1])]
figures = {name: (float(wall), float(peak)) for name, wall, peak in rows}
pinned = {name: figures.pop(name) for name in list(figures) if name.startswith("threads-") or name == "limit-pinned"}
me_wall, me_peak = figures["dyadform"]
print(f"{'program (10^6 rows)':<22}{'wall s':>9}{'peak MiB':>10}{'wall / dyadform':>17}{'peak / dyadform':>17}")
for name, (wall, peak) in figures.items():
    print(f"{name:<22}{wall:>9.3f}{peak:>10.1f}{wall / me_wall:>16.2f}x{peak / me_peak:>16.2f}x")
limit_wall, limit_peak = figures["limit"]
print(f"dyadform / limit: {me_wall / limit_wall:.2f}x wall, {me_peak / limit_peak:.2f}x peak memory")
bound_wall, bound_peak = pinned.pop("limit-pinned")
print(f"{'pinned (10^6 rows)':<22}{'wall s':>9}{'peak MiB':>10}{'wall / limit':>17}{'wall / 1 thread':>17}")
print(f"{'limit, 1 core':<22}{bound_wall:>9.3f}{bound_peak:>10.1f}{1:>16.2f}x{'':>17}")
one_wall = pinned["threads-1"][0]
for name, (wall, peak) in pinned.items():
    n = name.split("-")[1]
    label = f"--threads {n}, {n} core" + ("s" if n != "1" else "")
    print(f"{label:<22}{wall:>9.3f}{peak:>10.1f}{wall / bound_wall:>16.2f}x{wall / one_wall:>16.2f}x")
PYEOF

if [ "$large" = yes ]; then
  large_csv=$data/large.csv
  [ -s "$large_csv" ] || $python "$peers/gen_records.py" 1e7 1e6 1e5 "$large_csv"
  measure dyadform-large 1 "$DYADFORM" -q "$large_csv" -o "$out"
  $python - "$work/results" <<'PYEOF'
import sys
figures = {l.split()[0]: (float(l.split()[1]), float(l.split()[2])) for l in open(sys.argv[1])}
w6, p6 = figures["dyadform"]
w7, p7 = figures["dyadform-large"]
print(f"dyadform at 10^7 rows: {w7:.2f} s, {p7:.0f} MiB; {w7 / w6:.1f}x the time of 10^6 rows, {p7 / p6:.1f}x the memory")
PYEOF
fi
