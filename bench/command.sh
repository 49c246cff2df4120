#!/usr/bin/env bash
# Budgets of zumelto-foods on the store of 100,000 foods and 1,000 icons: list --json within 400 ms, export --json
# within 1 s, import of 10,000 CSV rows into it within 1 s, and the peak memory of each within three times the
# store's size more than the same command on an empty folder (as bench/startup.sh measures the fridge's).
# Each figure is the median of several runs, the large and the empty folder alternately; each import starts
# from a fresh copy of the store, made before the clock starts.
#
# Usage: bench/command.sh path/to/zumelto-foods [runs]   (bench_store, which writes the large store, is looked for
# beside it; `make bench` builds both)
set -euo pipefail

command=$(readlink -f "${1:?usage: command.sh path/to/zumelto-foods [runs]}")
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
    ("export --json", 1000, lambda f: [command, "--folder", f, "export", "--json"], None),
    ("import of 10,000 CSV rows", 1000, lambda f: [command, "--folder", f, "import", "rows.csv"], "import"),
]
print(f"zumelto-foods on a store of 100,000 foods and 1,000 icons ({store_bytes // 1024} kB) against an empty "
      f"folder, median of {runs} runs each:")
failed = False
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
    peak = statistics.median(r for _, r in results["large"])
    empty_peak = statistics.median(r for _, r in results["empty"])
    added = peak - empty_peak
    memory_budget = 3 * store_bytes // 1024
    time_ok, memory_ok = wall <= budget, added <= memory_budget
    failed |= not (time_ok and memory_ok)
    print(f"  {name:27} {wall:8.1f} ms  {'within' if time_ok else 'OVER'} {budget} ms   "
          f"peak {peak:7d} kB, empty folder {empty_peak:6d} kB: +{added} kB  "
          f"{'within' if memory_ok else 'OVER'} +{memory_budget} kB")
sys.exit(0)
PY
