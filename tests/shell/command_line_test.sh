#!/usr/bin/env bash
# The game's command line and its start-up checks, none of which needs a desktop:
# --help, --version and --results, --watch's options and the replay it reads and checks, an
# unknown argument, a Wayland session without XWayland, and an X display that does not answer. Each failure is one line on stderr and a non-zero status.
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
[[ $out == Usage:\ sinkwin* && $out == *--version* && $out == *--results* && $out == *--watch* &&
    $out == *--speed* ]] ||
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

# --watch reads and checks its replay before it needs a display; its options are checked first.
replay=$(dirname "$0")/../fuzz/replay_corpus/stopped.txt
while IFS='|' read -r args says; do
    read -ra argv <<<"${args//REPLAY/$replay}"
    run 2 -- "${argv[@]}"
    one_line "$err" && [[ $err == "sinkwin: $says (try --help)" ]] || fail "sinkwin $args: '$err'"
done <<'CASES'
--watch|--watch needs a replay file
--speed 2|--speed goes with --watch
--watch REPLAY --speed|--speed needs a number
--watch REPLAY --watch REPLAY|--watch is given twice
--watch REPLAY --speed 2 --speed 4|--speed is given twice
--watch REPLAY --speed 0|--speed '0' is not a number above 0 and at most 16
--watch REPLAY --speed 16.5|--speed '16.5' is not a number above 0 and at most 16
--watch REPLAY --speed -1|--speed '-1' is not a number above 0 and at most 16
--watch REPLAY --speed 1e1|--speed '1e1' is not a number above 0 and at most 16
--watch REPLAY --speed .5|--speed '.5' is not a number above 0 and at most 16
CASES
run 2 -- --watch "$data/none.swr"
[[ $err == "sinkwin: $data/none.swr: No such file or directory" ]] || fail "--watch of no file: '$err'"
printf 'level,score,erased,code\n' >"$data/results.swr"
run 2 -- --watch "$data/results.swr"
one_line "$err" && [[ $err == "sinkwin: $data/results.swr: line 1: "* ]] ||
    fail "--watch of a file that is no replay: '$err'"
sed 's/^result 2700 /result 2800 /' "$replay" >"$data/forged.swr"
run 1 -- --watch "$data/forged.swr"
one_line "$err" && [[ $err == "sinkwin: $data/forged.swr: invalid: "*2800* ]] ||
    fail "--watch of a replay no game plays: '$err'"
# A replay that verifies, at any speed in range, goes on to the display.
for speed in 1 0.5 16; do
    run 1 -- --watch "$replay" --speed "$speed"
    one_line "$err" && [[ $err == *"DISPLAY is not set"* ]] || fail "--watch at speed $speed: '$err'"
done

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
