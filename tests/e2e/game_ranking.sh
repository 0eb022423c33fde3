#!/usr/bin/env bash
# Run through desktop.sh: a game handed in to a ranking from the report. A real sinkwin-ranking
# runs on a loopback port with a board of its own, and sinkwin.conf names it; the game fetches a
# game ticket while idle, plays a game from it (a dialog erased by a click, then Stop), and
# the report's context menu opens ランキングに送る: a name is typed and sent, and the window
# says the result is on the board, live, at its rank. The board (GET /api/board) has the entry
# as live; its replay, downloaded, names the ticket and the checker verifies it. The record of
# answers has the line, `sinkwin --results` shows it, and `sinkwin --send` of the same game is
# a repeat.
# Conditions in single quotes are expanded when wait_for evals them.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_ranking
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

RANKING=${SINKWIN_E2E_RANKING:-$SINKWIN_BIN_DIR/sinkwin-ranking}
export XDG_CONFIG_HOME=$WORK/config
ranking_log=$WORK/ranking.log
ranking_pid=
on_fail() {
    echo "--- ranking log:" >&2
    tail -n 20 "$ranking_log" >&2 || true
    echo "--- game log:" >&2
    cat "$WORK/game.log" >&2 || true
}
stop_ranking() {
    if [[ -n $ranking_pid ]] && kill "$ranking_pid" 2>/dev/null; then
        wait "$ranking_pid" || true
    fi
}
trap 'stop_ranking; rm -rf "$WORK"' EXIT

# The ranking, on a free loopback port: ready once it says where it serves and answers there.
"$RANKING" --listen 127.0.0.1:0 --database "$WORK/ranking.sqlite" 2>"$ranking_log" &
ranking_pid=$!
# (The address is read from the log again after the probe: it keeps nothing.)
served_url() { sed -n 's|^sinkwin-ranking: serving \(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$ranking_log"; }
ranking_answers() {
    local url
    url=$(served_url)
    [[ -n $url ]] || return 1
    curl -sf --max-time 5 -o /dev/null "$url/healthz" || return 1 # (curl's own statuses mean "not yet")
}
wait_ready --pid "$ranking_pid" sinkwin-ranking "$ranking_log" 30 ranking_answers ||
    fail "$ready_error"
ranking_url=$(served_url)
note "ranking at $ranking_url"
mkdir -p "$XDG_CONFIG_HOME/sinkwin"
printf '; the ranking of this test\nranking_url=%s\n' "$ranking_url" >"$XDG_CONFIG_HOME/sinkwin/sinkwin.conf"
# The ranking's log line of a request: "TIME PEER METHOD PATH STATUS ...".
requests() { awk -v m="$1" -v p="$2" -v s="$3" '$3 == m && $4 == p && $5 == s { n++ } END { print n + 0 }' "$ranking_log"; }

start_game
wait_for 10 icon_in_tray || fail "no icon in the notification area: $(cat "$WORK/game.log")"
# Idle: the game fetches its first ticket at once.
wait_for 20 eval '(($(requests POST /api/games 201) == 1))' ||
    fail "the game fetched no ticket: $(grep -c ' /api/games ' "$ranking_log") requests"
note "a ticket was fetched"

open_tray_menu
xdotool key s
wait_for 5 icon_is 164 || fail "Start does not show the five hearts ($(shown_icon))"
erase_tried=" "
wait_for 90 erase_one || fail "no dialog was erased by a click on its button"
note "a dialog erased after ${SECONDS}s: $(shot erased)"
(($(requests POST /api/games 201) == 1)) || fail "a ticket was fetched while the game ran"
stop_for_report eval 'open_tray_menu; xdotool key t'
expect_report_verified "${levels[0]}"
((erased >= 1)) || fail "the report counts no erased dialog"
# The game is over: the ticket for the next one is fetched while the report is open.
wait_for 20 eval '(($(requests POST /api/games 201) == 2))' || fail "no ticket after the game"

# The report's context menu (a right click on its icon): ランキングに送る, its one entry.
read -r _ rx ry _ <<<"$report"
xdotool mousemove $((rx + 15)) $((ry + 15)) click 3
wait_for 5 menu_open || fail "a right click on the report shows no menu"
click_row "$(menus | awk 'NR == 1')" 1 1
send_title="ランキングに送る"
wait_for 10 eval '[[ -n $(window_titled "$send_title") ]]' || fail "ランキングに送る opens no window"
send=$(window_titled "$send_title")
note "send window: $send"
send_id=${send%% *}
# No name is remembered yet: the name field has the keyboard; Enter presses 送る.
wait_for 5 focused "$send_id" || fail "the send window does not get the keyboard focus"
xdotool type --delay 30 "E2E Player"
xdotool key Return

# The status line, copied as a player would, until the ranking's answer is there.
said=
wait_for 30 eval 'said=$(copy_field "$send" 30 41 145 40); [[ -n $said && $said != "送っています…" ]]' ||
    fail "the send window shows no answer: '$said'"
note "status: ${said//$'\n'/ | }"
xdotool key Right # (the copy selected it all)
[[ $said =~ ^ランキングに載りました！$'\n'めちゃかんたんで\ ([0-9]+)位\ \(◎ライブ\)$ ]] ||
    fail "the send window does not say the result is on the board, live: '$said'"
rank=${BASH_REMATCH[1]}
read -r _ sx sy sw sh _ <<<"$send"
import -display "$DISPLAY" -window root "$WORK/screen.png"
convert "$WORK/screen.png" -crop "$((sw + 8))x$((sh + 30))+$((sx - 4))+$((sy - 26))" +repage \
    "$SHOTS/$TEST_NAME-send.png"
note "send window: $SHOTS/$TEST_NAME-send.png"
grep -q '^name="E2E Player"$' "$XDG_CONFIG_HOME/sinkwin/sinkwin.conf" ||
    fail "the name is not remembered: $(cat "$XDG_CONFIG_HOME/sinkwin/sinkwin.conf")"

# The board has the entry as live; its replay, downloaded, names a ticket and verifies.
replay=$(dirname "$RESULTS_LOG")/replays/$(tail -n 1 "$RESULTS_LOG" | cut -d, -f6)
board=$(curl -sf --max-time 30 "$ranking_url/api/board?level=1") || fail "GET /api/board fails"
note "board: $board"
entry=$(jq -c --argjson score "$score" --argjson erased "$erased" \
    '.entries[] | select(.name == "E2E Player" and .score == $score and .erased == $erased)' <<<"$board")
[[ -n $entry ]] || fail "the board has no entry of E2E Player with $score points"
[[ $(jq -r .standing <<<"$entry") == live ]] || fail "the entry is not live: $entry"
[[ $(jq -r .rank <<<"$entry") == "$rank" ]] || fail "the board's rank is not the window's $rank: $entry"
id=$(jq -r .id <<<"$entry")
curl -sf --max-time 30 -o "$WORK/downloaded.swr" "$ranking_url/api/results/$id/replay" ||
    fail "GET /api/results/$id/replay fails"
cmp -s "$WORK/downloaded.swr" "$replay" || fail "the downloaded replay is not the game's $replay"
# (Read whole first: grep -q stops at its match, and zcat, still writing, would die of SIGPIPE.)
replay_text=$(zcat "$WORK/downloaded.swr") || fail "the downloaded replay does not unpack"
grep -Eq '^ticket [A-Za-z0-9_-]{1,64}$' <<<"$replay_text" ||
    fail "the replay names no ticket: $(sed -n 1,8p <<<"$replay_text" | tr '\n' '|')"
replayed=$("$SINKWIN_BIN_DIR/sinkwin-check" --replay "$WORK/downloaded.swr") ||
    fail "sinkwin-check --replay of the downloaded replay ends with status $?: $replayed"
grep -qx "1,$score,$erased,$code,verified" <<<"$replayed" ||
    fail "sinkwin-check --replay does not verify the downloaded replay: $replayed"
note "downloaded replay verified: $(tr '\n' '|' <<<"$replayed")"

# The answer is kept, --results shows it, and handing the game in again (with the same key, as
# a player whose first answer got lost would) is answered as the first time: the same entry.
sent=$(dirname "$RESULTS_LOG")/sent.csv
grep -q "^${replay##*/},$ranking_url,ok,live,$id,$rank," "$sent" ||
    fail "sent.csv does not keep the answer: $(cat "$sent" 2>&1)"
listing=$(env -u DISPLAY "$SINKWIN" --results) || fail "sinkwin --results ends with status $?"
note "sinkwin --results:"$'\n'"$listing"
grep -Eq "^ *1 +$score +$erased +$code +[0-9T:+-]+ +live #$rank$" <<<"$listing" ||
    fail "sinkwin --results does not say the game was handed in live at rank $rank"
again=$(env -u DISPLAY "$SINKWIN" --send "${replay##*/}") ||
    fail "sinkwin --send of the game again ends with status $?: $again"
[[ $again == *": live #$rank (entry $id)"* ]] || fail "sinkwin --send of the game again: '$again'"
note "sinkwin --send again: $again"

keys_to "$send_id" Escape
wait_for 5 eval '[[ -z $(window_titled "$send_title") ]]' || fail "Esc does not close the send window"
keys_to "${report%% *}" Return
wait_for 5 eval '! report_shown' || fail "the report does not close"
open_tray_menu
xdotool key x
expect_exit_ends_program
echo "game_ranking: passed"
