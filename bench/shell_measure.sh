#!/usr/bin/env bash
# The game beside a bare Qt program that only shows a tray icon, in one run on a private
# desktop (Xvfb, openbox, trayer): start-up time until the icon is in the notification area,
# CPU time and wake-ups while idle, resident memory idle and with 20 live dialogs.
# Usage: bench/shell_measure.sh [BIN_DIR] [IDLE_SECONDS]   (default build/bin, 60)
# Needs: sinkwin, bare_tray and shell_probe built in BIN_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
idle_seconds=${2:-60}
export SINKWIN_BIN_DIR=$bin # where desktop.sh finds its probe of the notification area
if [[ -z ${SINKWIN_E2E_TRAY_WINDOW:-} ]]; then
    exec "$here/../tests/e2e/desktop.sh" -- "$0" "$bin" "$idle_seconds"
fi
for program in sinkwin bare_tray shell_probe; do
    [[ -x $bin/$program ]] || { echo "shell_measure: $bin/$program is not built" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-measure.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

icon_of() { xwininfo -id "$SINKWIN_E2E_TRAY_WINDOW" -tree 2>/dev/null | grep -c "(\"$1\" " || true; }
now_ns() { date +%s%N; }
# CPU ticks (user + system) of a process, and its context switches summed over its threads.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Start-up: launch to icon in the notification area, five runs each, alternating.
declare -A startup
for run in 1 2 3 4 5; do
    for program in sinkwin bare_tray; do
        start=$(now_ns)
        "$bin/$program" >/dev/null 2>&1 &
        pid=$!
        until [[ $(icon_of "$program") -gt 0 ]]; do sleep 0.002; done
        startup[$program]+="$((($(now_ns) - start) / 1000000)) "
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        while [[ $(icon_of "$program") -gt 0 ]]; do sleep 0.01; done
    done
done

# Idle: both side by side for idle_seconds after their icons are up.
"$bin/sinkwin" >/dev/null 2>&1 &
game=$!
pids+=("$game")
"$bin/bare_tray" >/dev/null 2>&1 &
bare=$!
pids+=("$bare")
until [[ $(icon_of sinkwin) -gt 0 && $(icon_of bare_tray) -gt 0 ]]; do sleep 0.01; done
sleep 2
hz=$(getconf CLK_TCK)
game_cpu0=$(cpu_ticks $game) game_sw0=$(switches $game)
bare_cpu0=$(cpu_ticks $bare) bare_sw0=$(switches $bare)
sleep "$idle_seconds"
game_cpu=$(($(cpu_ticks $game) - game_cpu0)) game_sw=$(($(switches $game) - game_sw0))
bare_cpu=$(($(cpu_ticks $bare) - bare_cpu0)) bare_sw=$(($(switches $bare) - bare_sw0))
game_rss=$(rss_kib $game) bare_rss=$(rss_kib $bare)
game_threads=$(ls /proc/$game/task | wc -l) bare_threads=$(ls /proc/$bare/task | wc -l)
kill "$game" "$bare"
wait "$game" "$bare" 2>/dev/null || true
pids=()

# Memory with 20 live dialogs: the game's shell with 20 joke dialogs of the catalogue, and the
# bare program with 20 small frameless dialogs.
with_dialogs() { # program -> "rss_kib live"
    local out=$work/$1.out pid live
    "$bin/$1" --dialogs 20 >"$out" 2>/dev/null &
    pid=$!
    pids+=("$pid")
    until grep -q ready "$out" 2>/dev/null; do sleep 0.05; done
    sleep 2
    live=$(awk '/ready/ { print ($2 == "" ? 20 : $2) }' "$out")
    echo "$(rss_kib $pid) $live"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
read -r game20 game20_live < <(with_dialogs shell_probe)
read -r bare20 bare20_live < <(with_dialogs bare_tray)
pids=()

ms() { awk -v t="$1" -v h="$hz" 'BEGIN { printf "%.0f", t * 1000 / h }'; }
printf '\n%-44s %12s %12s\n' "measure" "sinkwin" "bare tray"
printf '%-44s %12s %12s\n' "start-up to icon in tray, median of 5 (ms)" \
    "$(tr ' ' '\n' <<<"${startup[sinkwin]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${startup[bare_tray]}" | grep . | median)"
printf '%-44s %12s %12s\n' "CPU time idle ${idle_seconds} s (ms)" "$(ms $game_cpu)" "$(ms $bare_cpu)"
printf '%-44s %12s %12s\n' "context switches idle ${idle_seconds} s (all threads)" "$game_sw" "$bare_sw"
printf '%-44s %12s %12s\n' "threads" "$game_threads" "$bare_threads"
printf '%-44s %12s %12s\n' "resident memory idle (KiB)" "$game_rss" "$bare_rss"
printf '%-44s %12s %12s\n' "resident memory, 20 live dialogs (KiB)" "$game20" "$bare20"
printf '%-44s %12s %12s\n' "  dialogs live" "$game20_live" "$bare20_live"
echo "start-up runs (ms): sinkwin ${startup[sinkwin]% }; bare tray ${startup[bare_tray]% }"
