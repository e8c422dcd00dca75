#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Side-by-side benchmarks of vntserver, run in one go on this machine and only on 127.0.0.1:
#   download  vntserver GETFILE RELOAD  vs  nginx GET of the same file, 1 MiB and 64 KiB
#             (N = 1, 16, 256), each size from a vntserver of its own
#   line      vntserver FILESTAT        vs  redis PING                      (N = 1, 16, 256)
#   ceiling   vntload against its own echo server                           (N = 1, 16, 256)
#   register  10,000 registered idle clients: set-up rate, refusals, server memory growth
#   poll      while those stay connected, 1,000 more registered clients polling FILESTAT and
#             GETFILE: p99 latency at a fixed pace (one request per client every
#             BENCH_POLL_INTERVAL ms), and back to back
#   upload_stall  the paced poll on a server of its own while one more client saves a
#             BENCH_UPLOAD_SIZE phrase file every BENCH_UPLOAD_EVERY ms, each save with its backup:
#             the pollers' p99 and p99.9, and the save times
#   register_50k  BENCH_SCALE (50,000) idle registered clients on a fresh server with the poll
#             pair beside them; skipped, with what to raise, when the open-file limits forbid it
#   idle      as many idle connections to redis as the register run has, for the memory an idle
#             connection costs there
#   save_floor  BENCH_SAVE_ROUNDS saves of BENCH_UPLOAD_SIZE bytes with backups on, alone on a
#             server of their own, against the disk's floor in the same folder (vntsavefloor:
#             write, fsync, rename, fsync of the folder)
#   calls     each download and line pair again for BENCH_COUNT_DURATION seconds with perf stat
#             (strace -c where perf cannot count) on the server: system calls and context
#             switches per request, apart from the runs whose rates count
#   journal   what the servers write to standard error (the journal under systemd) per
#             connection (bench/log-cost.sh), download and save
# The download and line runs also read the servers' CPU time (utime + stime of every thread, and
# of every nginx process) at both ends of the measured window: CPU per request and per GiB.
# With four cores or more the servers (vntserver, nginx, redis) share the first two and the
# generator runs on the others (taskset); with fewer nothing is pinned. The layout is recorded.
# Installs nginx and redis-server (and strace without perf) from Debian when missing (needs
# root), builds vntserver, vntload, vntsavefloor and vntclient in Release into build/bench,
# prints every pair with its ratio and the targets, met or not, and writes
# bench/results/latest.json. Everything it starts is stopped when it ends, however it ends.
#
# The pairs run BENCH_ROUNDS times (default 3), each pair side by side, and the median round
# counts, so that a burst of other work on the machine does not decide a ratio.
# Environment: BENCH_DURATION (seconds measured per run, default 2), BENCH_WARMUP (default 0.5),
# BENCH_THREADS (generator threads, default 1), BENCH_POLL_INTERVAL (ms between one poll
# client's requests, default 100), BENCH_REGISTER (clients of the register run, default 10000),
# BENCH_UPLOAD_SIZE (bytes, default 10485760), BENCH_UPLOAD_EVERY (ms, default 2000),
# BENCH_UPLOAD_DURATION (seconds measured with saves, default 20), BENCH_SCALE (clients of the
# scale run, default 50000; 0 leaves it out), BENCH_SAVE_ROUNDS (saves and floor replacements per
# round, default 15), BENCH_COUNT_DURATION (seconds counted per system-call run, default 1),
# BENCH_LAYOUT (unpinned: no pinning even with four cores or more), BENCH_CALLS_TOOL (perf or
# strace; default perf where it can count).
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
UPLOAD_SIZE=${BENCH_UPLOAD_SIZE:-10485760}
UPLOAD_EVERY=${BENCH_UPLOAD_EVERY:-2000}
UPLOAD_DURATION=${BENCH_UPLOAD_DURATION:-20}
SCALE_CLIENTS=${BENCH_SCALE:-50000}
SAVE_ROUNDS=${BENCH_SAVE_ROUNDS:-15}
COUNT_DURATION=${BENCH_COUNT_DURATION:-1}
LAYOUT_WANTED=${BENCH_LAYOUT:-}
FILE_SIZE=$((1024 * 1024))
SMALL_FILE_SIZE=$((64 * 1024))
POLL_CLIENTS=1000
# Descriptors a server or the generator needs beyond one per connection.
SPARE_FILES=1024

# On disk, not in a memory file system that /tmp may be: the saves and their floor flush there.
TMP=$(mktemp -d /var/tmp/vantor-bench.XXXXXX)
PIDS=()
SERVER_PIN=()
GENERATOR_PIN=()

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
    # The system-call counts take perf where it is installed and allowed, else strace.
    command -v perf >/dev/null || command -v strace >/dev/null || wanted+=(strace)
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
    cmake --build "$BUILD" -j"$(nproc)" --target vntserver vntload vntsavefloor vntclient \
        >/dev/null
}

# With four cores or more the servers share the first two and the generator has the rest, so
# that neither takes a core from the other; with fewer the scheduler places everything.
# BENCH_LAYOUT=unpinned leaves a larger machine unpinned too, to compare.
choose_layout() {
    local cpus
    mapfile -t cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
    LAYOUT=unpinned SERVER_CPUS= GENERATOR_CPUS= SERVER_CORES=${#cpus[@]}
    if [ "${#cpus[@]}" -ge 4 ] && [ "$LAYOUT_WANTED" != unpinned ]; then
        LAYOUT=pinned SERVER_CORES=2
        SERVER_CPUS="${cpus[0]},${cpus[1]}"
        GENERATOR_CPUS=$(IFS=,; echo "${cpus[*]:2}")
        SERVER_PIN=(taskset -c "$SERVER_CPUS")
        GENERATOR_PIN=(taskset -c "$GENERATOR_CPUS")
    fi
    say "layout: $LAYOUT (${#cpus[@]} cores; servers on ${SERVER_CPUS:-any}," \
        "generator on ${GENERATOR_CPUS:-any})"
    local format='{"label":"layout","layout":{"kind":"%s","cores":%d,"server_cpus":"%s",'
    printf "$format"'"generator_cpus":"%s"}}\n' "$LAYOUT" "${#cpus[@]}" "$SERVER_CPUS" \
        "$GENERATOR_CPUS" >>"$TMP/results.jsonl"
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
    cp "$TMP/phrases.vtp" "$TMP/phrases-64k.vtp" "$dir/www/"
    chmod -R a+rX "$TMP"
    cat >"$dir/nginx.conf" <<CONF
worker_processes $SERVER_CORES;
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
    "${SERVER_PIN[@]}" "$(nginx_binary)" -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" &
    local master=$!
    PIDS+=("$master")
    wait_for_port "$NGINX_PORT" nginx
    # Its CPU time is the master's and every worker's.
    local workers=()
    for _ in $(seq 100); do
        mapfile -t workers < <(pgrep -P "$master")
        [ "${#workers[@]}" -ge "$SERVER_CORES" ] && break
        sleep 0.05
    done
    NGINX_CPU=(--cpu-pid "$master")
    NGINX_PIDS=$master
    for pid in "${workers[@]}"; do
        NGINX_CPU+=(--cpu-pid "$pid")
        NGINX_PIDS+=",$pid"
    done
}

start_redis() {
    REDIS_PORT=$(free_port)
    mkdir -p "$TMP/redis"
    # Room for the idle run's connections beside the default 10,000.
    "${SERVER_PIN[@]}" redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save '' \
        --appendonly no --maxclients $((REGISTER_CLIENTS + SPARE_FILES)) --dir "$TMP/redis" \
        --logfile "$TMP/redis/redis.log" &
    REDIS_PID=$!
    PIDS+=("$REDIS_PID")
    wait_for_port "$REDIS_PORT" redis-server
}

# Starts a vntserver in folder $1 with the phrase file $2; further config.ini lines follow, in
# the [File] section unless they open another one. Sets VNT_PORT and VNT_PID.
start_vntserver() {
    local dir=$1 phrases=$2 udp
    shift 2
    VNT_PORT=$(free_port)
    udp=$(free_port)
    mkdir -p "$dir/data" "$dir/documents"
    cp "$phrases" "$dir/phrases.vtp"
    {
        printf '[File]\r\nLocation=%s\r\n' "$dir/phrases.vtp"
        printf '%s\r\n' "$@"
        printf '[Network]\r\nPort=%s\r\nUDPPort=%s\r\n' "$VNT_PORT" "$udp"
    } >"$dir/data/config.ini"
    # Every generated client comes from a loopback address, where an office's workstations each
    # have an address of their own: lift the cap on unregistered connections per address so
    # that it measures capacity, not the flood guard.
    # Started as root, vntserver would serve as the user vantor: this throw-away one keeps root.
    local keep_user=()
    [[ $(id -u) -ne 0 ]] || keep_user=(--user root)
    "${SERVER_PIN[@]}" "$BUILD/server/vntserver" --data-dir "$dir/data" \
        --documents-dir "$dir/documents" --pipe "$dir/pipe" --no-firewall \
        --max-unregistered-per-address 1000000 "${keep_user[@]}" \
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
    "${GENERATOR_PIN[@]}" "$BUILD/bench/vntload/vntload" --label "$label" --threads "$THREADS" \
        --duration "$DURATION" --warmup "$WARMUP" "$@" >>"$TMP/results.jsonl" ||
        say "$label: vntload ended with $?"
}

# Connects $1 idle registered clients (label $2) to the server at VNT_PORT and, while they stay
# connected, runs the poll pair (labels $3 and $4): polling is measured against a server that
# holds the whole office. Then the idle clients are told to finish.
register_and_poll() {
    local clients=$1 label=$2 poll_label=$3 saturated_label=$4
    local ready="$TMP/$label.ready" register_pid
    say "$label (kept connected during the poll runs)"
    "${GENERATOR_PIN[@]}" "$BUILD/bench/vntload/vntload" --label "$label" --workload register \
        --port "$VNT_PORT" --connections "$clients" --server-pid "$VNT_PID" --setup-timeout 600 \
        --ready-file "$ready" --hold 900 >"$TMP/$label.jsonl" &
    register_pid=$!
    PIDS+=("$register_pid")
    for _ in $(seq 6000); do
        [ -e "$ready" ] || ! kill -0 "$register_pid" 2>/dev/null && break
        sleep 0.1
    done
    load "$poll_label" --workload poll --port "$VNT_PORT" --connections "$POLL_CLIENTS" \
        --interval "$POLL_INTERVAL" --setup-timeout 120
    load "$saturated_label" --workload poll --port "$VNT_PORT" --connections "$POLL_CLIENTS" \
        --setup-timeout 120
    kill -INT "$register_pid" 2>/dev/null || true
    wait "$register_pid" || say "$label ended with $?"
    cat "$TMP/$label.jsonl" >>"$TMP/results.jsonl"
}

# The poll at its usual pace on a server of its own, with backups on, while one more client
# saves the phrase file on a fixed schedule. The pollers have no write access and the server
# sends the file only on their first request (UpdateFileOnStartOnly), so after each save their
# GETFILE is still answered "unchanged": the figure is what a save costs everyone else's
# commands, not the new file's download. clients.txt gives the saving client write access.
upload_stall() {
    local dir="$TMP/vnt-upload"
    mkdir -p "$dir/data"
    printf 'VantorKnownClients 1\n1\t0\tstall-upload-pc-0\tstall-upload\tstall-upload-user-0\n' \
        >"$dir/data/clients.txt"
    start_vntserver "$dir" "$TMP/upload-phrases.vtp" DoBackup=1 '[Clients]' \
        DefaultWriteAccess=0 UpdateFileOnStartOnly=1
    load "upload-stall-vntserver-$POLL_CLIENTS" --workload poll --port "$VNT_PORT" \
        --connections "$POLL_CLIENTS" --interval "$POLL_INTERVAL" --id-prefix stall \
        --upload-every "$UPLOAD_EVERY" --upload-size "$UPLOAD_SIZE" \
        --duration "$UPLOAD_DURATION" --setup-timeout 120 --cpu-pid "$VNT_PID"
}

# As many connections to redis as the register run has, idle: what one costs redis in memory,
# measured as the register run measures vntserver's (resident memory a second after the last).
idle_redis() {
    load "idle-redis-$REGISTER_CLIENTS" --workload idle --port "$REDIS_PORT" \
        --connections "$REGISTER_CLIENTS" --server-pid "$REDIS_PID" --hold 0 --setup-timeout 120
}

# Waits until file $1 exists or process $2 has ended, at most 60 s.
wait_for_file() {
    for _ in $(seq 6000); do
        [ -e "$1" ] || ! kill -0 "$2" 2>/dev/null && return
        sleep 0.01
    done
}

# Whether perf can count a process's system calls here; strace -c is the fallback.
perf_counts() {
    perf stat -x, -e raw_syscalls:sys_enter,context-switches -p $$ -o /dev/null -- true \
        >/dev/null 2>&1
}

# Context switches so far of every thread of the processes $1 (comma-separated).
context_switches() {
    local pid total=0 n
    for pid in ${1//,/ }; do
        n=$(cat /proc/"$pid"/task/*/status 2>/dev/null |
            awk '/^(non)?voluntary_ctxt_switches/ {sum += $2} END {print sum + 0}')
        total=$((total + n))
    done
    echo "$total"
}

# Runs vntload (label $1, further options after $4) for COUNT_DURATION seconds and, from the
# opening of its measured window until it ends, counts what the server processes $3
# (comma-separated; $2 names the server) do, with $4: perf (system calls and context switches),
# strace (system calls) or switches (context switches from /proc). The counts are divided by the
# requests of that window; the rates of these runs are not reported, counting slows the server.
count_window() {
    local label=$1 server=$2 pids=$3 tool=$4 ready="$TMP/$1.ready" out="$TMP/$1.calls"
    shift 4
    say "$label ($tool of $server)"
    "${GENERATOR_PIN[@]}" "$BUILD/bench/vntload/vntload" --label "$label" --threads "$THREADS" \
        --duration "$COUNT_DURATION" --warmup "$WARMUP" --ready-file "$ready" --no-table "$@" \
        >>"$TMP/results.jsonl" &
    local generator=$!
    PIDS+=("$generator")
    wait_for_file "$ready" "$generator"
    local start=$EPOCHREALTIME until_generator_ends=(tail --pid="$generator" -s 0.01 -f /dev/null)
    local counted=("$out") before pid traced=() tracer
    case $tool in
        perf)
            perf stat -x, -e raw_syscalls:sys_enter,context-switches -p "$pids" -o "$out" \
                -- "${until_generator_ends[@]}" >/dev/null 2>&1 || true
            ;;
        strace)
            for pid in ${pids//,/ }; do traced+=(-p "$pid"); done
            strace -c -f -qq -o "$out" "${traced[@]}" &
            tracer=$!
            "${until_generator_ends[@]}"
            kill -INT "$tracer" && wait "$tracer" || true
            ;;
        switches)
            before=$(context_switches "$pids")
            "${until_generator_ends[@]}"
            counted=($(($(context_switches "$pids") - before)))
            ;;
    esac
    python3 "$ROOT/bench/calls.py" "$label" "$server" "$tool" \
        "$(python3 -c "print($EPOCHREALTIME - $start)")" "${counted[@]}" \
        >>"$TMP/results.jsonl" || say "$label: nothing counted"
    wait "$generator" || say "$label: vntload ended with $?"
}

# Counts label $1's load with perf or, where perf cannot count, its system calls with strace and
# its context switches in an untraced run of its own (label $1-switches): the tracer's stops
# would count as switches.
count_calls() {
    local label=$1 server=$2 pids=$3
    shift 3
    if [ "$CALLS_TOOL" = perf ]; then
        count_window "$label" "$server" "$pids" perf "$@"
    else
        count_window "$label" "$server" "$pids" strace "$@"
        count_window "$label-switches" "$server" "$pids" switches "$@"
    fi
}

# Every download and line pair once more, counted; BENCH_CALLS_TOOL=strace or perf chooses.
calls_per_request() {
    CALLS_TOOL=${BENCH_CALLS_TOOL:-}
    if [ -z "$CALLS_TOOL" ]; then
        CALLS_TOOL=strace
        perf_counts && CALLS_TOOL=perf
    fi
    say "counting system calls with $CALLS_TOOL"
    local n
    for n in 1 16 256; do
        count_calls "calls-download-vntserver-$n" vntserver "$VNT_PID" --workload download \
            --port "$VNT_PORT" --connections "$n"
        count_calls "calls-http-nginx-$n" nginx "$NGINX_PIDS" --workload http \
            --port "$NGINX_PORT" --connections "$n" --path /phrases.vtp
        count_calls "calls-download-vntserver-64k-$n" vntserver "$VNT64_PID" --workload download \
            --port "$VNT64_PORT" --connections "$n"
        count_calls "calls-http-nginx-64k-$n" nginx "$NGINX_PIDS" --workload http \
            --port "$NGINX_PORT" --connections "$n" --path /phrases-64k.vtp
        count_calls "calls-line-filestat-vntserver-$n" vntserver "$VNT_PID" --workload line \
            --port "$VNT_PORT" --connections "$n" --register --line FILESTAT --expect 210
        count_calls "calls-line-ping-redis-$n" redis "$REDIS_PID" --workload line \
            --port "$REDIS_PORT" --connections "$n" --line PING --expect +PONG
    done
}

# Bytes the server $1 has written to standard error so far, once its log writer (at most 50 ms
# behind) has caught up.
stderr_bytes() {
    sleep 0.3
    stat -c %s "$1/stderr.txt"
}

# Appends what $4 requests wrote to standard error, from $2 to $3 bytes, as label $1.
journal_line() {
    printf '{"label":"%s","journal":{"stderr_bytes":%d,"count":%d}}\n' "$1" $(($3 - $2)) "$4" \
        >>"$TMP/results.jsonl"
}

# Saves with backups on a server of its own, each BENCH_UPLOAD_SIZE bytes, against the disk's
# floor for the same size in the same folder, in turns; also what the saves write to the journal.
save_floor() {
    local dir="$TMP/vnt-save" round before
    start_vntserver "$dir" "$TMP/upload-phrases.vtp" DoBackup=1
    before=$(stderr_bytes "$dir")
    for round in $(seq "$ROUNDS"); do
        say "save-floor, round $round of $ROUNDS"
        "${GENERATOR_PIN[@]}" "$BUILD/bench/vntload/vntsavefloor" --folder "$dir" \
            --size "$UPLOAD_SIZE" --rounds "$SAVE_ROUNDS" >>"$TMP/results.jsonl" ||
            say "vntsavefloor ended with $?"
        load save-vntserver --workload upload --port "$VNT_PORT" --upload-size "$UPLOAD_SIZE" \
            --requests "$SAVE_ROUNDS" --warmup 0 --duration 600 --id-prefix save
    done
    journal_line journal-save "$before" "$(stderr_bytes "$dir")" $((ROUNDS * SAVE_ROUNDS))
}

# What the journal gets per connection (bench/log-cost.sh: connect, register, ask, leave) and
# per download (of the 1 MiB file, one client, from the server the pairs used).
journal_costs() {
    say "journal: 300 short connections (bench/log-cost.sh)"
    LOG_COST_JSON="$TMP/results.jsonl" "$ROOT/bench/log-cost.sh" "$BUILD" 300 6 >&2 ||
        say "log-cost.sh ended with $?"
    local before downloads=200
    before=$(stderr_bytes "$TMP/vnt")
    load journal-download-vntserver --workload download --port "$VNT_PORT" --connections 1 \
        --requests "$downloads" --warmup 0 --duration 600
    journal_line journal-download "$before" "$(stderr_bytes "$TMP/vnt")" "$downloads"
}

# Descriptors the server and vntload each need for $1 idle clients with the poll beside them.
files_needed() {
    echo $(($1 + POLL_CLIENTS + SPARE_FILES))
}

# Raises this shell's open-file limits (which the servers and vntload inherit) to $1 as far as
# it may: the hard limit only as root.
raise_open_file_limit() {
    local need=$1 hard
    hard=$(ulimit -Hn)
    if [ "$hard" != unlimited ] && [ "$hard" -lt "$need" ]; then
        ulimit -Hn "$need" 2>/dev/null || true
        hard=$(ulimit -Hn)
    fi
    if [ "$hard" = unlimited ] || [ "$hard" -ge "$need" ]; then
        [ "$(ulimit -Sn)" != unlimited ] && [ "$(ulimit -Sn)" -lt "$need" ] && ulimit -Sn "$need"
    fi
    return 0
}

# Why this machine cannot give a process $1 descriptors, with what to raise; nothing when it can.
open_file_problem() {
    local need=$1 hard nr_open file_max
    hard=$(ulimit -Hn)
    nr_open=$(cat /proc/sys/fs/nr_open)
    file_max=$(cat /proc/sys/fs/file-max)
    if [ "$hard" != unlimited ] && [ "$hard" -lt "$need" ]; then
        echo "the hard open-file limit is $hard, below the $need descriptors the server and" \
            "vntload each need: raise it to $need or more (as root 'ulimit -Hn $need' before" \
            "bench/run.sh, LimitNOFILE= for a service, nofile in /etc/security/limits.conf," \
            "or the container's nofile ulimit)"
    elif [ "$nr_open" -lt "$need" ]; then
        echo "fs.nr_open is $nr_open, below the $need descriptors a process needs: raise it" \
            "(sysctl -w fs.nr_open=$need)"
    elif [ "$file_max" -lt $((3 * need)) ]; then
        echo "fs.file-max is $file_max, below the $((3 * need)) descriptors of the run: raise" \
            "it (sysctl -w fs.file-max=$((3 * need)))"
    fi
}

# BENCH_SCALE idle registered clients on a fresh server, with the poll pair beside them.
register_scale() {
    [ "$SCALE_CLIENTS" -gt 0 ] || return 0
    local label="register-scale-vntserver-$SCALE_CLIENTS"
    if [ -n "$SCALE_PROBLEM" ]; then
        say "$label skipped: $SCALE_PROBLEM"
        printf '{"label":"%s","skipped":"%s"}\n' "$label" "$SCALE_PROBLEM" >>"$TMP/results.jsonl"
        return 0
    fi
    start_vntserver "$TMP/vnt-scale" "$TMP/phrases.vtp" DoBackup=0
    register_and_poll "$SCALE_CLIENTS" "$label" "poll-scale-vntserver-$POLL_CLIENTS" \
        "poll-saturated-scale-vntserver-$POLL_CLIENTS"
}

main() {
    install_missing
    # The limits are checked first, so that a run that cannot scale says so at once.
    ulimit -n "$(ulimit -Hn)"
    SCALE_PROBLEM=
    if [ "$SCALE_CLIENTS" -gt 0 ]; then
        raise_open_file_limit "$(files_needed "$SCALE_CLIENTS")"
        SCALE_PROBLEM=$(open_file_problem "$(files_needed "$SCALE_CLIENTS")")
        [ -z "$SCALE_PROBLEM" ] || say "register_50k will be skipped: $SCALE_PROBLEM"
    fi
    build
    : >"$TMP/results.jsonl"
    choose_layout
    head -c "$FILE_SIZE" /dev/urandom >"$TMP/phrases.vtp"
    head -c "$SMALL_FILE_SIZE" /dev/urandom >"$TMP/phrases-64k.vtp"
    head -c "$UPLOAD_SIZE" /dev/urandom >"$TMP/upload-phrases.vtp"
    start_nginx
    start_redis
    start_vntserver "$TMP/vnt-64k" "$TMP/phrases-64k.vtp" DoBackup=0
    VNT64_PORT=$VNT_PORT VNT64_PID=$VNT_PID
    start_vntserver "$TMP/vnt" "$TMP/phrases.vtp" DoBackup=0
    local vnt=(--port "$VNT_PORT" --cpu-pid "$VNT_PID")
    local vnt64=(--port "$VNT64_PORT" --cpu-pid "$VNT64_PID")

    local n round
    for round in $(seq "$ROUNDS"); do
        say "round $round of $ROUNDS"
        for n in 1 16 256; do
            load "download-vntserver-$n" --workload download "${vnt[@]}" --connections "$n"
            load "http-nginx-$n" --workload http --port "$NGINX_PORT" "${NGINX_CPU[@]}" \
                --connections "$n" --path /phrases.vtp
            load "download-vntserver-64k-$n" --workload download "${vnt64[@]}" --connections "$n"
            load "http-nginx-64k-$n" --workload http --port "$NGINX_PORT" "${NGINX_CPU[@]}" \
                --connections "$n" --path /phrases-64k.vtp
        done
        for n in 1 16 256; do
            load "line-filestat-vntserver-$n" --workload line "${vnt[@]}" \
                --connections "$n" --register --line FILESTAT --expect 210
            load "line-ping-redis-$n" --workload line --port "$REDIS_PORT" \
                --cpu-pid "$REDIS_PID" --connections "$n" --line PING --expect +PONG
            load "line-echo-ceiling-$n" --workload line --self-echo --connections "$n" \
                --line FILESTAT --expect FILESTAT
        done
    done
    calls_per_request
    journal_costs
    register_and_poll "$REGISTER_CLIENTS" "register-vntserver-$REGISTER_CLIENTS" \
        "poll-vntserver-$POLL_CLIENTS" "poll-saturated-vntserver-$POLL_CLIENTS"
    idle_redis
    upload_stall
    save_floor
    register_scale

    mkdir -p "$RESULTS"
    python3 "$ROOT/bench/summarize.py" "$TMP/results.jsonl" "$RESULTS/latest.json"
}

main "$@"
