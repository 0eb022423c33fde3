#!/usr/bin/env bash
# Run through desktop.sh --sway: a whole game played from a StatusNotifierItem host (waybar's
# tray), driven over D-Bus as a host does: the item registers with the watcher, with the
# tooltip "シンクウィン (@o@)"; its exported menu has "めちゃかんたん" checked and the check follows
# "超人"; Start turns the icon into five hearts; joke dialogs come in from above the top edge
# and sink (read through XWayland); Stop shows the game-over report, whose code the score
# checker accepts; the host's left click (Activate) opens the About box. While the report is
# open the menu is that of an idle game: Stop disabled, a level chosen moves the check (and is
# the next game's level), Activate opens the About box over the report, and Start calls the
# report (from another workspace) but starts nothing. Exit ends the program and takes the item
# away.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_status_notifier
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"

[[ -n ${WAYLAND_DISPLAY:-} && -z ${SINKWIN_E2E_TRAY_WINDOW:-} ]] ||
    fail "this test wants the sway desktop with its tray (desktop.sh --sway)"

readonly WATCHER=(org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher)
readonly ITEM=org.kde.StatusNotifierItem
readonly MENU=com.canonical.dbusmenu

# The game's item: the bus name and object path of the entry of the watcher's list that the
# game's process owns ("NAME PATH"), or nothing.
item_address() {
    local entry name path owner
    for entry in $(busctl --user --json=short get-property "${WATCHER[@]}" \
        RegisteredStatusNotifierItems | jq -r '.data[]'); do
        name=${entry%%/*}
        path=/StatusNotifierItem
        [[ $entry == */* ]] && path=/${entry#*/}
        owner=$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
            GetConnectionUnixProcessID s "$name" 2>/dev/null | cut -d' ' -f2)
        [[ $owner == "$game_pid" ]] && echo "$name $path" && return 0
    done
    return 1
}
item_registered() { [[ -n $(item_address) ]]; }

# busctl with the item's bus name: item_call PATH INTERFACE MEMBER [SIGNATURE ARGS...]
item_call() { busctl --user --json=short call -- "$item_name" "$@"; }
# The value of the item's property $1, as JSON.
item_property() {
    busctl --user --json=short get-property "$item_name" "$item_path" "$ITEM" "$1" | jq -c .data
}

# The exported menu as a host reads it, one entry a line: "ID<tab>LABEL", submenu entries
# indented, separators as "-", the check mark of check items as "[x]" or "[ ]", disabled
# entries marked "(disabled)". The host first says that it is about to show the menu.
menu_layout() {
    item_call "$menu_path" "$MENU" AboutToShow i 0 >/dev/null
    item_call "$menu_path" "$MENU" GetLayout iias 0 -1 0 | jq -r '
        def entries($indent): .[] | .data as [$id, $p, $children] |
            if $p.type.data == "separator" then "\($id)\t\($indent)-"
            else "\($id)\t\($indent)\($p.label.data)"
                + (if $p["toggle-type"].data == "checkmark"
                   then (if $p["toggle-state"].data == 1 then " [x]" else " [ ]" end) else "" end)
                + (if ($p | has("enabled")) and $p.enabled.data == false then " (disabled)" else "" end),
                ($children | entries($indent + "  "))
            end;
        .data[1][2] | entries("")'
}
menu_text() { menu_layout | cut -f2; }
# Clicks the menu entry whose label (without indentation and marks) is $1, as a host does.
click_menu() {
    local id
    id=$(menu_layout | awk -F'\t' -v l="$1" '
        { t = $2; sub(/^ +/, "", t); sub(/( \[[ x]\]| \(disabled\))+$/, "", t) }
        t == l && id == "" { id = $1 } END { print id }')
    [[ -n $id ]] || fail "no menu entry '$1' in: $(menu_text)"
    item_call "$menu_path" "$MENU" Event isvu "$id" clicked i 0 0 >/dev/null ||
        fail "the item refused the click on '$1'"
}
menu_has() { menu_text | grep -xF -- "$1" >/dev/null; } # reads it all: no broken pipe

# Which of the six icons the item shows now (see closest_icon): its largest pixmap (ARGB32,
# bytes in network order) drawn over white.
item_icon() {
    local w h
    item_property IconPixmap | jq -r 'max_by(.[0]) | "\(.[0]) \(.[1]) \(.[2] | map(tostring) | join(" "))"' \
        >"$WORK/pixmap.txt" || return 1
    read -r w h _ <"$WORK/pixmap.txt"
    cut -d' ' -f3- "$WORK/pixmap.txt" |
        perl -ne 'my @b = split; print pack("C*", @b[map { ($_ + 1, $_ + 2, $_ + 3, $_) } grep { $_ % 4 == 0 } 0 .. $#b])' |
        convert -size "${w}x$h" -depth 8 rgba:- -background white -flatten "$WORK/item-icon.png" || return 1
    closest_icon "$WORK/item-icon.png" white
}
item_icon_is() { [[ $(item_icon | cut -d' ' -f1) == "$1" ]]; }

on_fail() {
    echo "   menu: $(menu_text 2>/dev/null | tr '\n' '|')" >&2
    sed 's/^/   game: /' "$WORK/game.log" >&2
}

start_game
wait_for 10 item_registered || fail "the item does not register with the watcher: $(cat "$WORK/game.log")"
read -r item_name item_path <<<"$(item_address)"
menu_path=$(item_property Menu | jq -r .)
note "item $item_name$item_path, menu $menu_path"
tooltip=$(item_property ToolTip | jq -r '.[2]')
[[ $tooltip == "シンクウィン (@o@)" ]] || fail "the tooltip is '$tooltip'"
wait_for 5 item_icon_is 128 || fail "the icon is not the program icon ($(item_icon))"
note "registered: $(item_icon); $(shot registered)"

# The menu, with the first level checked; choosing 超人 moves the check.
expected_menu=$'スタート(_S)\nストップ(_T) (disabled)\nレベル(_L)\n  めちゃかんたん [x]\n  かんたん [ ]\n  ふつう [ ]\n  むずい [ ]\n  超人 [ ]\n-\nバージョン情報(_A)...\n終了(_X)'
[[ $(menu_text) == "$expected_menu" ]] || fail "the menu is: $(menu_text | tr '\n' '|')"
click_menu 超人
wait_for 5 menu_has '  超人 [x]' || fail "the check did not move to 超人: $(menu_text | tr '\n' '|')"
menu_has '  めちゃかんたん [ ]' || fail "めちゃかんたん stays checked"

# The host's left click (Activate) opens the About box; OK closes it.
item_call "$item_path" "$ITEM" Activate ii 0 0 >/dev/null || fail "the item refused Activate"
wait_for 5 eval '[[ -n $(window_titled "バージョン情報") ]]' || fail "Activate opens no About box"
note "About box: $(shot about)"
keys_to "$(window_titled "バージョン情報" | cut -d' ' -f1)" Return
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"

# Start: five hearts, Start disabled and Stop enabled.
click_menu 'スタート(_S)'
wait_for 5 item_icon_is 164 || fail "Start does not show the five hearts ($(item_icon))"
if ! menu_has 'スタート(_S) (disabled)' || ! menu_has 'ストップ(_T)'; then
    fail "the menu does not follow the running game: $(menu_text | tr '\n' '|')"
fi
note "game started: $(item_icon)"

# A joke dialog enters from above the top edge and sinks.
expect_sinking_dialog

# Stop (unless the game is already over): the report, with a code the checker accepts.
stop_for_report click_menu 'ストップ(_T)'
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
wait_for 5 item_icon_is 128 || fail "the icon is not the program icon while the report is open"
note "report: $(shot report)"

# While the report is open no game runs: the menu is that of an idle game, 超人 still checked.
report_menu=${expected_menu/'  めちゃかんたん [x]'/'  めちゃかんたん [ ]'}
report_menu=${report_menu/'  超人 [ ]'/'  超人 [x]'}
[[ $(menu_text) == "$report_menu" ]] || fail "the menu during the report is: $(menu_text | tr '\n' '|')"
# A level chosen moves the check; the report stays.
click_menu かんたん
wait_for 5 menu_has '  かんたん [x]' || fail "the check did not move to かんたん: $(menu_text | tr '\n' '|')"
menu_has '  超人 [ ]' || fail "超人 stays checked"
report_shown || fail "choosing a level closed the report"

# How sway holds the window titled $1: its container as JSON ("null" when there is none).
sway_window() { swaymsg -t get_tree | jq -c --arg t "$1" '[.. | objects | select(.name? == $t)][0]'; }
sway_focused() { [[ $(sway_window "$1" | jq -r .focused) == true ]]; }

# Activate opens the About box over the report (sway focuses it, and focus raises a floating
# window); OK closes it and the report stays.
item_call "$item_path" "$ITEM" Activate ii 0 0 >/dev/null || fail "the item refused Activate"
wait_for 5 sway_focused "バージョン情報" || fail "Activate during the report opens no About box"
report_shown || fail "the report went when the About box opened"
note "About box over the report: $(shot report-about)"
xdotool key Return
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"
report_shown || fail "closing the About box closed the report"

# Start while the report is open calls the report and starts no game: on another workspace,
# sway marks the report urgent (its workspace lights up) rather than moving the player there.
swaymsg workspace 2 >/dev/null || fail "sway cannot switch to workspace 2"
click_menu 'スタート(_S)'
report_called() {
    local con
    con=$(sway_window "$report_title")
    [[ $(jq -r .urgent <<<"$con") == true || $(jq -r .visible <<<"$con") == true ]]
}
wait_for 5 report_called || fail "Start during the report does not call it: $(sway_window "$report_title")"
item_icon_is 128 || fail "Start during the report started a game ($(item_icon))"
swaymsg workspace 1 >/dev/null || fail "sway cannot switch back to workspace 1"
wait_for 5 eval '[[ $(sway_window "$report_title" | jq -r .visible) == true ]]' ||
    fail "the report is not on the first workspace"

expect_report_verified 超人

# Closed, the report lets the next game start, at the level chosen during it.
xdotool key Return
wait_for 5 eval '! report_shown' || fail "the report does not close"
click_menu 'スタート(_S)'
wait_for 5 item_icon_is 164 || fail "Start after the report does not show the five hearts ($(item_icon))"
stop_for_report click_menu 'ストップ(_T)'
expect_report_verified かんたん

# Exit from the menu while the report is open ends the program; the item goes.
click_menu '終了(_X)'
wait_for 10 eval '! game_running' || fail "Exit does not end the program"
wait "$game_pid" || fail "the program ended with status $? after Exit"
no_items() {
    [[ -z $(busctl --user --json=short get-property "${WATCHER[@]}" RegisteredStatusNotifierItems |
        jq -r '.data[]') ]]
}
wait_for 5 no_items || fail "the item stays registered after Exit"
note "exit: $(shot exit)"
echo "game_status_notifier: passed"
