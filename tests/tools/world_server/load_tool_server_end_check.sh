#!/usr/bin/env bash
# Shows that the load tool ($1, zr_world_load) fails a run whose server does
# not end cleanly on SIGTERM, and says how it ended. A stand-in server runs
# the real one ($2, zr_world_server) with the arguments the tool gives it and,
# once told to end, ends it and then dies of SIGABRT or exits with code 3,
# as a server whose heap broke at its stop would. Each way the tool ends a
# server is tried: after a crowd, after a flood, after silent connections.
set -u
tool=$1 server=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for end in abort code; do
  cat >"$dir/server_$end" <<STUB
#!/usr/bin/env bash
"$server" "\$@" &
child=\$!
trap 'kill -USR1 \$child' USR1
ended() {
  kill -TERM \$child
  wait \$child
  if [ $end = abort ]; then
    ulimit -c 0
    trap - ABRT
    kill -ABRT \$\$
  fi
  exit 3
}
trap ended TERM
while kill -0 \$child 2>/dev/null; do wait \$child; done
STUB
  chmod +x "$dir/server_$end"
done
fail=0
check() {  # the stand-in's end, the line expected, then the tool's arguments
  local end=$1 expected=$2
  shift 2
  local out status
  out=$("$tool" --server "$dir/server_$end" "$@" 2>&1)
  status=$?
  if [ "$status" != 1 ] || ! grep -qF "the server did not end cleanly on SIGTERM: $expected" <<<"$out"; then
    echo "check: $* against a server that ends by $end: exit status $status, expected 1 and \"$expected\""
    echo "$out"
    fail=1
  fi
}
check abort "it died of signal 6 (Aborted)" --players 4 --seconds 2
check code "it exited with code 3" --players 4 --seconds 2 --flood checks
check abort "it died of signal 6 (Aborted)" --silent 4
[ $fail = 0 ] && echo "check: the load tool failed every run whose server did not end cleanly, and said how it ended"
exit $fail
