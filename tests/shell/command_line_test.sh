#!/usr/bin/env bash
# The game's command line and its start-up checks, none of which needs a desktop:
# --help, --version and --results, an unknown argument, a Wayland session without XWayland,
# and an X display that does not answer. Each failure is one line on stderr and a non-zero status.
# Usage: command_line_test.sh PATH_TO_SINKWIN
set -uo pipefail
sinkwin=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
run() { # run EXPECTED_STATUS ENV... -- ARGS...; sets out and err
    local expected=$1
    shift
    local envs=()
    while [[ $1 != -- ]]; do
        envs+=("$1")
        shift
    done
    shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM "${envs[@]}" \
        timeout 20 "$sinkwin" "$@" 2>/tmp/sinkwin-cl-err.$$)
    local status=$?
    err=$(cat /tmp/sinkwin-cl-err.$$)
    rm -f /tmp/sinkwin-cl-err.$$
    [[ $status == "$expected" ]] || fail "sinkwin $* (${envs[*]}): status $status, not $expected; stderr: $err"
}
one_line() { [[ -n $1 && $(wc -l <<<"$1") == 1 ]]; }

run 0 -- --version
[[ $out == "sinkwin 1.0.0.111" ]] || fail "--version prints '$out'"
run 0 -- -v
[[ $out == "sinkwin 1.0.0.111" ]] || fail "-v prints '$out'"
run 0 -- --help
[[ $out == Usage:\ sinkwin* && $out == *--version* && $out == *--results* ]] ||
    fail "--help prints '$out'"
[[ -z $err ]] || fail "--help writes to stderr: $err"

# --results needs no window system: it lists the results log, or says where it will be.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run 0 XDG_DATA_HOME="$data" -- --results
[[ $out == *"$data/sinkwin/results.csv"* && $out == *"No results yet"* && -z $err ]] ||
    fail "--results without a log: '$out' '$err'"
mkdir -p "$data/sinkwin/results.csv" # a log that cannot be read
run 2 XDG_DATA_HOME="$data" -- --results
one_line "$err" && [[ $err == *"$data/sinkwin/results.csv"* && $err == *"Is a directory"* ]] ||
    fail "--results with an unreadable log: '$err'"

# A Wayland session without XWayland: the game needs X.
run 1 XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 --
one_line "$err" && [[ $err == *"X server"* && $err == *XWayland* ]] || fail "Wayland without X: '$err'"
# No X server at all, or one that does not answer.
run 1 --
one_line "$err" && [[ $err == *"DISPLAY is not set"* ]] || fail "no DISPLAY: '$err'"
run 1 DISPLAY=:987 --
one_line "$err" && [[ $err == *"DISPLAY=:987"* ]] || fail "dead display: '$err'"
# The user's explicit choice of another platform is respected.
runtime=$(mktemp -d)
trap 'rm -rf "$data" "$runtime"' EXIT
run 2 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" -- --no-such-option
one_line "$err" && [[ $err == *"unknown argument '--no-such-option'"* ]] || fail "unknown argument: '$err'"
echo "command line and start-up checks behave"
