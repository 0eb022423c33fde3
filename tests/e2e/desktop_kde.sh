# The KDE Plasma desktop of desktop.sh (--kde), sourced by it: the kwin_wayland compositor with
# a virtual output and XWayland, and plasmashell with its panel at the bottom, whose system tray
# is the StatusNotifierItem host, on a private D-Bus session bus. Like sway, Plasma runs as the
# user nobody when desktop.sh runs as root, in folders of its own, and lets that user in.
#
# What runs, in one process group led by dbus-run-session (kde_pid):
#   kwin_wayland   a copy of the installed program: Debian gives /usr/bin/kwin_wayland a file
#                  capability (cap_sys_resource), and where that capability cannot be granted
#                  (a container, a session without it) exec refuses the program ("Operation not
#                  permitted"); the copy runs without it. kwin runs the session script below
#                  once XWayland is up, and ends when the script ends.
#   the session script: tells the display names, then (unless --no-tray) starts
#                  kactivitymanagerd, kded5 and, once the activity manager is on the bus,
#                  plasmashell.
# The StatusNotifierWatcher is a kded5 module that a Plasma session loads on demand; the
# readiness probe loads it. Besides the group, kwin_input.py keeps an input device plugged in
# (kde_input_pid; kwin offers its fake-input protocol as it runs with
# KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
#
# Screenshots: kwin's own, through its org.kde.kwin.Screenshot interface, which writes a PNG
# file of the whole output (XWayland's and Wayland's windows, the panel) into kwin's TMPDIR.
# kwin answers only callers that a desktop file grants the interface, unless it runs with
# KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1, as here. (The newer ScreenShot2 interface writes
# into a file descriptor passed with the call, which the shell's D-Bus tools cannot pass; grim
# needs a protocol kwin does not offer; XWayland's root window holds no Wayland window.)
#
# Environment that COMMAND sees, besides desktop.sh's: WAYLAND_DISPLAY (an absolute path),
# DISPLAY (XWayland's), DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (a folder of COMMAND's own),
# XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=KDE and KDE_FULL_SESSION=true as in a Plasma
# session, SINKWIN_E2E_KWIN=1 (desktop.sh shot then asks kwin), and SINKWIN_E2E_INPUT, the
# command that gives kwin pointer and keyboard input as a player's devices would (kwin_input.py:
# "$SINKWIN_E2E_INPUT" move X Y click left key enter ...; it runs /usr/bin/python3).
# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154,SC2317 # variables shared with desktop.sh; functions called through probes

readonly KDE_PLASMA_SECONDS=90 # plasmashell compiles its QML and paints with llvmpipe: slow on a shared CPU
kde_input=$(dirname "${BASH_SOURCE[0]}")/kwin_input.py
kde_pid=
kde_input_pid=
kde_tools=(kwin_wayland plasmashell kded5 dbus-run-session gdbus busctl xhost setpriv xdpyinfo xprop
    /usr/bin/python3)

# The daemon behind org.kde.ActivityManager, which plasmashell needs; it lives in a libexec
# folder that has the architecture in its name.
kde_activity_manager() {
    local path
    for path in /usr/lib/*/libexec/kactivitymanagerd /usr/libexec/kactivitymanagerd; do
        [[ -x $path ]] && echo "$path" && return 0
    done
    return 1
}

start_kde_desktop() {
    local run=$work_dir/run activity_manager=
    if $with_tray; then
        activity_manager=$(kde_activity_manager) ||
            die "kactivitymanagerd is missing (scripts/setup.sh installs it)"
    fi
    as_desktop_user=()
    if ((EUID == 0)); then
        as_desktop_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        chmod 711 "$work_dir" || die "chmod failed"
    fi
    mkdir -m 700 "$run" || die "no runtime folder"
    mkdir -m 700 "$run/tmp" || die "no temporary folder for kwin"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus
    write_bus_config "$work_dir/bus.conf"
    {
        echo '#!/bin/sh'
        echo "echo \"\$WAYLAND_DISPLAY \$DISPLAY\" >$run/displays.new && mv $run/displays.new $run/displays"
        if $with_tray; then
            echo "export QT_QPA_PLATFORM=wayland"
            echo "$activity_manager >$run/kactivitymanagerd.log 2>&1 &"
            echo "kded5 >$run/kded5.log 2>&1 &"
            echo "gdbus wait --session --timeout $KDE_PLASMA_SECONDS org.kde.ActivityManager &&"
            echo "    plasmashell --no-respawn >$run/plasmashell.log 2>&1 &"
        fi
        echo "exec sleep infinity"
    } >"$work_dir/kde-session.sh"
    # A fresh home: no screen locker after the idle time, which a long test could reach, and
    # no popup of the desktop's own for each screenshot ("Screenshot saved to ...", one of
    # the standard notifications) in the next one.
    mkdir -p "$run/.config" || die "no configuration folder"
    printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$run/.config/kscreenlockerrc"
    printf '[Event/notification]\nAction=\n' >"$run/.config/plasma_workspace.notifyrc"
    cp /usr/bin/kwin_wayland "$work_dir/kwin_wayland" || die "cannot copy kwin_wayland"
    chmod 755 "$work_dir/kde-session.sh" "$work_dir/kwin_wayland"
    chmod 644 "$work_dir/bus.conf"
    if ((EUID == 0)); then
        chown -R nobody:nogroup "$run" || die "chown failed"
    fi

    setsid "${as_desktop_user[@]}" env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" \
        TMPDIR="$run/tmp" LANG=C.UTF-8 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE \
        KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        dbus-run-session --config-file="$work_dir/bus.conf" -- \
        "$work_dir/kwin_wayland" --virtual --xwayland --width "${SCREEN_GEOMETRY%%x*}" \
        --height "$(cut -dx -f2 <<<"$SCREEN_GEOMETRY")" --socket wayland-sinkwin \
        --exit-with-session "$work_dir/kde-session.sh" >"$run/kwin.log" 2>&1 &
    kde_pid=$!
    local log=$run/kwin.log
    wait_ready --pid "$kde_pid" kwin_wayland "$log" "$WAIT_SECONDS" kde_displays_known ||
        die "$ready_error"
    use_xwayland "$kde_pid" "$log" "kwin's X window manager" KWin
    # The player's pointer and keyboard, plugged in for the whole desktop (see kwin_input.py).
    # The log is there before the probe reads it: the background job may open it later.
    : >"$work_dir/input.log"
    "$kde_input" hold >"$work_dir/input.log" 2>&1 &
    kde_input_pid=$!
    wait_ready --pid "$kde_input_pid" "kwin's input device" "$work_dir/input.log" "$WAIT_SECONDS" \
        grep -q holding "$work_dir/input.log" || die "$ready_error"
    if $with_tray; then
        wait_ready --pid "$kde_pid" kded5 "$run/kded5.log" "$WAIT_SECONDS" kde_watcher_loaded ||
            die "$ready_error"
        wait_ready --pid "$kde_pid" plasmashell "$run/plasmashell.log" "$KDE_PLASMA_SECONDS" \
            kde_plasma_ready || die "$ready_error"
    fi
    export XDG_RUNTIME_DIR=$work_dir/user-run XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE \
        KDE_FULL_SESSION=true SINKWIN_E2E_KWIN=1
    export SINKWIN_E2E_INPUT=$kde_input
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    SINKWIN_E2E_TRAY_WINDOW=
}

kde_displays_known() { [[ -s $work_dir/run/displays ]]; }

# kded5 is on the bus and has loaded the StatusNotifierWatcher module (loading it again is
# harmless).
kde_watcher_loaded() {
    local loaded
    loaded=$(gdbus call --session --dest org.kde.kded5 --object-path /kded \
        --method org.kde.kded5.loadModule statusnotifierwatcher 2>&1) || return 1
    [[ $loaded == "(true,)" ]] || { echo "kded5 does not load statusnotifierwatcher: $loaded"; return 1; }
}

# plasmashell is ready when its system tray is the StatusNotifierItem host on the bus and its
# panel is on the screen: kwin has taken the panel's height from the bottom of the work area
# that it tells X programs (_NET_WORKAREA = 0, 0, width, height).
kde_plasma_ready() {
    local host area
    host=$(busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null) || return 1
    [[ $host == "b true" ]] || { echo "no StatusNotifierItem host yet"; return 1; }
    area=$(xprop -root _NET_WORKAREA 2>/dev/null) || return 1
    area=${area#*= }
    [[ $area == "0, 0, ${SCREEN_GEOMETRY%%x*}, "* ]] || { echo "work area $area"; return 1; }
    ((${area##*, } < $(cut -dx -f2 <<<"$SCREEN_GEOMETRY"))) || { echo "no panel yet: work area $area"; return 1; }
}

# Stops the input device, and the whole group: kwin, XWayland, what the session script started,
# and the bus.
stop_kde() {
    if [[ -n $kde_input_pid ]]; then
        kill -TERM "$kde_input_pid" 2>/dev/null
        wait "$kde_input_pid" 2>/dev/null
        kde_input_pid=
    fi
    kill -TERM -- "-$kde_pid" 2>/dev/null
    local tries=50
    while ((tries-- > 0)) && pgrep -g "$kde_pid" >/dev/null; do sleep 0.1; done
    kill -KILL -- "-$kde_pid" 2>/dev/null
    wait "$kde_pid" 2>/dev/null
    kde_pid=
}

# Saves kwin's screenshot of its whole output as FILE (PNG).
kde_take_shot() {
    local answer made
    answer=$(gdbus call --session --dest org.kde.KWin --object-path /Screenshot \
        --method org.kde.kwin.Screenshot.screenshotFullscreen false) || return 1
    made=${answer#"('"}
    made=${made%"',)"}
    [[ $made == /* && -f $made ]] || { echo "kwin's screenshot answer: $answer" >&2; return 1; }
    # (kwin's file is private to the desktop's user; the copy is as any other screenshot.)
    cat "$made" >"$1" && rm -f "$made"
}
