#!/usr/bin/env bash
# The game's command line and its start-up checks, none of which needs a desktop:
# --help, --version, --results and --send, --watch's options and the replay it reads and
# checks, an unknown argument, a Wayland session without XWayland, and an X display that
# does not answer. Each failure is one line on stderr and a non-zero status.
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
[[ $out == Usage:\ sinkwin* && $out == *--version* && $out == *--results* && $out == *--send* &&
    $out == *--watch* && $out == *--speed* ]] ||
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

# --send hands a replay in to the ranking of sinkwin.conf, without a window system; what keeps it
# from sending is one line and status 2, a ranking out of reach status 3.
replay=$(cd "$(dirname "$0")/../fuzz/replay_corpus" && pwd)/lost.swr
config=$(mktemp -d)
trap 'rm -rf "$data" "$config"' EXIT
send() { run "$1" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$config" -- "${@:2}"; }
send 2 --send
one_line "$err" && [[ $err == *"--send needs a replay"* ]] || fail "--send alone: '$err'"
send 2 --send "$replay"
one_line "$err" && [[ $err == *"ranking_url in $config/sinkwin/sinkwin.conf"* ]] ||
    fail "--send without a ranking: '$err'"
mkdir -p "$config/sinkwin"
printf 'ranking_url=%s\n' "http://127.0.0.1:9" >"$config/sinkwin/sinkwin.conf"
send 2 --send "$replay"
one_line "$err" && [[ $err == *"--name NAME"* ]] || fail "--send without a name: '$err'"
send 2 --send no-such.swr --name me
one_line "$err" && [[ $err == *"no replay 'no-such.swr'"* && $err == *"$data/sinkwin/replays"* ]] ||
    fail "--send of no replay: '$err'"
send 2 --send "$0" --name me
one_line "$err" && [[ $err == *"is no replay"* ]] || fail "--send of a script: '$err'"
send 2 --send "$replay" --name me --volume 11
one_line "$err" && [[ $err == *"unknown argument '--volume'"* ]] || fail "--send --volume: '$err'"
send 3 --send "$replay" --name me
one_line "$err" && [[ $err == *"lost.swr (level 5, score 599100, erased 173) to http://127.0.0.1:9"* &&
    $err == *"try again later"* ]] || fail "--send to nobody: '$err'"
[[ ! -e $data/sinkwin/sent.csv ]] || fail "--send to nobody keeps a record"

# A ranking that answers (one request, then it is gone), found by its name in the replays folder.
mkdir -p "$data/sinkwin/replays"
cp "$replay" "$data/sinkwin/replays/20261213-071503-859d0678.swr"
exec {ranking}< <(python3 -c '
import http.server, sys
class Answer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        sys.stderr.write(self.path + " " + body.decode() + "\n")
        answer = b"{\"verdict\":\"ok\",\"id\":5,\"rank\":2,\"standing\":\"verified\"}"
        self.send_response(201)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
print(server.server_port, flush=True)
server.handle_request()
' 2>"$data/request")
read -r port <&"$ranking" || fail "the fake ranking gives no port"
printf 'ranking_url=http://127.0.0.1:%s/club\nname="Ｔａｒｏ"\n' "$port" >"$config/sinkwin/sinkwin.conf"
send 0 --send 20261213-071503-859d0678
[[ $out == "20261213-071503-859d0678.swr (level 5, score 599100, erased 173) to http://127.0.0.1:$port/club: verified #2 (entry 5)" && -z $err ]] ||
    fail "--send to a ranking that takes it: '$out' '$err'"
exec {ranking}<&-
grep -q '^/club/api/results {"code":"859d0678",.*"name":"Ｔａｒｏ"' "$data/request" ||
    fail "the ranking got: $(cat "$data/request")"
grep -q '^20261213-071503-859d0678.swr,http://127.0.0.1:'"$port"'/club,ok,verified,5,2,' "$data/sinkwin/sent.csv" ||
    fail "sent.csv: $(cat "$data/sinkwin/sent.csv")"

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
trap 'rm -rf "$data" "$config" "$runtime"' EXIT
run 2 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" -- --no-such-option
one_line "$err" && [[ $err == *"unknown argument '--no-such-option'"* ]] || fail "unknown argument: '$err'"
echo "command line and start-up checks behave"
