#!/usr/bin/env bash
# Run through desktop.sh: a finished game watched again from its replay. A game is played from
# the notification area: its first dialog is noted, the button of each new dialog clicked until
# one goes, and once another has sunk into view the game is stopped; its report's fields are
# copied, and the program exits. `sinkwin --watch` of the
# replay the log names, four times as fast, shows five hearts and the same first dialog coming
# in at the same place and sinking; the dialog the player erased takes no click and goes where
# the player erased it; a report of exactly the game's result ends it, and closing it ends the program. The
# watching adds nothing to the results log or the replays.
# Conditions in single quotes are expanded when wait_for evals them.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_watch
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

# The window of the joke dialog named $1 at x $2, if one is on the screen.
dialog_at() {
    local id x y w h override name
    while read -r id x y w h override name; do
        [[ $name == "$1" && $x == "$2" ]] && echo "$id"
    done < <(joke_dialogs)
    return 0
}

# The one button of a message box (most plain kinds) is centred, its middle 37 dialog units
# (13/8 pixels each) below the top of the client area, under the 3-pixel frame and the
# 18-pixel caption.
message_button_y=$((3 + 18 + 37 * 13 / 8))
# Where the player erases a dialog: its top this far below the top of the screen.
erase_at=200

# The game.
start_game
wait_for 10 icon_in_tray || fail "no icon in the notification area: $(cat "$WORK/game.log")"
open_tray_menu
xdotool key s
wait_for 5 icon_is 164 || fail "Start does not show the five hearts ($(shown_icon))"
erased_dialog=
for attempt in 1 2 3 4 5; do
    expect_sinking_dialog
    ((attempt > 1)) || first_dialog=$sinking_dialog
    read -r did _ _ _ _ _ dname <<<"$sinking_dialog"
    # Well into the screen, so that watching has time to show that a click does nothing.
    wait_for 20 eval 'top=$(top_of "$did"); [[ -z $top ]] || ((top >= erase_at))' ||
        fail "\"$dname\" does not sink into view"
    if read -r dx dy dw _ < <(window_info "$did"); then
        xdotool mousemove $((dx + dw / 2)) $((dy + message_button_y)) click 1
        if wait_for 3 eval '[[ -z $(top_of "$did") ]]'; then
            erased_dialog=$sinking_dialog
            break
        fi
    fi
    note "\"$dname\" did not go on a click in the middle of its button row (not a message box)"
done
[[ -n $erased_dialog ]] || fail "none of $attempt dialogs went on a click on its button"
note "\"$dname\" went on a click on its button"
# One more dialog, well into view when the game stops.
expect_sinking_dialog
read -r did _ <<<"$sinking_dialog"
wait_for 30 eval 'top=$(top_of "$did"); [[ -z $top ]] || ((top >= 150))' ||
    fail "the last dialog does not sink into view"
stop_for_report eval 'open_tray_menu; xdotool key t'
copy_report_fields "$report"
played=("$level_name" "$score" "$erased" "$code")
keys_to "${report%% *}" Return
wait_for 5 eval '! report_shown' || fail "the report does not close"
open_tray_menu
xdotool key x
wait_for 10 eval '! game_running' || fail "Exit does not end the game"
wait "$game_pid" || fail "the game ended with status $? after Exit"

mapfile -t lines <"$RESULTS_LOG"
((${#lines[@]} == 2)) || fail "the log holds ${#lines[@]} lines, not 2"
replay=$(dirname "$RESULTS_LOG")/replays/${lines[1]##*,}
[[ -f $replay ]] || fail "no replay at $replay (log line '${lines[1]}')"
note "replay $replay: $(zcat "$replay" | grep -c '^t ') ticks, $(zcat "$replay" | grep -c '^e ') erases"

# The replay, watched.
screen_height=$(xwininfo -root | awk '/^ *Height:/ { print $2 }')
start_game --watch "$replay" --speed 4
wait_for 10 icon_in_tray || fail "no icon while watching: $(cat "$WORK/game.log")"
wait_for 5 icon_is 164 || fail "watching does not show the five hearts ($(shown_icon))"
expect_sinking_dialog
read -r first_id first_x _ first_w first_h _ first_name <<<"$sinking_dialog"
read -r _ played_x _ played_w played_h _ played_name <<<"$first_dialog"
[[ "$first_name $first_x ${first_w}x$first_h" == "$played_name $played_x ${played_w}x$played_h" ]] ||
    fail "the first dialog watched is \"$first_name\" at x $first_x, ${first_w}x$first_h;" \
        "the game's was \"$played_name\" at x $played_x, ${played_w}x$played_h"
note "the game's first dialog, again: \"$first_name\" at x $first_x"

# The dialog the player erased comes in, and a click on its button and the keys do nothing:
# it goes on sinking, and goes where the player erased it.
read -r _ erased_x _ _ _ _ erased_name <<<"$erased_dialog"
if [[ $erased_name == "$first_name" && $erased_x == "$first_x" ]]; then
    # shellcheck disable=SC2034 # read by the conditions below
    erased_id=$first_id
else
    wait_for 40 eval 'erased_id=$(dialog_at "$erased_name" "$erased_x"); [[ -n $erased_id ]]' ||
        fail "the dialog the player erased, \"$erased_name\" at x $erased_x, does not come"
fi
wait_for 20 eval 'top=$(top_of "$erased_id"); [[ -n $top ]] && ((top >= 0))' ||
    fail "the dialog the player erased does not sink into view"
read -r dx dy dw _ < <(window_info "$erased_id") || fail "the dialog the player erased has gone"
xdotool mousemove $((dx + dw / 2)) $((dy + message_button_y)) click 1
if focused "$erased_id"; then xdotool key space Return; fi
wait_for 5 eval 'top=$(top_of "$erased_id"); [[ -n $top ]] && ((top >= dy + 40))' ||
    fail "the dialog the player erased went at y ${top:-$dy} on a click while watching"
note "clicked at y $dy, \"$erased_name\" still sinks: y $top"
wait_for 30 eval 'now=$(top_of "$erased_id"); [[ -z $now ]] || { top=$now; false; }' ||
    fail "the dialog the player erased does not go"
((top >= erase_at - 40 && top + 100 < screen_height)) ||
    fail "the dialog the player erased went at y $top, not where the player erased it ($erase_at)"
note "\"$erased_name\" went at y $top, as the player erased it"

wait_for 20 eval '[[ -n $(joke_dialogs | awk "\$3 >= 0") ]]' || fail "no dialog sinks into view"
note "watching: $(shot watching)"
wait_for 60 report_shown || fail "watching ends in no report: $(cat "$WORK/game.log")"
report=$(window_titled "$report_title")
note "the watched game's report: $(shot report)"
copy_report_fields "$report"
[[ "$level_name|$score|$erased|$code" == "$(IFS='|'; echo "${played[*]}")" ]] ||
    fail "the watched report shows '$level_name' $score $erased $code; the game's: ${played[*]}"
keys_to "${report%% *}" Return
wait_for 10 eval '! game_running' || fail "closing the watched game's report does not end the program"
wait "$game_pid" || fail "watching ended with status $?: $(cat "$WORK/game.log")"

# Nothing new was kept.
mapfile -t after <"$RESULTS_LOG"
[[ "${after[*]}" == "${lines[*]}" ]] || fail "watching changed the results log: ${after[*]}"
kept=$(find "$(dirname "$replay")" -type f | wc -l)
((kept == 1)) || fail "there are $kept replays after watching, not 1"
! grep '^sinkwin:' "$WORK/game.log" || fail "watching complained"
echo "game_watch: passed"
