#!/usr/bin/env bash
# A private X desktop for end-to-end tests: Xvfb (1024x768x24) on a free display, the openbox
# window manager and trayer as the notification area (top right, 160 x 24 px).
#
# Usage:
#   desktop.sh [--shot FILE] [--] COMMAND [ARGS...]
#       Starts the desktop, waits until the X server, the window manager and the notification
#       area answer, runs COMMAND with DISPLAY and XAUTHORITY set, and stops what it started
#       (also when COMMAND fails, or when this script is interrupted or terminated).
#       --shot FILE  saves a screenshot of the whole screen to FILE after COMMAND ends,
#                    whether it succeeded or not.
#       --no-tray    starts no notification area (a desktop without one); then
#                    SINKWIN_E2E_TRAY_WINDOW is empty.
#       Exit status: COMMAND's; 125 when the desktop could not be started; 128 + signal
#       number when interrupted.
#   desktop.sh shot FILE
#       Saves a screenshot of the current $DISPLAY to FILE (PNG by the file's extension).
#       Meant for use from inside COMMAND: "$SINKWIN_E2E_DESKTOP" shot "$SINKWIN_E2E_SHOT_DIR/x.png"
#
# Environment that COMMAND sees:
#   DISPLAY, XAUTHORITY    the private desktop
#   SINKWIN_E2E_DESKTOP    the path of this script (for the shot subcommand)
#   SINKWIN_E2E_SHOT_DIR   where to save screenshots: kept if already set (CTest sets it to a
#                          folder of the build tree), otherwise the current directory; created
#   SINKWIN_E2E_TRAY_WINDOW the X window id of trayer's panel
#   SINKWIN_BIN_DIR        passed through unchanged (CTest sets it to the built programs' folder)
#
# Processes left running by COMMAND in its own process group are stopped with it; the script
# never signals anything else than its own children.

# shellcheck disable=SC2317 # functions called through traps and wait_until
set -uo pipefail

readonly SCREEN_GEOMETRY=1024x768x24
readonly WAIT_SECONDS=20

script_path=$(readlink -f "${BASH_SOURCE[0]}")

die() {
    echo "desktop.sh: $*" >&2
    exit 125
}

take_shot() {
    local file=$1
    mkdir -p "$(dirname "$file")" && import -display "$DISPLAY" -window root "$file"
}

if [[ ${1:-} == shot ]]; then
    [[ $# -eq 2 ]] || die "usage: desktop.sh shot FILE"
    [[ -n ${DISPLAY:-} ]] || die "shot: DISPLAY is not set"
    take_shot "$2" || die "shot: could not save $2"
    exit 0
fi

shot_file=
with_tray=true
while [[ $# -gt 0 ]]; do
    case $1 in
    --shot)
        [[ $# -ge 2 ]] || die "--shot needs a file"
        shot_file=$2
        shift 2
        ;;
    --no-tray)
        with_tray=false
        shift
        ;;
    --)
        shift
        break
        ;;
    -*) die "unknown option $1" ;;
    *) break ;;
    esac
done
[[ $# -gt 0 ]] || die "usage: desktop.sh [--shot FILE] [--] COMMAND [ARGS...]"
for tool in Xvfb xauth mcookie openbox trayer xdpyinfo xprop xwininfo import setsid; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-e2e.XXXXXX") || die "no temporary folder"
xvfb_pid=
openbox_pid=
trayer_pid=
command_pid=

# Stops whatever of ours is still running, newest first, and removes the temporary folder.
cleanup() {
    if [[ -n $command_pid ]]; then
        kill -TERM -- "-$command_pid" 2>/dev/null
        wait "$command_pid" 2>/dev/null
    fi
    local pid
    for pid in $trayer_pid $openbox_pid $xvfb_pid; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work_dir"
}
on_signal() {
    trap - EXIT
    cleanup
    exit $((128 + $1))
}
trap cleanup EXIT
trap 'on_signal 1' HUP
trap 'on_signal 2' INT
trap 'on_signal 15' TERM

# Calls "$@" every 0.1 s until it succeeds; fails after WAIT_SECONDS or when process $1 dies.
wait_until() {
    local pid=$1
    shift
    local tries=$((WAIT_SECONDS * 10))
    while ((tries-- > 0)); do
        "$@" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

x_answers() { xdpyinfo -display "$DISPLAY"; }

window_manager_answers() {
    # An EWMH window manager names itself on the window that the root's property points to.
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK) || return 1
    [[ $check == *"window id # "* ]] || return 1
    xprop -id "${check##* }" _NET_WM_NAME | grep -q '"Openbox"'
}

tray_window() { xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { print $1; exit }'; }

tray_answers() {
    local id
    id=$(tray_window) && [[ -n $id ]] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'
}

# A free display: no lock file and no socket. Another run may take the same number at the
# same moment; then Xvfb fails on its lock and the next number is tried.
export XAUTHORITY=$work_dir/Xauthority
touch "$XAUTHORITY"
for number in $(seq 90 189); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    export DISPLAY=:$number
    # -noreset: without it the server resets when its last client leaves, and a client that
    # connects just then (openbox right after the readiness probe) is refused.
    xauth -q add "$DISPLAY" . "$(mcookie)" || die "xauth failed"
    Xvfb "$DISPLAY" -screen 0 "$SCREEN_GEOMETRY" -auth "$XAUTHORITY" -nolisten tcp -noreset \
        >"$work_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until "$xvfb_pid" x_answers && break
    kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done
[[ -n $xvfb_pid ]] || die "no X server started (last log: $(tail -n 3 "$work_dir/xvfb.log" 2>/dev/null))"

openbox --sm-disable >"$work_dir/openbox.log" 2>&1 &
openbox_pid=$!
wait_until "$openbox_pid" window_manager_answers ||
    die "openbox did not start: $(tail -n 5 "$work_dir/openbox.log")"

if $with_tray; then
    trayer --edge top --align right --widthtype pixel --width 160 --height 24 \
        --transparent false --SetDockType true --SetPartialStrut true >"$work_dir/trayer.log" 2>&1 &
    trayer_pid=$!
    wait_until "$trayer_pid" tray_answers || die "trayer did not start: $(tail -n 5 "$work_dir/trayer.log")"
fi

export SINKWIN_E2E_DESKTOP=$script_path
export SINKWIN_E2E_SHOT_DIR=${SINKWIN_E2E_SHOT_DIR:-$PWD}
SINKWIN_E2E_TRAY_WINDOW=$(tray_window)
export SINKWIN_E2E_TRAY_WINDOW
mkdir -p "$SINKWIN_E2E_SHOT_DIR"

# The command runs in its own process group, so that whatever it leaves behind can be stopped.
setsid "$@" &
command_pid=$!
command_group=$command_pid
wait "$command_pid"
status=$?
command_pid=

if [[ -n $shot_file ]]; then
    take_shot "$shot_file" || echo "desktop.sh: could not save $shot_file" >&2
fi
# Whatever the command left running in its group goes with the desktop.
kill -TERM -- "-$command_group" 2>/dev/null
exit "$status"
