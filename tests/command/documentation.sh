#!/usr/bin/env bash
# The command's three descriptions say the same: `--help`, the manual page and the README's summary. Every
# subcommand that the top-level help lists has its own help, a synopsis and an entry in the manual, and an example
# in the README (in its section on the command, or where the README tells of what the subcommand deals with); the options of each subcommand's help are those its synopsis and entry name, and the README
# uses no other; an option that takes one of a few values (as the command's own refusal of a wrong one lists
# them) names every one of them in the help, in the manual's entry, and wherever the README mentions it.
# Nothing here names a subcommand: a new one needs only its help, its manual entry and a README example.
# Usage: documentation.sh path/to/zumelto-foods
set -euo pipefail

foods=$(readlink -f "$1")
source "$(dirname "$0")/../lib/common.bash"
need_tools python3
# The manual as built, with the build's version in it, beside the command.
manual=$(dirname "$foods")/zumelto-foods.1
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
[ -f "$manual" ] || fail "no manual page beside the command: $manual"

python3 - "$foods" "$manual" "$readme" <<'PY'
import re, subprocess, sys, tempfile

foods, manual_path, readme_path = sys.argv[1:]
GLOBAL = {"--folder", "--help", "--version"}
faults = []

def run(*args):
    with tempfile.TemporaryDirectory() as empty:
        done = subprocess.run([foods, "--folder", empty, *args], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr

def options(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text))

# ---- --help: the subcommands, each with its own help and options.
status, top = run("--help")
if status != 0:
    sys.exit(f"FAIL: --help ended with {status}: {top}")
listed = re.search(r"COMMAND is one of:\n((?:  \S.*\n)+)", top)
if not listed:
    sys.exit(f"FAIL: --help lists no commands: {top}")
commands = [line.split()[0] for line in listed.group(1).splitlines()]
helps = {}
for name in commands:
    status, text = run(name, "--help")
    if status != 0 or not text.startswith(f"Usage: zumelto-foods {name}"):
        faults.append(f"'{name} --help' ended with {status} and said: {text[:200]}")
    helps[name] = text

# The values an option takes, from the command's refusal of one it does not: "--status takes a, b or c, not ...".
def values_of(name, option):
    status, text = run(name, option, "no-such-value")
    found = re.search(re.escape(option) + r" takes ((?:[\w-]+, )*[\w-]+ or [\w-]+), not", text)
    return re.split(r", | or ", found.group(1)) if found else []

# ---- The manual: its synopsis and its entries, roff taken out.
def plain(roff):
    text = re.sub(r"\\f[BIRP]", "", roff).replace("\\-", "-").replace('" | "', "|")
    lines = [re.sub(r"^\.(?:B|I|BR|RB|IR|RI)\s+", "", line) for line in text.splitlines()]
    return "\n".join(line for line in lines if not re.match(r"^\.(?:br|PP|TP|nf|fi)$", line))

manual = open(manual_path, encoding="utf-8").read()
sections = dict(re.findall(r"^\.SH (\S+)\n(.*?)(?=^\.SH |\Z)", manual, re.M | re.S))
synopsis = {}
for block in sections.get("SYNOPSIS", "").split(".br\n"):
    words = re.findall(r"^\.B (\S+)$", block, re.M)
    named = [w for w in words if w != "zumelto-foods"]
    if named:
        synopsis[named[0]] = plain(block)
entries = {}
for entry in sections.get("COMMANDS", "").split(".TP\n")[1:]:
    head = re.match(r"\.B (\S+)", entry)
    if head:
        entries[head.group(1)] = plain(entry)
for name in commands:
    if name not in synopsis:
        faults.append(f"the manual's synopsis lacks {name}")
    if name not in entries:
        faults.append(f"the manual has no entry for {name}")
for name in set(synopsis) | set(entries):
    if name not in commands:
        faults.append(f"the manual describes {name}, which --help does not list")

for name in commands:
    own = options(helps[name]) - GLOBAL
    described = options(synopsis.get(name, "") + "\n" + entries.get(name, "")) - GLOBAL
    if own != described:
        faults.append(f"{name}: --help has the options {sorted(own)}, the manual {sorted(described)}")
    for option in sorted(own):
        for value in values_of(name, option):
            for where, text in (("--help", helps[name]), ("the manual's entry", entries.get(name, ""))):
                if not re.search(r"(?<![\w-])" + re.escape(value) + r"(?![\w-])", text):
                    faults.append(f"{name} {option} takes {value}, which {where} does not name")

# ---- The README, where its section on the command sums it up and others show a subcommand where it belongs
# (the kept stores beside the files): in units of a code line or a paragraph of prose.
readme = open(readme_path, encoding="utf-8").read()
if not re.search(r"^## [^\n]*zumelto-foods", readme, re.M):
    sys.exit("FAIL: the README has no section on zumelto-foods")
units, in_code, paragraph = [], False, []
for line in readme.splitlines():
    if line.startswith("```"):
        in_code = not in_code
        continue
    if in_code:
        units.append(line)
    elif line.strip():
        paragraph.append(line)
    else:
        units.append(" ".join(paragraph))
        paragraph = []
units.append(" ".join(paragraph))
examples = {}
for unit in units:
    for used in re.finditer(r"zumelto-foods((?:\s+--folder\s+\S+)?)\s+([a-z]+)((?:\s+[^\s#`)|;]+)*)", unit):
        name = used.group(2)
        if name in commands:
            examples.setdefault(name, []).append(used.group(3))
for name in commands:
    if name not in examples:
        faults.append(f"the README has no example of {name} (a line 'zumelto-foods {name} ...')")
    for arguments in examples.get(name, []):
        for option in options(arguments) - GLOBAL - options(helps[name]):
            faults.append(f"the README uses '{name} {option}', which '{name} --help' does not have")
for name in commands:
    for option in sorted(options(helps[name]) - GLOBAL):
        values = values_of(name, option)
        for unit in units:
            if values and re.search(re.escape(option) + r"(?![\w-])", unit):
                missing = [v for v in values if not re.search(r"(?<![\w-])" + re.escape(v) + r"(?![\w-])", unit)]
                if missing:
                    faults.append(f"the README's '{unit.strip()[:70]}' names {option} without {', '.join(missing)}")

if faults:
    print("FAIL: the command's descriptions disagree:")
    for fault in faults:
        print("  " + fault)
    sys.exit(1)
print(f"PASS: --help, the manual and the README agree on {', '.join(commands)} and their options")
PY
