#!/usr/bin/env bash
# A backup of a store just under the fridge's 256 MiB is itself well over it (pictures travel as base64): it
# restores from its file, and the store reads whole.
source "$(dirname "$0")/command_checks.bash"
exporter=$data/../../bench/near_cap_export.py
free=$(df --output=avail -k . | tail -1)
[ "$free" -ge $((800 * 1024)) ] || skip "$((free / 1024)) MB free here; the backup and the store take some 800 MB"
need_tools python3
python3 "$exporter" 950 >backup.json
[ "$(stat -c %s backup.json)" -gt $((256 << 20)) ] || fail "the backup is only $(stat -c %s backup.json) bytes"
mkdir a
run 0 "$foods" --folder a import --json backup.json
store=$(stat -c %s a/Foods.kvk)
[ "$store" -gt $((240 << 20)) ] && [ "$store" -le $((256 << 20)) ] || fail "the store is $store bytes"
run 0 "$foods" --folder a check
grep -q "reads whole: 0 foods, 0 icons" err || fail "check of the restored store said $(cat err)"
echo "PASS: a backup over 256 MiB of a store under it restores from its file"
