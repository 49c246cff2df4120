#!/usr/bin/env bash
# The fridge under real window managers (openbox, xfwm4) and under none, on a virtual X server: it stands where
# Kivak.ini says, undecorated and off the taskbar; it follows a drag; Shift+F10 opens its menu, whose "終了(&X)"
# saves the new place; Ctrl+L opens the food list, which the window manager closes.
# Usage: window_managers.sh path/to/kivak [openbox|xfwm4|none]...
set -euo pipefail

program=$(readlink -f "$1")
shift
source "$(dirname "$0")/session.sh"
under_session_bus "$0" "$program" "$@"
managers=("${@:-openbox xfwm4 none}")
read -r -a managers <<<"${managers[*]}"
need_tools Xvfb xdotool xwininfo xprop
for manager in "${managers[@]}"; do
    case "$manager" in openbox | xfwm4) need_tools "$manager" ;; esac
done
desktop_work_dir "$program"

geometry_is() { # x y width height of the window itself, inside any frame
    [ "$(xwininfo -id "$fridge" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
        /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')" = "$1" ]
}
visible_windows_are() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" = "$1" ]; }
undecorated() { # no frame extents, or all four zero
    local extents
    extents=$(xprop -id "$fridge" _NET_FRAME_EXTENTS)
    [[ "$extents" == *"not found"* || "$extents" == *"= 0, 0, 0, 0" ]]
}
skips_taskbar() { xprop -id "$fridge" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }

summary=()
for manager in "${managers[@]}"; do
    start_xvfb 800x600x24
    case "$manager" in
    openbox) openbox --sm-disable >/dev/null 2>&1 & started+=($!) ;;
    xfwm4) xfwm4 --sm-client-disable --compositor=off >/dev/null 2>&1 & started+=($!) ;;
    none) ;;
    *) fail "unknown window manager $manager" ;;
    esac
    wm_running() { [ "$manager" = none ] || xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    eventually wm_running || fail "$manager did not start"

    printf 'Left=300\r\nTop=200\r\n' >Kivak.ini
    rm -f Foods.kvk
    ./kivak 2>"stderr_$manager.txt" &
    pid=$!
    eventually fridge_shown || fail "$manager: no window appeared"
    eventually geometry_is "300 200 52 77" || fail "$manager: the fridge is not at its stored place: $(xwininfo -id "$fridge" -frame | grep -E 'Absolute|Width|Height')"
    undecorated || fail "$manager: decorated: $(xprop -id "$fridge" _NET_FRAME_EXTENTS)"
    eventually skips_taskbar || fail "$manager: on the taskbar: $(xprop -id "$fridge" _NET_WM_STATE)"
    if [ -n "${KIVAK_SCREENSHOTS:-}" ] && [ "$manager" != none ]; then
        xwd -root -silent >"$work/screen.xwd" &&
            python3 "$tests_dir/xwd.py" png "$work/screen.xwd" "$KIVAK_SCREENSHOTS/$manager.png" || true
    fi

    # Press at client (10,30) and move 40 right and 25 down.
    xdotool mousemove 311 231 mousedown 1
    xdotool mousemove 331 241
    xdotool mousemove 351 256
    eventually geometry_is "340 225 52 77" || fail "$manager: after the drag the fridge is at $(xwininfo -id "$fridge" | grep Absolute)"
    xdotool mouseup 1

    # The food list through Ctrl+L once a click has made the fridge active; the window manager closes it.
    xdotool mousemove 350 240 click 1 key ctrl+l
    eventually visible_windows_are 2 || fail "$manager: Ctrl+L showed no food list"
    if [ "$manager" != none ]; then
        foodlist=$(xdotool search --onlyvisible --pid "$pid" --name '^食品リスト$' | head -n 1)
        xdotool windowactivate --sync "$foodlist" key --clearmodifiers alt+F4 2>/dev/null || xdotool key alt+F4
        eventually visible_windows_are 1 || fail "$manager: the food list did not close"
        eventually geometry_is "340 225 52 77" || fail "$manager: the fridge moved when the food list closed"
    else
        kill -TERM "$pid"
        ends_with "$manager: after SIGTERM" 0
        cmp -s Kivak.ini <(printf 'Left=340\r\nTop=225\r\n') || fail "$manager: Kivak.ini holds $(od -c Kivak.ini | head -n 3)"
        summary+=("$manager")
        kill "${started[@]}" 2>/dev/null || true
        started=()
        continue
    fi

    # Shift+F10 opens the menu beside the fridge, wherever the pointer is; its mnemonic x ends the program.
    xdotool mousemove 700 500 mousemove 350 240 click 1 mousemove 700 500
    xdotool key shift+F10
    menu_open() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l | grep -qx 2; }
    eventually menu_open || fail "$manager: Shift+F10 opened no menu"
    xdotool key x
    ends_with "$manager: from its menu" 0
    cmp -s Kivak.ini <(printf 'Left=340\r\nTop=225\r\n') || fail "$manager: Kivak.ini holds $(od -c Kivak.ini | head -n 3)"
    [ -s Foods.kvk ] || fail "$manager: no food store written"
    summary+=("$manager")
    kill "${started[@]}" 2>/dev/null || true
    wait "${started[@]}" 2>/dev/null || true
    started=()
done

echo "PASS: ${summary[*]}: at 300,200 undecorated and off the taskbar, dragged to 340,225, Ctrl+L food list," \
    "Shift+F10 menu exit saving Left=340 Top=225"
