#!/usr/bin/env bash
# The programs as a host runs them: start the server, ask its status, read its metrics page,
# run a tiny load test against it, stop it with SIGTERM and check it shut down cleanly.
set -u
server="$1"
loadtest="$2"
work="$3"
mkdir -p "$work"
fail() { echo "FAIL: $*"; cat "$work/server.log"; kill "$pid" 2>/dev/null; exit 1; }

pid=0
for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    "$server" --bind 127.0.0.1 --port "$port" --metrics-port $((port + 1)) >"$work/server.log" 2>&1 &
    pid=$!
    for _ in $(seq 50); do
        grep -q "metrics on" "$work/server.log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "metrics on" "$work/server.log" && kill -0 "$pid" 2>/dev/null && break
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=0
done
[ "$pid" != 0 ] || fail "the server did not start"

"$server" status "127.0.0.1:$port" >"$work/status.txt" || fail "status"
grep -q '^rooms: 0$' "$work/status.txt" || fail "status text: $(cat "$work/status.txt")"

exec 3<>"/dev/tcp/127.0.0.1/$((port + 1))" || fail "metrics port"
printf 'GET /metrics HTTP/1.0\r\nHost: localhost\r\n\r\n' >&3
cat <&3 >"$work/metrics.txt"
exec 3<&-
grep -q '^# TYPE rotorstorm_rooms gauge$' "$work/metrics.txt" || fail "metrics: $(cat "$work/metrics.txt")"
grep -q '^process_resident_memory_bytes ' "$work/metrics.txt" || fail "metrics lack the memory"

"$loadtest" --server "127.0.0.1:$port" --rooms 1 --clients 4 --seconds 1 --threads 1 \
    >"$work/loadtest.txt" 2>&1 || fail "loadtest: $(cat "$work/loadtest.txt")"
tail -n 1 "$work/loadtest.txt" | grep -Eq \
    '^rooms=1 clients=4 msgs_in/s=[0-9]+ msgs_out/s=[0-9]+ p50_ms=[0-9.]+ p99_ms=[0-9.]+ server_cores=[0-9.]+ rss_mb=[0-9.]+$' ||
    fail "loadtest line: $(cat "$work/loadtest.txt")"

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after SIGTERM"
grep -q "stopped" "$work/server.log" || fail "no clean stop"
echo "ok: $(tail -n 1 "$work/loadtest.txt")"
