#!/usr/bin/env bash
# Budgets of zumelto-foods on the store of 100,000 foods and 1,000 icons: list --json within 400 ms, list in
# aligned columns within 600 ms and 1.5 times list --json, export --json within 1 s and twice list --json, import
# of 10,000 CSV rows into it within 1 s, and the peak memory of each within three times the store's size more
# than the same command on an empty folder (as bench/startup.sh measures the fridge's).
# Then the inputs an import refuses (endless, oversized, multiplying), each within 1 s and a peak memory within
# three times its size more than an empty import's; and restores of a backup (the large store's, and one of a
# store just under the fridge's 256 MiB whose export is over it), each within three times the new store's size.
# Last, a store of many small foods (5.8 million of one letter, near the fridge's 256 MiB): its CSV import into an
# empty folder and the restore of its backup each within three times the new store, `list` within three times the
# store, all beside the same command on an empty folder.
# Each figure is the median of several runs, the large and the empty folder alternately; each import starts
# from a fresh copy of the store, made before the clock starts.
#
# Usage: bench/command.sh path/to/zumelto-foods [runs]   (bench_store, which writes the large store, is looked for
# beside it; `make bench` builds both)
set -euo pipefail

command=$(readlink -f "${1:?usage: command.sh path/to/zumelto-foods [runs]}")
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-7}
store_writer=$(dirname "$command")/bench_store
[ -x /usr/bin/time ] || {
    echo "GNU time is missing: apt-get install time"
    exit 1
}
[ -x "$store_writer" ] || {
    echo "no $store_writer: configure with -DKIVAK_BENCH=ON and build bench_store"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir large empty import-large import-empty
"$store_writer" --write-store large/Foods.kvk
store_bytes=$(stat -c %s large/Foods.kvk)
# The large store's dates are year-first: a Japanese short date format reads them all (no warning per food).
japanese_dates=()
if localedef -i ja_JP -f UTF-8 "$work/ja_JP.UTF-8" 2>/dev/null; then
    japanese_dates=(LOCPATH="$work" LC_TIME=ja_JP.UTF-8)
else
    echo "note: no ja_JP locale could be made (apt-get install locales); every date is warned about"
fi
python3 - <<'PY'
import csv
with open("rows.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(["name", "purchase", "best-before", "memo"])
    for i in range(10000):
        w.writerow([["牛乳", "ﾁｰｽﾞ", "りんご", "Egg"][i % 4] + str(i), "2026-12-01", "2026-12-2%d" % (i % 10) if i % 3 else "", "ﾒﾓ"])
PY

# The median wall time and peak resident memory of each case in each folder.
env "${japanese_dates[@]}" python3 - "$command" "$runs" "$store_bytes" <<'PY'
import os, resource, shutil, statistics, subprocess, sys, time

command, runs, store_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def measure(args, setup=None):
    if setup:
        setup()
    # GNU time reports the command's own peak resident size; a child of this script would start as large as
    # the Python interpreter.
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak.txt"] + args, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    wall = (time.perf_counter() - start) * 1000
    with open("peak.txt") as f:
        return wall, int(f.read().split()[-1])

def fresh(folder, store):
    def setup():
        target = os.path.join(folder, "Foods.kvk")
        if os.path.exists(target):
            os.remove(target)
        if store:
            shutil.copyfile(store, target)
    return setup

cases = [
    ("list --json", 400, lambda f: [command, "--folder", f, "list", "--json"], None),
    ("list", 600, lambda f: [command, "--folder", f, "list"], None),
    ("export --json", 1000, lambda f: [command, "--folder", f, "export", "--json"], None),
    ("import of 10,000 CSV rows", 1000, lambda f: [command, "--folder", f, "import", "rows.csv"], "import"),
]
print(f"zumelto-foods on a store of 100,000 foods and 1,000 icons ({store_bytes // 1024} kB) against an empty "
      f"folder, median of {runs} runs each:")
failed = False
walls = {}
for name, budget, args, kind in cases:
    folders = {"large": "large", "empty": "empty"}
    if kind == "import":
        folders = {"large": "import-large", "empty": "import-empty"}
    setups = {"large": fresh(folders["large"], "large/Foods.kvk") if kind else None,
              "empty": fresh(folders["empty"], None) if kind else None}
    for which in ("large", "empty"):
        measure(args(folders[which]), setups[which])  # warm the caches
    results = {"large": [], "empty": []}
    for _ in range(runs):
        for which in ("large", "empty"):
            results[which].append(measure(args(folders[which]), setups[which]))
    wall = statistics.median(w for w, _ in results["large"])
    walls[name] = wall
    peak = statistics.median(r for _, r in results["large"])
    empty_peak = statistics.median(r for _, r in results["empty"])
    added = peak - empty_peak
    memory_budget = 3 * store_bytes // 1024
    time_ok, memory_ok = wall <= budget, added <= memory_budget
    failed |= not (time_ok and memory_ok)
    print(f"  {name:27} {wall:8.1f} ms  {'within' if time_ok else 'OVER'} {budget} ms   "
          f"peak {peak:7d} kB, empty folder {empty_peak:6d} kB: +{added} kB  "
          f"{'within' if memory_ok else 'OVER'} +{memory_budget} kB")
# The same foods in other shapes cost little more than the plainest one: the aligned columns within 1.5 times
# list --json, the whole backup within twice.
for name, most in (("list", 1.5), ("export --json", 2.0)):
    ratio = walls[name] / walls["list --json"]
    print(f"  {name:27} {ratio:8.2f} times list --json, {'within' if ratio <= most else 'OVER'} {most}")
sys.exit(0)
PY

# ---- Refusals and restores (COMMAND_BENCH_STORE_ONLY=1 stops before them, for a build without their limits)
[ -z "${COMMAND_BENCH_STORE_ONLY:-}" ] || exit 0
"$command" --folder large export --json >large-backup.json
"$command" --folder empty export --json >empty.json
python3 - "$command" "$here/near_cap_export.py" <<'PY'
import os, shutil, statistics, subprocess, sys, time

command, near_cap = sys.argv[1], sys.argv[2]

def measure(shell, folder):
    """Wall time (ms), peak resident size (kB) and exit status of one shell line run on a fresh folder."""
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    start = time.perf_counter()
    done = subprocess.run(["bash", "-c", f"/usr/bin/time -f %M -o peak.txt {shell}"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, env=dict(os.environ, F=folder, C=command))
    wall = (time.perf_counter() - start) * 1000
    with open("peak.txt") as f:
        return wall, int(f.read().split()[-1]), done.returncode

def median_of(shell, folder, runs):
    results = [measure(shell, folder) for _ in range(runs)]
    return (statistics.median(r[0] for r in results), statistics.median(r[1] for r in results), results[0][2])

# Inputs an import refuses.
with open("commas.csv", "w") as f:
    f.write("name,purchase\n" + "," * (50 << 20) + "\n")
with open("braces.json", "w") as f:
    f.write('{"format":"zumelto-foods export","version":1,"foods":[' + "{}," * ((50 << 20) // 3) + "{}]}")
with open("long-field.csv", "w") as f:
    f.write("name,purchase\n" + "x" * (100 << 20) + ",2026-12-01\n")
with open("endless-rows.csv", "w") as f:  # 1 GB of rows that are foods: refused once no store could hold them
    row = "milk,2026-12-01,2026-12-20,a memo\n" * 1024
    f.write("name,purchase,best-before,memo\n")
    for _ in range((1 << 30) // len(row)):
        f.write(row)
with open("one-letter.csv", "w") as f:  # foods whose store would be just over the cap, today's date in each
    f.write("name,purchase,best-before,memo\n" + "a,,,\n" * 6000000)
os.truncate("over-cap.json", 0) if os.path.exists("over-cap.json") else open("over-cap.json", "w").close()
os.truncate("over-cap.json", 4 << 30)
subprocess.run(["python3", near_cap, "1100", "--tiny"], stdout=open("store-over-cap.json", "w"), check=True)

refusals = [
    ("yes | import - (CSV)", "bash -c 'yes | $C --folder $F import -'", None),
    ("yes | import --json -", "bash -c 'yes | $C --folder $F import --json -'", None),
    ("4 GiB file over the cap", "$C --folder $F import --json over-cap.json", None),
    ("50 MB of commas in a row", "$C --folder $F import commas.csv", "commas.csv"),
    ("50 MB of {} in JSON", "$C --folder $F import --json braces.json", "braces.json"),
    ("a 100 MB CSV field", "$C --folder $F import long-field.csv", "long-field.csv"),
    ("1 GB CSV on standard input", "bash -c '$C --folder $F import - <endless-rows.csv'", "endless-rows.csv"),
    ("a store over 256 MiB", "$C --folder $F import --json store-over-cap.json", "store-over-cap.json"),
    ("yes '' | import - (CSV)", "bash -c \"yes '' | $C --folder $F import -\"", None),
    ("endless bad rows, stdin", "bash -c '{ echo name,purchase; yes milk,soon; } | $C --folder $F import -'", None),
    ("6 million one-letter rows", "$C --folder $F import one-letter.csv", "one-letter.csv"),
]
empty_wall, empty_peak, _ = median_of("$C --folder $F import --json empty.json", "r", 5)
print(f"\nRefused inputs, against an empty import ({empty_wall:.1f} ms, {empty_peak} kB), median of 3 runs:")
for name, shell, sized in refusals:
    wall, peak, status = median_of(shell, "r", 3)
    size = os.path.getsize(sized) // 1024 if sized else None
    added = peak - empty_peak
    memory = (f"+{added} kB, {'within' if added <= 3 * size else 'OVER'} +{3 * size} kB" if size is not None
              else f"+{added} kB")
    print(f"  {name:27} {wall:8.1f} ms  {'within' if wall <= 1000 else 'OVER'} 1000 ms   peak {peak:7d} kB: {memory}"
          f"{'' if status == 1 else f'  (EXIT STATUS {status}, NOT REFUSED)'}")

# Restores of a backup.
subprocess.run(["python3", near_cap, "950"], stdout=open("near-cap.json", "w"), check=True)
print("\nRestores of a backup (import --json into an empty folder), one run each:")
for name, backup in [("the large store's backup", "large-backup.json"), ("a backup over 256 MiB", "near-cap.json")]:
    wall, peak, status = measure(f"$C --folder $F import --json {backup}", "restore")
    store = os.path.getsize("restore/Foods.kvk") // 1024 if status == 0 else 0
    added = peak - empty_peak
    print(f"  {name:27} {wall:8.1f} ms   backup {os.path.getsize(backup) // 1024} kB, store {store} kB   "
          f"peak {peak} kB: +{added} kB  {'within' if status == 0 and added <= 3 * store else 'OVER'} +{3 * store} kB"
          f"{'' if status == 0 else f'  (EXIT STATUS {status})'}")
PY

# ---- Many small foods: a store near the cap of 5.8 million foods of one letter, made by the CSV import measured.
python3 - "$command" <<'PY'
import os, shutil, subprocess, sys, time

command = sys.argv[1]
with open("small-foods.csv", "w") as f:
    f.write("name,purchase,best-before,memo\n")
    rows = "".join("%s,2026-12-01,,\n" % chr(97 + i % 26) for i in range(1000))
    for _ in range(5800):
        f.write(rows)

def measure(args, folder, fresh=True):
    if fresh:
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak.txt"] + args, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    wall = (time.perf_counter() - start) * 1000
    with open("peak.txt") as f:
        return wall, int(f.read().split()[-1]), done.returncode

def report(name, wall, peak, empty_peak, store_kb, status):
    added = peak - empty_peak
    ok = status == 0 and added <= 3 * store_kb
    # A budget is met with a fifth to spare: at most 2.4 times the store.
    spare = status == 0 and added <= 3 * store_kb * 4 // 5
    times = f"{added / store_kb:.2f}x" if store_kb else "-"
    print(f"  {name:27} {wall:8.1f} ms   store {store_kb} kB   peak {peak} kB, empty {empty_peak} kB: +{added} kB "
          f"({times})  {'within' if ok else 'OVER'} +{3 * store_kb} kB"
          f"{', a fifth to spare' if spare else (', NOT a fifth to spare' if ok else '')}"
          f"{'' if status == 0 else f'  (EXIT STATUS {status})'}")

print("\nA store of 5.8 million small foods, one run each, against the same command on an empty folder:")
with open("one-food.csv", "w") as f:
    f.write("name\nmilk\n")
_, empty_import, _ = measure([command, "--folder", "e", "import", "one-food.csv"], "e")
wall, peak, status = measure([command, "--folder", "small", "import", "small-foods.csv"], "small")
store_kb = os.path.getsize("small/Foods.kvk") // 1024 if status == 0 else 0
report("CSV import into an empty", wall, peak, empty_import, store_kb, status)
_, empty_list, _ = measure([command, "--folder", "e", "list"], "e")
wall, peak, status = measure([command, "--folder", "small", "list"], "small", fresh=False)
report("list", wall, peak, empty_list, store_kb, status)
with open("small-backup.json", "w") as out:
    subprocess.run([command, "--folder", "small", "export", "--json"], stdout=out, check=True)
with open("empty-backup.json", "w") as out:
    subprocess.run([command, "--folder", "e", "export", "--json"], stdout=out, check=True)
_, empty_restore, _ = measure([command, "--folder", "e", "import", "--json", "empty-backup.json"], "e")
wall, peak, status = measure([command, "--folder", "restore", "import", "--json", "small-backup.json"], "restore")
report("restore of its backup", wall, peak, empty_restore, store_kb, status)
PY
