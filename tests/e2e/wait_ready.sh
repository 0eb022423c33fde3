# Waiting for the helper programs that the tests and benchmarks start (X servers, window
# managers, notification areas, the compositor), by probes that only a ready program passes;
# sourced by desktop.sh, e2e_lib.sh and the benchmark scripts.
#
#   wait_ready [--pid PID] NAME LOG SECONDS PROBE [ARGS...]
#       Runs PROBE every 0.1 s until it succeeds. Exit status 1 of PROBE means "not ready
#       yet"; any other failure (2 for an error, 126 and 127 for a missing command, 128 + N
#       for a signal such as SIGPIPE) means the probe itself is broken, and waiting ends at
#       once. Waiting also ends after SECONDS and when process PID (the program itself, or
#       what it runs in) has ended. Then it returns 1 and ready_error holds one line naming
#       NAME, what happened (with the last line PROBE printed) and the last lines of its LOG.
#       PROBE runs in this shell (what it sets stays set), its output kept in a file of its own.
#
# Probes (each succeeds only when the program is ready, fails with 1 before):
#   x_answers                 the X server on $DISPLAY accepts a client
#   window_manager_is NAME    an EWMH window manager called NAME has taken $DISPLAY's screen
#   window_manager_ready NAME that one, and it manages a window mapped now (x-probe maps one)
#   tray_ready                a notification area owns the system tray selection of $DISPLAY's
#                             screen 0 and its panel (trayer's) is on the screen
#   tray_gone                 neither of them any more
#
# trayer, the X desktops' notification area, is started in one way by everyone:
#   start_trayer LOG [TRAYER OPTIONS...]   starts it at the top right (160 x 24 px), sets
#                                          trayer_pid and waits until it is ready; fails as
#                                          wait_ready does
#   tray_window                            prints the X window id of trayer's panel, or nothing
# The X probes that the shell tools cannot make are the program x-probe, looked for in
# $SINKWIN_BIN_DIR (default: build/bin of this checkout).
# shellcheck shell=bash
# shellcheck disable=SC2034 # ready_error is read by the callers

ready_probe_interval=0.1

ready_error=

# True while process $1 runs (one that ended and was not waited for yet does not count).
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

# The last lines of the log file $1 on one line: 'LOG ends: "LINE" "LINE" ...'.
log_tail() {
    local line lines=()
    if [[ ! -s $1 ]]; then
        echo "${1##*/} is empty"
        return
    fi
    while IFS= read -r line; do
        lines+=("\"$line\"")
    done < <(tail -n 5 "$1")
    echo "${1##*/} ends: ${lines[*]}"
}

wait_ready() {
    local pid=
    if [[ $1 == --pid ]]; then
        pid=$2
        shift 2
    fi
    local name=$1 log=$2 seconds=$3
    shift 3
    local deadline=$((SECONDS + seconds)) status what said output
    ready_error=
    output=$(mktemp "${TMPDIR:-/tmp}/wait_ready.XXXXXX") || {
        ready_error="$name cannot be probed: no temporary file"
        return 1
    }
    while :; do
        "$@" >"$output" 2>&1
        status=$?
        ((status == 0)) && { rm -f "$output"; return 0; }
        said=$(tail -n 1 "$output")
        said=${said:+: $said}
        if ((status != 1)); then
            what="cannot be probed: '$*' failed with status $status$said"
            break
        fi
        if [[ -n $pid ]] && ! alive "$pid"; then
            what="ended before it was ready"
            break
        fi
        if ((SECONDS >= deadline)); then
            what="is not ready after $seconds s ('$*' still fails$said)"
            break
        fi
        sleep "$ready_probe_interval"
    done
    rm -f "$output"
    ready_error="$name $what; $(log_tail "$log")"
    return 1
}

x_answers() { xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 || return 1; }

window_manager_is() {
    # An EWMH window manager names itself on the window that the root's property points to.
    local check name
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    [[ $check == *"window id # "* ]] || return 1
    name=$(xprop -id "${check##* }" _NET_WM_NAME 2>/dev/null) || return 1
    [[ $name == *"= \"$1\"" ]]
}
window_manager_ready() {
    window_manager_is "$1" || { echo "no window manager named $1 on the screen"; return 1; }
    "$x_probe" managed || { local status=$?; echo "$1 does not manage a new window yet"; return "$status"; }
}

x_probe=${SINKWIN_BIN_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/bin}/x-probe

tray_window() {
    xwininfo -root -tree 2>/dev/null |
        awk '/"panel": \("panel" "trayer"\)/ && id == "" { id = $1 } END { print id }'
}
tray_selection_owned() {
    "$x_probe" selection _NET_SYSTEM_TRAY_S0 >/dev/null
}
tray_ready() {
    local id map owned=0
    tray_selection_owned || owned=$?
    if ((owned != 0)); then
        echo "nobody owns the tray selection _NET_SYSTEM_TRAY_S0"
        return "$owned"
    fi
    id=$(tray_window)
    [[ -n $id ]] || { echo "no panel of trayer's on the screen"; return 1; }
    map=$(xwininfo -id "$id" 2>/dev/null) || { echo "trayer's panel $id is gone"; return 1; }
    [[ $map == *"Map State: IsViewable"* ]] || { echo "trayer's panel $id is not viewable"; return 1; }
}
tray_gone() {
    local owned=0
    tray_selection_owned || owned=$?
    ((owned == 1)) || return $((owned == 0 ? 1 : owned))
    [[ -z $(tray_window) ]]
}

trayer_pid=
start_trayer() {
    local log=$1
    shift
    [[ -x $x_probe ]] || {
        ready_error="trayer cannot be probed: $x_probe is not built"
        return 1
    }
    trayer --edge top --align right --widthtype pixel --width 160 --height 24 \
        --transparent false --SetDockType true "$@" >>"$log" 2>&1 &
    trayer_pid=$!
    wait_ready --pid "$trayer_pid" trayer "$log" 20 tray_ready
}
