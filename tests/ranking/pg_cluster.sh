#!/usr/bin/env bash
# A private PostgreSQL cluster for tests and benchmarks, in a folder of its own, listening only
# on a Unix socket in that folder. As root, the cluster runs as the unprivileged user nobody
# (PostgreSQL refuses to run as root); the folder's parent is then opened for it to pass through.
#   pg_cluster.sh start DIR [postgres -c options...]   prints the connection URI of database "ranking"
#   pg_cluster.sh createdb DIR NAME                      prints the URI of a new database NAME
#   pg_cluster.sh stop DIR
#   pg_cluster.sh restart DIR                            starts a stopped cluster again
#   pg_cluster.sh pause DIR                              stops its processes (SIGSTOP): a hung database
#   pg_cluster.sh resume DIR                             lets them go on (SIGCONT)
# A failure is one line on stderr, with the end of the log that tells why.
set -euo pipefail
bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
command=$1 dir=$(realpath -m "$2")
shift 2
# shellcheck source=../e2e/wait_ready.sh
source "$(dirname "$0")/../e2e/wait_ready.sh" # log_tail

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

uri() { echo "postgresql:///$1?host=$dir&user=ranking"; }

# Starts the server and waits until it accepts connections (pg_ctl -w asks it, for 60 s at most).
start_server() {
    local out
    out=$(as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "$(cat "$dir/options")" start 2>&1) && return 0
    echo "pg_cluster.sh: PostgreSQL is not ready ($(tr -s '\n' ' ' <<<"$out")); $(log_tail "$dir/server.log")" >&2
    exit 1
}

# The postmaster and its children, by their ids.
cluster_pids() {
    local postmaster stat line rest
    read -r postmaster <"$dir/data/postmaster.pid"
    echo "$postmaster"
    for stat in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$stat" || continue
        rest=${line##*) } # after the command's name, which may hold spaces and parentheses
        read -r _ ppid _ <<<"$rest"
        if [ "$ppid" = "$postmaster" ]; then
            stat=${stat#/proc/}
            echo "${stat%/stat}"
        fi
    done
}

case $command in
start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody:nogroup "$dir"
        chmod o+x "$(dirname "$dir")" # the caller's temporary folder: let nobody pass through
    fi
    chmod 700 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U ranking -A trust --no-sync -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1 || {
        echo "pg_cluster.sh: initdb failed; $(log_tail "$dir/initdb.log")" >&2
        exit 1
    }
    echo "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=200 $*" \
        >"$dir/options"
    start_server
    as_owner "$bin/createdb" -h "$dir" -U ranking ranking
    uri ranking
    ;;
restart)
    start_server
    ;;
createdb)
    as_owner "$bin/createdb" -h "$dir" -U ranking "$1"
    uri "$1"
    ;;
stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    ;;
pause)
    cluster_pids >"$dir/paused"
    # shellcheck disable=SC2046 # one id a word
    kill -STOP $(cat "$dir/paused")
    ;;
resume)
    if [ -f "$dir/paused" ]; then
        # shellcheck disable=SC2046
        kill -CONT $(cat "$dir/paused") 2>/dev/null || true
        rm -f "$dir/paused"
    fi
    ;;
*)
    echo "usage: pg_cluster.sh start|createdb|stop|restart|pause|resume DIR ..." >&2
    exit 2
    ;;
esac
