#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages of the tree under test are well formed, without touching the machine:
# lintian --pedantic finds nothing that is not overridden, every package holds its files, the
# desktop entry, the AppStream metainfo, the systemd unit and the firewall profiles pass their
# validators, the unit is the one "vntserver -install" writes, leaves the firewall alone,
# reloads with a program of a declared dependency and is sandboxed to an exposure of 1.5 at
# most, and the stripped programs carry their version but no .comment section.
# Usage: packages-well-formed.sh DEB_DIR VERSION COMPONENT...
set -euo pipefail
source "$(dirname "$0")/packaging-lib.sh"

debs=$1
version=$2
shift 2
components=("$@")
require_tools dpkg-deb lintian desktop-file-validate appstreamcli systemd-analyze readelf python3
require_packages "$debs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian --pedantic (any tag that is not overridden fails the test)"
lintian --no-cfg --pedantic --fail-on error,warning,info,pedantic --show-overrides "$debs"/*.deb ||
    fail "lintian reports a tag"

for component in "${components[@]}"; do
    deb=$(compgen -G "$debs/vantor-${component}_${version}-*_*.deb") ||
        fail "no package vantor-$component $version in $debs"
    echo "== contents of vantor-$component"
    contents=$(dpkg-deb --contents "$deb" | awk '{ sub("^\\.", "", $6); sub("/$", "", $6); print $6 }')
    while read -r path; do
        grep -qxF "$path" <<<"$contents" || fail "vantor-$component lacks $path"
    done < <(expected_files "$component")
    # A package of programs (not Architecture: all) has its dependencies from the programs'
    # shared libraries, and its debug symbols in a -dbgsym package.
    if [[ $(dpkg-deb --field "$deb" Architecture) != all ]]; then
        dpkg-deb --field "$deb" Depends | grep -q 'libc6 (>=' ||
            fail "vantor-$component has no library dependencies: $(dpkg-deb --field "$deb" Depends)"
        compgen -G "$debs/vantor-${component}-dbgsym_*.deb" >/dev/null ||
            fail "no vantor-$component-dbgsym package"
    fi
    dpkg-deb --extract "$deb" "$work/root"
done
for script in postinst prerm postrm; do
    dpkg-deb --info "$debs"/vantor-server_*.deb "$script" >/dev/null ||
        fail "vantor-server has no $script"
done

if [[ " ${components[*]} " == *" manager "* ]]; then
    echo "== desktop entry and AppStream metainfo"
    desktop-file-validate "$work/root/usr/share/applications/vntmanager.desktop"
    appstreamcli validate --no-net \
        "$work/root/usr/share/metainfo/example.vantor.vntmanager.metainfo.xml"
fi

echo "== systemd unit"
unit=$work/root/lib/systemd/system/vantor-server.service
grep -qx 'ExecStart=/usr/sbin/vntserver --no-firewall' "$unit" ||
    fail "the unit does not start vntserver with --no-firewall: $(grep ExecStart= "$unit")"
# Checked against this machine's units, with the unpacked program in place of /usr/sbin's.
mkdir "$work/verify"
sed "s|^ExecStart=/usr/sbin/vntserver |ExecStart=$work/root/usr/sbin/vntserver |" "$unit" \
    >"$work/verify/vantor-server.service"
systemd-analyze verify --man=no "$work/verify/vantor-server.service"
exposure=$(systemd-analyze security --offline=true "$work/verify/vantor-server.service" |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "exposure: $exposure"
[[ -n $exposure ]] && python3 -c "import sys; sys.exit(float('$exposure') > 1.5)" ||
    fail "systemd-analyze security rates the unit ${exposure:-(no figure)}, above 1.5"
# The reload's program belongs to a package that vantor-server depends on.
reload_program=$(sed -n 's/^ExecReload=\([^ ]*\).*/\1/p' "$unit")
reload_package=$(dpkg-query -S "$reload_program" | cut -d: -f1) ||
    fail "no package on this machine holds $reload_program"
server_deb=$(compgen -G "$debs/vantor-server_*.deb")
dpkg-deb --field "$server_deb" Depends | tr ',' '\n' | grep -qx " *$reload_package\( (.*)\)\?" ||
    fail "ExecReload runs $reload_program of $reload_package, which vantor-server does not depend on"

echo "== firewall profiles"
python3 - "$work/root/etc/ufw/applications.d/vantor-server" \
    "$work/root/usr/lib/firewalld/services/vantor-server.xml" <<'PYTHON'
import configparser, sys, xml.etree.ElementTree as tree
ufw = configparser.ConfigParser()
ufw.read(sys.argv[1])
assert ufw.sections() == ["Vantor Server"], ufw.sections()
assert ufw["Vantor Server"]["ports"] == "1026/tcp|1037/udp", ufw["Vantor Server"]["ports"]
ports = {(p.get("port"), p.get("protocol")) for p in tree.parse(sys.argv[2]).findall("port")}
assert ports == {("1026", "tcp"), ("1037", "udp")}, ports
PYTHON
# "vntserver -install" of the packaged program writes the packaged unit, but for the path.
stubs=$(service_stubs "$work/stubs")
env $stubs "$work/root/usr/sbin/vntserver" -install -silent
diff <(sed "s|^ExecStart=$work/root/usr/sbin/vntserver |ExecStart=/usr/sbin/vntserver |" \
    "$work/stubs/units/vantor-server.service") "$unit" ||
    fail "the packaged unit differs from the one vntserver -install writes"

echo "== the stripped programs: version, no .comment section"
for program in usr/sbin/vntserver usr/bin/vntadmin usr/bin/vntclient; do
    said=$("$work/root/$program" --version)
    [[ $said == "${program##*/} $version" ]] || fail "${program##*/} --version says: $said"
done
for program in "$work"/root/usr/{s,}bin/vnt*; do
    [[ -L $program ]] && continue
    ! readelf -S "$program" | grep -qF .comment || fail "$program has a .comment section"
done

echo "== man pages dated, bash completions readable"
for page in "$work"/root/usr/share/man/man*/*.gz; do
    zcat "$page" | head -n 1 | grep -qE '^\.TH [A-Z]+ [18] "[0-9]{4}-[0-9]{2}-[0-9]{2}"' ||
        fail "$page has no date: $(zcat "$page" | head -n 1)"
done
for completion in "$work"/root/usr/share/bash-completion/completions/*; do
    bash -n "$completion" || fail "$completion is not bash"
done
echo "PASSED"
