#!/usr/bin/env bash
# The score checker as a keeper uses it (run under desktop.sh): type a result, press Enter and
# get the "チェック結果" box; a field that is not a number gets the validation message and no
# verdict; Esc leaves the window open; the close box ends the program.
set -uo pipefail

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
FAIL_SHOT='checker-fail'

CHECK=${SINKWIN_BIN_DIR:?}/sinkwin-check
TITLE='シンクウィン \(@o@\) スコアチェッカ' # a regular expression
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-checker-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

shot() { note_shot "checker-$1"; }

# The score code computed independently of the program: MD5 of "7316" "617" level score erased.
code_of() { printf '7316617%d%d%d' "$1" "$2" "$3" | md5sum | cut -c1-8; }

"$CHECK" >"$WORK/checker.log" 2>&1 &
pid=$!
wait_for 20 shown "$TITLE" || fail "the checker window did not appear"
checker=$(window_named "$TITLE")
xdotool windowactivate --sync "$checker" 2>/dev/null
wait_for 5 focused "$checker" || fail "the checker window does not get the keyboard focus"
shot window

# A whole result typed as a keeper types it: score, Tab, erased count, Tab, code, Enter.
note "right code for level 1, score 600, 2 erased"
xdotool key --delay 30 ctrl+a type --delay 30 600
xdotool key Tab key ctrl+a type --delay 30 2
xdotool key Tab type --delay 30 "$(code_of 1 600 2)"
xdotool key Return
wait_for 10 shown 'チェック結果' || fail "no チェック結果 box after Enter"
shot verdict
keys_to "$(window_named 'チェック結果')" Return
wait_for 10 gone 'チェック結果' || fail "the チェック結果 box did not close"

# The mended fault: the score field emptied, CHECK must not answer from the previous value.
note "empty score field: validation message, no verdict"
xdotool windowactivate --sync "$checker" 2>/dev/null
wait_for 5 focused "$checker" || fail "the checker window does not get the keyboard focus back"
xdotool key shift+Tab shift+Tab key ctrl+a key BackSpace
xdotool key Return
wait_for 10 shown 'SinkwinCheck' || fail "no validation message for an empty score"
shot validation
keys_to "$(window_named 'SinkwinCheck')" Return
wait_for 10 gone 'SinkwinCheck' || fail "the validation message did not close"
sleep 0.5
shown 'チェック結果' && fail "a verdict was shown after the validation failed"

note "Esc leaves the window open"
xdotool windowactivate --sync "$checker" 2>/dev/null
keys_to "$checker" Escape
sleep 0.7
shown "$TITLE" || fail "Esc closed the checker"
kill -0 "$pid" 2>/dev/null || fail "Esc ended the program"

# The close box: openbox draws it at the right end of the title bar.
note "the close box ends the program"
frame=$(xwininfo -children -id "$checker" | awk '/Parent window id:/ { print $4 }')
read -r fx fy fw _ < <(window_info "$frame")
xdotool mousemove $((fx + fw - 10)) $((fy + 10)) click 1
wait_for 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "the close box did not end the program"
wait "$pid"
status=$?
[[ $status -eq 0 ]] || fail "the checker ended with status $status"
note "ok"
