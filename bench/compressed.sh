#!/bin/sh
# Times reading a compressed table beside the plain one: 10^6 rows of `p1,p2,w`
# (a<i>, b<j>, a weight with three decimals, as in the README's limits), plain, gzip
# (level 6) and zstd (level 3), each written as GraphML to a file; beside them the same
# compressed tables piped through the codec's own tool (`zcat t.csv.gz | dyadform -`),
# and the tool's decompression alone, which is what reading a compressed table may cost
# beyond the plain one. Prints the median wall time and the mean CPU time of each and
# their differences with the plain table, then bin/ReadBench's median time of reading
# each table's bytes through the command's decoder alone (when it is built beside the
# command: make bench).
#
#   bench/compressed.sh [--runs N]
#
# DYADFORM names the command (default: build-release/bin/dyadform, else
# build/bin/dyadform). Needs hyperfine, GNU time, gzip and zstd (make deps bench-deps).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
runs=7
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    *) echo "compressed.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
script=compressed.sh
. "$here/bench/common.sh"
for tool in gzip zstd; do
  command -v "$tool" > /dev/null || { echo "$script: $tool is missing; run make deps" >&2; exit 1; }
done

data=/tmp/bench-data
mkdir -p "$data"
table=$data/compressed-1e6.csv
if [ ! -s "$table" ]; then
  $python - "$table" <<'PY'
import random, sys
random.seed(13)
with open(sys.argv[1], "w") as f:
    f.write("p1,p2,w\n")
    for _ in range(10**6):
        f.write(f"a{random.randrange(100000)},b{random.randrange(10000)},{random.random():.3f}\n")
PY
fi
[ -s "$table.gz" ] || gzip -6 -k -c "$table" > "$table.gz"
[ -s "$table.zst" ] || zstd -q -3 -c "$table" > "$table.zst"

work=$(mktemp -d /tmp/dyadform-compressed.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
out=$work/out.graphml

# median NAME COMMAND: "WALL CPU", the median wall time and the mean CPU time (user and
# system, of every process of the command) in seconds. The CPU time is steadier on a
# machine that others use.
median() {
  name=$1; shift
  hyperfine -w 1 -r "$runs" --export-json "$work/$name.json" --output=null "$1" > /dev/null 2>&1 || {
    echo "$script: $name failed: $1" >&2; exit 1; }
  $python -c "import json,sys; r = json.load(open(sys.argv[1]))['results'][0]; \
print('%.3f %.3f' % (r['median'], r['user'] + r['system']))" "$work/$name.json"
}

plain=$(median plain "$DYADFORM -q $table -o $out")
gz=$(median gzip "$DYADFORM -q $table.gz -o $out")
zst=$(median zstd "$DYADFORM -q $table.zst -o $out")
gzpipe=$(median gzpipe "gzip -dc $table.gz | $DYADFORM -q - -o $out")
zstpipe=$(median zstpipe "zstd -qdc $table.zst | $DYADFORM -q - -o $out")
gzalone=$(median gzalone "gzip -dc $table.gz > /dev/null")
zstalone=$(median zstalone "zstd -qdc $table.zst > /dev/null")

size() { stat -c %s "$1" | awk '{printf "%.1f MB", $1 / 1e6}'; }
echo "10^6 rows: plain $(size "$table"), gzip $(size "$table.gz"), zstd $(size "$table.zst"); $runs runs each"
echo "(median wall time, mean CPU time; beyond the plain table, and the decompression alone)"
printf '%-24s %8s %8s %16s %16s\n' "case" "wall s" "cpu s" "wall beyond" "cpu beyond"
printf '%-24s %8s %8s\n' "plain table" $plain
for row in "gzip table:$gz:$gzalone" "gzip -dc | dyadform -:$gzpipe:$gzalone" \
           "zstd table:$zst:$zstalone" "zstd -dc | dyadform -:$zstpipe:$zstalone" \
           "gzip -dc alone:$gzalone:" "zstd -dc alone:$zstalone:"; do
  name=${row%%:*}; rest=${row#*:}; times=${rest%%:*}; alone=${rest#*:}
  if [ -n "$alone" ]; then
    beyond=$(echo "$times $plain" | awk '{ printf "%+8.3f %+8.3f", $1 - $3, $2 - $4 }')
    printf '%-24s %8s %8s %16s %16s\n' "$name" $times $beyond
  else
    printf '%-24s %8s %8s\n' "$name" $times
  fi
done

# The decoding alone, in process, without the run's noise.
readbench=$(dirname "$DYADFORM")/ReadBench
if [ -x "$readbench" ]; then
  echo
  "$readbench" "$table" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -E '^Read/.*_median'
fi
