#!/usr/bin/env bash
# Shows that the way CI runs the tests can fail the faults they must catch,
# on the planted executable given as $1:
# - a test that fails after another left state behind fails the whole,
#   shuffled run (the one CI makes) in some of its orders, and passes alone;
# - a test that leans on its own earlier run passes that run, and fails the
#   thorough run (GTEST_REPEAT=2, scripts/test --thorough) in every order.
set -u
unset GTEST_REPEAT GTEST_SHUFFLE GTEST_RANDOM_SEED GTEST_FILTER GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
planted=$1
order_fails=0 order_passes=0 tally_fails=0 seeds=16
for seed in $(seq "$seeds"); do
  out=$("$planted" --gtest_shuffle --gtest_random_seed="$seed" 2>&1)
  if grep -q '^\[  FAILED  \] Planted.ExpectsNothingLeftBehind' <<<"$out"; then
    order_fails=$((order_fails + 1))
  else
    order_passes=$((order_passes + 1))
  fi
  if grep -q '^\[  FAILED  \] Planted.LeansOnItsOwnFirstRun' <<<"$out"; then
    echo "check: the tally failed a single run (seed $seed)"
    exit 1
  fi
  if GTEST_REPEAT=2 "$planted" --gtest_shuffle --gtest_random_seed="$seed" 2>&1 |
    grep -q '^\[  FAILED  \] Planted.LeansOnItsOwnFirstRun'; then
    tally_fails=$((tally_fails + 1))
  fi
done
"$planted" --gtest_filter=Planted.ExpectsNothingLeftBehind >/dev/null 2>&1 ||
  { echo "check: the order-dependent test failed alone"; exit 1; }
echo "check: of $seeds seeds, the shuffled run failed the order-dependent test in $order_fails;" \
  "the thorough run failed the self-leaning test in $tally_fails"
[ "$order_fails" -gt 0 ] && [ "$order_passes" -gt 0 ] && [ "$tally_fails" -eq "$seeds" ]
