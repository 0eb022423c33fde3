#!/usr/bin/env bash
# Run through desktop.sh: a finished game is kept in the results log with its replay. A game is
# played from the notification area, a dialog erased by a click on its button, and stopped; the
# report's fields are copied and the report closed; the log in $XDG_DATA_HOME then holds the
# header and exactly the report's result, which `sinkwin-check --batch` accepts and
# `sinkwin --results` lists, and names the replay, which `sinkwin-check --replay` plays again to
# exactly the report's result.
# Conditions in single quotes are expanded when wait_for evals them.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_results
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

start_game
wait_for 10 icon_in_tray || fail "no icon in the notification area: $(cat "$WORK/game.log")"
[[ ! -e $RESULTS_LOG ]] || fail "a results log exists before any game: $RESULTS_LOG"

open_tray_menu
xdotool key s
wait_for 5 icon_is 164 || fail "Start does not show the five hearts ($(shown_icon))"
wait_for 40 eval '[[ -n $(joke_dialogs | awk "\$3 >= 0") ]]' || fail "no joke dialog sank into view"
note "playing: $(shot playing)"
erase_tried=" "
wait_for 90 erase_one || fail "no dialog was erased by a click on its button"
note "a dialog erased: $(shot erased)"

stop_for_report eval 'open_tray_menu; xdotool key t'
copy_report_fields "$report"
[[ $level_name == "めちゃかんたん" ]] || fail "the report shows level '$level_name'"
((erased >= 1)) || fail "the report counts no erased dialog"
keys_to "${report%% *}" Return
wait_for 5 eval '[[ -z $(window_titled "$report_title") ]]' || fail "the report does not close"
note "report closed: $(shot report-closed)"

# The log: the header, then the report's result and when the game ended.
[[ -f $RESULTS_LOG ]] || fail "no results log at $RESULTS_LOG: $(cat "$WORK/game.log")"
note "results log: $(tr '\n' '|' <"$RESULTS_LOG")"
mapfile -t lines <"$RESULTS_LOG"
((${#lines[@]} == 2)) || fail "the log holds ${#lines[@]} lines, not 2"
[[ ${lines[0]} == "level,score,erased,code,ended,replay" ]] || fail "header '${lines[0]}'"
time_pattern='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}'
[[ ${lines[1]} =~ ^1,$score,$erased,$code,$time_pattern,([0-9]{8}-[0-9]{6}-$code\.swr)$ ]] ||
    fail "the log's line '${lines[1]}' is not the report's result 1,$score,$erased,$code"
replay=$(dirname "$RESULTS_LOG")/replays/${BASH_REMATCH[1]}

# The replay plays again to exactly the report's result.
[[ -f $replay ]] || fail "no replay at $replay"
note "replay: $(stat -c %s "$replay") bytes, $(zcat "$replay" | grep -c '^t ') ticks"
replayed=$("$SINKWIN_BIN_DIR/sinkwin-check" --replay "$replay") ||
    fail "sinkwin-check --replay ends with status $?: $replayed"
grep -qx "1,$score,$erased,$code,verified" <<<"$replayed" ||
    fail "sinkwin-check --replay does not verify the report's result: $replayed"
note "sinkwin-check --replay: $(tr '\n' '|' <<<"$replayed")"

# The checker verifies the log as it is: it reads the time column and ignores it.
verdicts=$("$SINKWIN_BIN_DIR/sinkwin-check" --batch "$RESULTS_LOG") ||
    fail "sinkwin-check --batch on the log ends with status $?: $verdicts"
grep -qx "2,1,$score,$erased,$code,ok" <<<"$verdicts" ||
    fail "sinkwin-check --batch does not say ok for the game: $verdicts"
note "sinkwin-check --batch: $(tr '\n' '|' <<<"$verdicts")"

# The player's view of it, with no window needed.
listing=$(env -u DISPLAY "$SINKWIN" --results) || fail "sinkwin --results ends with status $?"
note "sinkwin --results:"$'\n'"$listing"
[[ $listing == *"$RESULTS_LOG"* ]] || fail "sinkwin --results does not say where the log is"
grep -Eq "^ *1 +$score +$erased +$code +$time_pattern$" <<<"$listing" ||
    fail "sinkwin --results does not rank the game first"

open_tray_menu
xdotool key x
expect_exit_ends_program
echo "game_results: passed"
