#!/usr/bin/env bash
# The Debian packages of the build under test are well formed, without touching the machine:
# lintian finds no error, every package holds its files, the desktop entry, the AppStream
# metainfo and the systemd unit pass their validators, the unit is the one "vntserver -install"
# writes, and the stripped programs still carry their version.
# Usage: packages-well-formed.sh DEB_DIR VERSION COMPONENT...
set -euo pipefail
source "$(dirname "$0")/packaging-lib.sh"

debs=$1
version=$2
shift 2
components=("$@")
require_tools dpkg-deb lintian desktop-file-validate appstreamcli systemd-analyze
require_packages "$debs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian (every tag is listed; an error fails the test)"
lintian --no-cfg --fail-on error --display-info "$debs"/*.deb ||
    fail "lintian reports an error"

for component in "${components[@]}"; do
    deb=$debs/vantor-${component}_${version}-1_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || fail "no package $deb"
    echo "== contents of vantor-$component"
    contents=$(dpkg-deb --contents "$deb" | awk '{ sub("^\\.", "", $6); sub("/$", "", $6); print $6 }')
    while read -r path; do
        grep -qxF "$path" <<<"$contents" || fail "vantor-$component lacks $path"
    done < <(expected_files "$component")
    # Dependencies come from the programs' shared libraries.
    dpkg-deb --field "$deb" Depends | grep -q 'libc6 (>=' ||
        fail "vantor-$component has no library dependencies: $(dpkg-deb --field "$deb" Depends)"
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
# Checked against this machine's units, with the unpacked program in place of /usr/sbin's.
mkdir "$work/verify"
sed "s|^ExecStart=/usr/sbin/vntserver$|ExecStart=$work/root/usr/sbin/vntserver|" "$unit" \
    >"$work/verify/vantor-server.service"
systemd-analyze verify --man=no "$work/verify/vantor-server.service"
# "vntserver -install" of the packaged program writes the packaged unit, but for the path.
stubs=$(service_stubs "$work/stubs")
env $stubs "$work/root/usr/sbin/vntserver" -install -silent
diff <(sed "s|^ExecStart=$work/root/usr/sbin/vntserver$|ExecStart=/usr/sbin/vntserver|" \
    "$work/stubs/units/vantor-server.service") "$unit" ||
    fail "the packaged unit differs from the one vntserver -install writes"

echo "== version of the stripped programs"
[[ $("$work/root/usr/sbin/vntserver" --version) == "vntserver $version" ]] ||
    fail "vntserver --version says: $("$work/root/usr/sbin/vntserver" --version)"
echo "PASSED"
