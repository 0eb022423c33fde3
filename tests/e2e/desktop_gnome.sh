# The GNOME Shell desktop of desktop.sh (--gnome, sourced by it): gnome-shell headless as a
# Wayland compositor with a virtual monitor of 1024x768 and XWayland, its top bar, and with
# --appindicator its AppIndicator extension (ubuntu-appindicators@ubuntu.com) as the
# StatusNotifierItem host in the top bar.
#
# The shell wants what a login gives it: it runs as the user nobody (it needs no root, and
# the programs under test stay apart from it), with a home and a runtime folder of its own, on
# a private session bus (dbus-run-session) that lets this script's user in. It also wants a
# system bus, and must not believe that logind runs: in a private mount namespace an empty
# tmpfs hides /run/systemd (and /run/dbus, so that no system bus of the machine is reached),
# and a private system bus of its own answers instead.
#
# A small extension of ours (sinkwin-e2e@sinkwin, written into the home folder) puts the shell
# into unsafe mode, where its Eval and Screenshot calls answer (gnome_lib.sh), and leaves the
# overview that the shell opens at start-up on an empty desktop. Banners are off (the shell
# would announce that it cannot lock the screen, over the top of the screen), and so are
# animations.
#
# Environment that COMMAND sees, besides desktop.sh's: DISPLAY and XAUTHORITY of XWayland,
# WAYLAND_DISPLAY (an absolute path), XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=GNOME,
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (a folder of COMMAND's own), and
# SINKWIN_E2E_GNOME_SHOTS, the folder through which screenshots pass (set on this desktop only).
# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # variables shared with desktop.sh, which sources this file

# shellcheck source=gnome_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/gnome_lib.sh"

readonly GNOME_USER=nobody GNOME_GROUP=nogroup
readonly GNOME_TEST_EXTENSION=sinkwin-e2e@sinkwin
readonly GNOME_APPINDICATOR=ubuntu-appindicators@ubuntu.com
gnome_tools=(gnome-shell gsettings dbus-daemon dbus-run-session unshare setpriv mount busctl jq
    xdpyinfo xprop)
gnome_appindicator=false
gnome_pid=

start_gnome_desktop() {
    ((EUID == 0)) || die "--gnome wants root: the shell's private mount namespace needs it"
    if $gnome_appindicator &&
        [[ ! -d /usr/share/gnome-shell/extensions/$GNOME_APPINDICATOR ]]; then
        die "the AppIndicator extension is missing (scripts/setup.sh installs it)"
    fi
    local run=$work_dir/run home=$work_dir/home
    chmod 711 "$work_dir" || die "chmod failed"
    mkdir -m 700 "$run" "$home" || die "no runtime or home folder"
    mkdir -m 755 "$work_dir/shots" || die "no folder for screenshots"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus
    export SINKWIN_E2E_GNOME_SHOTS=$work_dir/shots

    # The session bus lets in the shell's user and this script's, and starts the session's
    # services (dconf's settings); the system bus has nothing to start.
    write_bus_config "$work_dir/bus.conf" "  <standard_session_servicedirs/>"
    sed -e 's|<type>session</type>|<type>system</type>|' \
        -e "s|<listen>.*</listen>|<listen>unix:path=$run/system_bus</listen>|" \
        -e '/standard_session_servicedirs/d' \
        "$work_dir/bus.conf" >"$work_dir/system-bus.conf"

    local extension=$home/.local/share/gnome-shell/extensions/$GNOME_TEST_EXTENSION
    mkdir -p "$extension" || die "no folder for the test extension"
    cat >"$extension/metadata.json" <<EOF
{ "uuid": "$GNOME_TEST_EXTENSION", "name": "Sinkwin e2e",
  "description": "Opens Eval and Screenshot for the tests; leaves the overview",
  "shell-version": ["43", "44"] }
EOF
    cat >"$extension/extension.js" <<'EOF'
const Main = imports.ui.main;
function init() {}
function enable() {
    global.context.unsafe_mode = true;
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}
function disable() {}
EOF
    local extensions="'$GNOME_TEST_EXTENSION'"
    $gnome_appindicator && extensions+=", '$GNOME_APPINDICATOR'"
    # What runs on the session bus: the settings first (dconf keeps them in the home folder),
    # then the system bus (awaited: it prints its address once it listens), then the shell.
    cat >"$work_dir/gnome-session.sh" <<EOF
#!/bin/bash
gsettings set org.gnome.shell enabled-extensions "[$extensions]" &&
gsettings set org.gnome.desktop.notifications show-banners false &&
gsettings set org.gnome.desktop.interface enable-animations false &&
gsettings set org.gnome.desktop.session idle-delay 0 || exit 1
exec 3< <(exec dbus-daemon --config-file="$work_dir/system-bus.conf" --nofork --print-address)
read -r address <&3 || { echo "the system bus did not start" >&2; exit 1; }
exec 3<&-
exec gnome-shell --headless --wayland --virtual-monitor ${SCREEN_GEOMETRY%x*}
EOF
    chmod 755 "$work_dir/gnome-session.sh"
    chmod 644 "$work_dir"/*.conf
    chown -R "$GNOME_USER:$GNOME_GROUP" "$run" "$home" "$work_dir/shots" || die "chown failed"

    # shellcheck disable=SC2016 # the namespace's shell expands it
    local hide='for dir in /run/systemd /run/dbus; do
                    [ -d $dir ] && { mount -t tmpfs -o mode=755 tmpfs $dir || exit 1; }
                done
                exec "$@"'
    setsid unshare --mount --propagation private -- sh -c "$hide" sh \
        setpriv --reuid="$GNOME_USER" --regid="$GNOME_GROUP" --clear-groups \
        env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$run/system_bus" XDG_CURRENT_DESKTOP=GNOME \
        XDG_SESSION_TYPE=wayland \
        dbus-run-session --config-file="$work_dir/bus.conf" -- "$work_dir/gnome-session.sh" \
        >"$work_dir/gnome-shell.log" 2>&1 &
    gnome_pid=$!
    local log=$work_dir/gnome-shell.log
    wait_ready --pid "$gnome_pid" gnome-shell "$log" "$WAIT_SECONDS" gnome_shell_ready ||
        die "$ready_error"
    local names
    names=$(shell_eval 'const { GLib } = imports.gi;
        [GLib.getenv("DISPLAY"), GLib.getenv("XAUTHORITY")].join(" ")') ||
        die "the shell does not tell its X display"
    read -r DISPLAY XAUTHORITY <<<"$names"
    [[ -n $DISPLAY && -n $XAUTHORITY ]] || die "the shell started no XWayland ('$names')"
    export DISPLAY XAUTHORITY WAYLAND_DISPLAY=$run/wayland-0
    wait_ready --pid "$gnome_pid" XWayland "$log" "$WAIT_SECONDS" x_answers || die "$ready_error"
    wait_ready --pid "$gnome_pid" "the shell's X window manager" "$log" "$WAIT_SECONDS" \
        window_manager_ready "GNOME Shell" || die "$ready_error"
    if $gnome_appindicator; then
        wait_ready --pid "$gnome_pid" "the AppIndicator extension" "$log" "$WAIT_SECONDS" \
            appindicator_ready || die "$ready_error"
    fi
    export XDG_RUNTIME_DIR=$work_dir/user-run XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    SINKWIN_E2E_TRAY_WINDOW=
}

# The shell is ready when its start-up is over, it has left the overview, and its test
# extension has put it into unsafe mode (before that Eval is refused).
gnome_shell_ready() {
    local state
    state=$(shell_eval '[global.context.unsafe_mode, Main.layoutManager._startingUp,
        Main.overview.visible].join(" ")' 2>&1) || {
        echo "$state"
        return 1
    }
    [[ $state == "true false false" ]] || { echo "unsafe mode, starting up, overview: $state"; return 1; }
}

# The extension is the host of the StatusNotifierItems once its watcher is on the bus and says
# that a host is there.
appindicator_ready() {
    local host
    host=$(busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null) || return 1
    [[ $host == "b true" ]]
}

# Stops the shell's process group: the shell, XWayland, both buses and what the session bus
# started. The shell ends on TERM; what does not is killed after 3 s.
stop_gnome() {
    kill -TERM -- "-$gnome_pid" 2>/dev/null
    local tries=30
    while ((tries-- > 0)) && alive "$gnome_pid"; do sleep 0.1; done
    kill -KILL -- "-$gnome_pid" 2>/dev/null
    wait "$gnome_pid" 2>/dev/null
    gnome_pid=
}
