#!/usr/bin/env bash
# Runs a test executable's cases shuffled in one process: $1 the executable,
# the rest its arguments. At the process's exit LeakSanitizer's tracer stops
# it to look for leaks, and now and then that tracer crashes ("Tracer caught
# signal 11") after every test has passed, on a process holding only its
# main thread: the process's leaks went unchecked, not found. Such a run is
# made once more in the same order with the leak check on, and that run
# decides. A failed test, or any other failure, is never run again.
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" --gtest_shuffle 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if ((status)) && grep -q 'Tracer caught signal' "$out" && grep -q '^\[  PASSED  \]' "$out" &&
  ! grep -q '^\[  FAILED  \]' "$out"; then
  seed=$(sed -n "s/^Note: Randomizing tests' orders with a seed of \([0-9]*\).*/\1/p" "$out" | head -n 1)
  echo "shuffled run: every test passed, then the leak checker's tracer crashed; once more with seed ${seed:-?}"
  "$@" --gtest_shuffle ${seed:+--gtest_random_seed=$seed}
  status=$?
fi
exit "$status"
