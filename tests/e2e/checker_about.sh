#!/usr/bin/env bash
# The checker's About box (run under desktop.sh): a right click on the window offers
# "バージョン情報(&A)...", which opens the About box; its OK closes it and the checker stays.
set -uo pipefail

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
FAIL_SHOT='checker-about-fail'

CHECK=${SINKWIN_BIN_DIR:?}/sinkwin-check
TITLE='シンクウィン \(@o@\) スコアチェッカ' # a regular expression

"$CHECK" >/dev/null 2>&1 &
pid=$!
wait_for 20 shown "$TITLE" || fail "the checker window did not appear"
checker=$(window_named "$TITLE")
xdotool windowactivate --sync "$checker" 2>/dev/null
wait_for 5 focused "$checker" || fail "the checker window does not get the keyboard focus"

# The checker's popup menu: a window of its own outside the window manager's care.
menu_open() {
    local id
    for id in $(xdotool search --onlyvisible --class '^SinkwinCheck$' 2>/dev/null); do
        [[ $(window_info "$id" | cut -d' ' -f6) == yes ]] && return 0
    done
    return 1
}

# A right click on the window's background (left of the buttons, below the line).
read -r x y _ h _ < <(window_info "$checker")
xdotool mousemove $((x + 20)) $((y + h - 12)) click 3
wait_for 5 menu_open || fail "a right click on the window opens no menu"
note_shot checker-menu
xdotool key Down Return
wait_for 10 shown 'バージョン情報' || fail "the About box did not open"
about=$(window_named 'バージョン情報')
wait_for 5 focused "$about" || fail "the About box does not get the keyboard focus"
note_shot checker-about
xdotool key Return
wait_for 10 gone 'バージョン情報' || fail "OK did not close the About box"
shown "$TITLE" || fail "the checker closed with its About box"
kill "$pid"
note "ok"
