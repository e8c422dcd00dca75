#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of the tree under test on this machine with apt and runs the
# package's smoke test (debian/tests/smoke); runs the packaged server as the user vantor on
# loopback (no systemd: started directly, with the command and environment of the packaged
# unit), serves a workstation, answers vntadmin for a member of the group vantor and moves to
# the port a changed config.ini names on the unit's reload; then upgrades to a higher Debian
# revision, removes and purges, checking that the data stays until the purge and that the purge
# keeps the phrase file, its backups and the user vantor; the Cockpit page's files come with its
# package and go with the purge. Needs root; leaves the machine as it found it, also when it
# fails.
# Usage: install-upgrade-remove-purge.sh PACKAGES_DIR SOURCE_DIR
#        (release1/ and release2/ in PACKAGES_DIR, debian/tests/smoke in SOURCE_DIR)
set -euo pipefail
source "$(dirname "$0")/packaging-lib.sh"

release1=$1/release1
release2=$1/release2
source_dir=$2
[[ $(id -u) -eq 0 ]] || skip "installing packages needs root"
require_tools apt-get runuser setpriv useradd pgrep python3
require_packages "$release1"
packages=(vantor-server vantor-tools vantor-cockpit)
# A build without Qt makes no manager.
! compgen -G "$release1/vantor-manager_*.deb" >/dev/null || packages+=(vantor-manager)
debs() { for package in "${packages[@]}"; do echo "$1/${package}_"*.deb; done; }
for package in "${packages[@]}"; do
    ! dpkg-query -W "$package" >/dev/null 2>&1 || skip "$package is installed on this machine"
done
! getent passwd vantor >/dev/null && ! getent group vantor >/dev/null ||
    skip "the user or group vantor exists on this machine"
[[ ! -e /var/lib/vantor && ! -e /run/vantor ]] || skip "/var/lib/vantor or /run/vantor exists"

work=$(mktemp -d)
chmod 755 "$work"
member=vnt-pkgtest-$$
server_pid=
installed_before=$work/installed-before
dpkg-query -W -f='${Package}\n' | sort >"$installed_before"
apt_options=(-y -q -o DPkg::Lock::Timeout=300 --no-install-recommends)
export DEBIAN_FRONTEND=noninteractive

# Ends what the throwaway member still runs (a session bus that a login of it may have started),
# so that the user can be deleted: every such process was started by this test.
end_member_processes() {
    local pids
    pids=$(pgrep -u "$member" 2>/dev/null) || return 0
    kill $pids 2>/dev/null || true
    for _ in $(seq 50); do pgrep -u "$member" >/dev/null || return 0; sleep 0.1; done
}

# Puts the machine back: stops the server, purges the packages and the dependencies apt
# installed for them, removes the throw-away user and what a purge keeps.
restore_machine() {
    [[ -z $server_pid ]] || kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    end_member_processes
    userdel "$member" 2>/dev/null || true
    local ours=()
    for package in "${packages[@]}"; do
        dpkg-query -W "$package" >/dev/null 2>&1 && ours+=("$package")
    done
    [[ ${#ours[@]} -eq 0 ]] || apt-get purge "${apt_options[@]}" "${ours[@]}" >/dev/null || true
    local added
    added=$(comm -13 "$installed_before" <(dpkg-query -W -f='${Package}\n' | sort) |
        grep -xF -f <(apt-mark showauto) || true)
    [[ -z $added ]] || apt-get purge "${apt_options[@]}" $added >/dev/null || true
    rm -rf "$work" /var/lib/vantor /run/vantor
    userdel vantor 2>/dev/null || true
    groupdel vantor 2>/dev/null || true
}
trap restore_machine EXIT

echo "== install"
apt-get install "${apt_options[@]}" $(debs "$release1")
getent passwd vantor | grep -q ':/var/lib/vantor:' || fail "no user vantor with its home"
getent group vantor >/dev/null || fail "no group vantor"
[[ $(stat -c '%U:%G %a' /var/lib/vantor) == "vantor:vantor 750" ]] ||
    fail "/var/lib/vantor is $(stat -c '%U:%G %a' /var/lib/vantor)"
for package in "${packages[@]}"; do
    while read -r path; do
        [[ -e $path ]] || fail "$package did not install $path"
    done < <(expected_files "${package#vantor-}")
done
[[ -L /etc/systemd/system/multi-user.target.wants/vantor-server.service ]] ||
    fail "the service is not enabled"
# The installed program's -install writes the installed unit, byte for byte.
stubs=$(service_stubs "$work/stubs")
env $stubs /usr/sbin/vntserver -install -silent
cmp "$work/stubs/units/vantor-server.service" /lib/systemd/system/vantor-server.service

echo "== the package's smoke test"
"$source_dir/debian/tests/smoke"

echo "== run the packaged server as vantor"
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
tcp_port=$(free_port)
udp_port=$(free_port)
printf '[Network]\r\nPort=%s\r\nUDPPort=%s\r\n' "$tcp_port" "$udp_port" >/var/lib/vantor/config.ini
chown vantor:vantor /var/lib/vantor/config.ini
# What RuntimeDirectory= would do under systemd.
install -d -o vantor -g vantor -m 0750 /run/vantor
unit=/lib/systemd/system/vantor-server.service
mapfile -t unit_environment < <(sed -n 's/^Environment=//p' $unit)
read -r -a exec_start < <(sed -n 's/^ExecStart=//p' $unit)
# As the unit's user and with its environment; setpriv and env exec the program (no process in
# between), so that the server gets the signals.
as_vantor=(setpriv --reuid=vantor --regid=vantor --init-groups -- env "${unit_environment[@]}")
"${as_vantor[@]}" "${exec_start[@]}" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [[ -S /run/vantor/VantorPipe ]] && break; sleep 0.1; done
[[ -S /run/vantor/VantorPipe ]] || { cat "$work/server.out"; fail "no admin socket"; }

client() {
    vntclient --host 127.0.0.1 --port "$tcp_port" --user anna --workgroup OFFICE --computer ws1 "$@"
}
printf 'first version\r\n' >"$work/first.vtp"
printf 'second version\r\n' >"$work/second.vtp"
client put "$work/first.vtp"
client put "$work/second.vtp"
client get --reload "$work/downloaded.vtp"
cmp "$work/second.vtp" "$work/downloaded.vtp"
cmp "$work/second.vtp" /var/lib/vantor/Vantor/phrases.vtp

useradd --no-create-home --shell /usr/sbin/nologin --groups vantor "$member"
status=$(runuser -u "$member" -- vntadmin status) || fail "vntadmin status for a member failed"
grep -q 'Phrase file: *\/var\/lib\/vantor\/Vantor\/phrases.vtp' <<<"$status" ||
    fail "vntadmin status: $status"
runuser -u "$member" -- vntadmin clients | grep -qF 'OFFICE\ws1\anna' || fail "anna is not listed"
! runuser -u nobody -- vntadmin status >/dev/null 2>&1 || fail "nobody was let in"
# The bridge an SSH login starts, with that login's PATH, reaches the system socket.
handshake=$(runuser -u "$member" -- env PATH=/usr/local/bin:/usr/bin:/bin \
    vntserver pipe-bridge </dev/null | head -n 1)
[[ $handshake == "VNTPIPE 1 OK" ]] || fail "pipe-bridge said: $handshake"

echo "== reload after a change of Port in config.ini"
new_port=$(free_port)
sed -i "s/^Port=$tcp_port\r\$/Port=$new_port\r/" /var/lib/vantor/config.ini
grep -q "^Port=$new_port" /var/lib/vantor/config.ini || fail "config.ini has no Port=$tcp_port"
read -r -a exec_reload < <(sed -n 's/^ExecReload=//p' $unit)
"${as_vantor[@]}" "${exec_reload[@]/\$MAINPID/$server_pid}"
# A workstation's "status" on PORT, under a name of its own (COMPUTER) so that no earlier
# connection is still registered under it.
answers_on() {
    vntclient --host 127.0.0.1 --port "$1" --user probe --workgroup OFFICE --computer "$2" \
        status >/dev/null 2>&1
}
for try in $(seq 100); do
    answers_on "$new_port" "try$try" && break
    sleep 0.1
done
answers_on "$new_port" new || fail "the server does not answer on port $new_port"
! answers_on "$tcp_port" old || fail "the server still answers on port $tcp_port"
tcp_port=$new_port

kill -TERM "$server_pid"
wait "$server_pid" || fail "the server ended with $?"
server_pid=
ls /var/lib/vantor/Vantor/Vantor\ Backup/*.vtp.bak >/dev/null || fail "no backup was made"

# Fingerprints of the administrator's data: settings, clients, phrase file and its backups.
data_fingerprints() {
    (cd /var/lib/vantor && find . -type f ! -name log.txt -print0 | sort -z |
        xargs -0 sha256sum && stat -c '%n %U:%G' . Vantor)
}
before=$(data_fingerprints)
grep -q './clients.txt' <<<"$before" || fail "the known clients were not saved"

echo "== upgrade"
apt-get install "${apt_options[@]}" $(debs "$release2")
upgraded=$(dpkg-query -W -f='${Version}' vantor-server)
[[ $upgraded == "$(dpkg-deb -f "$release2"/vantor-server_*.deb Version)" ]] ||
    fail "not upgraded: $upgraded"
[[ $(data_fingerprints) == "$before" ]] || fail "the upgrade changed the data"

echo "== remove"
end_member_processes
userdel "$member"
apt-get remove "${apt_options[@]}" "${packages[@]}"
[[ ! -e /usr/sbin/vntserver ]] || fail "vntserver is still installed"
[[ $(data_fingerprints) == "$before" ]] || fail "the removal changed the data"
getent passwd vantor >/dev/null || fail "the removal deleted the user vantor"
[[ ! -e /usr/share/cockpit/vantor ]] || fail "the removal left /usr/share/cockpit/vantor"

echo "== purge"
# Only the server, with its maintainer scripts, is still known to dpkg after the removal.
[[ $(dpkg-query -W -f='${Status}' vantor-server) == "deinstall ok config-files" ]] ||
    fail "vantor-server after the removal: $(dpkg-query -W -f='${Status}' vantor-server)"
phrases_before=$(cd /var/lib/vantor && find Vantor -type f -print0 | sort -z | xargs -0 sha256sum)
apt-get purge "${apt_options[@]}" vantor-server 2>&1 | tee "$work/purge.out"
grep -q 'vantor-server: /var/lib/vantor is kept with the phrase file' "$work/purge.out" ||
    fail "the purge did not say where the phrase file is kept"
[[ $(cd /var/lib/vantor && find Vantor -type f -print0 | sort -z | xargs -0 sha256sum) == \
    "$phrases_before" ]] || fail "the purge changed the phrase file or its backups"
ls /var/lib/vantor/Vantor/Vantor\ Backup/*.vtp.bak >/dev/null || fail "the purge deleted the backups"
leftover=$(find /var/lib/vantor -mindepth 1 -maxdepth 1 ! -name Vantor)
[[ -z $leftover ]] || fail "the purge left the server's own files: $leftover"
getent passwd vantor >/dev/null || fail "the purge deleted the user vantor, who owns the phrase file"
! dpkg-statoverride --list /var/lib/vantor >/dev/null || fail "the statoverride is still there"
leftovers=$(find /etc/systemd /var/lib/systemd -name 'vantor-server*' 2>/dev/null)
[[ -z $leftovers ]] || fail "systemd links left: $leftovers"
for package in "${packages[@]}"; do
    ! dpkg-query -W "$package" >/dev/null 2>&1 || fail "$package is still known to dpkg"
done
[[ ! -e /usr/share/cockpit/vantor ]] || fail "the purge left /usr/share/cockpit/vantor"
echo "PASSED"
