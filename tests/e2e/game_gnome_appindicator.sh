#!/usr/bin/env bash
# Run through desktop.sh --gnome --appindicator: GNOME Shell's AppIndicator extension is the
# notification area, and the whole game is played from the game's icon in the top bar, with
# the shell's own pointer: no window of the game shows; a click on the icon opens the game's
# menu as the extension builds it from the exported com.canonical.dbusmenu (めちゃかんたん
# checked, Stop disabled); スタート starts a game (five hearts); a joke dialog enters from
# above and sinks, one is erased with a click; ストップ shows the report, whose code the score
# checker accepts; a double click on the icon (the extension's activation) opens the About box;
# 終了 ends the program and the icon leaves the top bar.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_gnome_appindicator
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"
# shellcheck source=gnome_lib.sh
source "$(dirname "$0")/gnome_lib.sh"
# shellcheck source=status_notifier_lib.sh
source "$(dirname "$0")/status_notifier_lib.sh"

[[ -n ${SINKWIN_E2E_GNOME_SHOTS:-} ]] ||
    fail "this test wants the GNOME desktop with the extension (desktop.sh --gnome --appindicator)"

# The extension's button of the game's item in the top bar, in the shell's JavaScript.
icon_js() {
    echo "Main.panel._rightBox.get_children().map(c => c.get_first_child())
        .find(a => a && a._indicator && a._indicator.busName === '$item_name')"
}
# "X Y W H VISIBLE" of the icon's button in the top bar, or nothing.
panel_icon() {
    shell_eval "const icon = $(icon_js);
        if (icon) { const [x, y] = icon.get_transformed_position(), [w, h] = icon.get_size();
            [x, y, w, h, icon.is_visible()].join(' ') } else ''"
}
# The title of the window the shell stacks on top of the others it manages.
top_window() {
    shell_eval 'global.display.sort_windows_by_stacking(global.display.list_all_windows())
        .filter(w => !w.is_override_redirect()).map(w => w.get_title()).pop() ?? ""'
}
in_panel() { [[ $(panel_icon | cut -d' ' -f5) == true ]]; }
# Clicks the icon with the shell's pointer: button $1, $2 times in a row. The joke dialogs are
# drawn over the top bar: one that covers the icon takes the click, so it is awaited gone.
click_icon() {
    local x y w h
    read -r x y w h _ <<<"$(panel_icon)"
    [[ -n $h ]] || fail "no icon of the game's in the top bar"
    wait_for 20 point_clear $((x + w / 2)) $((y + h / 2)) || fail "the icon stays covered by joke dialogs"
    shell_click $((x + w / 2)) $((y + h / 2)) "$@"
}
menu_is_open() { [[ $(shell_eval "$(icon_js).menu.isOpen") == true ]]; }
menu_is_closed() { [[ $(shell_eval "$(icon_js).menu.isOpen") == false ]]; }

# The menu as the extension shows it, one entry a line: submenu entries indented, separators
# as "-", check items with "[x]" or "[ ]", insensitive entries marked "(disabled)".
shown_menu_text() {
    shell_eval "const PopupMenu = imports.ui.popupMenu;
        const list = (menu, indent) => menu._getMenuItems().flatMap(i => {
            if (i instanceof PopupMenu.PopupSeparatorMenuItem)
                return [indent + '-'];
            let t = indent + i.label.text;
            if (i._dbusItem && i._dbusItem.propertyGet('toggle-type') === 'checkmark')
                t += i._ornament === PopupMenu.Ornament.CHECK ? ' [x]' : ' [ ]';
            if (!i.sensitive)
                t += ' (disabled)';
            return i.menu ? [t, ...list(i.menu, indent + '  ')] : [t];
        });
        list($(icon_js).menu, '').join('\n')"
}
# Opens the menu with a click on the icon (unless it is open) and clicks its entry labelled $1
# with the shell's pointer: the extension sends the click to the game over com.canonical.dbusmenu.
# (The shell draws its menus above the joke dialogs, and holds the pointer while one is open.)
click_shown_menu() {
    menu_is_open || click_icon 1
    wait_for 5 menu_is_open || fail "a click on the icon opens no menu"
    local x y
    read -r x y <<<"$(shell_eval "const item = $(icon_js).menu._getMenuItems()
            .find(i => i.label && i.label.text === '$1');
        if (item) { const [x, y] = item.get_transformed_position(), [w, h] = item.get_size();
            [Math.round(x + w / 2), Math.round(y + h / 2)].join(' ') } else ''")"
    [[ -n $y ]] || fail "no menu entry '$1' in: $(shown_menu_text | tr '\n' '|')"
    shell_click "$x" "$y"
    wait_for 5 menu_is_closed || fail "the menu stays open after a click on '$1'"
}

on_fail() {
    echo "   menu: $(shown_menu_text 2>/dev/null | tr '\n' '|')" >&2
    sed 's/^/   game: /' "$WORK/game.log" >&2
}

start_item_game
wait_for 5 in_panel || fail "the game's icon does not show in the top bar"
read -r ix iy iw ih _ <<<"$(panel_icon)"
panel=$(shell_eval 'Main.panel.height')
note "item $item_name$item_path, its icon ${iw}x$ih at $ix,$iy in the top bar ($panel px): $(shot icon)"
((iy == 0 && ih <= panel && ix > 512)) || fail "the icon is not in the right half of the top bar"
wait_for 5 item_icon_is 128 || fail "the icon is not the program icon ($(item_icon))"
[[ -z $(window_titled "Sinkwin") ]] || fail "the game shows its window although the top bar hosts its icon"

# The menu, from a click on the icon.
click_icon 1
wait_for 5 menu_is_open || fail "a click on the icon opens no menu"
# shellcheck disable=SC2034 # read by the condition that wait_for evals
expected_menu=$'スタート(S)\nストップ(T) (disabled)\nレベル(L)\n  めちゃかんたん [x]\n  かんたん [ ]\n  ふつう [ ]\n  むずい [ ]\n  超人 [ ]\n-\nバージョン情報(A)...\n終了(X)'
wait_for 5 eval '[[ $(shown_menu_text) == "$expected_menu" ]]' || fail "the menu is: $(shown_menu_text | tr '\n' '|')"
note "menu: $(shot menu)"

# Start: five hearts; a joke dialog enters from above and sinks; one is erased.
click_shown_menu 'スタート(S)'
wait_for 5 item_icon_is 164 || fail "Start does not show the five hearts ($(item_icon))"
note "game started: $(item_icon)"
expect_sinking_dialog
erase_tried=" "
wait_for 90 erase_one || fail "no dialog was erased by a click on its button"
note "a dialog erased: $(shot erased)"

# Stop (unless the game is over already): the report, with a code the checker accepts.
stop_for_report click_shown_menu 'ストップ(T)'
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
wait_for 5 item_icon_is 128 || fail "the icon is not the program icon while the report is open"
[[ -z $(window_titled "Sinkwin") ]] || fail "the game's window has come up beside the icon"
note "report: $(shot report)"
expect_report_verified めちゃかんたん
((erased >= 1)) || fail "the report counts no erased dialog"
keys_to "${report%% *}" Return
wait_for 5 eval '! report_shown' || fail "the report does not close"

# A double click on the icon is the extension's activation: the About box, on top of the
# shell's windows; its OK button closes it. Until the game's item has once answered Activate,
# the extension opens the menu on the first click of a double click; now and then (one try in
# eight here) it then takes the second click to close the menu and activates nothing, and the
# player double-clicks again.
about_shown() { [[ -n $(window_titled "バージョン情報") ]]; }
click_icon 1 2
if ! wait_for 5 about_shown; then
    note "the double click opened no About box (the menu is open: $(menu_is_open && echo yes || echo no)); again"
    menu_is_closed || click_icon 1
    wait_for 5 menu_is_closed || fail "the menu does not close"
    click_icon 1 2
    wait_for 5 about_shown || fail "activation opens no About box"
fi
wait_for 5 eval '[[ $(top_window) == バージョン情報 ]]' ||
    fail "the About box is not the top window (the shell has '$(top_window)' on top)"
note "About box on top, the shell's focus on '$(shell_eval 'global.display.focus_window?.get_title() ?? ""')': $(shot about)"
read -r _ ax ay aw ah _ <<<"$(window_titled "バージョン情報")"
# (The OK button stands in the middle, its centre 22 px above the bottom.)
xdotool mousemove $((ax + aw / 2)) $((ay + ah - 22)) click 1
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"

# Exit ends the program; the icon leaves the top bar.
click_shown_menu '終了(X)'
expect_exit_ends_program
wait_for 5 eval '[[ -z $(panel_icon) ]]' || fail "the icon stays in the top bar after Exit"
note "exit: $(shot exit)"
echo "game_gnome_appindicator: passed"
