#!/usr/bin/env bash
# Run through desktop.sh --sway: a whole game played from a StatusNotifierItem host (waybar's
# tray), driven over D-Bus as a host does: the item registers with the watcher, with the
# tooltip "シンクウィン (@o@)"; its exported menu has "めちゃかんたん" checked and the check follows
# "超人"; Start turns the icon into five hearts; joke dialogs come in from above the top edge
# and sink (read through XWayland); Stop shows the game-over report, whose code the score
# checker accepts; the host's left click (Activate) opens the About box. While the report is
# open the menu is that of an idle game: Stop disabled, a level chosen moves the check (and is
# the next game's level), Activate opens the About box over the report, and Start calls the
# report (from another workspace) but starts nothing. Exit ends the program and takes the item
# away.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_status_notifier
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

[[ -n ${WAYLAND_DISPLAY:-} && -z ${SINKWIN_E2E_TRAY_WINDOW:-} ]] ||
    fail "this test wants the sway desktop with its tray (desktop.sh --sway)"

# shellcheck source=status_notifier_lib.sh
source "$(dirname "$0")/status_notifier_lib.sh"

on_fail() {
    echo "   menu: $(menu_text 2>/dev/null | tr '\n' '|')" >&2
    sed 's/^/   game: /' "$WORK/game.log" >&2
}

start_item_game
item_shows_the_program
note "registered: $(item_icon); $(shot registered)"

# The menu, with the first level checked; choosing 超人 moves the check.
expected_menu=$'スタート(_S)\nストップ(_T) (disabled)\nレベル(_L)\n  めちゃかんたん [x]\n  かんたん [ ]\n  ふつう [ ]\n  むずい [ ]\n  超人 [ ]\n-\nバージョン情報(_A)...\n終了(_X)'
[[ $(menu_text) == "$expected_menu" ]] || fail "the menu is: $(menu_text | tr '\n' '|')"
click_menu 超人
wait_for 5 menu_has '  超人 [x]' || fail "the check did not move to 超人: $(menu_text | tr '\n' '|')"
menu_has '  めちゃかんたん [ ]' || fail "めちゃかんたん stays checked"

# The host's left click (Activate) opens the About box; OK closes it.
item_call "$item_path" "$ITEM" Activate ii 0 0 >/dev/null || fail "the item refused Activate"
wait_for 5 eval '[[ -n $(window_titled "バージョン情報") ]]' || fail "Activate opens no About box"
note "About box: $(shot about)"
keys_to "$(window_titled "バージョン情報" | cut -d' ' -f1)" Return
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"

# Start: five hearts, Start disabled and Stop enabled.
click_menu 'スタート(_S)'
wait_for 5 item_icon_is 164 || fail "Start does not show the five hearts ($(item_icon))"
if ! menu_has 'スタート(_S) (disabled)' || ! menu_has 'ストップ(_T)'; then
    fail "the menu does not follow the running game: $(menu_text | tr '\n' '|')"
fi
note "game started: $(item_icon)"

# A joke dialog enters from above the top edge and sinks.
expect_sinking_dialog

# Stop (unless the game is already over): the report, with a code the checker accepts.
stop_for_report click_menu 'ストップ(_T)'
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
wait_for 5 item_icon_is 128 || fail "the icon is not the program icon while the report is open"
note "report: $(shot report)"

# While the report is open no game runs: the menu is that of an idle game, 超人 still checked.
report_menu=${expected_menu/'  めちゃかんたん [x]'/'  めちゃかんたん [ ]'}
report_menu=${report_menu/'  超人 [ ]'/'  超人 [x]'}
[[ $(menu_text) == "$report_menu" ]] || fail "the menu during the report is: $(menu_text | tr '\n' '|')"
# A level chosen moves the check; the report stays.
click_menu かんたん
wait_for 5 menu_has '  かんたん [x]' || fail "the check did not move to かんたん: $(menu_text | tr '\n' '|')"
menu_has '  超人 [ ]' || fail "超人 stays checked"
report_shown || fail "choosing a level closed the report"

# How sway holds the window titled $1: its container as JSON ("null" when there is none).
sway_window() { swaymsg -t get_tree | jq -c --arg t "$1" '[.. | objects | select(.name? == $t)][0]'; }
sway_focused() { [[ $(sway_window "$1" | jq -r .focused) == true ]]; }

# Activate opens the About box over the report (sway focuses it, and focus raises a floating
# window); OK closes it and the report stays.
item_call "$item_path" "$ITEM" Activate ii 0 0 >/dev/null || fail "the item refused Activate"
wait_for 5 sway_focused "バージョン情報" || fail "Activate during the report opens no About box"
report_shown || fail "the report went when the About box opened"
note "About box over the report: $(shot report-about)"
xdotool key Return
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"
report_shown || fail "closing the About box closed the report"

# Start while the report is open calls the report and starts no game: on another workspace,
# sway marks the report urgent (its workspace lights up) rather than moving the player there.
swaymsg workspace 2 >/dev/null || fail "sway cannot switch to workspace 2"
click_menu 'スタート(_S)'
report_called() {
    local con
    con=$(sway_window "$report_title")
    [[ $(jq -r .urgent <<<"$con") == true || $(jq -r .visible <<<"$con") == true ]]
}
wait_for 5 report_called || fail "Start during the report does not call it: $(sway_window "$report_title")"
item_icon_is 128 || fail "Start during the report started a game ($(item_icon))"
swaymsg workspace 1 >/dev/null || fail "sway cannot switch back to workspace 1"
wait_for 5 eval '[[ $(sway_window "$report_title" | jq -r .visible) == true ]]' ||
    fail "the report is not on the first workspace"

expect_report_verified 超人

# Closed, the report lets the next game start, at the level chosen during it.
xdotool key Return
wait_for 5 eval '! report_shown' || fail "the report does not close"
click_menu 'スタート(_S)'
wait_for 5 item_icon_is 164 || fail "Start after the report does not show the five hearts ($(item_icon))"
stop_for_report click_menu 'ストップ(_T)'
expect_report_verified かんたん

# Exit from the menu while the report is open ends the program; the item goes.
click_menu '終了(_X)'
expect_exit_ends_program
wait_for 5 no_items || fail "the item stays registered after Exit"
note "exit: $(shot exit)"
echo "game_status_notifier: passed"
