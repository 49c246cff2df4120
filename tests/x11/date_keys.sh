#!/usr/bin/env bash
# The entry dialog's two date pickers with real keys under openbox, in a year/month/day locale (ja_JP) and a
# month/day/year one (en_US): a whole date typed with its separators lands field by field, the separator moving
# on where the digits did not, and Left and Right go from field to field, round the ends. The dates are read from
# the food store at the end.
# Usage: date_keys.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"
need_tools localedef
mkdir locales

# locale | purchase typed | then keys and typed | best-before typed | then keys and typed | stored texts
cases=(
    "ja_JP|2031/1/5|Left Left Right:7|2032/12/24|Right:2033|2031/07/05 2033/12/24"
    "en_US|1/5/2031|Left Left Right:7|12/24/2032|Right:11|01/07/2031 11/24/2032"
)
# keys_then_type "KEYS:TEXT": the keys one by one, then the text.
keys_then_type() {
    local key
    for key in ${1%%:*}; do
        xdotool key "$key"
        sleep 0.1
    done
    xdotool type --delay 80 "${1#*:}"
}
for case in "${cases[@]}"; do
    IFS='|' read -r locale purchase purchase_keys best_before best_before_keys stored <<<"$case"
    localedef -i "$locale" -f UTF-8 "locales/$locale.UTF-8" 2>/dev/null || skip "the locale $locale cannot be built here"
    rm -f Foods.kvk Kivak.ini
    open_food_list LOCPATH="$work/locales" LC_TIME="$locale.UTF-8"
    click_at "$list" 20 20
    dialog=$(focused_window '^食品の追加$') || fail "$locale: the add button opened no dialog with the keyboard"
    xdotool type --delay 80 "dated"
    # Tab enters the purchase picker on its first field.
    xdotool key Tab
    xdotool type --delay 80 "$purchase"
    keys_then_type "$purchase_keys"
    # The best-before box, then its picker.
    xdotool key Tab space Tab
    xdotool type --delay 80 "$best_before"
    keys_then_type "$best_before_keys"
    sleep 0.3
    [ -f "dates_$locale.png" ] || screenshot "dates_$locale.png" "$dialog"
    click_at "$dialog" 260 20 # 追加
    sleep 0.3
    xdotool key Escape
    eventually gone '^食品の追加$' || fail "$locale: Escape did not close the dialog"
    eventually active_is "$list" || fail "$locale: the food list did not get the keyboard back from the dialog"
    xdotool key alt+F4
    eventually gone '^食品リスト$' || fail "$locale: Alt+F4 did not close the food list"
    from_menu "$fridge" x
    ends_cleanly "$locale: from its menu"
    for text in $stored; do
        python3 -c 'import sys; sys.exit(sys.argv[1].encode() not in open("Foods.kvk", "rb").read())' "$text" ||
            fail "$locale: the store holds no $text: $(strings Foods.kvk | grep -E '[0-9]+/[0-9]+/' | head -n 4)"
    done
done
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: both pickers move by field with Left, Right and the separator, in y/m/d and m/d/y"
