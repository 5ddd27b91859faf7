#!/usr/bin/env bash
# The relay on loopback under load: quillex-server (Release, memory store, no
# rate limit) and wrk sharing the machine's two cores. Prints requests per
# second and latency percentiles for receiver heartbeats and frame polls, and
# the memory an idle channel costs. Figures only; nothing here fails on them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${BENCH_SECONDS:-10}
connections=${BENCH_CONNECTIONS:-16}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUILLEX_TESTS=OFF >/dev/null
cmake --build build/release -j2 --target quillex-server >/dev/null
mkdir -p build/reports

log=$(mktemp)
build/release/server/quillex-server --port 0 --rate 0 --threads 1 >"$log" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q listening "$log" && break; sleep 0.05; done
port=$(grep -oE '127\.0\.0\.1:[0-9]+' "$log" | cut -d: -f2)
origin="http://127.0.0.1:$port"
echo "quillex-server on $origin (1 server thread, wrk 1 thread, $connections connections, ${seconds} s each; load average $(cut -d" " -f1-3 /proc/loadavg))"

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$server/status"; }

run_wrk() {  # run_wrk LABEL SCRIPT
  local out="build/reports/bench-server-$1.txt"
  wrk -t1 -c"$connections" -d"${seconds}s" --latency -s "$2" "$origin" >"$out"
  local rps p50 p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$out")
  p50=$(awk '$1 == "50%" {print $2}' "$out")
  p99=$(awk '$1 == "99%" {print $2}' "$out")
  errors=$(grep -E 'Non-2xx|Socket errors' "$out" || true)
  printf '%-22s %10s requests/s   p50 %-8s p99 %-8s %s\n' "$1" "$rps" "$p50" "$p99" "${errors:+($errors)}"
}

channel=00000000000000000000000000000001
frame=$(python3 -c 'import json; print(json.dumps({"channel": "'$channel'", "payload": {"page": {"id": "p", "strokes": [{"id": "s%d" % i, "points": [[i, j, 0.5] for j in range(150)]} for i in range(20)]}}}))')
revision=$(curl -s -H 'Content-Type: application/json' --data-binary "$frame" "$origin/api/overlay/frame" | grep -oE '[0-9]+')

run_wrk "presence posts" server/bench/presence.lua
QUILLEX_BENCH_CHANNEL=$channel QUILLEX_BENCH_REVISION=$revision run_wrk "frame polls (204)" server/bench/frame-poll.lua

# Idle channels: 10,000 channels, each with a heartbeat and a small frame (a
# blank page), posted over one kept-alive connection once the load above has
# expired from memory (presence lasts 12 s, so the heartbeats' channels go).
sleep 13
curl -s "$origin/api/overlay/presence?channel=$channel" >/dev/null  # sweeps what expired
before=$(rss_kib)
python3 - "$port" <<'PYTHON'
import http.client, json, sys
connection = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]))
headers = {"Content-Type": "application/json"}
for i in range(10000):
    channel = "%032x" % (0x10000 + i)
    for path, body in (("/api/overlay/presence", {"channel": channel, "sourceId": "receiver-%d" % i}),
                       ("/api/overlay/frame", {"channel": channel, "payload": {"page": {"id": "p", "strokes": []}}})):
        connection.request("POST", path, json.dumps(body), headers)
        answer = connection.getresponse()
        answer.read()
        assert answer.status in (200, 204), answer.status
PYTHON
after=$(rss_kib)
echo "idle channels          RSS $before KiB → $after KiB for 10,000 channels: $(((after - before) * 1024 / 10000)) bytes per channel"
