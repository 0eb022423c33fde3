# The GNOME Shell desktop of desktop.sh --gnome, seen from a script: the shell's own JavaScript
# (Eval), its screenshots, and its pointer (a virtual input device of the compositor, for what
# is no X window: the top bar and its menus, window frames). Sourced by desktop.sh and by the
# scripts that run on that desktop; everything goes over $DBUS_SESSION_BUS_ADDRESS.
#
#   shell_eval JS        runs JS in the shell (its test extension allows this) and prints the
#                        value of its last expression, as JSON.stringify gives it, decoded one
#                        level (a string prints bare); fails with 1 when the shell refuses (not
#                        in unsafe mode yet, a JavaScript error: the message on stderr), with 2
#                        when the bus cannot be reached
#   shell_shot FILE      a screenshot of the compositor's output into FILE (PNG)
#   shell_click X Y [BUTTON [COUNT]]
#                        moves the shell's pointer to (X, Y) and clicks BUTTON (1 the left, 3
#                        the right) COUNT times in a row (2: a double click)
# shellcheck shell=bash

shell_eval() {
    local answer
    answer=$(busctl --user --json=short call org.gnome.Shell /org/gnome/Shell org.gnome.Shell \
        Eval s "$1" 2>&1) || {
        echo "shell_eval: $answer" >&2
        return 2
    }
    if [[ $(jq -r '.data[0]' <<<"$answer") != true ]]; then
        echo "shell_eval: $(jq -r '.data[1]' <<<"$answer")" >&2
        return 1
    fi
    jq -r '.data[1] | if . == "" then "" else (fromjson | if type == "string" then . else tojson end) end' <<<"$answer"
}

# The shell writes the picture as its own user: into a folder of that user's
# ($SINKWIN_E2E_GNOME_SHOTS), from where it is moved to FILE.
shell_shot() {
    local file=$1 picture
    picture=$SINKWIN_E2E_GNOME_SHOTS/shot.$$.$RANDOM.png
    busctl --user call org.gnome.Shell /org/gnome/Shell/Screenshot org.gnome.Shell.Screenshot \
        Screenshot bbs false false "$picture" >/dev/null || return 1
    mv "$picture" "$file"
}

shell_click() {
    local x=$1 y=$2 button=${3:-1} count=${4:-1}
    shell_eval "
        const { Clutter, GLib } = imports.gi;
        global.sinkwinPointer ??= Clutter.get_default_backend().get_default_seat()
            .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        let t = GLib.get_monotonic_time();
        global.sinkwinPointer.notify_absolute_motion(t, $x, $y);
        for (let i = 0; i < $count; i++) {
            global.sinkwinPointer.notify_button(t += 20000, $button, Clutter.ButtonState.PRESSED);
            global.sinkwinPointer.notify_button(t += 20000, $button, Clutter.ButtonState.RELEASED);
        }
        'clicked'" >/dev/null
}
