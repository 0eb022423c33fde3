#!/usr/bin/env bash
# Run through desktop.sh (either desktop): the private desktop answers at its size, its window
# manager manages it, the notification area is up, and a screenshot shows it.
#   X:    depth 24, openbox, trayer's panel mapped at the top right.
#   sway: XWayland answers, sway's output is 1024x768, it runs as an unprivileged user when
#         the test runs as root, waybar's tray is the StatusNotifierItem host on the session
#         bus, and its bar is painted at the top.
set -euo pipefail
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

info=$(xdpyinfo)
grep -q 'dimensions: *1024x768 pixels' <<<"$info" || fail "screen is not 1024x768"

if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
    [[ $(swaymsg -t get_outputs | jq -r '.[0] | "\(.rect.width)x\(.rect.height)"') == 1024x768 ]] ||
        fail "sway's output is not 1024x768"
    owner=$(stat -c %U "$SWAYSOCK")
    ((EUID != 0)) || [[ $owner != root ]] || fail "sway runs as root"
    [[ $(busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered) == "b true" ]] ||
        fail "no StatusNotifierItem host on the session bus"
    shot=$(save_shot desktop-sway)
    [[ $(identify -format '%wx%h' "$shot") == 1024x768 ]] || fail "screenshot is not 1024x768"
    # The bar differs from the empty desktop below it.
    bar=$(convert "$shot" -format '%[hex:p{512,12}]' info:)
    desktop=$(convert "$shot" -format '%[hex:p{512,400}]' info:)
    [[ $bar != "$desktop" ]] || fail "waybar's bar not drawn in the screenshot ($bar)"
    echo "sway desktop (user $owner) answers on $WAYLAND_DISPLAY, XWayland $DISPLAY; screenshot $shot"
    exit 0
fi

grep -q 'depth of root window: *24 planes' <<<"$info" || fail "root depth is not 24"

window_manager_is Openbox || fail "openbox does not manage the screen"

tray_selection_owned || fail "no notification area owns the system tray selection"
[[ -n ${SINKWIN_E2E_TRAY_WINDOW:-} ]] || fail "no notification area window"
read -r x y width height map _ <<<"$(window_info "$SINKWIN_E2E_TRAY_WINDOW")"
[[ $map == IsViewable ]] || fail "notification area is not visible"
((y == 0 && x + width == 1024 && height == 24)) ||
    fail "notification area at ${width}x${height}+$x+$y, not at the top right"

shot=$(save_shot desktop)
[[ $(identify -format '%wx%h' "$shot") == 1024x768 ]] || fail "screenshot is not 1024x768"
# The panel is painted: its middle differs from the empty (black) root window around it.
panel=$(convert "$shot" -format '%[hex:p{'$((x + width / 2)),$((height / 2))'}]' info:)
root=$(convert "$shot" -format '%[hex:p{'$((x - 10)),$((height / 2))'}]' info:)
[[ $panel != "$root" ]] || fail "notification area not drawn in the screenshot ($panel)"
echo "desktop $DISPLAY answers; notification area ${width}x${height}+$x+$y; screenshot $shot"
