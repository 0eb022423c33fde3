#!/usr/bin/env bash
# Run through desktop.sh: a whole game as a player plays it from the notification area.
# The icon appears; its menu opens when the right button is released over it (a press alone
# does nothing); the menu has "めちゃかんたん" checked and the check follows "超人"; Start
# turns the icon into five hearts; joke dialogs come in from above the top edge and sink;
# Stop shows the game-over report, whose code the score checker accepts; About opens on a
# double click, not on a single click; the menu works during the report: minimised, the report
# comes back on Start, and a double click opens the About box over it; Exit there ends the
# program and takes the icon away.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_tray
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"


start_game
wait_for 10 icon_in_tray || fail "no icon in the notification area: $(cat "$WORK/game.log")"
wait_for 5 icon_is 128 || fail "the icon is not the program icon ($(shown_icon))"
note "icon in the notification area: $(shown_icon)"

# The menu opens on the right button's release over the icon; a press alone opens nothing,
# nor does a release away from the icon.
read -r ix iy iw ih < <(tray_icon_geometry)
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) mousedown 3
sleep 0.5
menu_closed || fail "the menu opened on the press of the right button"
xdotool mouseup 3
wait_for 5 menu_open || fail "the release of the right button over the icon opens no menu"
xdotool key Escape
wait_for 5 menu_closed || fail "Escape does not close the menu"
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) mousedown 3 mousemove 500 400 mouseup 3
sleep 0.5
menu_closed || fail "a release away from the icon opened the menu"

# The level submenu: the first level is checked.
open_tray_menu
xdotool key l
wait_for 5 eval '[[ $(menus | wc -l) -ge 2 ]]' || fail "the level submenu does not open"
levels_menu=$(menus | sort -k2,2n | awk 'NR == 1') # the submenu opens to the left of the menu
note "menu open: $(shot menu-levels)"
[[ $(checked_row "$levels_menu" 5) == 1 ]] || fail "めちゃかんたん is not the checked level"

# Choosing 超人 moves the check.
click_row "$levels_menu" 5 5
wait_for 5 menu_closed || fail "the menu stays open after choosing a level"
open_tray_menu
xdotool key l
wait_for 5 eval '[[ $(menus | wc -l) -ge 2 ]]' || fail "the level submenu does not open again"
levels_menu=$(menus | sort -k2,2n | awk 'NR == 1')
note "level chosen: $(shot menu-superhuman)"
[[ $(checked_row "$levels_menu" 5) == 5 ]] || fail "the check did not move to 超人"
xdotool key Escape Escape
wait_for 5 menu_closed || fail "Escape does not close the menu"

# A single click on the icon does nothing; About opens on a double click.
read -r ix iy iw ih < <(tray_icon_geometry)
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
sleep 1 # nothing may appear; longer than a double click's interval, too
[[ -z $(window_titled "バージョン情報") ]] || fail "a single click opens the About box"
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1
wait_for 5 eval '[[ -n $(window_titled "バージョン情報") ]]' || fail "double click opens no About box"
note "About box: $(shot about)"
keys_to "$(window_titled "バージョン情報" | cut -d' ' -f1)" Return
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"

# Start: five hearts.
open_tray_menu
xdotool key s
wait_for 5 icon_is 164 || fail "Start does not show the five hearts ($(shown_icon))"
note "game started: $(shown_icon)"

# A joke dialog enters from above the top edge and sinks.
expect_sinking_dialog

# Stop (unless the game is already over): the report.
stop_for_report eval 'open_tray_menu; xdotool key t'
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
wait_for 5 icon_is 128 || fail "the icon is not the program icon while the report is open"
note "report: $(shot report)"

expect_report_verified 超人

# While the report is open the icon's menu still works. Minimised, the report comes back,
# active, when Start is chosen (which starts nothing).
report_id=${report%% *}
report_back() {
    [[ $(window_info "$report_id" | cut -d' ' -f5) == IsViewable &&
        $(xdotool getactivewindow 2>/dev/null) == "$report_id" ]]
}
xdotool windowminimize --sync "$report_id"
open_tray_menu
note "menu during the report: $(shot report-menu)"
xdotool key s
wait_for 5 report_back || fail "Start does not bring the minimised report back"
icon_is 128 || fail "Start during the report started a game ($(shown_icon))"
[[ -z $(joke_dialogs) ]] || fail "Start during the report started a game (joke dialogs)"
note "the report is back: $(shot report-back)"

# A double click on the icon opens the About box over the report, which stays open.
# Whether window $1 is stacked above window $2: the window manager's stacking list runs from
# the bottom up.
stacked_above() {
    local list position=0 upper=-1 lower=-1 id
    list=$(xprop -root _NET_CLIENT_LIST_STACKING) || return 1
    for id in $(tr -c '0-9a-fx\n' ' ' <<<"${list#*#}"); do
        (($(printf '%d' "$id") == $1)) && upper=$position
        (($(printf '%d' "$id") == $2)) && lower=$position
        position=$((position + 1))
    done
    ((lower >= 0 && upper > lower))
}
about_over_report() {
    local about
    about=$(window_titled "バージョン情報")
    [[ -n $about ]] || return 1
    about_id=${about%% *}
    [[ $(xdotool getactivewindow 2>/dev/null) == "$about_id" ]] && stacked_above "$about_id" "$report_id"
}
read -r ix iy iw ih < <(tray_icon_geometry)
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1
wait_for 5 about_over_report || fail "a double click during the report opens no About box over it"
report_shown || fail "the report went when the About box opened"
note "the About box over the report: $(shot report-about)"
xdotool key Return
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"
report_shown || fail "closing the About box closed the report"

# Exit during the report ends the program cleanly, report and all; the icon is gone.
open_tray_menu
xdotool key x
wait_for 10 eval '! game_running' || fail "Exit during the report does not end the program"
wait "$game_pid" || fail "the program ended with status $? after Exit during the report"
wait_for 5 eval '! icon_in_tray' || fail "the icon stays in the notification area after Exit"
note "exit: $(shot exit)"
echo "game_tray: passed"
