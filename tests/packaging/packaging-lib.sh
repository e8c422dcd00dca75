# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the packaging tests (sourced): skipping, failing, and the files each package must
# hold.

# CTest counts this exit code as a skipped test.
SKIPPED=77

# A command that fails the test names itself.
set -E
trap 'echo "FAILED at line $LINENO: $BASH_COMMAND" >&2' ERR

skip() {
    echo "SKIPPED: $*"
    exit "$SKIPPED"
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            skip "$tool is not installed (scripts/install-deps.sh installs it)"
    done
}

# require_packages DIR: skips when the packages_made test made no packages in DIR.
require_packages() {
    compgen -G "$1/*.deb" >/dev/null || skip "no packages in $1 (packages_made did not run)"
}

# expected_files COMPONENT: the paths the package vantor-COMPONENT must install.
expected_files() {
    local doc="/usr/share/doc/vantor-$1" completions=/usr/share/bash-completion/completions
    case $1 in
    server)
        printf '%s\n' /usr/sbin/vntserver /usr/bin/vntserver \
            /lib/systemd/system/vantor-server.service /usr/lib/sysusers.d/vantor.conf \
            /usr/lib/tmpfiles.d/vantor.conf /etc/ufw/applications.d/vantor-server \
            /usr/lib/firewalld/services/vantor-server.xml "$completions/vntserver" \
            /usr/share/man/man8/vntserver.8.gz "$doc/NEWS.Debian.gz" ;;
    manager)
        printf '%s\n' /usr/bin/vntmanager /usr/share/vantor/cmlang.lng \
            /usr/share/applications/vntmanager.desktop \
            /usr/share/icons/hicolor/scalable/apps/vntmanager.svg \
            /usr/share/metainfo/example.vantor.vntmanager.metainfo.xml \
            /usr/share/man/man1/vntmanager.1.gz ;;
    tools)
        printf '%s\n' /usr/bin/vntclient /usr/bin/vntadmin /usr/share/man/man1/vntclient.1.gz \
            /usr/share/man/man1/vntadmin.1.gz "$completions/vntadmin" "$completions/vntclient" ;;
    cockpit)
        local page=/usr/share/cockpit/vantor
        printf '%s\n' "$page/manifest.json" "$page/index.html" "$page/patternfly.css" \
            "$page/po.de.js" "$page/src/main.js" ;;
    *) fail "unknown component $1" ;;
    esac
    printf '%s\n' "$doc/copyright" "$doc/changelog.Debian.gz"
}

# A service stand-in for "vntserver -install": records the calls of systemctl and
# systemd-sysusers in FOLDER/calls and writes the unit into FOLDER/units. The packages' unit
# folders are an empty FOLDER/packaged, so the installed package's unit does not stop it. Prints
# the environment to run vntserver with.
service_stubs() {
    local folder=$1
    mkdir -p "$folder/units" "$folder/packaged"
    for name in systemctl systemd-sysusers; do
        printf '#!/bin/sh\necho %s "$@" >> "%s/calls"\n' "$name" "$folder" >"$folder/$name"
        chmod +x "$folder/$name"
    done
    echo "VANTOR_SYSTEMD_DIR=$folder/units VANTOR_SYSTEMCTL=$folder/systemctl" \
        "VANTOR_SYSUSERS=$folder/systemd-sysusers VANTOR_SYSTEMD_PACKAGE_DIRS=$folder/packaged"
}
