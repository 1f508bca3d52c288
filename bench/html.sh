#!/bin/sh
# The HTML view at 10^3, 10^4 and 10^5 nodes, ten records a node (`a<i>,b<j>`, three
# fifths of the nodes in part 1, the same tables on every run), merged: the time to write
# the page (layout included), its bytes per edge, and the time to its first drawn frame
# in headless Chromium (bench/first_frame.cjs), beside the time to write GraphML, to
# write the SVG drawing (refused past 500 nodes) and to draw the DOT file with
# `dot -Tsvg`, given at most DOT_LIMIT seconds (default 120; "> N" when it did not finish).
#
#   bench/html.sh
#
# DYADFORM names the command (default: build-release/bin/dyadform, else
# build/bin/dyadform). Needs GNU time and hyperfine (make bench-deps), chromium and the
# page's node packages (make build), and Graphviz's dot for its column ("-" without it).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
script=html.sh
. "$here/bench/common.sh"
modules=$here/build/tools/dyadform/page/node_modules
[ -d "$modules" ] || modules=$here/build-release/tools/dyadform/page/node_modules
dot_limit=${DOT_LIMIT:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pages=""
printf 'nodes\tedges\twrite html (s)\twrite graphml (s)\twrite svg (s)\tdot -Tsvg (s)\tbytes\tbytes/edge\n'
for nodes in 1000 10000 100000; do
  "$python" - "$nodes" > "$work/t$nodes.csv" <<'PY'
import random, sys
n = int(sys.argv[1]); left = n * 3 // 5; right = n - left
r = random.Random(n)
print("a,b")
for i in range(left): print(f"a{i},b{i % right}")
for j in range(right): print(f"a{j % left},b{j}")
for _ in range(10 * n - left - right): print(f"a{r.randrange(left)},b{r.randrange(right)}")
PY
  html=$work/t$nodes.html
  seconds=$( { /usr/bin/time -f %e "$DYADFORM" -q "$work/t$nodes.csv" --edges merge -o "$html"; } 2>&1 )
  graphml=$( { /usr/bin/time -f %e "$DYADFORM" -q "$work/t$nodes.csv" --edges merge -o "$work/t$nodes.graphml"; } 2>&1 )
  # The SVG writer refuses a graph past its limit and writes nothing: "refused".
  if svg=$( { /usr/bin/time -f %e "$DYADFORM" -q "$work/t$nodes.csv" --edges merge -o "$work/t$nodes.svg"; } 2>&1 ); then
    svg=$(printf '%s\n' "$svg" | tail -n 1)
  else
    svg=refused
  fi
  drawn=-
  if command -v dot > /dev/null; then
    "$DYADFORM" -q "$work/t$nodes.csv" --edges merge -o "$work/t$nodes.dot"
    if drawn=$( { /usr/bin/time -f %e timeout "$dot_limit" dot -Tsvg "$work/t$nodes.dot" -o "$work/t$nodes.dot.svg"; } 2>&1 ); then
      drawn=$(printf '%s\n' "$drawn" | tail -n 1)
    else
      drawn="> $dot_limit"
    fi
    rm -f "$work/t$nodes.dot" "$work/t$nodes.dot.svg"
  fi
  edges=$("$DYADFORM" "$work/t$nodes.csv" --edges merge -o "$work/t$nodes.csv.out.csv" 2>&1 | sed -n 's/.*, \([0-9]*\) edges after merging.*/\1/p')
  [ -n "$edges" ] || edges=$(($(wc -l < "$work/t$nodes.csv.out.csv") - 1))
  bytes=$(wc -c < "$html")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$nodes" "$edges" "$seconds" "$graphml" "$svg" "$drawn" "$bytes" \
    "$(awk "BEGIN { printf \"%.1f\", $bytes / $edges }")"
  pages="$pages $html"
done
# shellcheck disable=SC2086
NODE_PATH=$modules node "$here/bench/first_frame.cjs" $pages
