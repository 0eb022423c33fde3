#!/usr/bin/env bash
# How long each program takes to end when the player ends it, on a private desktop (Xvfb,
# openbox; trayer started here when the game needs a notification area): the time from the
# click (xdotool) to the end of the process, for
#   game-tray-exit       the game's icon menu, 終了(&X)
#   game-window-close    the game's window (no notification area), the close box
#   checker-exit-button  the checker's "終了" button
#   checker-close-box    the checker's window, the close box
# Usage: bench/exit_latency.sh [BIN_DIR] [RUNS]   (default build/bin, 7 runs of each)
# Prints one line a case: the median, the fastest and the slowest run in milliseconds, and
# every run. The clock starts just before xdotool is run to release the button, so the figures
# include xdotool's own start (3 to 5 ms here). (`xdotool click` itself sleeps 100 ms after the
# release before it returns: timing around it measures xdotool.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
runs=${2:-7}
export SINKWIN_BIN_DIR=$bin # where wait_ready.sh finds its probe of the notification area
if [[ -z ${SINKWIN_E2E_DESKTOP:-} ]]; then
    exec "$here/../tests/e2e/desktop.sh" --no-tray -- "$0" "$bin" "$runs"
fi
for program in sinkwin sinkwin-check; do
    [[ -x $bin/$program ]] || { echo "exit_latency: $bin/$program is not built" >&2; exit 1; }
done

# shellcheck source=../tests/e2e/wait_ready.sh
source "$here/../tests/e2e/wait_ready.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-exit.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Calls "$@" every 20 ms until it succeeds; fails after 20 s.
wait_for() {
    local tries=1000
    while ((tries-- > 0)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.02
    done
    return 1
}
die() {
    echo "exit_latency: $*" >&2
    exit 1
}

# The first visible window named exactly $1 (a regular expression), or failure.
window_named() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | awk 'NR == 1')
    [[ -n $id ]] && echo "$id"
}
# "X Y W H" of window $1's client area, absolute.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
# Moves the mouse onto the close box of the managed window $1: openbox draws it at the right
# end of the title bar.
point_at_close_box() {
    local x y w h right top
    read -r x y w h < <(client_geometry "$1")
    read -r _ right top _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    xdotool mousemove $((x + w + right - 11)) $((y - top / 2 - 1))
}

# Clicks button 1 where the mouse is and prints the milliseconds from the button's release
# (what each of these controls acts on) to the end of process $1; a click that ends nothing
# within 10 s fails.
click_and_time() {
    local pid=$1 start end watchdog
    sleep 0.3 # hover effects settle
    xdotool mousedown 1
    sleep 0.05
    # The watchdog keeps no descriptor of ours: the caller reads this function's output through
    # a pipe, and would wait for the watchdog's sleep to close it, 10 s every run.
    (sleep 10 && kill "$pid") >/dev/null 2>&1 &
    watchdog=$!
    start=$(now_ns)
    xdotool mouseup 1
    wait "$pid" 2>/dev/null || true
    end=$(now_ns)
    kill "$watchdog" 2>/dev/null || die "the click did not end the program"
    echo $(((end - start) / 1000000))
}

# The game's icon window in trayer: "X Y W H", or failure.
tray_id=
icon_geometry() {
    local line geo size
    line=$(xwininfo -id "$tray_id" -tree 2>/dev/null |
        awk '/\("sinkwin" "sinkwin"\)/ && line == "" { line = $0 } END { print line }')
    [[ -n $line ]] || return 1
    geo=$(awk '{ print $(NF) }' <<<"$line")
    size=$(awk '{ print $(NF - 1) }' <<<"$line")
    geo=${geo#+}
    echo "${geo%%+*} ${geo##*+} ${size%%x*} $(cut -dx -f2 <<<"${size%%+*}")"
}
# The game's open popup menu: "X Y W H", or failure.
menu_geometry() {
    local id info
    for id in $(xdotool search --onlyvisible --class '^sinkwin$' 2>/dev/null); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        [[ $info == *"Override Redirect State: yes"* ]] || continue
        read -r x y w h < <(client_geometry "$id")
        ((w > 60 && h > 60)) && { echo "$x $y $w $h"; return 0; }
    done
    return 1
}

game_tray_exit() {
    local pid x y w h
    "$bin/sinkwin" >"$work/game.log" 2>&1 &
    pid=$!
    wait_for icon_geometry || die "no icon in the notification area: $(cat "$work/game.log")"
    read -r x y w h < <(icon_geometry)
    sleep 0.2
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    wait_for menu_geometry || die "the icon's menu did not open"
    read -r x y w h < <(menu_geometry)
    xdotool mousemove $((x + w / 2)) $((y + h - 12)) # 終了(&X), the last item
    click_and_time "$pid"
}

game_window_close() {
    local pid id
    "$bin/sinkwin" >"$work/game.log" 2>&1 &
    pid=$!
    wait_for window_named Sinkwin || die "no game window: $(cat "$work/game.log")"
    id=$(window_named Sinkwin)
    wait_for xprop -id "$id" _NET_FRAME_EXTENTS || die "the game window has no frame"
    point_at_close_box "$id"
    click_and_time "$pid"
}

checker_title='シンクウィン \(@o@\) スコアチェッカ'
start_checker() {
    "$bin/sinkwin-check" >"$work/checker.log" 2>&1 &
    checker_pid=$!
    wait_for window_named "$checker_title" || die "no checker window: $(cat "$work/checker.log")"
    checker_id=$(window_named "$checker_title")
    wait_for xprop -id "$checker_id" _NET_FRAME_EXTENTS || die "the checker window has no frame"
}

checker_exit_button() {
    local x y
    start_checker
    read -r x y _ < <(client_geometry "$checker_id")
    # The button's middle, (130, 117) in dialog units of 7 x 13 pixels per 4 x 8 units.
    xdotool mousemove $((x + 130 * 7 / 4)) $((y + 117 * 13 / 8))
    click_and_time "$checker_pid"
}

checker_close_box() {
    start_checker
    point_at_close_box "$checker_id"
    click_and_time "$checker_pid"
}

report() {
    local name=$1
    shift
    printf '%-20s median %5s ms  fastest %5s  slowest %5s  (runs: %s)\n' "$name" \
        "$(printf '%s\n' "$@" | median)" "$(printf '%s\n' "$@" | sort -n | awk 'NR == 1')" \
        "$(printf '%s\n' "$@" | sort -n | tail -n 1)" "$*"
}

measure() {
    local name=$1 times=() run time
    for ((run = 1; run <= runs; run++)); do
        time=$("$name") || exit 1
        times+=("$time")
    done
    report "${name//_/-}" "${times[@]}"
}

start_trayer "$work/trayer.log" || die "$ready_error"
pids+=("$trayer_pid")
tray_id=$(tray_window)
measure game_tray_exit
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null || true
pids=()
wait_for tray_gone || die "trayer did not end"

measure game_window_close
measure checker_exit_button
measure checker_close_box
