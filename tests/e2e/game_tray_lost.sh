#!/usr/bin/env bash
# Run through desktop.sh --no-tray (this script starts and ends the notification areas): the
# notification area goes away for good while the game runs in it. A few seconds later the
# game's window stands in for the icon, and the game can be played and ended from it; when a
# notification area comes back, the icon returns there and the stand-in window goes.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_tray_lost
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

[[ -z ${SINKWIN_E2E_TRAY_WINDOW:-} ]] || fail "this test wants a desktop without a notification area"

# The notification area, trayer, comes (start_trayer: wait_ready.sh) and goes.
start_tray() {
    start_trayer "$WORK/trayer.log" || fail "$ready_error"
    SINKWIN_E2E_TRAY_WINDOW=$(tray_window)
}
stop_tray() {
    kill "$trayer_pid"
    wait "$trayer_pid" 2>/dev/null || true
    trayer_pid=
    wait_for 10 tray_gone || fail "trayer's notification area does not go away"
}
frame_window() { window_titled "Sinkwin"; }
trap '[[ -n $trayer_pid ]] && kill "$trayer_pid" 2>/dev/null; rm -rf "$WORK"' EXIT

start_tray
start_game
wait_for 10 icon_in_tray || fail "no icon in the notification area: $(cat "$WORK/game.log")"
[[ -z $(frame_window) ]] || fail "a window shows beside the icon"

# The notification area ends: no window at once (a panel that restarts is back within a
# few seconds), then the window.
stop_tray
sleep 1
[[ -z $(frame_window) ]] || fail "the window came at once, without waiting for the area to return"
wait_for 15 eval '[[ -n $(frame_window) ]]' || fail "no window stands in for the lost icon"
read -r _ fx fy fw fh _ <<<"$(frame_window)"
note "window $fw x $fh at $fx,$fy: $(shot stand-in)"
((fw == 200 && fh == 120)) || fail "the window is ${fw}x$fh, not 200x120"

# It is the game's window: Start in its menu starts a game.
xdotool windowactivate --sync "$(cut -d' ' -f1 <<<"$(frame_window)")" key alt+f
wait_for 5 menu_open || fail "alt+f opens no menu in the window"
xdotool key s
wait_for 40 eval '[[ -n $(joke_dialogs) ]]' || fail "Start in the window starts no game"

# A notification area comes back: the icon returns (with the hearts of the running game) and
# the window goes.
start_tray
wait_for 10 icon_in_tray || fail "the icon does not return to the new notification area"
wait_for 10 eval '[[ -z $(frame_window) ]]' || fail "the stand-in window stays"
wait_for 5 icon_is 164 || fail "the returned icon does not show the five hearts ($(shown_icon))"
note "icon back: $(shot icon-back)"

# Gone again: the window comes back; closing it is Exit (after the report of the game).
stop_tray
wait_for 15 eval '[[ -n $(frame_window) ]]' || fail "no window when the notification area goes again"
xdotool windowactivate --sync "$(cut -d' ' -f1 <<<"$(frame_window)")" key alt+F4
wait_for 10 report_shown || fail "no report on closing the window"
xdotool windowactivate --sync "$(cut -d' ' -f1 <<<"$(window_titled "$report_title")")" key Return
wait_for 10 eval '! game_running' || fail "closing the window does not end the program"
wait "$game_pid" || fail "the program ended with status $?"
echo "game_tray_lost: passed"
