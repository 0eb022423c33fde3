#!/usr/bin/env bash
# Installs the built project into a temporary prefix and builds the Debian package, then checks
# what a desktop needs: both programs, their .desktop files, the AppStream metainfo, the icons
# at every size, and the package's dependencies.
# Usage: packaging_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in sinkwin sinkwin-check; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
[[ $("$prefix/bin/sinkwin" --version) == "sinkwin 1.0.0.111" ]] || fail "installed sinkwin --version"

apps=$prefix/share/applications
desktop-file-validate "$apps/org.example.sinkwin.desktop" "$apps/org.example.sinkwin.check.desktop"
grep -qx 'Name\[ja\]=シンクウィン' "$apps/org.example.sinkwin.desktop" || fail "no Japanese name"
grep -qx 'Exec=sinkwin' "$apps/org.example.sinkwin.desktop" || fail "game entry does not start sinkwin"
grep -qx 'Exec=sinkwin-check' "$apps/org.example.sinkwin.check.desktop" || fail "checker entry"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.sinkwin.metainfo.xml" >/dev/null ||
    fail "$(appstreamcli validate --no-net "$prefix/share/metainfo/org.example.sinkwin.metainfo.xml")"

hicolor=$prefix/share/icons/hicolor
for name in sinkwin sinkwin-check; do
    [[ -s $hicolor/scalable/apps/$name.svg ]] || fail "no scalable icon $name"
    for size in 16 22 24 32 48 64 128 256; do
        png=$hicolor/${size}x${size}/apps/$name.png
        [[ $(identify -format '%m %wx%h' "$png" 2>/dev/null) == "PNG ${size}x${size}" ]] ||
            fail "$png is not a ${size}x${size} PNG"
    done
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/sinkwin_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libqt6svg6 fonts-ipafont-gothic xdg-utils; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/sinkwin ./usr/bin/sinkwin-check ./usr/share/applications/org.example.sinkwin.desktop \
    ./usr/share/icons/hicolor/48x48/apps/sinkwin.png ./usr/share/metainfo/org.example.sinkwin.metainfo.xml; do
    grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
echo "installed and packaged: $(basename "$deb"); Depends: $depends"
