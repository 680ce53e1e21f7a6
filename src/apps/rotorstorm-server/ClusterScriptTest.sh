#!/usr/bin/env bash
# scripts/cluster as a developer runs it: two nodes and a Redis come up on loopback ports,
# both nodes see each other on their metrics pages, a load test spread over both runs, and
# `down` ends exactly the processes `up` started.
set -u
script="$1"
server="$2"
loadtest="$3"
work="$4"
if ! command -v redis-server >/dev/null; then
    echo "SKIP: redis-server is not installed (scripts/setup installs it)"
    exit 0
fi
rm -rf "$work"
mkdir -p "$work"
base=$((20000 + RANDOM % 20000))
export CLUSTER_DIR="$work" ROTORSTORM_SERVER="$server"
export CLUSTER_REDIS_PORT=$((base + 50)) CLUSTER_BASE_PORT="$base" CLUSTER_METRICS_PORT=$((base + 20))
fail() {
    echo "FAIL: $*"
    tail -n 20 "$work"/*.log
    "$script" down
    exit 1
}

"$script" up 2 >"$work/up.txt" 2>&1 || fail "up: $(cat "$work/up.txt")"
pids=$(cat "$work"/*.pid)
for i in 1 2; do
    ok=0
    for _ in $(seq 50); do
        if curl -s "http://127.0.0.1:$((base + 20 + i))/metrics" | grep -q '^rotorstorm_cluster_nodes 2$'; then
            ok=1
            break
        fi
        sleep 0.1
    done
    [ "$ok" = 1 ] || fail "node-$i does not see both nodes"
done
"$script" up 2 >/dev/null 2>&1 && fail "a second up started another cluster"
"$loadtest" --server "127.0.0.1:$((base + 1)),127.0.0.1:$((base + 2))" --rooms 4 --clients 4 \
    --seconds 1 --threads 2 >"$work/load.txt" 2>&1 || fail "load test: $(cat "$work/load.txt")"
grep -q 'rooms=4 clients=16' "$work/load.txt" || fail "load figures: $(cat "$work/load.txt")"

"$script" down >/dev/null || fail "down"
for pid in $pids; do
    if kill -0 "$pid" 2>/dev/null; then
        fail "process $pid is still running after down"
    fi
done
ls "$work"/*.pid >/dev/null 2>&1 && fail "PID files left behind"
grep -q "withdrawn\|shutting down" "$work/node-1.log" || fail "node-1 did not shut down cleanly"
echo "cluster script: up, both nodes listed, load spread, down ended every process"
