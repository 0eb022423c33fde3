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
    swaymsg -t get_tree | jq -r '.. | objects | select(.name? == "Sinkwin") | .type' | awk 'NR == 1'
}
# The X windows that sway holds in its tree, one a line: " WINDOW TYPE " (X ids in decimal).
sway_windows() {
    swaymsg -t get_tree | jq -r '.. | objects | select(.window? != null) | " \(.window) \(.type) "'
}
# True when the X server stacks window $1 above window $2 (xwininfo lists the root's children
# top-most first; ids in decimal as xdotool gives them).
stacked_above() {
    xwininfo -root -children | awk -v upper="$(printf '0x%x' "$1")" -v lower="$(printf '0x%x' "$2")" '
        $1 == upper && !lower_seen { above = 1 } $1 == lower { lower_seen = 1 } END { exit !above }'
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
wait_for 60 eval 'entered=$(joke_dialogs | awk "\$3 < 0 && \$2 + \$4 / 2 + 220 <= 1024 && ++n == 1"); [[ -n $entered ]]' ||
    fail "no joke dialog came in from above"
# shellcheck disable=SC2034 # did is read by the conditions that wait_for evals
read -r did dx dy dw dh _ <<<"$entered"
note "joke dialog ${dw}x$dh at $dx,$dy: $(shot running)"

# The player moves the floating window into the dialog's way, under its right half; the
# dialog sinks across it and stays above it. What is above what is the compositor's word, not
# the screenshot's (another dialog may cover the place): sway draws the X windows it does not
# manage above all of its containers, and XWayland's stacking order has the dialog above the
# window. The screenshot is for a person to look at.
swaymsg "[title=\"^Sinkwin\$\"] move position $((dx + dw / 2)) 40" >/dev/null ||
    fail "sway cannot move the window"
wait_for 5 eval 'read -r _ fx fy fw fh _ <<<"$(frame_window)"; ((fy > 30 && fy < 90))' ||
    fail "the window did not move to the top: $(frame_window)"
wait_for 10 eval 'dy=$(top_of "$did") && ((dy + dh > fy + 40 && dy < fy + fh - 40))' ||
    fail "the joke dialog did not sink across the window (dialog y ${dy:-gone}, window y $fy)"
fid=$(frame_window | cut -d' ' -f1)
note "dialog at $dx,$dy over the window at $fx,$fy: $(shot dialog-over-window)"
[[ $(sway_windows) == *" $fid floating_con"* ]] ||
    fail "sway does not hold the window as a floating container: $(sway_windows | tr '\n' '|')"
[[ $(sway_windows) != *" $did "* ]] || fail "sway manages the joke dialog: $(sway_windows | tr '\n' '|')"
stacked_above "$did" "$fid" ||
    fail "XWayland stacks the joke dialog below the window: $(xwininfo -root -children | grep -E '^ +0x' | tr -s ' ' | tr '\n' '|')"
note "sway floats the window and leaves the dialog to XWayland, which stacks it above the window"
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
