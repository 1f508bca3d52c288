# Sourced by the benchmark scripts once `here` (the source tree) and `script` (the
# script's name, for messages) are set: finds the command to time and checks the tools
# that time it.
if [ -z "${DYADFORM:-}" ]; then
  DYADFORM=$here/build-release/bin/dyadform
  [ -x "$DYADFORM" ] || DYADFORM=$here/build/bin/dyadform
fi
[ -x "$DYADFORM" ] || { echo "$script: no built command at $DYADFORM; run make bench first" >&2; exit 1; }
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$script: $tool is missing; run make bench-deps" >&2; exit 1; }
done
