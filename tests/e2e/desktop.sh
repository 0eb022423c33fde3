#!/usr/bin/env bash
# Private desktops for end-to-end tests, at 1024x768, of four kinds:
#   X (the default)  Xvfb (depth 24) on a free display, the openbox window manager and trayer as
#                    the notification area: an XEmbed system tray, top right, 160 x 24 px.
#   sway (--sway)    the sway Wayland compositor, headless with software rendering, XWayland
#                    for the X programs, and waybar's tray as the notification area: a
#                    StatusNotifierItem host at the top right of a 24 px bar, reached over a
#                    private D-Bus session bus. sway refuses to run as root: when this script
#                    runs as root, the desktop (bus, sway, waybar, XWayland) runs as the user
#                    nobody, in folders of its own, and lets this script's user in.
#   KDE (--kde)      KDE Plasma: kwin_wayland with a virtual output and XWayland, plasmashell's
#                    panel at the bottom with its system tray as the StatusNotifierItem host, on
#                    a private D-Bus session bus; as the user nobody as on sway (desktop_kde.sh).
#
#   GNOME (--gnome)  GNOME Shell, headless with a virtual monitor, XWayland and the top bar;
#                    with --appindicator its AppIndicator extension is the StatusNotifierItem
#                    host in the top bar, without it there is no notification area. Run as
#                    root; the shell runs as the user nobody (see desktop_gnome.sh).
#
# Usage:
#   desktop.sh [--sway | --kde | --gnome [--appindicator]] [--no-tray] [--shot FILE] [--] COMMAND [ARGS...]
#       Starts the desktop, waits until the display server, the window manager and the
#       notification area are ready (by the probes of wait_ready.sh; 20 s each at most, 90 s
#       for plasmashell), runs COMMAND in the environment below, and stops what it started
#       (also when COMMAND fails, or when this script is interrupted or terminated).
#       --sway       the sway desktop instead of the X one.
#       --kde        the KDE Plasma desktop instead of the X one.
#       --gnome      the GNOME desktop instead of the X one; --appindicator with the extension.
#       --no-tray    starts no notification area (a desktop without one).
#       --shot FILE  saves a screenshot of the whole screen to FILE after COMMAND ends,
#                    whether it succeeded or not.
#       Exit status: COMMAND's; 125 when the desktop could not be started (after one line
#       that names the program that is not ready and quotes the end of its log); 128 + signal
#       number when interrupted.
#   desktop.sh shot FILE
#       Saves a screenshot of the current desktop to FILE (PNG): kwin's on KDE, the shell's own
#       on GNOME, else of $WAYLAND_DISPLAY when it is set, else of $DISPLAY. Meant for use
#       from inside COMMAND:
#       "$SINKWIN_E2E_DESKTOP" shot "$SINKWIN_E2E_SHOT_DIR/x.png"
#
# Environment that COMMAND sees:
#   DISPLAY                the X display (XWayland's on sway); XAUTHORITY on the X desktop
#   WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, XDG_SESSION_TYPE
#                          on sway: its socket (an absolute path), its IPC socket, a runtime
#                          folder of COMMAND's own, the private session bus, "wayland"
#                          (on GNOME the same without SWAYSOCK, see desktop_gnome.sh)
#   SINKWIN_E2E_DESKTOP    the path of this script (for the shot subcommand)
#   SINKWIN_E2E_SHOT_DIR   where to save screenshots: kept if already set (CTest sets it to a
#                          folder of the build tree), otherwise the current directory; created
#   SINKWIN_E2E_TRAY_WINDOW the X window id of trayer's panel; empty on sway and with --no-tray
#   SINKWIN_BIN_DIR        passed through unchanged (CTest sets it to the built programs' folder)
#   On KDE: what desktop_kde.sh lists.
#
# Processes left running by COMMAND in its own process group are stopped with it; the script
# never signals anything else than its own children.

# shellcheck disable=SC2317 # functions called through traps and wait_ready
set -uo pipefail

readonly SCREEN_GEOMETRY=1024x768x24
readonly WAIT_SECONDS=20

script_path=$(readlink -f "${BASH_SOURCE[0]}")
# shellcheck source=wait_ready.sh
source "$(dirname "$script_path")/wait_ready.sh"
# shellcheck source=desktop_kde.sh
source "$(dirname "$script_path")/desktop_kde.sh"
# shellcheck source=desktop_gnome.sh
source "$(dirname "$script_path")/desktop_gnome.sh"

die() {
    echo "desktop.sh: $*" >&2
    exit 125
}

# A private session bus's configuration, written to FILE, listening on
# $DBUS_SESSION_BUS_ADDRESS, that lets in the desktop's user and this script's; EXTRA (lines of
# XML) goes in as it stands.
#   write_bus_config FILE [EXTRA]
write_bus_config() {
    cat >"$1" <<EOF
<busconfig>
  <type>session</type>
  <listen>$DBUS_SESSION_BUS_ADDRESS</listen>
  <auth>EXTERNAL</auth>
${2:-}
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

# A Wayland compositor's displays, which its session wrote to $work_dir/run/displays
# ("WAYLAND_DISPLAY DISPLAY"), exported; then its XWayland let in for this script's user and
# awaited, and its X window manager, named WM_NAME (WM_LABEL in an error), awaited too. Dies as
# wait_ready tells when one of them is not ready; PID is the compositor (or what runs it).
#   use_xwayland PID LOG WM_LABEL WM_NAME
use_xwayland() {
    local pid=$1 log=$2 names
    read -r -a names <"$work_dir/run/displays"
    export WAYLAND_DISPLAY=$work_dir/run/${names[0]} DISPLAY=${names[1]}
    # XWayland lets in its own user only; the programs under test run as this script's user.
    if ((EUID == 0)); then
        wait_ready --pid "$pid" XWayland "$log" "$WAIT_SECONDS" \
            "${as_desktop_user[@]}" xhost "+si:localuser:$(id -un)" || die "$ready_error"
    fi
    wait_ready --pid "$pid" XWayland "$log" "$WAIT_SECONDS" x_answers || die "$ready_error"
    wait_ready --pid "$pid" "$3" "$log" "$WAIT_SECONDS" window_manager_ready "$4" ||
        die "$ready_error"
}

take_shot() {
    local file=$1
    mkdir -p "$(dirname "$file")" || return 1
    if [[ -n ${SINKWIN_E2E_KWIN:-} ]]; then
        kde_take_shot "$file"
    elif [[ -n ${SINKWIN_E2E_GNOME_SHOTS:-} ]]; then
        shell_shot "$file"
    elif [[ -n ${WAYLAND_DISPLAY:-} ]]; then
        grim -t png "$file"
    else
        import -display "$DISPLAY" -window root "$file"
    fi
}

if [[ ${1:-} == shot ]]; then
    [[ $# -eq 2 ]] || die "usage: desktop.sh shot FILE"
    [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || die "shot: neither WAYLAND_DISPLAY nor DISPLAY is set"
    take_shot "$2" || die "shot: could not save $2"
    exit 0
fi

shot_file=
with_tray=true
sway=false
kde=false
gnome=false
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
    --sway)
        sway=true
        shift
        ;;
    --kde)
        kde=true
        shift
        ;;
    --gnome)
        gnome=true
        shift
        ;;
    --appindicator)
        gnome_appindicator=true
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
[[ $# -gt 0 ]] || die "usage: desktop.sh [--sway | --kde | --gnome [--appindicator]] [--no-tray] [--shot FILE] [--] COMMAND [ARGS...]"
if $gnome_appindicator && ! $gnome; then die "--appindicator goes with --gnome"; fi
chosen=0
for desktop in $sway $kde $gnome; do $desktop && chosen=$((chosen + 1)); done
((chosen <= 1)) || die "--sway, --kde and --gnome are three desktops: choose one"
if $gnome_appindicator && ! $with_tray; then die "--appindicator is a notification area: not with --no-tray"; fi
if $kde; then
    tools=("${kde_tools[@]}")
elif $gnome; then
    tools=("${gnome_tools[@]}")
elif $sway; then
    tools=(sway swaymsg waybar Xwayland dbus-run-session busctl grim xhost setpriv xdpyinfo xprop)
else
    tools=(Xvfb xauth mcookie openbox trayer xdpyinfo xprop xwininfo import)
fi
for tool in "${tools[@]}" setsid; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done
[[ -x $x_probe ]] || die "$x_probe is not built (it probes the desktop's readiness)"

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-e2e.XXXXXX") || die "no temporary folder"
xvfb_pid=
openbox_pid=
trayer_pid=
sway_pid=
command_pid=

# Stops whatever of ours is still running, newest first, and removes the temporary folder.
cleanup() {
    if [[ -n $command_pid ]]; then
        kill -TERM -- "-$command_pid" 2>/dev/null
        wait "$command_pid" 2>/dev/null
    fi
    [[ -n $sway_pid ]] && stop_sway
    [[ -n $kde_pid ]] && stop_kde
    [[ -n $gnome_pid ]] && stop_gnome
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

start_x_desktop() {
    # A free display: no lock file and no socket. Another run may take the same number at the
    # same moment; then Xvfb fails on its lock and the next number is tried.
    export XAUTHORITY=$work_dir/Xauthority
    touch "$XAUTHORITY"
    local number
    for number in $(seq 90 189); do
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        export DISPLAY=:$number
        # -noreset: without it the server resets when its last client leaves, and a client that
        # connects just then (openbox right after the readiness probe) is refused.
        xauth -q add "$DISPLAY" . "$(mcookie)" || die "xauth failed"
        Xvfb "$DISPLAY" -screen 0 "$SCREEN_GEOMETRY" -auth "$XAUTHORITY" -nolisten tcp -noreset \
            >"$work_dir/xvfb.log" 2>&1 &
        xvfb_pid=$!
        wait_ready --pid "$xvfb_pid" Xvfb "$work_dir/xvfb.log" "$WAIT_SECONDS" x_answers && break
        kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
        # Another server took the number (its lock or socket is there now): try the next one.
        # Anything else is this server's own failure.
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] || die "$ready_error"
    done
    [[ -n $xvfb_pid ]] || die "no free display from :90 to :189 for Xvfb"

    openbox --sm-disable >"$work_dir/openbox.log" 2>&1 &
    openbox_pid=$!
    wait_ready --pid "$openbox_pid" openbox "$work_dir/openbox.log" "$WAIT_SECONDS" \
        window_manager_ready Openbox || die "$ready_error"

    SINKWIN_E2E_TRAY_WINDOW=
    if $with_tray; then
        start_trayer "$work_dir/trayer.log" --SetPartialStrut true || die "$ready_error"
        SINKWIN_E2E_TRAY_WINDOW=$(tray_window)
    fi
}

# The sway desktop. Its user owns the runtime folder where sway, XWayland and the bus put their
# sockets; sway's exec tells which display names it got. The bus, sway and what sway starts
# make one process group (sway_pid is its leader, dbus-run-session), stopped together.
start_sway_desktop() {
    local run=$work_dir/run
    as_desktop_user=()
    if ((EUID == 0)); then
        as_desktop_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        chmod 711 "$work_dir" || die "chmod failed"
    fi
    mkdir -m 700 "$run" || die "no runtime folder"
    if ((EUID == 0)); then
        chown nobody:nogroup "$run" || die "chown failed"
    fi
    export SWAYSOCK=$run/sway.sock
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus

    write_bus_config "$work_dir/bus.conf"
    # waybar with the tray alone, as a 24 px bar at the top. A "bar { swaybar_command }" block
    # does not start it; sway's exec does.
    cat >"$work_dir/waybar.json" <<EOF
{ "position": "top", "height": 24, "modules-right": ["tray"],
  "tray": { "icon-size": 16, "spacing": 4 } }
EOF
    echo 'window#waybar { background: #202020; } #tray { padding: 0 4px; }' >"$work_dir/waybar.css"
    {
        echo "xwayland force"
        echo "output HEADLESS-1 resolution ${SCREEN_GEOMETRY%x*}"
        echo "exec echo \"\$WAYLAND_DISPLAY \$DISPLAY\" >$run/displays.new && mv $run/displays.new $run/displays"
        $with_tray && echo "exec waybar --config $work_dir/waybar.json --style $work_dir/waybar.css"
    } >"$work_dir/sway.conf"
    chmod 644 "$work_dir"/bus.conf "$work_dir"/waybar.* "$work_dir"/sway.conf

    setsid "${as_desktop_user[@]}" env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" \
        LANG=C.UTF-8 SWAYSOCK="$SWAYSOCK" WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 \
        dbus-run-session --config-file="$work_dir/bus.conf" -- sway --config "$work_dir/sway.conf" \
        >"$work_dir/sway.log" 2>&1 &
    sway_pid=$!
    # sway's log holds what sway starts (XWayland, waybar) too.
    local log=$work_dir/sway.log
    wait_ready --pid "$sway_pid" sway "$log" "$WAIT_SECONDS" sway_answers || die "$ready_error"
    # sway's X window manager names itself "wlroots wm".
    use_xwayland "$sway_pid" "$log" "sway's X window manager" "wlroots wm"
    if $with_tray; then
        wait_ready --pid "$sway_pid" waybar "$log" "$WAIT_SECONDS" waybar_ready || die "$ready_error"
    fi
    export XDG_RUNTIME_DIR=$work_dir/user-run XDG_SESSION_TYPE=wayland
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    SINKWIN_E2E_TRAY_WINDOW=
}

sway_answers() { [[ -s $work_dir/run/displays ]] && swaymsg -t get_outputs >/dev/null; }

# waybar is ready when its tray is the StatusNotifierItem host on the bus and its bar is on
# the screen: sway has taken the bar's 24 px from the workspace.
waybar_ready() {
    local host top
    host=$(busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null) || return 1
    [[ $host == "b true" ]] || return 1
    top=$(swaymsg -t get_workspaces 2>/dev/null | jq '.[0].rect.y') || return 1
    [[ $top == 24 ]]
}

# Asks sway to end (its clients, waybar and XWayland, go with it, and then the bus), and stops
# what is left of the group.
stop_sway() {
    swaymsg exit >/dev/null 2>&1
    local tries=30
    while ((tries-- > 0)) && alive "$sway_pid"; do sleep 0.1; done
    kill -TERM -- "-$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
    sway_pid=
}

if $kde; then
    start_kde_desktop
elif $gnome; then
    start_gnome_desktop
elif $sway; then
    start_sway_desktop
else
    start_x_desktop
fi

export SINKWIN_E2E_DESKTOP=$script_path
export SINKWIN_E2E_SHOT_DIR=${SINKWIN_E2E_SHOT_DIR:-$PWD}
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
