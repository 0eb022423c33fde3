# Helpers for the game's end-to-end scripts (sourced after setting TEST_NAME; run under
# desktop.sh). They drive the real program as a player would: the mouse and the keyboard
# through xdotool, the screen through screenshots, the clipboard through xclip.
# shellcheck shell=bash
# shellcheck disable=SC2016 # conditions in single quotes are expanded when wait_for evals them

# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
FAIL_SHOT=${TEST_NAME:-game}-fail

GAME_ICONS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../game/res/icons" && pwd)
SINKWIN=${SINKWIN_BIN_DIR:?}/sinkwin
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sinkwin-game-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
game_pid=

# Saves a screenshot named after the test and prints its path.
shot() { save_shot "${TEST_NAME:-game}-$1"; }

# The game keeps its results log in $WORK/data, never in the user's own folder.
export XDG_DATA_HOME=$WORK/data
RESULTS_LOG=$XDG_DATA_HOME/sinkwin/results.csv

start_game() {
    "$SINKWIN" "$@" >"$WORK/game.log" 2>&1 &
    game_pid=$!
}
game_running() { kill -0 "$game_pid" 2>/dev/null; }
# After the player chose Exit: the program ends, with status 0.
expect_exit_ends_program() {
    wait_for 10 eval '! game_running' || fail "Exit does not end the program"
    wait "$game_pid" || fail "the program ended with status $? after Exit"
}

# The game's icon window inside the notification area: "X Y W H" (absolute), or nothing.
tray_icon_geometry() {
    local line geo size
    line=$(xwininfo -id "$SINKWIN_E2E_TRAY_WINDOW" -tree 2>/dev/null |
        awk '/\("sinkwin" "sinkwin"\)/ && line == "" { line = $0 } END { print line }')
    [[ -n $line ]] || return 1
    geo=$(awk '{ print $(NF) }' <<<"$line")   # +X+Y (absolute)
    size=$(awk '{ print $(NF - 1) }' <<<"$line") # WxH+x+y (relative)
    geo=${geo#+}
    echo "${geo%%+*} ${geo##*+} ${size%%x*} $(cut -dx -f2 <<<"${size%%+*}")"
}
icon_in_tray() { [[ -n $(tray_icon_geometry) ]]; }

# Visible top-level windows of the game: "ID X Y W H OVERRIDE NAME" each, absolute positions
# (the client area for managed windows); OVERRIDE is "yes" for windows the window manager
# leaves alone (menus, joke dialogs).
game_windows() {
    local id x y w h map override name
    for id in $(xdotool search --onlyvisible --class '^sinkwin$' 2>/dev/null); do
        read -r x y w h map override name < <(window_info "$id") || continue
        [[ $map == IsViewable ]] || continue
        echo "$id $x $y $w $h $override $name"
    done
}

# The joke dialogs: the game's windows outside the window manager's care with a title.
joke_dialogs() { game_windows | awk '$6 == "yes" && $7 != "sinkwin" && $7 != ""'; }

# Which of the game's six icons the picture file $1 shows, drawn over the colour $2: "NUMBER
# RMSE", the icon resource number whose artwork is closest, and how far it is (0 to 1).
closest_icon() {
    local picture=$1 background=$2 w h
    read -r w h < <(identify -format '%w %h\n' "$picture") || return 1
    local best='' best_score=2 number score
    for number in 128 164 165 166 168 167; do
        rsvg-convert -w "$w" -h "$h" "$GAME_ICONS/$number.svg" |
            convert - -background "$background" -flatten "$WORK/ref.png"
        score=$(compare -metric RMSE "$picture" "$WORK/ref.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
        if awk -v a="$score" -v b="$best_score" 'BEGIN { exit !(a < b) }'; then
            best=$number
            best_score=$score
        fi
    done
    echo "$best $best_score"
}

# Which of the game's six icons window $1 has as its window icon (see closest_icon): the
# largest picture of its _NET_WM_ICON (one ARGB number a pixel), drawn over white.
window_icon() {
    local size
    # shellcheck disable=SC2016 # xprop's format, not the shell's
    size=$(xprop -id "$1" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON | perl -e '
        my $line = <STDIN>; $line =~ s/^[^=]*=//; my @v = split /, */, $line;
        my ($at, $best) = (-1, 0);
        for (my $i = 0; $i + 1 < @v; $i += 2 + $v[$i] * $v[$i + 1]) {
            ($at, $best) = ($i, $v[$i]) if $v[$i] > $best;
        }
        exit 1 if $at < 0;
        my ($w, $h) = @v[$at, $at + 1];
        open(my $out, ">", $ARGV[0]) or exit 2;
        print $out pack("C*", map { (($_ >> 16) & 255, ($_ >> 8) & 255, $_ & 255, ($_ >> 24) & 255) }
            @v[$at + 2 .. $at + 1 + $w * $h]);
        print "${w}x$h\n";' "$WORK/window-icon.rgba") || return 1
    convert -size "$size" -depth 8 "rgba:$WORK/window-icon.rgba" -background white -flatten \
        "$WORK/window-icon.png" || return 1
    closest_icon "$WORK/window-icon.png" white
}
window_icon_is() { [[ $(window_icon "$1" | cut -d' ' -f1) == "$2" ]]; }

# Which of the game's six icons the notification area shows (see closest_icon), from the
# screen pixels of the icon; nothing while a joke dialog covers them.
shown_icon() {
    local x y w h
    read -r x y w h < <(tray_icon_geometry) || return 1
    area_clear $((x - 3)) "$y" $((w + 3)) "$h" || return 1
    import -display "$DISPLAY" -window root "$WORK/screen.png" || return 1
    convert "$WORK/screen.png" -crop "${w}x${h}+$x+$y" +repage "$WORK/icon.png"
    local background
    background=$(convert "$WORK/screen.png" -format "%[pixel:p{$((x - 3)),$((y + h / 2))}]" info:)
    closest_icon "$WORK/icon.png" "$background"
}
icon_is() { [[ $(shown_icon | cut -d' ' -f1) == "$1" ]]; }

# True when no joke dialog covers any of the screen area X Y W H ($1 to $4).
area_clear() {
    joke_dialogs | awk -v ax="$1" -v ay="$2" -v aw="$3" -v ah="$4" '
        $2 < ax + aw && ax < $2 + $4 && $3 < ay + ah && ay < $3 + $5 { covered = 1 }
        END { exit covered }'
}
# True when no joke dialog covers the screen point ($1, $2), so a click there reaches what
# lies below.
point_clear() { area_clear "$1" "$2" 1 1; }
# True when no joke dialog covers the icon.
icon_clear() {
    local ix iy iw ih
    read -r ix iy iw ih < <(tray_icon_geometry) || return 1
    point_clear $((ix + iw / 2)) $((iy + ih / 2))
}

# Opens the icon's menu with a right click on the icon.
open_tray_menu() {
    wait_for 20 icon_clear || fail "the icon stays covered by joke dialogs"
    local x y w h
    read -r x y w h < <(tray_icon_geometry) || fail "no icon in the notification area"
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    sleep 0.3 # a window that has just opened may still be taking the focus
    xdotool click 3
    wait_for 5 menu_open || fail "right click on the icon shows no menu"
}
# Popup menus are the game's untitled windows.
menus() { game_windows | awk '$6 == "yes" && $7 == "sinkwin" && $4 > 60'; }
menu_open() { [[ -n $(menus) ]]; }
menu_closed() { [[ -z $(menus) ]]; }

# The row (1-based, of $2 equal rows) of the popup window "$1" (ID X Y W H) whose check-mark
# column is darkest: the checked item.
checked_row() {
    local id x y w h rows=$2
    read -r id x y w h _ <<<"$1"
    import -display "$DISPLAY" -window root "$WORK/screen.png"
    local best=0 best_dark=-1 row dark top
    for ((row = 1; row <= rows; row++)); do
        top=$((y + 2 + (row - 1) * (h - 4) / rows))
        dark=$(convert "$WORK/screen.png" -crop "20x$(((h - 4) / rows))+$((x + 2))+$top" +repage \
            -colorspace Gray -threshold 25% -negate -format '%[fx:mean]' info:)
        if awk -v a="$dark" -v b="$best_dark" 'BEGIN { exit !(a > b) }'; then
            best=$row
            best_dark=$dark
        fi
    done
    echo "$best"
}

# Clicks row $2 (1-based, of $3 equal rows) of the popup window "$1".
click_row() {
    local id x y w h rows=$3
    read -r id x y w h _ <<<"$1"
    xdotool mousemove $((x + w / 2)) $((y + 2 + (h - 4) * (2 * $2 - 1) / (2 * rows))) click 1
}

# The text of the one-line field at dialog units ($2, $3, $4, $5) of the dialog window "$1"
# (ID X Y W H), copied as a player would: click into it, select all, copy. The clipboard is
# emptied first; the copy is awaited until it holds something (1 s at most: an empty field
# gives nothing).
copy_field() {
    local id x y w h
    read -r id x y w h _ <<<"$1"
    # Dialog units of the template font: 7 x 13 pixels per 4 x 8 units.
    local cx=$((x + ($2 + $4 / 2) * 7 / 4)) cy=$((y + ($3 + $5 / 2) * 13 / 8))
    # xclip stays behind as the clipboard's owner until the copy takes it over; it must not
    # keep the caller's output open, or $(copy_field ...) waits for it, for good when nothing
    # is copied.
    printf '' | xclip -selection clipboard >/dev/null 2>&1
    xdotool mousemove "$cx" "$cy" click 1
    keys_to "$id" ctrl+a ctrl+c
    wait_for 1 eval '[[ -n $(xclip -o -selection clipboard 2>/dev/null) ]]' || true
    xclip -o -selection clipboard 2>/dev/null
}

# Copies the fields of the game-over report window "$1" (ID X Y W H) into level_name, score,
# erased and code, and notes them.
copy_report_fields() {
    level_name=$(copy_field "$1" 60 5 55 10)
    score=$(copy_field "$1" 65 25 50 10)
    erased=$(copy_field "$1" 95 45 20 10)
    code=$(copy_field "$1" 70 65 45 10)
    note "report fields: level '$level_name' score '$score' erased '$erased' code '$code'"
}

# The window "ID X Y W H OVERRIDE NAME" of the game whose title is exactly $1.
window_titled() {
    game_windows | awk -v t="$1" '{ n = $7; for (i = 8; i <= NF; i++) n = n " " $i } n == t'
}

# The game-over report's title; report_shown: whether it is on the screen.
report_title="ゲームオーバー (>_<)"
report_shown() { [[ -n $(window_titled "$report_title") ]]; }

# Stops the game with the command given (unless the game is over already: then the report is
# up) and waits for the report; sets $report to its window line.
stop_for_report() {
    report_shown || "$@"
    wait_for 10 report_shown || fail "no game-over report"
    report=$(window_titled "$report_title")
}

# Waits for a joke dialog to come in from above the top edge and checks that it sinks. Sets
# sinking_dialog to the dialog's window line as it came in ("ID X Y W H OVERRIDE NAME").
expect_sinking_dialog() {
    local entered did dx dy dw dh dname now
    wait_for 40 eval 'entered=$(joke_dialogs | awk "\$3 < 0 && ++n == 1"); [[ -n $entered ]]' ||
        fail "no joke dialog came in from above the screen"
    sinking_dialog=$entered
    # shellcheck disable=SC2034 # did is read by the condition that wait_for evals
    read -r did dx dy dw dh _ dname <<<"$entered"
    note "joke dialog \"$dname\" ${dw}x${dh} at $dx,$dy"
    # (Erased or fallen already, it has no place: it has left.)
    wait_for 5 eval 'now=$(top_of "$did"); [[ -z $now ]] || ((now > dy))' ||
        fail "the joke dialog did not sink (y $dy, then $now)"
    note "it sank from y $dy to ${now:-beyond the screen}: $(shot sinking)"
}

# The levels as the menu and the report name them, easiest first.
levels=("めちゃかんたん" "かんたん" "ふつう" "むずい" "超人")

# Reads the open report ($report): it must show level $1 and a result whose code the score
# checker accepts. Sets level_name, score, erased and code (copy_report_fields) and level.
expect_report_verified() {
    local i
    copy_report_fields "$report"
    [[ $level_name == "$1" ]] || fail "the report shows level '$level_name', not $1"
    [[ $score =~ ^[0-9]+$ ]] || fail "score '$score' is not a plain decimal"
    [[ $erased =~ ^[0-9]+$ ]] || fail "erased count '$erased' is not a plain decimal"
    [[ $code =~ ^[0-9a-f]{8}$ ]] || fail "code '$code' is not 8 lowercase hexadecimal characters"
    level=0
    for i in "${!levels[@]}"; do [[ ${levels[$i]} == "$level_name" ]] && level=$((i + 1)); done
    "$SINKWIN_BIN_DIR/sinkwin-check" --level "$level" --score "$score" --erased "$erased" \
        --code "$code" || fail "sinkwin-check does not accept the report's code"
    note "sinkwin-check accepts level $level score $score erased $erased code $code"
}

# A dialog in view is erased by a click on its button (the plain kinds have one, in the middle
# at the bottom). A kind that this does not erase at once (a trap, the dial-up dialog) is left
# alone, and the next one is tried. Set erase_tried=" " before the first try.
erase_one() {
    local id x y w h
    read -r id x y w h _ < <(joke_dialogs |
        awk -v tried="$erase_tried" '$3 >= 20 && $3 + $5 < 650 && !index(tried, " " $1 " ")' |
        awk 'NR == 1') || return 1
    erase_tried+="$id "
    xdotool mousemove $((x + w / 2)) $((y + h - 20)) click 1
    wait_for 2 eval '[[ -z $(joke_dialogs | awk -v id="$id" "\$1 == id") ]]' && ! report_shown
}
