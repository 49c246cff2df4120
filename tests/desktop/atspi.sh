#!/usr/bin/env bash
# The fridge through AT-SPI, as a screen reader meets it, on a virtual X server in a private session bus: the
# fridge is a window named "冷蔵庫"; Ctrl+L opens the food list, whose toolbar buttons have names and whose
# first food row reads as its texts and its status in words.
# Usage: atspi.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
data=$(cd "$(dirname "$0")/../data/fridge" && pwd)
reader="$(cd "$(dirname "$0")" && pwd)/atspi.py"
# The system Python, which the distribution's pyatspi belongs to.
source "$(dirname "$0")/session.sh"
need_tools Xvfb xdotool dbus-run-session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    skip "python3-pyatspi is missing (apt-get install python3-pyatspi; make test-desktops installs it)"
under_session_bus "$0" "$program"
desktop_work_dir "$program"

start_xvfb 800x600x24

cp "$data/three_expired_foods.kvk" Foods.kvk
printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 ./kivak 2>stderr.txt &
pid=$!
eventually fridge_shown || fail "no window appeared"
/usr/bin/python3 "$reader" fridge
xdotool mousemove 110 110 click 1 key ctrl+l
/usr/bin/python3 "$reader" foodlist || fail "running: $(running && echo yes || echo no); $(cat stderr.txt)"
kill -TERM "$pid"
ends_with "after SIGTERM" 0
echo "PASS: AT-SPI: the fridge reads as a window named 冷蔵庫; the food list's buttons and a row with its status"
