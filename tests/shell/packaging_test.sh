#!/usr/bin/env bash
# Installs the built project into a temporary prefix and checks what a desktop needs: both
# programs, their .desktop files, AppStream metainfo with screenshots the gallery draws, manual
# pages that cover every option, the icons at every size; and the ranking server with its
# manual page and systemd unit. Then builds the Debian packages the way they are shipped
# (scripts/package.sh: the release build with Debian's flags), sinkwin and sinkwin-ranking, and
# checks their contents, their dependencies, the unit (systemd-analyze verify), and that
# lintian finds nothing but the hints listed below.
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
    # lintian's note that sysvinit would need an init.d script: the server is meant to run
    # from its systemd unit, and a sysvinit script could not give it the unit's dynamic user
    # and state folder without maintainer scripts that make a user.
    "sinkwin-ranking: package-supports-alternative-init-but-no-init.d-script [lib/systemd/system/sinkwin-ranking.service]"
)

# Every option PROGRAM's --help names is in its manual page PAGE.
check_manual() {
    local program=$1 page=$2 text options option
    [[ -s $page ]] || fail "no manual page $page"
    text=$(zcat "$page" | sed 's/\\-/-/g')
    options=$("$program" --help | grep -oE -- '(^|[^[:alnum:]-])--?[a-z]+(-[a-z]+)*' |
        sed 's/^[^-]*//' | sort -u)
    [[ -n $options ]] || fail "no options found in $program --help"
    for option in $options; do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" ||
            fail "the manual page of $(basename "$program") does not describe $option"
    done
}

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

    check_manual "$prefix/bin/$program" "$prefix/share/man/man6/$program.6.gz"
done

# The ranking server: a daemon, its page in section 8; the unit stays under the prefix.
[[ $("$prefix/bin/sinkwin-ranking" --version) =~ ^sinkwin-ranking\ [0-9]+(\.[0-9]+)+$ ]] ||
    fail "installed sinkwin-ranking --version: $("$prefix/bin/sinkwin-ranking" --version)"
check_manual "$prefix/bin/sinkwin-ranking" "$prefix/share/man/man8/sinkwin-ranking.8.gz"
[[ -s $prefix/lib/systemd/system/sinkwin-ranking.service ]] ||
    fail "the systemd unit is not installed under the prefix"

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

# --- The Debian packages ----------------------------------------------------------------------
packages=$("$source_dir/scripts/package.sh" "$work/deb" 2>"$work/package.log") ||
    fail "scripts/package.sh: $(tail -n 30 "$work/package.log")"
deb=$work/deb/sinkwin_1.0.0.111_amd64.deb
ranking_deb=$work/deb/sinkwin-ranking_1.0.0.111_amd64.deb
for package in "$deb" "$ranking_deb"; do
    grep -qxF "$package" <<<"$packages" || fail "no $(basename "$package") among the packages: $packages"
done

# What each package needs: the shared libraries (dpkg-shlibdeps) and what Qt loads by name.
declare -A needs=(
    [$deb]="libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 qt6-qpa-plugins libqt6svg6 fonts-ipafont-gothic xdg-utils"
    [$ranking_deb]="libqt6core6 libmicrohttpd12 libsqlite3-0 libpq5"
)
declare -A section=([$deb]=games [$ranking_deb]=net)
declare -A paths=(
    [$deb]="./usr/games/sinkwin ./usr/games/sinkwin-check
        ./usr/share/man/man6/sinkwin.6.gz ./usr/share/man/man6/sinkwin-check.6.gz
        ./usr/share/doc/sinkwin/copyright ./usr/share/doc/sinkwin/changelog.gz
        ./usr/share/applications/org.example.sinkwin.desktop ./usr/share/icons/hicolor/48x48/apps/sinkwin.png
        ./usr/share/metainfo/org.example.sinkwin.metainfo.xml
        ./usr/share/metainfo/org.example.sinkwin.check.metainfo.xml"
    [$ranking_deb]="./usr/bin/sinkwin-ranking ./lib/systemd/system/sinkwin-ranking.service
        ./lib/systemd/system/sinkwin-ranking@.service ./usr/share/man/man8/sinkwin-ranking.8.gz
        ./usr/share/doc/sinkwin-ranking/copyright ./usr/share/doc/sinkwin-ranking/changelog.gz
        ./usr/share/doc/sinkwin-ranking/examples/sinkwin-ranking-haproxy.cfg"
)
declare -A programs=([$deb]="usr/games/sinkwin usr/games/sinkwin-check" [$ranking_deb]=usr/bin/sinkwin-ranking)
for package in "$deb" "$ranking_deb"; do
    name=$(dpkg-deb -f "$package" Package)
    depends=$(dpkg-deb -f "$package" Depends)
    for needed in ${needs[$package]}; do
        [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "$name does not depend on $needed: $depends"
    done
    [[ $(dpkg-deb -f "$package" Section) == "${section[$package]}" ]] ||
        fail "$name is in section $(dpkg-deb -f "$package" Section), not ${section[$package]}"
    contents=$(dpkg-deb -c "$package")
    for path in ${paths[$package]}; do
        grep -q " $path\$" <<<"$contents" || fail "$name lacks $path"
    done
    root=$work/root/$name
    mkdir -p "$root" && dpkg-deb -x "$package" "$root"
    zcat "$root/usr/share/doc/$name/changelog.gz" >"$work/changelog"
    [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == $(dpkg-deb -f "$package" Version) ]] ||
        fail "the changelog's latest entry is not $name's version"
    # Built with the stack protector (the rest of the hardening lintian checks below).
    for program in ${programs[$package]}; do
        grep -q ' __stack_chk_fail@' <<<"$(readelf --dyn-syms --wide "$root/$program")" ||
            fail "$program is built without the stack protector"
    done
done
# No file is in both packages (dpkg would refuse to install the second).
shared=$(comm -12 <(cd "$work/root/sinkwin" && find . ! -type d | sort) \
    <(cd "$work/root/sinkwin-ranking" && find . ! -type d | sort))
[[ -z $shared ]] || fail "files in both packages: $shared"

# The units as systemd reads them (the template as one instance), with the packaged program and
# manual page; any warning fails. Both run the server as a user of their own.
root=$work/root/sinkwin-ranking
unit=$root/lib/systemd/system/sinkwin-ranking.service
sed "s|^ExecStart=/|ExecStart=$root/|" "$unit" >"$work/sinkwin-ranking.service"
sed "s|^ExecStart=/|ExecStart=$root/|" "$root/lib/systemd/system/sinkwin-ranking@.service" \
    >"$work/sinkwin-ranking@8701.service"
for instance in sinkwin-ranking.service sinkwin-ranking@8701.service; do
    verify=$(MANPATH=$root/usr/share/man systemd-analyze verify "$work/$instance" 2>&1) &&
        [[ -z $verify ]] || fail "systemd-analyze verify $instance: $verify"
    grep -qx 'DynamicUser=yes' "$work/$instance" || fail "$instance does not run the server as a user of its own"
done
# The proxy's configuration as packaged, with Debian's own global section.
haproxy -c -q -f /etc/haproxy/haproxy.cfg \
    -f "$root/usr/share/doc/sinkwin-ranking/examples/sinkwin-ranking-haproxy.cfg" ||
    fail "haproxy -c refuses the packaged configuration"
# The single unit's board must land in the state folder systemd makes writable for it.
data_home=$(sed -n 's/^Environment=XDG_DATA_HOME=//p' "$unit")
state=$(sed -n 's/^StateDirectory=//p' "$unit")
[[ -n $state && $data_home/sinkwin-ranking == "/var/lib/$state" ]] ||
    fail "the board ($data_home/sinkwin-ranking) is not the state folder (/var/lib/$state)"

# Every hint lintian has on every package, down to the pedantic ones, unless listed above.
mapfile -t debs <<<"$packages"
lintian --no-cfg --fail-on none --pedantic --display-info --display-experimental --tag-display-limit 0 \
    "${debs[@]}" >"$work/lintian.txt" 2>"$work/lintian.err" ||
    fail "lintian could not check the package: $(cat "$work/lintian.err" "$work/lintian.txt")"
unexpected=$(sed -E 's/^[A-Z]: //' "$work/lintian.txt" | grep -vxF -f <(printf '%s\n' "${allowed_hints[@]}") || true)
[[ -z $unexpected ]] || fail "lintian: $(cat "$work/lintian.txt")"
echo "installed and packaged: $(basename -a "${debs[@]}" | paste -sd ' '); lintian: $(wc -l <"$work/lintian.txt") allowed hint(s)"
