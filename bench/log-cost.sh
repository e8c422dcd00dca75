#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the log costs a server that many short connections reach: runs vntserver from BUILD (a
# build folder with server/vntserver and tools/vntclient/vntclient) on a throw-away data folder
# on disk and a free loopback port, lets CONNECTIONS workstations (default 2000, PARALLEL at a
# time, default 6) connect, register, ask for the file's state and leave (vntclient status), and
# prints the connection rate, the server's CPU time and the bytes it wrote to disk
# (/proc/PID/io write_bytes) and to standard error, per connection. Further arguments go to
# vntserver (e.g. --journal all). With LOG_COST_JSON=FILE the figures are also appended to FILE
# as one JSON line (label journal-connection), for bench/run.sh's summary.
#   bench/log-cost.sh build/release [CONNECTIONS [PARALLEL [vntserver options...]]]
set -euo pipefail

BUILD=$(cd "$1" && pwd)
CONNECTIONS=${2:-2000}
PARALLEL=${3:-6}
shift $(($# < 3 ? $# : 3))

DIR=$(mktemp -d /var/tmp/vantor-log-cost.XXXXXX)
SERVER=
cleanup() {
    [ -n "$SERVER" ] && kill -TERM "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null || true
    rm -rf "$DIR"
}
trap cleanup EXIT

free_port() {
    python3 -c "import socket; s = socket.socket(socket.AF_INET, socket.$1); \
s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])"
}
PORT=$(free_port SOCK_STREAM)
mkdir -p "$DIR/data" "$DIR/documents"
printf '[Network]\r\nPort=%s\r\nUDPPort=%s\r\n' "$PORT" "$(free_port SOCK_DGRAM)" \
    >"$DIR/data/config.ini"
# Started as root, vntserver would serve as the user vantor: this throw-away one keeps root.
KEEP_USER=()
[[ $(id -u) -ne 0 ]] || KEEP_USER=(--user root)
"$BUILD/server/vntserver" --data-dir "$DIR/data" --documents-dir "$DIR/documents" \
    --pipe "$DIR/pipe" --no-firewall "${KEEP_USER[@]}" "$@" 2>"$DIR/stderr.txt" >/dev/null &
SERVER=$!
for _ in $(seq 200); do
    grep -q "TCP Server started" "$DIR/data/log.txt" 2>/dev/null && break
    sleep 0.05
done

cpu_ticks() { awk '{print $14 + $15}' "/proc/$SERVER/stat"; }
disk_bytes() { awk '/^write_bytes/ {print $2}' "/proc/$SERVER/io"; }
stderr_bytes() { stat -c %s "$DIR/stderr.txt"; }

cpu0=$(cpu_ticks) disk0=$(disk_bytes) err0=$(stderr_bytes) start=$(date +%s.%N)
seq "$CONNECTIONS" | xargs -P "$PARALLEL" -I{} "$BUILD/tools/vntclient/vntclient" \
    --port "$PORT" --user "user{}" --computer PC --workgroup WG status >/dev/null 2>&1 || true
sleep 0.2  # the log writer is at most 100 ms behind
end=$(date +%s.%N) cpu1=$(cpu_ticks) disk1=$(disk_bytes) err1=$(stderr_bytes)

python3 - "$CONNECTIONS" "$start" "$end" "$((cpu1 - cpu0))" "$((disk1 - disk0))" \
    "$((err1 - err0))" "$(stat -c %s "$DIR/data/log.txt")" "${LOG_COST_JSON:-}" <<'PY'
import json, os, sys
n, start, end, ticks, disk, err, log_size, json_path = sys.argv[1:]
n, seconds = int(n), float(end) - float(start)
cpu = int(ticks) / os.sysconf("SC_CLK_TCK")
print(f"{n} connections in {seconds:.1f} s ({n / seconds:.0f}/s); server CPU {cpu:.2f} s "
      f"({cpu / n * 1e6:.0f} us a connection); written to disk {int(disk) / seconds / 1e6:.2f} MB/s "
      f"({int(disk) / n:.0f} bytes a connection); standard error {int(err) / n:.0f} bytes a "
      f"connection; log.txt {int(log_size)} bytes at the end")
if json_path:
    with open(json_path, "a", encoding="utf-8") as out:
        out.write(json.dumps({"label": "journal-connection", "journal": {
            "stderr_bytes": int(err), "count": n, "disk_bytes": int(disk), "server_cpu_s": cpu,
            "seconds": seconds}}) + "\n")
PY
