# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/package.sh and the packaging tests: the Debian build of a checkout.

# build_debian_packages SOURCE WORK OUT [dpkg-buildpackage options...]: copies the files git
# knows in SOURCE (tracked, and new ones not ignored; as they are in the work tree), and the
# web console page's npm modules, into WORK/vantor-VERSION, builds the binary packages there
# with dpkg-buildpackage, and moves the .deb files into OUT. WORK is emptied first; the build's log is WORK/build.log.
build_debian_packages() {
    local source=$1 work=$2 out=$3
    shift 3
    local version tree
    version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
    tree=$work/vantor-${version%-*}
    rm -rf "$work"
    mkdir -p "$tree" "$out"
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$tree"
    # The web console page is built from the npm modules its lock file pins, fetched before
    # (scripts/install-page-modules.sh): the package build itself fetches nothing.
    if [ -d "$source/cockpit/node_modules" ]; then
        cp -a "$source/cockpit/node_modules" "$tree/cockpit/"
    fi
    if ! (cd "$tree" && dpkg-buildpackage -us -uc -b -j"$(nproc)" "$@") >"$work/build.log" 2>&1; then
        tail -n 60 "$work/build.log" >&2
        echo "dpkg-buildpackage failed; the whole log: $work/build.log" >&2
        return 1
    fi
    mv "$work"/*.deb "$out"/
}
