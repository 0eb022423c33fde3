# Helpers shared by the end-to-end scripts (sourced; run under desktop.sh): failing with a
# screenshot, waiting for a condition, finding windows and reading their geometry from the
# X server; and wait_ready.sh's, for a script that starts a helper program of its own.
#
# A script may set, before or after sourcing this file:
#   FAIL_SHOT  the name (without .png) of the screenshot fail() saves into $SHOTS; none if empty
#   on_fail    a function fail() calls after the screenshot, to show what else it knows
# shellcheck shell=bash

SHOTS=${SINKWIN_E2E_SHOT_DIR:?}
# shellcheck source=wait_ready.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait_ready.sh"

fail() {
    echo "FAIL: $*" >&2
    [[ -n ${FAIL_SHOT:-} && -n ${SINKWIN_E2E_DESKTOP:-} ]] && save_shot "$FAIL_SHOT" >/dev/null
    declare -F on_fail >/dev/null && on_fail
    exit 1
}
note() { echo "-- $*"; }

# Saves a screenshot of the whole desktop as $SHOTS/$1.png and prints the file's path.
save_shot() {
    local file=$SHOTS/$1.png
    "$SINKWIN_E2E_DESKTOP" shot "$file" && echo "$file"
}
# The same, and says so.
note_shot() {
    local file
    file=$(save_shot "$1") && note "screenshot $file"
}

# Calls "$@" every 0.1 s until it succeeds: $1 * 10 times at most, so at least $1 seconds,
# longer when the condition itself is slow, but not beyond 3 * $1 seconds. A condition that
# fails with another status than 1 is broken rather than false (an error, a command not found,
# a pipe broken by a reader that stopped early): waiting ends at once, and says so.
wait_for() {
    local tries=$(($1 * 10)) deadline=$((SECONDS + 3 * $1)) status
    shift
    while ((tries-- > 0 && SECONDS < deadline)); do
        "$@" && return 0
        status=$?
        if ((status != 1)); then
            echo "wait_for: '$*' failed with status $status" >&2
            return "$status"
        fi
        sleep 0.1
    done
    return 1
}

# The first visible window whose name matches the regular expression ^$1$, or nothing.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | awk 'NR == 1'; }
shown() { [[ -n $(window_named "$1") ]]; }
gone() { ! shown "$1"; }

# True when window $1 has the keyboard focus.
focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
# Presses keys (xdotool key's arguments after $1) once window $1 has the keyboard focus: one
# that has just been shown may not have it yet, and the keys would go to another window.
keys_to() {
    local id=$1
    shift
    wait_for 5 focused "$id" ||
        fail "window $id does not get the keyboard focus (window $(xdotool getwindowfocus 2>/dev/null) has it)"
    xdotool key "$@"
}

# "X Y W H MAPSTATE OVERRIDE NAME" of window $1 as the X server has it (absolute position;
# OVERRIDE is "yes" for a window the window manager leaves alone), or nothing.
window_info() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /^xwininfo: Window id:/ { n = $0; sub(/^[^"]*"/, "", n); sub(/"[^"]*$/, "", n) }
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /Map State:/ { m = $NF }
        /Override Redirect State:/ { o = $NF }
        END { if (w != "") print x, y, w, h, m, o, n }'
}
top_of() { window_info "$1" | cut -d' ' -f2; }
