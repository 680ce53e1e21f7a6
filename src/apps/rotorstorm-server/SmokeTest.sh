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
    "$server" --bind 127.0.0.1 --port "$port" --metrics-port $((port + 1)) --status-token smoke \
        --boards "$work/boards.sqlite" >"$work/server.log" 2>&1 &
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
grep -q '^rss: 0.0 MB$' "$work/status.txt" || fail "process figures without the token"
"$server" status "127.0.0.1:$port" --token smoke >"$work/status-token.txt" || fail "status --token"
grep -Eq '^rss: [1-9][0-9.]* MB$' "$work/status-token.txt" || fail "no memory with the token"

# A second server on the same metrics port is refused, not started beside the first.
"$server" --bind 127.0.0.1 --port $((port + 2)) --metrics-port $((port + 1)) \
    --boards "$work/boards.sqlite" >"$work/second.log" 2>&1 &
second=$!
wait "$second"
rc=$?
[ "$rc" = 1 ] || fail "a second server on a taken metrics port: exit $rc"
grep -q "cannot serve metrics" "$work/second.log" || fail "no reason: $(cat "$work/second.log")"

# SIGHUP does not end the server.
kill -HUP "$pid"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "SIGHUP ended the server"
grep -q "SIGHUP ignored" "$work/server.log" || fail "SIGHUP not logged"

exec 3<>"/dev/tcp/127.0.0.1/$((port + 1))" || fail "metrics port"
printf 'GET /metrics HTTP/1.0\r\nHost: localhost\r\n\r\n' >&3
cat <&3 >"$work/metrics.txt"
exec 3<&-
grep -q '^# TYPE rotorstorm_rooms gauge$' "$work/metrics.txt" || fail "metrics: $(cat "$work/metrics.txt")"
grep -q '^process_resident_memory_bytes ' "$work/metrics.txt" || fail "metrics lack the memory"

"$loadtest" --server "127.0.0.1:$port" --rooms 1 --clients 4 --seconds 1 --threads 1 \
    --status-token smoke >"$work/loadtest.txt" 2>&1 || fail "loadtest: $(cat "$work/loadtest.txt")"
tail -n 1 "$work/loadtest.txt" | grep -Eq \
    '^rooms=1 clients=4 msgs_in/s=[0-9]+ msgs_out/s=[0-9]+ p50_ms=[0-9.]+ p99_ms=[0-9.]+ server_cores=[0-9.]+ rss_mb=[0-9.]+$' ||
    fail "loadtest line: $(cat "$work/loadtest.txt")"

grep -Eq 'rss_mb=[1-9]' "$work/loadtest.txt" || fail "loadtest lacks the server's memory"

# A load test against a full server fails and says why, rather than printing zeros.
"$server" --bind 127.0.0.1 --port $((port + 3)) --max-connections 2 \
    --boards "$work/boards.sqlite" >"$work/full.log" 2>&1 &
full=$!
sleep 0.3
"$loadtest" --server "127.0.0.1:$((port + 3))" --rooms 1 --clients 4 --seconds 1 --threads 1 \
    >"$work/loadtest-full.txt" 2>&1
rc=$?
kill -TERM "$full"
wait "$full"
[ "$rc" != 0 ] || fail "a load test on a full server passed: $(cat "$work/loadtest-full.txt")"
grep -q "the server is full" "$work/loadtest-full.txt" || fail "full: $(cat "$work/loadtest-full.txt")"

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after SIGTERM"
grep -q "stopped" "$work/server.log" || fail "no clean stop"

# The board file it made prints, and a file that is not a board is refused with its name.
"$server" boards solo --boards "$work/boards.sqlite" >"$work/board.txt" 2>&1 ||
    fail "boards: $(cat "$work/board.txt")"
grep -q '^Solo (0 players)$' "$work/board.txt" || fail "board text: $(cat "$work/board.txt")"
echo "not a board" >"$work/not-a-board.sqlite"
"$server" --bind 127.0.0.1 --port $((port + 4)) --boards "$work/not-a-board.sqlite" \
    >"$work/bad-board.log" 2>&1
rc=$?
[ "$rc" = 1 ] || fail "a server on a damaged board file: exit $rc"
grep -q "board file $work/not-a-board.sqlite" "$work/bad-board.log" ||
    fail "no reason: $(cat "$work/bad-board.log")"
grep -qx "not a board" "$work/not-a-board.sqlite" || fail "the damaged board file was changed"
echo "ok: $(tail -n 1 "$work/loadtest.txt")"
