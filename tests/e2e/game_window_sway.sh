#!/usr/bin/env bash
# Run through desktop.sh --sway --no-tray: on a tiling desktop without a notification area the
# game's window floats at its own small size in the middle of the screen (sway would otherwise
# fill the screen with it); its menu, driven with the mouse and keys on XWayland, starts a game;
# a joke dialog sinks above the window; Stop shows the report, whose code the score checker
# accepts; the window manager's close request ends the program.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_window_sway
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

[[ -n ${WAYLAND_DISPLAY:-} ]] || fail "this test wants the sway desktop (desktop.sh --sway --no-tray)"
on_fail() { sed 's/^/   game: /' "$WORK/game.log" >&2; }

frame_window() { window_titled "Sinkwin"; }
# How sway holds the window: "floating_con" or "con" (tiled), or nothing.
sway_container() {
    swaymsg -t get_tree | jq -r '.. | objects | select(.name? == "Sinkwin") | .type' | head -n 1
}
# Opens the window's game menu with a click on the menu bar, as the player does.
open_game_menu() {
    local x y
    read -r _ x y _ <<<"$(frame_window)"
    wait_for 20 point_clear $((x + 25)) $((y + 10)) || fail "the menu bar stays covered by joke dialogs"
    xdotool mousemove $((x + 25)) $((y + 10)) click 1
    wait_for 5 menu_open || fail "a click on the menu bar opens no menu"
}

start_game
wait_for 10 eval '[[ -n $(frame_window) ]]' || fail "no window appears: $(cat "$WORK/game.log")"
wait_for 5 eval '[[ $(sway_container) == floating_con ]]' ||
    fail "sway does not float the window (it holds it as '$(sway_container)')"
read -r _ fx fy fw fh _ <<<"$(frame_window)"
note "window $fw x $fh at $fx,$fy: $(shot window)"
((fw == 200 && fh == 120)) || fail "the window is ${fw}x$fh, not 200x120"
# Centred on the 1024x768 screen; sway's title bar moves the client area down a little.
((fx + fw / 2 > 492 && fx + fw / 2 < 532 && fy + fh / 2 > 364 && fy + fh / 2 < 420)) ||
    fail "the window is not centred"

# Start from the menu: joke dialogs come in from above.
open_game_menu
xdotool key s
wait_for 5 menu_closed || fail "the menu stays open after Start"
# (One with room on the screen for the window beside its middle, for the test below.)
entered=
wait_for 60 eval 'entered=$(joke_dialogs | awk "\$3 < 0 && \$2 + \$4 / 2 + 220 <= 1024" | head -n 1); [[ -n $entered ]]' ||
    fail "no joke dialog came in from above"
# shellcheck disable=SC2034 # did is read by the conditions that wait_for evals
read -r did dx dy dw dh _ <<<"$entered"
note "joke dialog ${dw}x$dh at $dx,$dy: $(shot running)"

# The player moves the floating window into the dialog's way, under its right half; the
# dialog sinks across it and is drawn above it: on the screenshot, where they meet, the colour
# of the dialog's face (its left half, over the empty desktop) covers the window's background
# (its part right of the dialog).
swaymsg "[title=\"^Sinkwin\$\"] move position $((dx + dw / 2)) 40" >/dev/null ||
    fail "sway cannot move the window"
wait_for 5 eval 'read -r _ fx fy fw fh _ <<<"$(frame_window)"; ((fy > 30 && fy < 90))' ||
    fail "the window did not move to the top: $(frame_window)"
wait_for 10 eval 'dy=$(top_of "$did") && ((dy + dh > fy + 40 && dy < fy + fh - 40))' ||
    fail "the joke dialog did not sink across the window (dialog y ${dy:-gone}, window y $fy)"
screen=$(shot dialog-over-window)
# The colour most of the area W H X Y of the screenshot is painted in, and its share (0 to 1).
# (awk reads the whole histogram: a reader that stops early would break the pipe.)
main_colour() {
    convert "$screen" -crop "$1x$2+$3+$4" +repage -format %c histogram:info:- | sort -rn |
        awk -v all=$(($1 * $2)) 'NR == 1 { for (i = 2; i <= NF; i++) if ($i ~ /^#/) print $i, $1 / all }'
}
# Margins allow for the sinking between reading the dialog's place and the screenshot.
shared_top=$((dy > fy ? dy + 8 : fy + 8)) shared_bottom=$((dy + dh < fy + fh ? dy + dh - 2 : fy + fh - 2))
read -r face _ < <(main_colour $((fx - dx - 8)) $((dh - 40)) $((dx + 4)) $((dy + 28)))
read -r background _ < <(main_colour $((fx + fw - dx - dw - 8)) $((fh - 40)) $((dx + dw + 4)) $((fy + 30)))
read -r shared share < <(main_colour $((dx + dw - fx - 8)) $((shared_bottom - shared_top)) $((fx + 4)) "$shared_top")
note "dialog at $dx,$dy (face $face) over the window at $fx,$fy (background $background): $shared covers $share of where they meet"
[[ -n $face && $face != "$background" ]] || fail "cannot tell the dialog from the window by colour"
if [[ $shared != "$face" ]] || ! awk -v c="$share" 'BEGIN { exit !(c > 0.5) }'; then
    fail "the joke dialog is not drawn above the window"
fi
swaymsg '[title="^Sinkwin$"] move position center' >/dev/null || fail "sway cannot move the window"

# Stop from the menu (unless the game is over already): the report, with a code the checker
# accepts.
stop_for_report eval 'open_game_menu; xdotool key t'
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
note "report: $(shot report)"
expect_report_verified めちゃかんたん
keys_to "${report%% *}" Return
wait_for 5 eval '[[ -z $(window_titled "$report_title") ]]' || fail "the report does not close"

# The window manager closes the window: the program ends.
swaymsg '[title="^Sinkwin$"] kill' >/dev/null || fail "sway cannot close the window"
wait_for 10 eval '! game_running' || fail "closing the window does not end the program"
wait "$game_pid" || fail "the program ended with status $? after closing"
echo "game_window_sway: passed"
