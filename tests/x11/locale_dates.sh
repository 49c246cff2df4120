#!/usr/bin/env bash
# A store written under one locale and opened under another, with real keys and the pointer under openbox: foods
# added with both dates under the C locale (month first, m/d/yyyy) are shown under ja_JP (year first), and the
# other way round. Showing the list recomputes every food's status (its best-before text written anew in the
# format of the day), no box says a date is no date, and a double click on a food opens its entry dialog with its
# own purchase date, which "変更" then writes back in the new format. Read from the food store at the end.
# Usage: locale_dates.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"
need_tools localedef
mkdir locales
localedef -i ja_JP -f UTF-8 locales/ja_JP.UTF-8 2>/dev/null || skip "the locale ja_JP cannot be built here"
# Every variable a locale is read from, LC_ALL first, so that the caller's own cannot stand in for them.
locale_of() { echo "LOCPATH=$work/locales LC_ALL=$1 LC_TIME=$1 LANG=$1"; }

# As gestures.sh finds them: rows 19 pixels apart below the header; x=60 is on a name.
row_y() { echo $((66 + 19 * $1)); }
# add_dated NAME PURCHASE BEST-BEFORE: the add button, the name, both pickers typed field by field, then 追加.
add_dated() {
    click_at "$list" 20 20
    dialog=$(focused_window '^食品の追加$') || fail "the add button opened no dialog with the keyboard"
    xdotool type --delay 80 "$1"
    xdotool key Tab
    xdotool type --delay 80 "$2"
    xdotool key Tab space Tab
    xdotool type --delay 80 "$3"
    sleep 0.3
    click_at "$dialog" 260 20 # 追加
    xdotool key Escape
    eventually gone '^食品の追加$' || fail "Escape did not close the dialog"
    eventually active_is "$list" || fail "the food list did not get the keyboard back from the dialog"
}
no_date_box() { gone '^エラー$' && gone '^Zumelto$'; }
end_from_menu() {
    xdotool key alt+F4
    eventually gone '^食品リスト$' || fail "$1: Alt+F4 did not close the food list"
    from_menu "$fridge" x
    ends_cleanly "$1: from its menu"
}
store_has() { python3 -c 'import sys; sys.exit(sys.argv[1].encode() not in open("Foods.kvk", "rb").read())' "$1"; }
stored_dates() { strings Foods.kvk | grep -E '[0-9]+/[0-9]+/' | tr '\n' ' '; }

# Best-before dates far ahead, so that no start-up notice comes between.
# written under | typed: aa's purchase, best-before; bb's | stored | read under | stored after (aa's purchase
# changed through the dialog, both best-before texts recomputed, bb's purchase as it was)
cases=(
    "C.UTF-8|11/5/2025 12/24/2099 11/6/2025 1/2/2098|11/5/2025 12/24/2099 1/2/2098|ja_JP.UTF-8|2025/11/05 2099/12/24 2098/01/02 11/6/2025"
    "ja_JP.UTF-8|2025/11/5 2099/12/24 2025/11/6 2098/1/2|2025/11/05 2099/12/24 2098/01/02|C.UTF-8|11/5/2025 12/24/2099 1/2/2098 2025/11/06"
)
for case in "${cases[@]}"; do
    IFS='|' read -r writer typed stored reader after <<<"$case"
    read -r -a dates <<<"$typed"
    rm -f Foods.kvk Kivak.ini
    # shellcheck disable=SC2046
    open_food_list $(locale_of "$writer")
    add_dated aa "${dates[0]}" "${dates[1]}"
    add_dated bb "${dates[2]}" "${dates[3]}"
    end_from_menu "$writer"
    for text in $stored; do store_has "$text" || fail "under $writer the store holds no $text: $(stored_dates)"; done

    # shellcheck disable=SC2046
    open_food_list $(locale_of "$reader")
    no_date_box || fail "$writer to $reader: a box came up as the list opened"
    double_click_at "$list" 60 "$(row_y 0)"
    dialog=$(focused_window '^食品の編集$') ||
        fail "$writer to $reader: a double click opened no entry dialog (a box: $(no_date_box || echo yes))"
    [ -f "edit_$reader.png" ] || screenshot "edit_$reader.png" "$dialog"
    click_at "$dialog" 260 20 # 変更
    eventually gone '^食品の編集$' || fail "$writer to $reader: 変更 did not close the entry dialog"
    eventually active_is "$list" || fail "$writer to $reader: the food list did not get the keyboard back"
    no_date_box || fail "$writer to $reader: a box came up for the changed food"
    end_from_menu "$reader"
    for text in $after; do
        store_has "$text" || fail "$writer to $reader: the store holds no $text: $(stored_dates)"
    done
done
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: a store written under C opens under ja_JP and the other way round: every status recomputed, the" \
    "entry dialog shows a food's own dates"
