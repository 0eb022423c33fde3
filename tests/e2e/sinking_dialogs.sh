#!/usr/bin/env bash
# Joke dialogs on a real desktop (run under desktop.sh): each enters with its bottom edge at the
# top of the screen, outside the window manager's reach, sinks 2 px every 50 ms, and goes when
# its button is clicked: at once for the plain kinds, 3 s after Cancel for the dial-up dialog.
# The newest shown dialog is the active window (active caption, keyboard focus); one shown while
# the player holds the mouse on another dialog's button waits for the release, and that click
# counts.
# shellcheck disable=SC2317 # functions called through wait_for, fail and the EXIT trap
set -uo pipefail

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
FAIL_SHOT='sinking-fail'

DEMO=${SINKWIN_BIN_DIR:?}/sinking-demo
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-sinking-e2e.XXXXXX")
demo_pid=
cleanup() {
    [[ -n $demo_pid ]] && kill "$demo_pid" 2>/dev/null && wait "$demo_pid" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# After fail()'s screenshot: what the demo said.
on_fail() { [[ -f $WORK/demo.log ]] && sed 's/^/   demo: /' "$WORK/demo.log" >&2; }

unmapped() { [[ $(window_info "$1" | cut -d' ' -f5) != IsViewable ]]; }
notified() { grep -q "^notified $1 $2\$" "$WORK/demo.log"; }
shown_count() { [[ $(grep -c '^shown ' "$WORK/demo.log" 2>/dev/null) -eq $1 ]]; }
moved_from() { [[ $(top_of "$1") != "$2" ]]; }
on_screen() { (($(top_of "$1") >= 0)); }

# Clicks the dialog's button where the dialog is now.
click_button() {
    local id=$1 bx=$2 by=$3 x y
    read -r x y _ < <(window_info "$id")
    xdotool mousemove $((x + bx)) $((y + by)) click 1
}

kinds=(CAllOkDialog CPrintingDialog CDialUpDialog)
"$DEMO" --hold 1500 --apart --more CAllOkDialog "${kinds[@]}" >"$WORK/demo.log" 2>&1 &
demo_pid=$!
wait_for 20 shown_count ${#kinds[@]} || fail "the dialogs were not shown"

declare -A id bx by
while read -r _ name wid x y w h button_x button_y placed_x; do
    id[$name]=$wid
    bx[$name]=$button_x
    by[$name]=$button_y
    read -r gx gy gw gh map override _ < <(window_info "$wid")
    note "$name: window $wid at $gx,$gy size ${gw}x$gh, $map, override redirect $override"
    [[ $override == yes ]] || fail "$name is managed by the window manager"
    [[ $map == IsViewable ]] || fail "$name is not shown"
    ((gw == w && gh == h)) || fail "$name is ${gw}x$gh, the program says ${w}x$h"
    ((gy == -gh && y == -h)) || fail "$name starts at y $gy, not at minus its height ($gh)"
    ((gx == x)) || fail "$name is at x $gx, the program says $x"
    ((placed_x >= 0 && placed_x + gw <= 1024)) || fail "$name placed itself at x $placed_x"
done < <(grep '^shown ' "$WORK/demo.log")

# Shown and activated: the newest dialog has the keyboard.
wait_for 5 focused "${id[CDialUpDialog]}" ||
    fail "the newest dialog is not the active window (focus on $(xdotool getwindowfocus))"

# Sinking: 2 px a tick once the hold is over, downwards only. (How fast it sinks is the
# session's clock, tested without a desktop; here a busy machine may delay any tick.)
start=$(top_of "${id[CAllOkDialog]}")
wait_for 10 moved_from "${id[CAllOkDialog]}" "$start" || fail "CAllOkDialog does not sink"
first=$(top_of "${id[CAllOkDialog]}")
wait_for 10 moved_from "${id[CAllOkDialog]}" "$first" || fail "CAllOkDialog stopped sinking"
second=$(top_of "${id[CAllOkDialog]}")
note "CAllOkDialog top $start, then $first, then $second"
((start < first && first < second)) || fail "CAllOkDialog moved up: $start, $first, $second"
(((first - start) % 2 == 0 && (second - start) % 2 == 0)) ||
    fail "CAllOkDialog moved by other steps than 2 px: $start, $first, $second"

wait_for 10 on_screen "${id[CAllOkDialog]}" || fail "CAllOkDialog never came on screen"
wait_for 10 on_screen "${id[CDialUpDialog]}" || fail "CDialUpDialog never came on screen"
wait_for 10 on_screen "${id[CPrintingDialog]}" || fail "CPrintingDialog never came on screen"
note_shot sinking-dialogs
# The active dialog's caption is drawn active (navy at its left end), the others' inactive (grey).
caption_colour() {
    local x y
    read -r x y _ < <(window_info "$1")
    import -display "$DISPLAY" -window root "$WORK/screen.png" &&
        convert "$WORK/screen.png" -format "%[hex:p{$((x + 6)),$((y + 12))}]" info:
}
navy() { (($((16#${1:0:2})) < 32 && $((16#${1:4:2})) > 96)); }
grey() { local r=$((16#${1:0:2})) b=$((16#${1:4:2})); ((r > 96 && r - b < 16 && b - r < 16)); }
# The dialogs sink while the screen is read: on a busy machine the point read can have moved
# off the caption, so each colour is awaited, not taken from one reading.
wait_for 10 eval 'navy "$(caption_colour "${id[CDialUpDialog]}")"' ||
    fail "the active dialog's caption is $(caption_colour "${id[CDialUpDialog]}"), not navy"
wait_for 10 eval 'grey "$(caption_colour "${id[CAllOkDialog]}")"' ||
    fail "an inactive dialog's caption is $(caption_colour "${id[CAllOkDialog]}"), not grey"
active=$(caption_colour "${id[CDialUpDialog]}")
inactive=$(caption_colour "${id[CAllOkDialog]}")
note "captions: active $active, inactive $inactive"

# Where the program thinks each dialog is (GetWindowRect) is where the X server has it: after
# its own moves, and after a move by another client (which the program must learn about).
at_count() { [[ $(grep -c '^at ' "$WORK/demo.log") -eq $1 ]]; }
compare_positions() {
    local name x y w h gx gy gw gh
    while read -r _ name x y w h; do
        read -r gx gy gw gh _ < <(window_info "${id[$name]}")
        [[ "$gx $gy $gw $gh" == "$x $y $w $h" ]] ||
            fail "$1: $name: the program has $x,$y ${w}x$h, the X server $gx,$gy ${gw}x$gh"
    done < <(grep '^at ' "$WORK/demo.log" | tail -n ${#kinds[@]})
}
kill -USR1 "$demo_pid"
wait_for 5 at_count ${#kinds[@]} || fail "the demo did not pause"
compare_positions "after sinking"
# (--sync: the X server has moved it before the demo goes on; they then fall a little.)
xdotool windowmove --sync "${id[CPrintingDialog]}" 600 300
kill -USR1 "$demo_pid"
wait_for 5 moved_from "${id[CPrintingDialog]}" 300 || fail "CPrintingDialog does not fall on after the move"
kill -USR1 "$demo_pid"
wait_for 5 at_count $((2 * ${#kinds[@]})) || fail "the demo did not pause again"
compare_positions "after another client moved a dialog"
read -r x _ < <(grep '^at CPrintingDialog ' "$WORK/demo.log" | tail -n 1 | cut -d' ' -f3-)
((x == 600)) || fail "the program did not learn that CPrintingDialog was moved"
note "every dialog is where the program thinks it is, also after a move by another client"
kill -USR1 "$demo_pid"

click_button "${id[CAllOkDialog]}" "${bx[CAllOkDialog]}" "${by[CAllOkDialog]}"
wait_for 5 notified CAllOkDialog 200 || fail "CAllOkDialog was not erased by its button"
wait_for 5 unmapped "${id[CAllOkDialog]}" || fail "CAllOkDialog is still on the screen"
note "CAllOkDialog erased by a click, 200 points"

# A dialog shown between the press and the release of a click on another dialog's button
# waits for the release, and the click counts: here Cancel of the dial-up dialog, which stays
# 3 s before it goes. (The dialogs hold still meanwhile, so the button stays under the mouse.)
wait_for 5 moved_from "${id[CDialUpDialog]}" "$(top_of "${id[CDialUpDialog]}")" ||
    fail "the dialogs do not fall on after the pause"
kill -USR1 "$demo_pid"
# (Two pauses printed all three dialogs, this one the two left.)
wait_for 5 at_count $((3 * ${#kinds[@]} - 1)) || fail "the demo did not pause for the click"
read -r x y _ < <(window_info "${id[CDialUpDialog]}")
xdotool mousemove $((x + bx[CDialUpDialog])) $((y + by[CDialUpDialog])) mousedown 1
wait_for 5 focused "${id[CDialUpDialog]}" || fail "a press does not activate CDialUpDialog"
kill -USR2 "$demo_pid"
wait_for 5 shown_count $((${#kinds[@]} + 1)) || fail "the demo did not show one more dialog"
newest=$(grep '^shown ' "$WORK/demo.log" | tail -n 1 | cut -d' ' -f3)
sleep 0.3
focused "${id[CDialUpDialog]}" || fail "the new dialog took the focus while the button was held"
xdotool mouseup 1
wait_for 5 focused "$newest" || fail "the dialog shown during the click is not activated after it"
note "the dialog shown during the click became the active window after the release"
kill -USR1 "$demo_pid"
sleep 1
notified CDialUpDialog 200 && fail "the dial-up dialog went at once"
unmapped "${id[CDialUpDialog]}" && fail "the dial-up dialog left the screen at once"
note_shot sinking-disconnecting
wait_for 5 notified CDialUpDialog 200 || fail "the dial-up dialog was not erased 3 s after Cancel"
wait_for 5 unmapped "${id[CDialUpDialog]}" || fail "the dial-up dialog is still on the screen"
note "CDialUpDialog erased 3 s after Cancel"

# Esc on the printing dialog (after a press gave it the keyboard) leaves it in place.
read -r x y w _ < <(window_info "${id[CPrintingDialog]}")
xdotool mousemove $((x + w / 2)) $((y + 30)) click 1 key Escape
sleep 0.5
unmapped "${id[CPrintingDialog]}" && fail "Esc closed the printing dialog"
grep -q '^notified CPrintingDialog' "$WORK/demo.log" && fail "Esc notified for the printing dialog"
click_button "${id[CPrintingDialog]}" "${bx[CPrintingDialog]}" "${by[CPrintingDialog]}"
wait_for 5 notified CPrintingDialog 200 || fail "CPrintingDialog was not erased by Cancel"
note "CPrintingDialog stayed on Esc, erased by Cancel"
exit 0
