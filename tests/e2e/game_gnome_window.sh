#!/usr/bin/env bash
# Run through desktop.sh --gnome: on GNOME Shell without the AppIndicator extension there is no
# notification area, and the game shows its small window, centred under the top bar, neither
# maximised nor tiled; its menu starts a game; a joke dialog enters above the top edge where
# the X server and the compositor both have it (drawn over the top bar, not pushed below it)
# and sinks off the bottom, and a life goes; Stop shows the report, whose code the score
# checker accepts; the close button of the shell's title bar ends the program.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_gnome_window
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"
# shellcheck source=gnome_lib.sh
source "$(dirname "$0")/gnome_lib.sh"

[[ -n ${SINKWIN_E2E_GNOME_SHOTS:-} ]] || fail "this test wants the GNOME desktop (desktop.sh --gnome)"
on_fail() { sed 's/^/   game: /' "$WORK/game.log" >&2; }

frame_window() { window_titled "Sinkwin"; }
# How the shell holds the window titled $1: "MAXIMIZED FULLSCREEN X Y W H" of its frame, or
# nothing.
shell_window() {
    shell_eval "const w = global.get_window_actors().map(a => a.meta_window)
            .find(w => w.get_title() === '$1');
        if (w) { const r = w.get_frame_rect();
            [w.get_maximized(), w.is_fullscreen(), r.x, r.y, r.width, r.height].join(' ') } else ''"
}
# Where the compositor draws X window $1 (an id in decimal): "X Y ABOVE_PANEL", ABOVE_PANEL
# true when it is drawn in the group above the shell's top bar; nothing when it has no actor.
shell_actor_of() {
    shell_eval "const a = global.get_window_actors()
            .find(a => a.meta_window.get_description().startsWith('$(printf '0x%x' "$1")'));
        a ? [a.x, a.y, a.get_parent() === global.top_window_group].join(' ') : ''"
}
open_game_menu() {
    local x y
    read -r _ x y _ <<<"$(frame_window)"
    wait_for 20 point_clear $((x + 25)) $((y + 10)) || fail "the menu bar stays covered by joke dialogs"
    xdotool mousemove $((x + 25)) $((y + 10)) click 1
    wait_for 5 menu_open || fail "a click on the menu bar opens no menu"
}

panel=$(shell_eval 'Main.panel.height')
note "the top bar is $panel px high"

start_game
wait_for 10 eval '[[ -n $(frame_window) ]]' || fail "no window appears: $(cat "$WORK/game.log")"
read -r fid fx fy fw fh _ <<<"$(frame_window)"
read -r maximized fullscreen _ frame_y _ <<<"$(shell_window Sinkwin)"
note "window $fw x $fh at $fx,$fy, frame at y $frame_y, maximised $maximized, fullscreen $fullscreen: $(shot window)"
((fw == 200 && fh == 120)) || fail "the window is ${fw}x$fh, not 200x120"
[[ $maximized == 0 && $fullscreen == false ]] || fail "the shell maximised the window ($maximized, $fullscreen)"
((frame_y >= panel)) || fail "the window's frame (y $frame_y) is under the top bar"
((fx + fw / 2 > 480 && fx + fw / 2 < 544 && fy + fh / 2 > 340 && fy + fh / 2 < 440)) ||
    fail "the window is not centred"
window_icon_is "$fid" 128 || fail "the window's icon is not the program icon ($(window_icon "$fid"))"

# Start from the menu: five hearts, and joke dialogs come in from above.
open_game_menu
xdotool key s
wait_for 5 menu_closed || fail "the menu stays open after Start"
wait_for 5 window_icon_is "$fid" 164 || fail "Start does not show five hearts ($(window_icon "$fid"))"
expect_sinking_dialog
read -r did dx dy dw dh _ <<<"$sinking_dialog"

# The compositor draws the dialog where the X server has it, above the top edge and over the
# top bar: the shell neither holds it below the bar nor keeps it on the screen.
actor=$(shell_actor_of "$did")
read -r ax ay above <<<"$actor"
y_now=$(top_of "$did")
[[ -n $actor && -n $y_now ]] || fail "the dialog has gone before the compositor was asked"
note "the compositor draws it at $ax,$ay (X has y $y_now), above the top bar: $above"
[[ $ax == "$dx" ]] || fail "the compositor moved the dialog sideways ($dx to $ax)"
((ay < panel)) || fail "the compositor holds the dialog below the top bar (y $ay)"
[[ $above == true ]] || fail "the compositor draws the dialog under the top bar"

# Nobody erases it: it sinks off the bottom, and a life goes.
last_y=$dy
sunk() {
    local y
    y=$(top_of "$did")
    [[ -z $y ]] && return 0
    last_y=$y
    return 1
}
wait_for 60 sunk || fail "the dialog did not leave the screen (y $last_y)"
((last_y + dh > 768 - 40)) || fail "the dialog went at y $last_y, not at the bottom"
note "it sank to y $last_y and went"
wait_for 5 eval '! window_icon_is "$fid" 164' || fail "no life went with the dialog"
note "a life went: the window's icon is $(window_icon "$fid"); $(shot life-lost)"

# Stop from the menu (unless the game is over already): the report, with a code the checker
# accepts.
stop_for_report eval 'open_game_menu; xdotool key t'
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
read -r maximized fullscreen _ frame_y _ <<<"$(shell_window "$report_title")"
[[ $maximized == 0 && $fullscreen == false ]] || fail "the shell maximised the report"
note "report: $(shot report)"
expect_report_verified めちゃかんたん
keys_to "${report%% *}" Return
wait_for 5 eval '[[ -z $(window_titled "$report_title") ]]' || fail "the report does not close"

# The close button of the shell's title bar (at the right end of the frame, a title bar's
# height being about 36 px) ends the program.
read -r _ _ frame_x frame_y frame_w _ <<<"$(shell_window Sinkwin)"
shell_click $((frame_x + frame_w - 17)) $((frame_y + 17))
wait_for 10 eval '! game_running' || fail "the close button does not end the program: $(shot close)"
wait "$game_pid" || fail "the program ended with status $? after closing"
echo "game_gnome_window: passed"
