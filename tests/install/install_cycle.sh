#!/usr/bin/env bash
# make install, autostart, autostart-off and uninstall into a temporary home and prefix: the program keeps its
# files beside itself when started through the command on PATH, zumelto-foods on PATH finds them from any folder
# and has its man page, the installed programs are stripped, the desktop entry and metadata validate, uninstall
# needs nothing of the build folder (as after make clean), and the user's Kivak.ini and Foods.kvk survive it
# together with their folder. The build folder's own install manifest is left as it was.
#
# Usage: install_cycle.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=${1:?usage: install_cycle.sh SOURCE_DIR BUILD_DIR}
build_dir=$(readlink -f "${2:?usage: install_cycle.sh SOURCE_DIR BUILD_DIR}")
source "$source_dir/tests/lib/common.bash"
need_tools desktop-file-validate appstreamcli
temp=$(mktemp -d)
scratch+=("$temp")

export HOME=$temp/home
export XDG_DATA_HOME=$HOME/.local/share
# Elsewhere than ~/.config, to see that autostart follows it.
export XDG_CONFIG_HOME=$temp/config
export XDG_CACHE_HOME=$temp/cache XDG_STATE_HOME=$temp/state XDG_RUNTIME_DIR=$temp/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
local_dir=$HOME/.local
program_dir=$local_dir/lib/zumelto
entry=$XDG_DATA_HOME/applications/kivak.desktop
metainfo=$XDG_DATA_HOME/metainfo/io.github.zumelto.kivak.metainfo.xml
autostart_entry=$XDG_CONFIG_HOME/autostart/zumelto.desktop

make_target() { make --no-print-directory -C "$source_dir" BUILD="$build_dir" PREFIX="$local_dir" RUN_DIR="$temp/run" "$@"; }
# The checkout's own manifest, which a plain `cmake --install` writes and the tests must leave alone.
checkout_manifest() { [ ! -e "$build_dir/install_manifest.txt" ] || stat -c '%Y %s' "$build_dir/install_manifest.txt"; }
manifest_before=$(checkout_manifest)

# Starts the command as a person would, lets it come up, then ends it the way a session does, which saves.
run_and_end_session() {
    QT_QPA_PLATFORM=offscreen PATH=$local_dir/bin:$PATH zumelto >"$temp/program.log" 2>&1 &
    pid=$!
    # SIGTERM saves only once the program catches it; before that it would just end it.
    local caught=0
    for _ in $(seq 300); do
        local mask
        mask=$(awk '/^SigCgt:/ {print $2}' /proc/"$pid"/status 2>/dev/null) || break
        if [ -n "$mask" ] && (((16#$mask >> 14) & 1)); then
            caught=1
            break
        fi
        sleep 0.1
    done
    [ "$caught" = 1 ] || fail "the installed program never came up: $(cat "$temp/program.log")"
    kill -TERM "$pid"
    wait "$pid" || fail "the installed program ended with status $?"
    pid=
}

# ---- install -------------------------------------------------------------------------------------------------
# With ~/.local/bin off PATH, as on many a fresh account: make install says so.
PATH=$(tr ':' '\n' <<<"$PATH" | grep -vxF "$local_dir/bin" | paste -sd:) make_target install >"$temp/install.log" 2>&1 ||
    fail "make install: $(cat "$temp/install.log")"
grep -qF "$local_dir/bin is not on your PATH" "$temp/install.log" || fail "make install did not say that $local_dir/bin is not on PATH"
grep -qF "man -l $local_dir/share/man/man1/zumelto-foods.1" "$temp/install.log" ||
    fail "make install did not say where the manual is: $(cat "$temp/install.log")"
PATH=$local_dir/bin:$PATH make_target install >"$temp/install.log" 2>&1 || fail "make install: $(cat "$temp/install.log")"
! grep -q "not on your PATH" "$temp/install.log" || fail "make install complains of PATH although $local_dir/bin is on it"
[ -x "$program_dir/kivak" ] && [ ! -L "$program_dir/kivak" ] || fail "no program in $program_dir"
[ "$(readlink -f "$local_dir/bin/zumelto")" = "$program_dir/kivak" ] || fail "zumelto does not lead to the program"
[ "$(readlink -f "$local_dir/bin/zumelto-foods")" = "$program_dir/zumelto-foods" ] ||
    fail "zumelto-foods does not lead to the command beside the program"
man_page=$XDG_DATA_HOME/man/man1/zumelto-foods.1
[ -f "$man_page" ] || fail "no man page"
if command -v man >/dev/null; then
    rendered=$(man -l "$man_page" 2>&1 | tr -s " ")
    [[ $rendered == *"zumelto-foods - list, export, import, restore and check"* ]] || fail "the man page does not read"
fi
for icon in 16x16 32x32; do
    [ -f "$XDG_DATA_HOME/icons/hicolor/$icon/apps/kivak.png" ] || fail "no $icon icon"
done
# The menu entry needs no PATH: it names the program as the autostart entry does.
grep -qxF "Exec=\"$local_dir/bin/zumelto\"" "$entry" || fail "the desktop entry starts $(grep '^Exec=' "$entry")"
validate() { # what file command...: quiet unless it fails
    local what=$1 file=$2 output
    shift 2
    output=$("$@" "$file" 2>&1) || fail "$what does not validate: $output"
}
validate "desktop entry" "$entry" desktop-file-validate
validate "metadata" "$metainfo" appstreamcli validate --no-net
record=$program_dir/installed-files.txt
installed=$(sort "$record")
[ "$(grep -c . <<<"$installed")" = 10 ] || fail "the record does not list the nine files and itself: $installed"
while IFS= read -r file; do
    [ -e "$file" ] || [ -L "$file" ] || fail "the record lists $file, which is not there"
done <<<"$installed"
if command -v readelf >/dev/null; then
    for program in kivak zumelto-foods; do
        ! readelf -S "$program_dir/$program" | grep -qE '\.(symtab|debug_info)' || fail "the installed $program is not stripped"
    done
else
    echo "stripping not checked: readelf is missing"
fi

run_and_end_session
for file in Kivak.ini Foods.kvk; do
    [ -f "$program_dir/$file" ] || fail "no $file beside the installed program: $(ls -A "$program_dir")"
    [ ! -e "$local_dir/bin/$file" ] || fail "$file was written beside the link"
done
# The command on PATH, from another folder, reads the files the program wrote beside itself.
mkdir "$temp/elsewhere"
(cd "$temp/elsewhere" && PATH=$local_dir/bin:$PATH zumelto-foods check) >"$temp/check.log" 2>&1 ||
    fail "zumelto-foods check from another folder: $(cat "$temp/check.log")"
grep -qF "$program_dir/Foods.kvk: reads whole: 0 foods" "$temp/check.log" ||
    fail "zumelto-foods looked elsewhere: $(cat "$temp/check.log")"
printf 'name,purchase,best-before,memo\nmilk,2026-12-01,,\n' >"$temp/elsewhere/milk.csv"
(cd "$temp/elsewhere" && PATH=$local_dir/bin:$PATH zumelto-foods import milk.csv && PATH=$local_dir/bin:$PATH zumelto-foods list --csv) \
    >"$temp/list.log" 2>&1 || fail "zumelto-foods import from another folder: $(cat "$temp/list.log")"
grep -qx ',,milk,2026-12-01,,' "$temp/list.log" || fail "the installed command's import is missing: $(cat "$temp/list.log")"
[ ! -e "$temp/elsewhere/Foods.kvk" ] || fail "zumelto-foods wrote a store into the current folder"
echo "Left=7" >>"$program_dir/Kivak.ini"
cp "$program_dir/Kivak.ini" "$program_dir/Foods.kvk" "$temp/"

# ---- autostart -----------------------------------------------------------------------------------------------
make_target autostart >/dev/null
[ -f "$autostart_entry" ] || fail "no autostart entry in $XDG_CONFIG_HOME"
[ ! -e "$HOME/.config/autostart/zumelto.desktop" ] || fail "autostart ignored XDG_CONFIG_HOME"
validate "autostart entry" "$autostart_entry" desktop-file-validate
exec_line=$(sed -n 's/^Exec=//p' "$autostart_entry")
[ "$exec_line" = "\"$local_dir/bin/zumelto\"" ] || fail "autostart starts $exec_line"
make_target autostart-off >/dev/null
[ ! -e "$autostart_entry" ] || fail "autostart-off left the entry"
# Left in place, it would start a program that uninstall removes.
make_target autostart >/dev/null

# ---- uninstall -----------------------------------------------------------------------------------------------
# As after make clean: no build folder at all.
make_target uninstall BUILD="$temp/cleaned" >"$temp/uninstall.log"
[ ! -e "$autostart_entry" ] || fail "uninstall left the autostart entry"
grep -qxF "Kept your Kivak.ini and Foods.kvk in $program_dir/" "$temp/uninstall.log" ||
    fail "uninstall did not say where the user's files are kept: $(cat "$temp/uninstall.log")"
while IFS= read -r file; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "uninstall left $file"
done <<<"$installed"
cmp -s "$temp/Kivak.ini" "$program_dir/Kivak.ini" || fail "uninstall changed Kivak.ini"
cmp -s "$temp/Foods.kvk" "$program_dir/Foods.kvk" || fail "uninstall changed Foods.kvk"
# The import kept the day's earlier list in backups/: the user's too, so it stays.
grep -qxF "Kept your earlier lists in $program_dir/backups/" "$temp/uninstall.log" ||
    fail "uninstall did not say it kept the earlier lists: $(cat "$temp/uninstall.log")"
left=$(cd "$HOME" && find . \( -type f -o -type l \) -not -path './.local/lib/zumelto/backups/*' | sort)
[ "$left" = $'./.local/lib/zumelto/Foods.kvk\n./.local/lib/zumelto/Kivak.ini' ] || fail "uninstall left: $left"
[ -n "$(ls -A "$program_dir/backups")" ] || fail "uninstall removed the earlier lists"

# Without the user's files the program's folder goes too.
rm -r "$program_dir/Kivak.ini" "$program_dir/Foods.kvk" "$program_dir/backups"
make_target install >/dev/null
make_target uninstall >"$temp/uninstall.log"
[ ! -e "$program_dir" ] || fail "uninstall left the empty $program_dir"
! grep -q "Kept" "$temp/uninstall.log" || fail "uninstall claims to keep files that are not there"
[ "$(checkout_manifest)" = "$manifest_before" ] || fail "the build folder's install_manifest.txt changed"
# Nothing installed, nothing to remove, and that is no failure.
make_target uninstall >"$temp/uninstall.log" || fail "uninstall with nothing installed failed: $(cat "$temp/uninstall.log")"
grep -qF "Nothing to remove" "$temp/uninstall.log" || fail "uninstall with nothing installed said: $(cat "$temp/uninstall.log")"
echo "install, autostart, autostart-off and uninstall: ok"
