#!/usr/bin/env bash
# Run through desktop.sh --no-tray: on a desktop without a notification area the game shows
# its main frame as a small centred window with the game's menu bar; the player can start,
# stop (report and code included) and exit from it. A notification area that appears later
# breaks nothing. Closing the window ends the program.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_window
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

[[ -z ${SINKWIN_E2E_TRAY_WINDOW:-} ]] || fail "this test wants a desktop without a notification area"

frame_window() { window_titled "Sinkwin"; }
window_icon() { xprop -id "$(cut -d' ' -f1 <<<"$(frame_window)")" _NET_WM_ICON | md5sum; }
# Opens the game's menu bar entry with its mnemonic and presses the item's mnemonic key(s).
menu_keys() {
    xdotool windowactivate --sync "$(cut -d' ' -f1 <<<"$(frame_window)")"
    xdotool key alt+f
    wait_for 5 menu_open || fail "alt+f opens no menu"
    [[ $# -gt 0 ]] && xdotool key "$@"
    return 0
}

start_game
wait_for 10 eval '[[ -n $(frame_window) ]]' || fail "no window appears: $(cat "$WORK/game.log")"
read -r _ fx fy fw fh _ <<<"$(frame_window)"
note "window $fw x $fh at $fx,$fy: $(shot window)"
((fw == 200 && fh == 120)) || fail "the window is ${fw}x$fh, not 200x120"
((fx + fw / 2 > 480 && fx + fw / 2 < 544 && fy + fh / 2 > 340 && fy + fh / 2 < 420)) ||
    fail "the window is not centred"
# shellcheck disable=SC2034 # read by the conditions that wait_for evals
idle_icon=$(window_icon)

# The level submenu: choose 超人.
menu_keys l
wait_for 5 eval '[[ $(menus | wc -l) -ge 2 ]]' || fail "the level submenu does not open"
levels_menu=$(menus | sort -k2,2n | tail -n 1) # the submenu opens to the right of the menu
[[ $(checked_row "$levels_menu" 5) == 1 ]] || fail "めちゃかんたん is not the checked level"
click_row "$levels_menu" 5 5
wait_for 5 menu_closed || fail "the menu stays open"
menu_keys l
wait_for 5 eval '[[ $(menus | wc -l) -ge 2 ]]' || fail "the level submenu does not open"
levels_menu=$(menus | sort -k2,2n | tail -n 1)
note "levels: $(shot levels)"
[[ $(checked_row "$levels_menu" 5) == 5 ]] || fail "the check did not move to 超人"
xdotool key Escape Escape
wait_for 5 menu_closed || fail "Escape does not close the menu"

# Start: the window's icon becomes the hearts; joke dialogs come.
menu_keys s
wait_for 5 eval '[[ $(window_icon) != "$idle_icon" ]]' || fail "Start does not change the window icon"
wait_for 40 eval '[[ -n $(joke_dialogs | awk "\$3 < 0") ]]' || fail "no joke dialog came in from above"
note "running: $(shot running)"

# Stop: the report, with a code the checker accepts.
stop_for_report menu_keys t
note "report: $(shot report)"
expect_report_verified 超人
keys_to "${report%% *}" Return
wait_for 5 eval '[[ -z $(window_titled "$report_title") ]]' || fail "the report does not close"
wait_for 5 eval '[[ $(window_icon) == "$idle_icon" ]]' || fail "the window icon is not the program icon again"

# A notification area appears: the window goes on working, and the icon moves in.
start_trayer "$WORK/trayer.log" || fail "$ready_error"
SINKWIN_E2E_TRAY_WINDOW=$(tray_window)
wait_for 10 icon_in_tray || fail "the icon does not appear in the late notification area"
[[ -n $(frame_window) ]] || fail "the window went away when the notification area appeared"
note "late notification area: $(shot late-tray)"
game_running || fail "the program ended when the notification area appeared"

# Exit from the window's menu.
menu_keys x
wait_for 10 eval '! game_running' || fail "Exit does not end the program"
wait "$game_pid" || fail "the program ended with status $?"
wait_for 5 eval '! icon_in_tray' || fail "the icon stays after Exit"

# Closing the window is Exit too (again without a notification area).
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null || true
trayer_pid=
wait_for 10 tray_gone || fail "trayer's notification area does not go away"
start_game
wait_for 10 eval '[[ -n $(frame_window) ]]' || fail "no window on the second start"
xdotool windowactivate --sync "$(cut -d' ' -f1 <<<"$(frame_window)")" key alt+F4
wait_for 10 eval '! game_running' || fail "closing the window does not end the program"
wait "$game_pid" || fail "the program ended with status $? after closing"
echo "game_window: passed"
