#!/bin/sh
# Runs the built command on the examples' data set: demo.sh BUILD_DIR
# Writes BUILD_DIR/demo/southern_women.graphml and BUILD_DIR/demo/southern_women.svg.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
command="$build/bin/dyadform"
if [ ! -x "$command" ]; then
  echo "demo: $command is not built; run make build first" >&2
  exit 1
fi
mkdir -p "$build/demo"
"$command" "$here/southern_women.csv" -o "$build/demo/southern_women.graphml"
"$command" -q "$here/southern_women.csv" -o "$build/demo/southern_women.svg"
echo "demo: wrote $build/demo/southern_women.graphml (GraphML: open it in networkx, igraph, Gephi, yEd)"
echo "demo: wrote $build/demo/southern_women.svg (the two parts drawn side by side: open it in a browser)"
