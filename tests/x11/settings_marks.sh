#!/usr/bin/env bash
# The settings file's own byte-order mark is the one first in the file; the same bytes anywhere else belong to
# their line, which the fridge neither takes for a key nor changes: a start and an ending keep the file as it was.
# Usage: settings_marks.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../xvfb_session.sh"
need_tools Xvfb xdotool xwininfo
start_xvfb
enter_work_dir "$program"
geometry_is() { [ "$(geometry_of "$fridge")" = "$1" ]; }

# Each file, then what an ending writes: the file's own mark goes (as ever), any other stays where it stands. Two
# marks first are the file's and its first line's; a marked line would be a key without its mark.
mark='\xef\xbb\xbf'
cases=(
    "$mark${mark}DefFood0=milk\r\nLeft=40\r\nTop=30\r\n${mark}Top=99\r\n"
    "$mark${mark}DefFood0=milk\r\nLeft=40\r\nTop=30\r\n${mark}Top=99\r\n"
    "${mark}Left=40\r\nTop=30\r\n$mark\r\n"
    "Left=40\r\nTop=30\r\n$mark\r\n"
    "Left=40\r\nTop=30\r\n${mark}Left=300\r\n${mark}DefFood0=egg\r\n"
    "Left=40\r\nTop=30\r\n${mark}Left=300\r\n${mark}DefFood0=egg\r\n"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    printf "${cases[i]}" >Kivak.ini
    cp Kivak.ini before.ini
    printf "${cases[i + 1]}" >expected.ini
    ./kivak &
    pid=$!
    eventually fridge_shown || fail "no window appeared for $(bytes_of before.ini)"
    eventually geometry_is "40 30 52 77" || fail "the fridge stands at '$(geometry_of "$fridge")' for $(bytes_of before.ini)"
    kill -TERM "$pid"
    ends_cleanly "after SIGTERM"
    cmp -s expected.ini Kivak.ini || fail "the file $(bytes_of before.ini) was saved as $(bytes_of Kivak.ini)"
done
echo "PASS: a byte-order mark after the file's own stays in its line, at start and at the end"
