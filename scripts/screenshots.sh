#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the pictures of the manager's pages for the README: starts a real vntserver on loopback
# with a temporary data folder, its own admin socket and free ports, registers a few workstations
# with vntclient, has one of them upload new versions of the phrase file (so the History lists
# backups and a workstation that left keeps an outdated file) and hold the edit lock, and runs
# the manager with its picture tour (vntmanager-screenshots) against it on the offscreen
# platform, once in English and once in German. The pictures go to
# docs/screenshots/<page>-<language>.png.
# BUILD_DIR names the build to use (default build/release; built when a program is missing).
# SCREENSHOT_DIR puts the pictures elsewhere, SCREENSHOT_PLATFORM runs on another Qt platform
# (xcb under xvfb-run, say, to look at QT_SCALE_FACTOR=2 on a screen of a given size).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
server=$build/server/vntserver
client=$build/tools/vntclient/vntclient
manager=$build/manager/vntmanager-screenshots
if [[ ! -x $server || ! -x $client || ! -x $manager ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target vntserver vntclient vntmanager-screenshots
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [[ -n ${KEEP_WORK:-} ]] && cat "$work"/*.out
    rm -rf "$work"
}
trap cleanup EXIT

# A free port on loopback: bound by the kernel, released at once.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
tcp_port=$(free_port)
udp_port=$(free_port)
pipe=$work/VantorPipe
mkdir -p "$work/data" "$work/documents/Vantor" "$work/home"
printf 'phrases of the whole office\n' >"$work/documents/Vantor/phrases.vtp"
printf '[Network]\r\nPort=%s\r\nUDPPort=%s\r\n' "$tcp_port" "$udp_port" >"$work/data/config.ini"
# Started as root, vntserver would serve as the user vantor: this throw-away one keeps root.
keep_user=()
[[ $(id -u) -ne 0 ]] || keep_user=(--user root)
"$server" --data-dir "$work/data" --documents-dir "$work/documents" --pipe "$pipe" \
    --no-firewall "${keep_user[@]}" >"$work/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -S $pipe ]] && break; sleep 0.1; done

# Runs vntclient as a workstation in place of the shell it is called in: in the background that
# makes $! the client itself, in the foreground call it in a subshell.
workstation() {
    exec "$client" --host 127.0.0.1 --port "$tcp_port" --user "$1" --workgroup OFFICE --computer "$2" \
        --client-version "$3" "${@:4}"
}
# Workstations that stay connected and take up every new file; the last one leaves again and is
# shown grey, with the file it had.
register() {
    workstation "$@" watch "$work/$2.vtp" --interval 1 >>"$work/clients.out" 2>&1 &
    pids+=($!)
}
register anna ws1 8.1.0
register bernd accounting-pc 8.0.130
register clara reception 8.1.0
register dieter ws7 8.0.130
sleep 2
kill "${pids[-1]}"
# New versions of the phrase file, a second apart (backups are named by the second), then the
# editor keeps the edit lock.
for version in 1 2 3; do
    sleep 1.1
    printf 'phrases of the whole office, version %s\n' "$version" >"$work/upload.vtp"
    (workstation erika laptop 8.1.0 put "$work/upload.vtp") >>"$work/clients.out" 2>&1
done
workstation erika laptop 8.1.0 lock >>"$work/clients.out" 2>&1 &
pids+=($!)
sleep 3

shots=${SCREENSHOT_DIR:-$PWD/docs/screenshots}
mkdir -p "$shots"
for lang in en_US.UTF-8 de_DE.UTF-8; do
    rm -rf "$work/home/.config"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$lang" \
        QT_QPA_PLATFORM="${SCREENSHOT_PLATFORM:-offscreen}" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home" \
        VANTOR_SCREENSHOT_DIR="$shots" \
        "$manager" --pipe "$pipe" -debug -block -local
done
ls "$shots"
