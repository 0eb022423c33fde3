#!/usr/bin/env bash
# Run through desktop.sh --kde: a whole game played on KDE Plasma from plasmashell's system tray,
# the StatusNotifierItem host, with the pointer and keys given to kwin as a player's devices
# (kwin_input.py). The item registers and the tray draws its icon (the panel's pixels in kwin's
# screenshot); a left click on it opens the About box, which kwin focuses (a click after which
# plasmashell makes no Activate call to the game is made again); a right click opens
# plasmashell's menu, built from the game's exported one (read over D-Bus too), whose Start
# starts a game, and the tray draws the five hearts; a joke dialog enters above the top edge,
# kwin leaves it where the game puts it (an X window of its own, read through XWayland), a
# dialog is erased with a click on its button, one sinks across the panel and off the bottom,
# and a heart goes; Stop shows the game-over report, focused and not maximised, whose code the
# score checker accepts; the About box opens over it; Exit ends the program and takes the item,
# and its icon, away.
# Conditions in single quotes are expanded when wait_for evals them; start_game passes its
# arguments to the game, none here.
# shellcheck disable=SC2016,SC2119
set -euo pipefail
TEST_NAME=game_plasma
# shellcheck source=game_lib.sh
source "$(dirname "$0")/game_lib.sh"
# shellcheck source=status_notifier_lib.sh
source "$(dirname "$0")/status_notifier_lib.sh"

[[ -n ${SINKWIN_E2E_KWIN:-} ]] || fail "this test wants the KDE Plasma desktop (desktop.sh --kde)"

on_fail() {
    echo "   menu: $(menu_text 2>/dev/null | tr '\n' '|')" >&2
    sed 's/^/   game: /' "$WORK/game.log" >&2
}

# The panel: the bottom of the screen below the work area that kwin tells X programs.
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
panel_top=$(xprop -root _NET_WORKAREA | awk -F', ' '{ print $4 }')
((panel_top > screen_h / 2 && panel_top < screen_h)) || fail "no panel at the bottom (work area height $panel_top)"
tray_x=$((screen_w / 2)) # the tray is in the right half of the panel
note "panel from y $panel_top to $screen_h"

# The tray in kwin's screenshot now, as $WORK/tray.png; fails while a joke dialog covers some
# of it (they are drawn above the panel).
grab_tray() {
    area_clear "$tray_x" "$panel_top" $((screen_w - tray_x)) $((screen_h - panel_top)) || return 1
    "$SINKWIN_E2E_DESKTOP" shot "$WORK/screen.png" || return 2
    convert "$WORK/screen.png" -crop "$((screen_w - tray_x))x$((screen_h - panel_top))+$tray_x+$panel_top" \
        +repage -alpha off "$WORK/tray.png"
}
# How many pixels of the grabbed tray have the colour $1 (within a small distance), and the box
# around them ("COUNT WxH+X+Y"). The program icon alone has navy (#000080) in it, the hearts
# alone magenta (#ff00ff), and nothing else in Plasma's panel has either.
colour_in_tray() {
    convert "$WORK/tray.png" -fuzz 12% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:round(mean * w * h)] %@' info: 2>/dev/null
}
navy=0 magenta=0 icon_x=0
# Reads the tray: sets navy and magenta (the counts) and icon_x (the middle of the game's icon
# on the screen, from its navy or magenta pixels).
read_tray() {
    local box
    grab_tray || return
    read -r navy box <<<"$(colour_in_tray '#000080')"
    ((navy == 0)) && read -r _ box <<<"$(colour_in_tray '#ff00ff')"
    read -r magenta _ <<<"$(colour_in_tray '#ff00ff')"
    [[ $box =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] && icon_x=$((tray_x + BASH_REMATCH[2] + BASH_REMATCH[1] / 2))
    return 0
}
tray_draws_program_icon() { read_tray && ((navy >= 10 && magenta == 0)); }
tray_draws_hearts() { read_tray && ((magenta >= 20)); }
tray_draws_none() { read_tray && ((navy == 0 && magenta == 0)); }
# A screenshot, and the tray from it enlarged three times, for a person to look at.
tray_shot() {
    local file
    file=$(shot "$1") || return 1
    convert "$file" -crop "$((screen_w - tray_x))x$((screen_h - panel_top))+$tray_x+$panel_top" \
        +repage -scale 300% "$SHOTS/$TEST_NAME-$1-tray.png"
    echo "$file (tray: $SHOTS/$TEST_NAME-$1-tray.png)"
}

# The player's hand, through kwin (kwin_input.py): pointer and keys go where kwin sends them.
hand() { "$SINKWIN_E2E_INPUT" "$@" || fail "kwin takes no input: $*"; }
# True when the tray draws the game's icon where it was at the last reading: the tray moves
# its icons aside when another one comes (the clipboard's, once something is copied).
icon_settled() {
    local before=$icon_x
    read_tray && ((navy + magenta > 0 && icon_x == before))
}
# Clicks the game's icon in the tray with button $1, once no joke dialog covers the tray and the
# icon stays in its place.
click_icon() {
    icon_x=-1
    wait_for 20 icon_settled || fail "no icon of the game in the tray to click"
    hand move "$icon_x" $(((panel_top + screen_h) / 2)) click "$1"
}
# The calls of plasmashell that reach the game, as a bus monitor sees them: an Activate for each
# left click on the icon that it takes, and the menu's "opened" event for each right click.
: >"$WORK/calls.log" # there before the background job opens it
dbus-monitor --session "type=method_call,interface=org.kde.StatusNotifierItem,member=Activate" \
    "type=method_call,interface=com.canonical.dbusmenu,member=Event" >"$WORK/calls.log" 2>&1 &
monitor_pid=$!
trap 'kill "$monitor_pid" 2>/dev/null; rm -rf "$WORK"' EXIT
wait_for 10 grep -q 'member=NameLost' "$WORK/calls.log" ||
    fail "dbus-monitor does not start: $(cat "$WORK/calls.log")"
activations() { grep -c 'member=Activate' "$WORK/calls.log" || true; }
menus_opened() { grep -c '^ *string "opened"$' "$WORK/calls.log" || true; }
# Now and then plasmashell takes no notice of a click on the icon: no call reaches the game.
# A player would click once more, and so does this, up to three times: clicks the icon with
# button $1 until the count that `$2` prints grows or `$3` holds; false if it never does.
calls_before=0
click_until_called() {
    local try
    for try in 1 2 3; do
        # shellcheck disable=SC2034 # read by the condition that wait_for evals
        calls_before=$($2)
        click_icon "$1"
        wait_for 10 eval "$3 || ((\$($2) > calls_before))" && return 0
        note "no call reached the game after $1 click $try; clicking again"
    done
    return 1
}
# Opens the About box with a left click on the icon; once the game has had its Activate, the box
# must come.
about_shown() { [[ -n $(window_titled "バージョン情報") ]]; }
open_about_by_click() {
    click_until_called left activations about_shown || fail "no Activate reaches the game"
    expect_active "バージョン情報"
}

# True when plasmashell's menu stands above the icon: the 100 px square there is light (the
# desktop there is dark), and no joke dialog covers it (one sinking across it takes a few
# seconds to pass).
menu_above_icon() {
    local x=$((icon_x - 10)) y=$((panel_top - 104)) light
    area_clear "$x" "$y" 100 100 || return 1
    "$SINKWIN_E2E_DESKTOP" shot "$WORK/screen.png" || return 2
    light=$(convert "$WORK/screen.png" -crop "100x100+$x+$y" +repage -colorspace Gray -format '%[fx:round(mean * 100)]' info:)
    ((light >= 75))
}
# Opens the icon's menu with a right click, as plasmashell shows it (it reads the game's menu
# over D-Bus), and chooses the entry whose mnemonic is the letter $1.
choose_in_menu() {
    click_until_called right menus_opened false || fail "no right click opens the icon's menu"
    wait_for 20 menu_above_icon || fail "plasmashell does not show the icon's menu"
    [[ -n ${2:-} ]] && note "plasmashell's menu: $(shot "$2")"
    hand key "$1"
}
# The X window that kwin says is active, in decimal as xdotool gives it.
active_window() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | awk '{ print $NF }')"; }
# True when kwin has made window $1 the active one and given it the keyboard focus.
active_and_focused() { [[ $(active_window) == "$1" ]] && focused "$1"; }
# True when kwin holds window $1 maximised (in either direction) or full screen.
maximised() { xprop -id "$1" _NET_WM_STATE | grep -E '_MAXIMIZED_|_FULLSCREEN' >/dev/null; }
# Waits for the window titled $1 to be shown, active and focused; sets window to its line.
window=
expect_active() {
    # shellcheck disable=SC2034 # title is read by the condition that wait_for evals
    local title=$1
    wait_for 5 eval 'window=$(window_titled "$title"); [[ -n $window ]]' || fail "no window \"$1\""
    wait_for 5 active_and_focused "${window%% *}" ||
        fail "kwin does not focus \"$1\" (active $(active_window), focus $(xdotool getwindowfocus))"
    ! maximised "${window%% *}" || fail "kwin maximises \"$1\": $(xprop -id "${window%% *}" _NET_WM_STATE)"
    local x y w h
    read -r _ x y w h _ <<<"$window"
    ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= panel_top)) ||
        fail "\"$1\" (${w}x$h at $x,$y) is not wholly in the work area"
}

# A dialog in view is erased with a click on its button through kwin (as erase_one does through
# XWayland alone); kinds that a click does not erase at once are left for the next.
erase_by_hand() {
    local id x y w h
    read -r id x y w h _ < <(joke_dialogs |
        awk -v tried="$erase_tried" -v bottom="$panel_top" '$3 >= 20 && $3 + $5 < bottom - 60 && !index(tried, " " $1 " ")' |
        awk 'NR == 1') || return 1
    erase_tried+="$id "
    hand move $((x + w / 2)) $((y + h - 20)) click left
    wait_for 2 eval '[[ -z $(joke_dialogs | awk -v id="$id" "\$1 == id") ]]' && ! report_shown
}

start_item_game
item_shows_the_program
wait_for 10 tray_draws_program_icon ||
    fail "plasmashell's tray does not draw the program icon (navy $navy, magenta $magenta)"
note "registered, in the tray at x $icon_x: $(tray_shot registered)"

expected_menu=$'スタート(_S)\nストップ(_T) (disabled)\nレベル(_L)\n  めちゃかんたん [x]\n  かんたん [ ]\n  ふつう [ ]\n  むずい [ ]\n  超人 [ ]\n-\nバージョン情報(_A)...\n終了(_X)'
[[ $(menu_text) == "$expected_menu" ]] || fail "the menu is: $(menu_text | tr '\n' '|')"

# A left click on the icon (plasmashell calls Activate) opens the About box, which kwin lets
# take the focus though no window of the game had it; Enter closes it.
open_about_by_click
note "About box: $(shot about)"
hand key enter
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"

# Start, from plasmashell's menu: five hearts in the tray, Start disabled and Stop enabled.
choose_in_menu s menu
wait_for 5 item_icon_is 164 || fail "Start does not show the five hearts ($(item_icon))"
wait_for 10 tray_draws_hearts || fail "plasmashell's tray does not draw the hearts (magenta $magenta)"
if ! menu_has 'スタート(_S) (disabled)' || ! menu_has 'ストップ(_T)'; then
    fail "the menu does not follow the running game: $(menu_text | tr '\n' '|')"
fi
note "game started, hearts in the tray: $(tray_shot hearts)"

# A joke dialog enters from above the top edge and sinks straight down: kwin neither manages
# nor moves it.
expect_sinking_dialog
read -r did dx _ <<<"$sinking_dialog"
now=$(window_info "$did")
if [[ -n $now ]]; then
    [[ $(cut -d' ' -f6 <<<"$now") == yes ]] || fail "the joke dialog is managed by the window manager"
    (($(cut -d' ' -f1 <<<"$now") == dx)) || fail "the joke dialog moved sideways from x $dx: $now"
fi

# One in view is erased with a click on its button.
erase_tried=" "
wait_for 30 erase_by_hand || fail "no joke dialog could be erased"
note "a joke dialog erased"

# One sinks across the panel (drawn above it) and off the bottom of the screen: a heart goes.
over_panel=
wait_for 60 eval 'over_panel=$(joke_dialogs | awk -v p="$panel_top" -v s="$screen_h" "\$3 < s && \$3 + \$5 > p + 20 && ++n == 1"); [[ -n $over_panel ]]' ||
    fail "no joke dialog reaches the panel"
note "a joke dialog over the panel: $over_panel: $(shot over-panel)"
read -r fallen _ <<<"$over_panel"
wait_for 30 eval '[[ -z $(top_of "$fallen") ]]' || fail "the joke dialog does not sink off the bottom: $(window_info "$fallen")"
lost_heart() { [[ $(item_icon | cut -d' ' -f1) =~ ^(165|166|168|167)$ ]]; }
wait_for 10 lost_heart || report_shown || fail "no heart lost when a dialog sank off the screen ($(item_icon))"
note "a heart lost: $(item_icon); $(tray_shot heart-lost)"

# Stop from the menu (unless the game is over already): the report, focused, with a code the
# checker accepts.
stop_for_report choose_in_menu t
[[ -z $(joke_dialogs) ]] || fail "joke dialogs outlive the game"
expect_active "$report_title"
wait_for 5 item_icon_is 128 || fail "the icon is not the program icon while the report is open"
note "report: $(shot report)"
expect_report_verified めちゃかんたん
((erased >= 1)) || fail "the report counts $erased erased dialogs, not the one erased"

# A left click on the icon opens the About box over the report; Enter closes it and the report
# stays.
open_about_by_click
report_shown || fail "the report went when the About box opened"
note "About box over the report: $(shot report-about)"
hand key enter
wait_for 5 eval '[[ -z $(window_titled "バージョン情報") ]]' || fail "the About box does not close"
report_shown || fail "closing the About box closed the report"

# Exit from the menu while the report is open ends the program; the item and its icon go.
choose_in_menu x
expect_exit_ends_program
wait_for 5 no_items || fail "the item stays registered after Exit"
wait_for 10 tray_draws_none || fail "plasmashell's tray still draws the icon after Exit"
note "exit: $(tray_shot exit)"
echo "game_plasma: passed"
