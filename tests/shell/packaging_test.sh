#!/usr/bin/env bash
# Installs the built project into a temporary prefix and checks what a desktop needs: both
# programs, their .desktop files, AppStream metainfo with screenshots the gallery draws, manual
# pages that cover every option, the icons at every size. Then builds the Debian package the
# way it is shipped (scripts/package.sh: the release build with Debian's flags) and checks its
# contents, its dependencies, and that lintian finds nothing but the hints listed below.
# Usage: packaging_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Lintian hints we cannot fix, as lintian prints them after "<level>: ".
allowed_hints=(
    # The checker's only fortifiable call, fread, reads into a buffer allocated at run time:
    # _FORTIFY_SOURCE has no size to check it against and leaves it as it is, which lintian
    # names as a possible false positive. The flag is in the build like the rest.
    "sinkwin: hardening-no-fortify-functions [usr/games/sinkwin-check]"
)

# --- The plain install ------------------------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
declare -A version=([sinkwin]=1.0.0.111 [sinkwin-check]=1.0.0.19)
declare -A metainfo=([sinkwin]=org.example.sinkwin [sinkwin-check]=org.example.sinkwin.check)
for program in sinkwin sinkwin-check; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
    [[ $("$prefix/bin/$program" --version) == "$program ${version[$program]}" ]] ||
        fail "installed $program --version: $("$prefix/bin/$program" --version)"
    xml=$prefix/share/metainfo/${metainfo[$program]}.metainfo.xml
    appstreamcli validate --no-net --pedantic "$xml" >/dev/null ||
        fail "$(appstreamcli validate --no-net --pedantic "$xml")"
    grep -q "<release version=\"${version[$program]}\"" "$xml" ||
        fail "$xml does not name the release ${version[$program]}"
    grep -q "<binary>$program</binary>" "$xml" || fail "$xml does not provide $program"

    # Every option the help names is in the manual page.
    page=$prefix/share/man/man6/$program.6.gz
    [[ -s $page ]] || fail "no manual page $page"
    text=$(zcat "$page" | sed 's/\\-/-/g')
    options=$("$prefix/bin/$program" --help | grep -oE -- '(^|[^[:alnum:]-])--?[a-z]+' |
        sed 's/^[^-]*//' | sort -u)
    [[ -n $options ]] || fail "no options found in $program --help"
    for option in $options; do
        grep -qE -- "(^|[^a-z-])$option([^a-z]|$)" <<<"$text" ||
            fail "the manual page of $program does not describe $option"
    done
done

apps=$prefix/share/applications
desktop-file-validate "$apps/org.example.sinkwin.desktop" "$apps/org.example.sinkwin.check.desktop"
grep -qx 'Name\[ja\]=シンクウィン' "$apps/org.example.sinkwin.desktop" || fail "no Japanese name"
grep -qx 'Exec=sinkwin' "$apps/org.example.sinkwin.desktop" || fail "game entry does not start sinkwin"
grep -qx 'Exec=sinkwin-check' "$apps/org.example.sinkwin.check.desktop" || fail "checker entry"

# The screenshots are pictures of the gallery, under the names it gives them.
"$build/bin/gallery" "$work/pictures" >"$work/gallery.log" 2>&1 || fail "gallery: $(cat "$work/gallery.log")"
for xml in "$prefix"/share/metainfo/*.xml; do
    shots=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$xml")
    [[ -n $shots ]] || fail "$xml has no screenshots"
    for url in $shots; do
        [[ $url == https://*/screenshots/* ]] || fail "screenshot $url is not on the maker's page"
        [[ -s $work/pictures/${url##*/} ]] || fail "the gallery draws no ${url##*/} ($xml)"
    done
done

hicolor=$prefix/share/icons/hicolor
for name in sinkwin sinkwin-check; do
    [[ -s $hicolor/scalable/apps/$name.svg ]] || fail "no scalable icon $name"
    for size in 16 22 24 32 48 64 128 256; do
        png=$hicolor/${size}x${size}/apps/$name.png
        [[ $(identify -format '%m %wx%h' "$png" 2>/dev/null) == "PNG ${size}x${size}" ]] ||
            fail "$png is not a ${size}x${size} PNG"
    done
done

# --- The Debian package -----------------------------------------------------------------------
packages=$("$source_dir/scripts/package.sh" "$work/deb" 2>"$work/package.log") ||
    fail "scripts/package.sh: $(tail -n 30 "$work/package.log")"
deb=$work/deb/sinkwin_1.0.0.111_amd64.deb
grep -qxF "$deb" <<<"$packages" || fail "no $(basename "$deb") among the packages: $packages"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libqt6svg6 fonts-ipafont-gothic xdg-utils; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/games/sinkwin ./usr/games/sinkwin-check \
    ./usr/share/man/man6/sinkwin.6.gz ./usr/share/man/man6/sinkwin-check.6.gz \
    ./usr/share/doc/sinkwin/copyright ./usr/share/doc/sinkwin/changelog.gz \
    ./usr/share/applications/org.example.sinkwin.desktop ./usr/share/icons/hicolor/48x48/apps/sinkwin.png \
    ./usr/share/metainfo/org.example.sinkwin.metainfo.xml \
    ./usr/share/metainfo/org.example.sinkwin.check.metainfo.xml; do
    grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/sinkwin/changelog.gz" >"$work/changelog"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == $(dpkg-deb -f "$deb" Version) ]] ||
    fail "the changelog's latest entry is not the package's version"
# Built with the stack protector (the rest of the hardening lintian checks below).
for program in sinkwin sinkwin-check; do
    grep -q ' __stack_chk_fail@' <<<"$(readelf --dyn-syms --wide "$work/root/usr/games/$program")" ||
        fail "$program is built without the stack protector"
done

# Every hint lintian has on every package, down to the pedantic ones, unless listed above.
mapfile -t debs <<<"$packages"
lintian --no-cfg --fail-on none --pedantic --display-info --display-experimental --tag-display-limit 0 \
    "${debs[@]}" >"$work/lintian.txt" 2>"$work/lintian.err" ||
    fail "lintian could not check the package: $(cat "$work/lintian.err" "$work/lintian.txt")"
unexpected=$(sed -E 's/^[A-Z]: //' "$work/lintian.txt" | grep -vxF -f <(printf '%s\n' "${allowed_hints[@]}") || true)
[[ -z $unexpected ]] || fail "lintian: $(cat "$work/lintian.txt")"
echo "installed and packaged: $(basename -a "${debs[@]}" | paste -sd ' '); Depends: $depends; lintian: $(wc -l <"$work/lintian.txt") allowed hint(s)"
