#!/usr/bin/env bash
# Side-by-side benchmarks of vntserver, run in one go on this machine and only on 127.0.0.1:
#   download  vntserver GETFILE RELOAD  vs  nginx GET of the same 1 MiB file  (N = 1, 16, 256)
#   line      vntserver FILESTAT        vs  redis PING                      (N = 1, 16, 256)
#   ceiling   vntload against its own echo server                           (N = 1, 16, 256)
#   register  10,000 registered idle clients: set-up rate, refusals, server memory growth
#   poll      while those stay connected, 1,000 more registered clients polling FILESTAT and
#             GETFILE: p99 latency at a fixed pace (one request per client every
#             BENCH_POLL_INTERVAL ms), and back to back
# Installs nginx and redis-server from Debian when missing (needs root), builds vntserver and
# vntload in Release into build/bench, prints every pair with its ratio and writes
# bench/results/latest.json. Everything it starts is stopped when it ends, however it ends.
#
# The pairs run BENCH_ROUNDS times (default 3), each pair side by side, and the median round
# counts, so that a burst of other work on the machine does not decide a ratio.
# Environment: BENCH_DURATION (seconds measured per run, default 2), BENCH_WARMUP (default 0.5),
# BENCH_THREADS (generator threads, default 1), BENCH_POLL_INTERVAL (ms between one poll
# client's requests, default 100), BENCH_REGISTER (clients of the register run, default 10000).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/bench"
RESULTS="$ROOT/bench/results"
DURATION=${BENCH_DURATION:-2}
WARMUP=${BENCH_WARMUP:-0.5}
ROUNDS=${BENCH_ROUNDS:-3}
THREADS=${BENCH_THREADS:-1}
POLL_INTERVAL=${BENCH_POLL_INTERVAL:-100}
REGISTER_CLIENTS=${BENCH_REGISTER:-10000}
FILE_SIZE=$((1024 * 1024))

TMP=$(mktemp -d /tmp/vantor-bench.XXXXXX)
PIDS=()

stop_all() {
    local pid
    for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$TMP"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

say() { printf '== [%3ss] %s\n' "$SECONDS" "$*" >&2; }

# nginx lives in /usr/sbin, which is not on every user's PATH.
nginx_binary() {
    command -v nginx || { [ -x /usr/sbin/nginx ] && echo /usr/sbin/nginx; }
}

install_missing() {
    local wanted=()
    nginx_binary >/dev/null || wanted+=(nginx)
    command -v redis-server >/dev/null || wanted+=(redis-server)
    command -v python3 >/dev/null || wanted+=(python3)
    command -v ss >/dev/null || wanted+=(iproute2)
    [ ${#wanted[@]} -eq 0 ] && return
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing ${wanted[*]}; run as root to install them" >&2
        exit 1
    fi
    say "installing ${wanted[*]}"
    # Keep the packages from starting their system services (on all addresses); this script
    # starts its own instances on the loopback only.
    local policy=/usr/sbin/policy-rc.d own_policy=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && own_policy=1
    fi
    local status=0
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${wanted[@]}" >/dev/null || status=$?
    [ "$own_policy" -eq 1 ] && rm -f "$policy"
    if [ "$status" -ne 0 ]; then
        echo "installing ${wanted[*]} failed" >&2
        exit 1
    fi
}

build() {
    say "building vntserver and vntload (Release) in $BUILD"
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j"$(nproc)" --target vntserver vntload >/dev/null
}

# A TCP and UDP port that nothing on this machine uses.
free_port() {
    local port
    for _ in $(seq 200); do
        port=$((20000 + RANDOM % 30000))
        if [ -z "$(ss -Htuan "( sport = :$port )")" ]; then
            echo "$port"
            return
        fi
    done
    echo "no free port found" >&2
    exit 1
}

wait_for_port() {
    local port=$1 name=$2
    for _ in $(seq 200); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return; fi
        sleep 0.05
    done
    echo "$name did not start listening on 127.0.0.1:$port" >&2
    exit 1
}

start_nginx() {
    NGINX_PORT=$(free_port)
    local dir="$TMP/nginx"
    mkdir -p "$dir/www" "$dir/temp"
    cp "$TMP/phrases.vtp" "$dir/www/phrases.vtp"
    chmod -R a+rX "$TMP"
    cat >"$dir/nginx.conf" <<CONF
worker_processes $(nproc);
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_timeout 120s;
    keepalive_requests 100000000;
    default_type application/octet-stream;
    client_body_temp_path $dir/temp/body;
    proxy_temp_path $dir/temp/proxy;
    fastcgi_temp_path $dir/temp/fastcgi;
    uwsgi_temp_path $dir/temp/uwsgi;
    scgi_temp_path $dir/temp/scgi;
    server {
        listen 127.0.0.1:$NGINX_PORT;
        root $dir/www;
    }
}
CONF
    "$(nginx_binary)" -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" &
    PIDS+=($!)
    wait_for_port "$NGINX_PORT" nginx
}

start_redis() {
    REDIS_PORT=$(free_port)
    mkdir -p "$TMP/redis"
    redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save '' --appendonly no \
        --dir "$TMP/redis" --logfile "$TMP/redis/redis.log" &
    PIDS+=($!)
    wait_for_port "$REDIS_PORT" redis-server
}

start_vntserver() {
    VNT_PORT=$(free_port)
    local udp dir="$TMP/vnt"
    udp=$(free_port)
    mkdir -p "$dir/data" "$dir/documents"
    cp "$TMP/phrases.vtp" "$dir/phrases.vtp"
    printf '[File]\r\nLocation=%s\r\nDoBackup=0\r\n[Network]\r\nPort=%s\r\nUDPPort=%s\r\n' \
        "$dir/phrases.vtp" "$VNT_PORT" "$udp" >"$dir/data/config.ini"
    # Every generated client comes from 127.0.0.1, where an office's workstations each have an
    # address of their own: lift the cap on unregistered connections per address so that it
    # measures capacity, not the flood guard.
    "$BUILD/server/vntserver" --data-dir "$dir/data" --documents-dir "$dir/documents" \
        --pipe "$dir/pipe" --no-firewall --max-unregistered-per-address 1000000 \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt" &
    VNT_PID=$!
    PIDS+=("$VNT_PID")
    wait_for_port "$VNT_PORT" vntserver
}

# Runs vntload with the common options and appends its JSON line to the results.
load() {
    local label=$1
    shift
    say "$label"
    "$BUILD/bench/vntload/vntload" --label "$label" --threads "$THREADS" --duration "$DURATION" \
        --warmup "$WARMUP" "$@" >>"$TMP/results.jsonl" || say "$label: vntload ended with $?"
}

main() {
    install_missing
    build
    ulimit -n "$(ulimit -Hn)"
    head -c "$FILE_SIZE" /dev/urandom >"$TMP/phrases.vtp"
    start_nginx
    start_redis
    start_vntserver
    : >"$TMP/results.jsonl"

    local n round
    for round in $(seq "$ROUNDS"); do
        say "round $round of $ROUNDS"
        for n in 1 16 256; do
            load "download-vntserver-$n" --workload download --port "$VNT_PORT" --connections "$n"
            load "http-nginx-$n" --workload http --port "$NGINX_PORT" --connections "$n" \
                --path /phrases.vtp
        done
        for n in 1 16 256; do
            load "line-filestat-vntserver-$n" --workload line --port "$VNT_PORT" \
                --connections "$n" --register --line FILESTAT --expect 210
            load "line-ping-redis-$n" --workload line --port "$REDIS_PORT" --connections "$n" \
                --line PING --expect +PONG
            load "line-echo-ceiling-$n" --workload line --self-echo --connections "$n" \
                --line FILESTAT --expect FILESTAT
        done
    done
    # The register run keeps its clients connected while the poll runs measure, so polling is
    # measured against a server that holds the whole office; then it is told to finish.
    local ready="$TMP/registered" register_pid
    say "register-vntserver-$REGISTER_CLIENTS (kept connected during the poll runs)"
    "$BUILD/bench/vntload/vntload" --label "register-vntserver-$REGISTER_CLIENTS" \
        --workload register --port "$VNT_PORT" --connections "$REGISTER_CLIENTS" \
        --server-pid "$VNT_PID" --setup-timeout 120 --ready-file "$ready" --hold 300 \
        >"$TMP/register.jsonl" &
    register_pid=$!
    PIDS+=("$register_pid")
    for _ in $(seq 1800); do
        [ -e "$ready" ] || ! kill -0 "$register_pid" 2>/dev/null && break
        sleep 0.1
    done
    load "poll-vntserver-1000" --workload poll --port "$VNT_PORT" --connections 1000 \
        --interval "$POLL_INTERVAL" --setup-timeout 120
    load "poll-saturated-vntserver-1000" --workload poll --port "$VNT_PORT" --connections 1000 \
        --setup-timeout 120
    kill -INT "$register_pid" 2>/dev/null || true
    wait "$register_pid" || say "register run ended with $?"
    cat "$TMP/register.jsonl" >>"$TMP/results.jsonl"

    mkdir -p "$RESULTS"
    python3 "$ROOT/bench/summarize.py" "$TMP/results.jsonl" "$RESULTS/latest.json"
}

main "$@"
