#!/usr/bin/env bash
# The checker's About box (run under desktop.sh): a right click on the window offers
# "バージョン情報(&A)...", which opens the About box; its OK closes it and the checker stays.
set -uo pipefail

CHECK=${SINKWIN_BIN_DIR:?}/sinkwin-check
SHOTS=${SINKWIN_E2E_SHOT_DIR:?}
TITLE='シンクウィン \(@o@\) スコアチェッカ' # a regular expression

fail() {
    echo "FAIL: $*" >&2
    "$SINKWIN_E2E_DESKTOP" shot "$SHOTS/checker-about-fail.png"
    exit 1
}
note() { echo "-- $*"; }
wait_for() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
shown() { [[ -n $(window_named "$1") ]]; }
gone() { ! shown "$1"; }

"$CHECK" >/dev/null 2>&1 &
pid=$!
wait_for 20 shown "$TITLE" || fail "the checker window did not appear"
checker=$(window_named "$TITLE")
xdotool windowactivate --sync "$checker" 2>/dev/null
sleep 0.3

# A right click on the window's background (left of the buttons, below the line).
read -r x y h < <(xwininfo -id "$checker" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /^ *Height:/ { h = $NF } END { print x, y, h }')
xdotool mousemove $((x + 20)) $((y + h - 12)) click 3
sleep 0.5
"$SINKWIN_E2E_DESKTOP" shot "$SHOTS/checker-menu.png"
xdotool key Down Return
wait_for 10 shown 'バージョン情報' || fail "the About box did not open"
sleep 0.3
"$SINKWIN_E2E_DESKTOP" shot "$SHOTS/checker-about.png"
xdotool key Return
wait_for 10 gone 'バージョン情報' || fail "OK did not close the About box"
shown "$TITLE" || fail "the checker closed with its About box"
kill "$pid"
note "ok"
