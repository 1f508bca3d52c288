#!/bin/sh
# Runs every fuzz program of a fuzz build for a bounded time, seeded from fuzz/corpus/.
#   sh fuzz/smoke.sh BUILD_DIR [PROGRAM...]
# FUZZ_SECONDS (default 45) is the time given to each program. New inputs go to a
# scratch directory, never into the checked-in corpus. A crash, a leak, a sanitizer
# report or a disagreement with a model stops the run: the offending input is kept
# under $FUZZ_ARTIFACTS (default: the scratch directory) and its path is printed.
set -eu

build=${1:?usage: sh fuzz/smoke.sh BUILD_DIR [PROGRAM...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-45}
# Every program that has a seed corpus, unless some are named.
programs=${*:-$(cd "$here/corpus" && ls)}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-smoke.XXXXXX")
artifacts=${FUZZ_ARTIFACTS:-$scratch/artifacts}
mkdir -p "$artifacts"
cleanup() {
  # Keep the scratch directory when it holds the artifacts of a failure.
  if [ -z "$(ls -A "$artifacts" 2>/dev/null)" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

failed=""
for program in $programs; do
  bin=$build/bin/$program
  seeds=$here/corpus/$program
  if [ ! -x "$bin" ]; then
    echo "fuzz smoke: $bin is missing (run make fuzz first)" >&2
    exit 1
  fi
  mkdir -p "$scratch/$program"
  log=$scratch/$program.log
  echo "fuzz smoke: $program for ${seconds}s"
  if "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$program-" "$scratch/$program" "$seeds" >"$log" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 60 "$log"
    failed="$failed $program"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz smoke: FAILED:$failed; inputs kept in $artifacts:" >&2
  ls -l "$artifacts" >&2
  exit 1
fi
echo "fuzz smoke: every program ran ${seconds}s without a finding"
