#!/usr/bin/env bash
# Run through desktop.sh: the private desktop answers at its size and depth, openbox manages
# it, trayer's notification area is mapped at the top right, and a screenshot shows it.
set -euo pipefail
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

info=$(xdpyinfo)
grep -q 'dimensions: *1024x768 pixels' <<<"$info" || fail "screen is not 1024x768"
grep -q 'depth of root window: *24 planes' <<<"$info" || fail "root depth is not 24"

check=$(xprop -root _NET_SUPPORTING_WM_CHECK)
xprop -id "${check##* }" _NET_WM_NAME | grep -q '"Openbox"' || fail "openbox does not manage the screen"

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
