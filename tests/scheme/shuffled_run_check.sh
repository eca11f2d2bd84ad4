#!/usr/bin/env bash
# Shows that tests/scheme/shuffled_run.sh makes a run again only where the
# leak checker's tracer crashed after every test passed, in the same order,
# and lets that run decide; stub executables stand for the test processes.
set -u
run=$(dirname "$0")/shuffled_run.sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The stub: prints what a shuffled run prints, counts its calls, records its
# arguments, and ends as its script says for the call.
stub() {  # name, then "print;status" for the first call and for later ones
  cat >"$dir/$1" <<STUB
#!/usr/bin/env bash
n=\$(( \$(cat "$dir/$1.calls" 2>/dev/null || echo 0) + 1 ))
echo \$n >"$dir/$1.calls"
echo "\$*" >>"$dir/$1.args"
echo "Note: Randomizing tests' orders with a seed of 4242 ."
if ((n == 1)); then $2; else $3; fi
STUB
  chmod +x "$dir/$1"
}
fail=0
check() {  # name, expected status, expected calls
  "$run" "$dir/$1" >/dev/null 2>&1
  local status=$? calls
  calls=$(cat "$dir/$1.calls")
  if [ "$status" != "$2" ] || [ "$calls" != "$3" ]; then
    echo "check: $1 ended $status after $calls calls, expected $2 after $3"
    fail=1
  fi
}
stub crashed_then_clean 'echo "[  PASSED  ] 3 tests."; echo "Tracer caught signal 11" >&2; exit 1' \
  'echo "[  PASSED  ] 3 tests."; exit 0'
stub crashed_twice 'echo "[  PASSED  ] 3 tests."; echo "Tracer caught signal 11" >&2; exit 1' \
  'echo "[  PASSED  ] 3 tests."; echo "Tracer caught signal 11" >&2; exit 1'
stub failed_and_crashed 'echo "[  PASSED  ] 2 tests."; echo "[  FAILED  ] 1 test"; echo "Tracer caught signal 11" >&2; exit 1' 'exit 0'
stub leaked 'echo "[  PASSED  ] 3 tests."; echo "ERROR: LeakSanitizer: detected memory leaks" >&2; exit 1' 'exit 0'
stub passed 'echo "[  PASSED  ] 3 tests."; exit 0' 'exit 1'
check crashed_then_clean 0 2
check crashed_twice 1 2
check failed_and_crashed 1 1
check leaked 1 1
check passed 0 1
if ! grep -qx -- '--gtest_shuffle --gtest_random_seed=4242' <(sed -n 2p "$dir/crashed_then_clean.args"); then
  echo "check: the second run was not made in the first one's order: $(sed -n 2p "$dir/crashed_then_clean.args")"
  fail=1
fi
((fail)) || echo "check: a tracer crash after passing tests runs once more in the same order; nothing else does"
exit "$fail"
