#!/bin/sh
# Times reading a compressed table beside the plain one: 10^6 rows of `p1,p2,w`
# (a<i>, b<j>, a weight with three decimals, as in the README's limits), plain, gzip
# (level 6) and zstd (level 3), each written as GraphML to a file; beside them the same
# compressed tables piped through the codec's own tool (`zcat t.csv.gz | dyadform -`),
# and the tool's decompression alone, which is what reading a compressed table may cost
# beyond the plain one. Prints the median wall time of each and that difference.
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

# median NAME COMMAND: the median wall time in seconds of the shell command.
median() {
  name=$1; shift
  hyperfine -w 1 -r "$runs" --export-json "$work/$name.json" --output=null "$1" > /dev/null 2>&1 || {
    echo "$script: $name failed: $1" >&2; exit 1; }
  $python -c "import json,sys; print('%.3f' % json.load(open(sys.argv[1]))['results'][0]['median'])" \
    "$work/$name.json"
}

plain=$(median plain "$DYADFORM -q $table -o $out")
gz=$(median gzip "$DYADFORM -q $table.gz -o $out")
zst=$(median zstd "$DYADFORM -q $table.zst -o $out")
gzpipe=$(median gzpipe "gzip -dc $table.gz | $DYADFORM -q - -o $out")
zstpipe=$(median zstpipe "zstd -qdc $table.zst | $DYADFORM -q - -o $out")
gzalone=$(median gzalone "gzip -dc $table.gz > /dev/null")
zstalone=$(median zstalone "zstd -qdc $table.zst > /dev/null")

size() { stat -c %s "$1" | awk '{printf "%.1f MB", $1 / 1e6}'; }
echo "10^6 rows: plain $(size "$table"), gzip $(size "$table.gz"), zstd $(size "$table.zst"); $runs runs each, median wall time"
printf '%-36s %8s %s\n' "case" "seconds" "beyond the plain table (decompression alone)"
printf '%-36s %8s\n' "plain table" "$plain"
for row in "gzip table:$gz:$gzalone" "gzip -dc | dyadform -:$gzpipe:$gzalone" \
           "zstd table:$zst:$zstalone" "zstd -dc | dyadform -:$zstpipe:$zstalone"; do
  name=${row%%:*}; rest=${row#*:}; t=${rest%%:*}; alone=${rest#*:}
  printf '%-36s %8s %s (%s)\n' "$name" "$t" "$(awk -v a="$t" -v b="$plain" 'BEGIN { printf "%+.3f", a - b }')" "$alone"
done
