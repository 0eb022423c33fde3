# Helpers for the game's end-to-end scripts on a desktop whose notification area is a
# StatusNotifierItem host (sourced after game_lib.sh): they find the game's item on the session
# bus and drive it and its exported menu (com.canonical.dbusmenu) as a host does.
# start_item_game sets item_name and item_path once the item has registered, and
# item_shows_the_program menu_path (the item's Menu property).
# shellcheck shell=bash
# shellcheck disable=SC2154 # game_pid from game_lib.sh, item_name, item_path, menu_path from the script

readonly WATCHER=(org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher)
readonly ITEM=org.kde.StatusNotifierItem
readonly MENU=com.canonical.dbusmenu

# The game's item: the bus name and object path of the entry of the watcher's list that the
# game's process owns ("NAME PATH"), or nothing. A watcher lists an item as NAME, NAME/PATH or
# (GNOME's AppIndicator extension) NAME@PATH.
item_address() {
    local entry name path owner
    for entry in $(busctl --user --json=short get-property "${WATCHER[@]}" \
        RegisteredStatusNotifierItems | jq -r '.data[]'); do
        name=${entry%%[@/]*}
        path=/StatusNotifierItem
        if [[ $entry == *@* ]]; then
            path=${entry#*@}
        elif [[ $entry == */* ]]; then
            path=/${entry#*/}
        fi
        owner=$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
            GetConnectionUnixProcessID s "$name" 2>/dev/null | cut -d' ' -f2)
        [[ $owner == "$game_pid" ]] && echo "$name $path" && return 0
    done
    return 1
}
item_registered() { [[ -n $(item_address) ]]; }
# True when the watcher lists no item at all.
no_items() {
    [[ -z $(busctl --user --json=short get-property "${WATCHER[@]}" RegisteredStatusNotifierItems |
        jq -r '.data[]') ]]
}

# Starts the game (start_game) and waits until its item has registered; sets item_name and
# item_path.
start_item_game() {
    start_game
    wait_for 10 item_registered || fail "the item does not register with the watcher: $(cat "$WORK/game.log")"
    read -r item_name item_path <<<"$(item_address)"
}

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

# The item is the program's: sets menu_path, and fails unless the tooltip is the program's
# name and the icon the program icon.
item_shows_the_program() {
    local tooltip
    menu_path=$(item_property Menu | jq -r .)
    note "item $item_name$item_path, menu $menu_path"
    tooltip=$(item_property ToolTip | jq -r '.[2]')
    [[ $tooltip == "シンクウィン (@o@)" ]] || fail "the tooltip is '$tooltip'"
    wait_for 5 item_icon_is 128 || fail "the icon is not the program icon ($(item_icon))"
}
