#!/usr/bin/env bash
# CPU used while 10 and 100 windows sink at 50 ms steps on Xvfb: the joke dialogs beside the
# bare reference (frameless windows moved with QWidget::move), measured in the same run.
#
# Usage: sink_cpu.sh [SINKBENCH] [--warmup S] [--interval S] [--counts "10 100"]
#   SINKBENCH  the built sinkbench program (default: bin/sinkbench of ./build)
# Prints one line a case: the program's CPU time over the interval as a percentage of one core,
# the X server's beside it, and the ratio dialogs / reference.
set -euo pipefail

bench=build/bin/sinkbench
if [[ $# -gt 0 && $1 != --* ]]; then
    bench=$1
    shift
fi
warmup=2
interval=10
counts="10 100"
while [[ $# -gt 0 ]]; do
    case $1 in
    --warmup) warmup=$2; shift 2 ;;
    --interval) interval=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    *) echo "sink_cpu.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ -x $bench ]] || { echo "sink_cpu.sh: $bench is not built" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "sink_cpu.sh: Xvfb is missing" >&2; exit 2; }

# shellcheck source=../tests/e2e/wait_ready.sh
source "$(dirname "$0")/../tests/e2e/wait_ready.sh"

hz=$(getconf CLK_TCK)
display=
xvfb_pid=
log=$(mktemp "${TMPDIR:-/tmp}/sinkwin-sink-xvfb.XXXXXX")
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -f "$log"
}
trap cleanup EXIT

# A free display: a number without lock and socket. When another server takes it at the same
# moment, this one fails on the lock and the next number is tried.
for n in $(seq 90 140); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    if DISPLAY=:$n wait_ready --pid "$xvfb_pid" Xvfb "$log" 20 x_answers; then
        display=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || { echo "sink_cpu.sh: $ready_error" >&2; exit 2; }
done
[[ -n $display ]] || { echo "sink_cpu.sh: no free display from :90 to :140 for Xvfb" >&2; exit 2; }

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v hz="$hz" -v s="$interval" 'BEGIN { printf "%.1f", 100 * t / (hz * s) }'; }

# measure MODE COUNT: prints "program% xserver%"
measure() {
    local seconds pid a b xa xb
    seconds=$(awk -v w="$warmup" -v i="$interval" 'BEGIN { printf "%d", w + i + 2 }')
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$bench" "$1" "$2" "$seconds" 2>/dev/null &
    pid=$!
    sleep "$warmup"
    a=$(ticks "$pid"); xa=$(ticks "$xvfb_pid")
    sleep "$interval"
    b=$(ticks "$pid"); xb=$(ticks "$xvfb_pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$(percent $((b - a))) $(percent $((xb - xa)))"
}

printf '%-8s %-10s %12s %12s\n' windows kind "program %" "X server %"
for count in $counts; do
    read -r ref_cpu ref_x < <(measure reference "$count")
    read -r dlg_cpu dlg_x < <(measure dialogs "$count")
    printf '%-8s %-10s %12s %12s\n' "$count" reference "$ref_cpu" "$ref_x"
    printf '%-8s %-10s %12s %12s\n' "$count" dialogs "$dlg_cpu" "$dlg_x"
    awk -v d="$dlg_cpu" -v r="$ref_cpu" -v n="$count" \
        'BEGIN { if (r > 0) printf "%-8s ratio dialogs / reference: %.2f\n", n, d / r }'
done
