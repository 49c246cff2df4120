#!/usr/bin/env python3
"""Windows' Japanese (0x411) sort weights of every code page 932 character, read from the platform itself.

Runs where Wine and MinGW-w64 are installed (never in CI):
    tools/collation/generate.py table     writes src/core/text/windows_collation_table.inc
    tools/collation/generate.py fixture   writes tests/data/collation/names_in_windows_order.txt
    tools/collation/generate.py check DIR writes DIR/pairs.txt, a larger table of pairs and Wine's verdicts,
                                          for collation_check (tools/collation/check_pairs.cpp)

Each character's raw weights (script, primary, diacritic, case) are recovered from LCMapStringA sort keys of the
character alone, followed by a known suffix, and after a kana; a model of the key's assembly then rebuilds Wine's
sort key of random texts byte for byte, which proves the weights before they are written.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TABLE = os.path.join(ROOT, "src/core/text/windows_collation_table.inc")
NAMES = os.path.join(HERE, "names.txt")
FIXTURE = os.path.join(ROOT, "tests/data/collation/names_in_windows_order.txt")

UNSORTABLE, NONSPACE, EXPANSION, EASTASIA, PUNCTUATION, KANA = 0, 1, 2, 3, 6, 0x22
PUA_FIRST, PUA_LAST = 0xA9, 0xAF
EXTRA_IGNORED = (0xC6, 0x03, 0xE4, 0xC5)

# The suffix of every probe: an upper-case letter (a case weight above the default), a voiced kana (a diacritic
# above it), then a half-width small kana and a prolonged sound mark, whose extra weights are never the ignored
# ones. Each of the character's own weights then shows in its section, ahead of the suffix's known tail.
SUFFIX = "Aがｧｰ".encode("cp932")
KA = "か".encode("cp932")


class Platform:
    def __init__(self, workdir):
        self.workdir = workdir
        self.exe = os.path.join(workdir, "sortkeys.exe")
        subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-o", self.exe, os.path.join(HERE, "sortkeys.c")],
                       check=True)
        self.env = dict(os.environ, WINEDEBUG="-all")
        self.env.setdefault("WINEPREFIX", os.path.join(workdir, "prefix"))

    def run(self, mode, lines=()):
        out = subprocess.run(["wine", self.exe, mode], input="".join(l + "\n" for l in lines), text=True,
                             capture_output=True, env=self.env, check=True).stdout
        return out.split("\n")[:-1] if out.endswith("\n") else out.split("\n")

    def characters(self):
        return [(bytes.fromhex(a), bytes.fromhex(b)) for a, b in (l.split() for l in self.run("chars"))]

    def keys(self, texts):
        return [bytes.fromhex(k) for k in self.run("keys", [t.hex() for t in texts])]

    def compare(self, pairs):
        return [int(r) for r in self.run("compare", ["%s %s" % (a.hex(), b.hex()) for a, b in pairs])]


def sections(key):
    """primary, diacritic, case, extra (4 lists or None), special: as the key lays them out."""
    assert key[-1] == 0
    # Primary weights are script/weight pairs or PUA triples, none with a 1 in the first byte.
    i = 0
    while key[i] != 1:
        i += 3 if PUA_FIRST <= key[i] <= PUA_LAST else 2
    primary, rest = key[:i], key[i + 1:]
    diacritic, rest = rest[:rest.index(1)], rest[rest.index(1) + 1:]
    case, rest = rest[:rest.index(1)], rest[rest.index(1) + 1:]
    extra = None
    if rest[0] != 1:
        lists = []
        for end in (0xFF, 0x02, 0xFF, 0xFF):
            j = rest.index(end)
            lists.append(rest[:j])
            rest = rest[j + 1:]
        extra = lists
    assert rest[0] == 1
    return primary, diacritic, case, extra, rest[1:-1]


class Weights:
    __slots__ = ("script", "primary", "diacritic", "case", "parts")

    def __init__(self, script, primary=0, diacritic=2, case=2, parts=()):
        self.script, self.primary, self.diacritic, self.case, self.parts = script, primary, diacritic, case, parts

    def copy(self):
        return Weights(self.script, self.primary, self.diacritic, self.case, self.parts)

    def __eq__(self, other):
        return (self.script, self.primary, self.diacritic, self.case, self.parts) == (
            other.script, other.primary, other.diacritic, other.case, other.parts)


def derive(code, alone, probe, after_ka):
    """The raw weights of one character from its three keys."""
    p, d, c, x, s = sections(probe)
    tail = sections(SUFFIX_KEY)
    assert p.endswith(tail[0]) and d.endswith(tail[1]) and c.endswith(tail[2]), code.hex()
    p, d, c = p[:-len(tail[0])], d[:-len(tail[1])], c[:-len(tail[2])]
    own = [lst[:-len(t)] for lst, t in zip(x, tail[3])]
    if s:
        assert len(s) == 4 and s[:2] == b"\xff\xff" and not p and not d, code.hex()
        return Weights(PUNCTUATION, s[2], s[3] >> 3, s[3] & 7)
    if p == b"\xff\xff" and not d:
        kp, kd, kc, kx, ks = sections(after_ka)
        extra1 = kx[1][1]
        return Weights(EASTASIA, extra1 - 4, kd[1], kx[3][1] & 1)
    if not p:
        return Weights(NONSPACE, 0, d[0], 0) if d else Weights(UNSORTABLE)
    if len(p) == 3:
        return Weights(p[0], p[1], p[2], c[0])
    if len(p) == 2 and all(len(o) == 1 for o in own):
        assert p[0] == KANA and own[1] == b"\x03", code.hex()
        return Weights(EASTASIA, p[1], d[0], (own[0][0] & 2) | (own[2][0] & 0x20) | (own[3][0] & 1))
    if len(p) == 2:
        assert not any(own), code.hex()
        return Weights(p[0], p[1], d[0], c[0])
    n = len(p) // 2
    assert len(p) == 2 * n and len(d) == n and len(c) == n and not any(own), code.hex()
    return Weights(EXPANSION, parts=tuple((p[2 * i], p[2 * i + 1], d[i], c[i]) for i in range(n)))


def model_key(weights):
    """Wine's sort key of the characters with these weights, no flags."""
    primary, diacritic, case, special = [], [], [], []
    extra = [[], [], [], []]

    def normal(w):
        primary.extend((w.script, w.primary))
        if PUA_FIRST <= w.script <= PUA_LAST:
            primary.append(w.diacritic)
        else:
            diacritic.append(w.diacritic)
        case.append(w.case)

    for i, w in enumerate(weights):
        if w.script == UNSORTABLE:
            continue
        if w.script == NONSPACE:
            if diacritic:
                diacritic[-1] = (diacritic[-1] + w.diacritic) & 0xFF
            else:
                diacritic.append(w.diacritic)
        elif w.script == EXPANSION:
            for part in w.parts:
                normal(Weights(*part))
        elif w.script == PUNCTUATION:
            position = (-(len(primary) // 2) - 1) & 0xFFFF
            special.extend((position >> 8, position & 0xFF, w.primary, w.case | (w.diacritic << 3)))
        elif w.script == EASTASIA:
            w = w.copy()
            extra1, case_weight = 3, w.case
            found = w.primary > 1
            if not found:
                for prev in reversed(weights[:i]):
                    if prev.script in (UNSORTABLE, NONSPACE):
                        continue
                    if prev.script == EXPANSION:
                        break
                    if prev.script != EASTASIA:
                        w = prev.copy()
                        found = None  # the previous character's own weights, no extra ones
                        break
                    if prev.primary <= 1:
                        continue
                    case_weight = prev.case
                    if w.primary == 1:
                        case_weight = (case_weight & ~1) | (w.case & 1)
                        extra1, w.primary = 5, prev.primary & 0x87
                    else:
                        extra1, w.primary = 4, prev.primary
                    found = True
                    break
            if found is False:
                primary.extend((0xFF, 0xFF))
                continue
            if found:
                extra[0].append(0xC4 | (case_weight & 2))
                extra[1].append(extra1)
                extra[2].append(0xC4 | (case_weight & 0x20))
                extra[3].append(0xC4 | (case_weight & 1))
                w.script = KANA
            w.case = 2
            normal(w)
        else:
            normal(w)

    while diacritic and diacritic[-1] <= 2:
        diacritic.pop()
    while case and case[-1] <= 2:
        case.pop()
    out = bytes(primary) + b"\x01" + bytes(diacritic) + b"\x01" + bytes(case) + b"\x01"
    if extra[2]:
        for lst, ignored in zip(extra, EXTRA_IGNORED):
            while lst and lst[-1] == ignored:
                lst.pop()
        out += bytes(extra[0]) + b"\xff" + bytes(extra[1]) + b"\x02" + bytes(extra[2]) + b"\xff" + bytes(
            extra[3]) + b"\xff"
    return out + b"\x01" + bytes(special) + b"\x00"


def split_cp932(text):
    out, i = [], 0
    while i < len(text):
        n = 2 if (0x81 <= text[i] <= 0x9F or 0xE0 <= text[i] <= 0xFC) and i + 1 < len(text) else 1
        out.append(text[i:i + n])
        i += n
    return out


SUFFIX_KEY = None


def read_weights(platform):
    global SUFFIX_KEY
    chars = platform.characters()
    # Bytes the code page leaves out still reach the comparison: the platform reads them as characters too.
    odd = [bytes([b]) for b in (0x00, 0xA0, 0xFD, 0xFE, 0xFF)]
    chars += list(zip(odd, platform.keys(odd)))
    codes = [c for c, _ in chars]
    SUFFIX_KEY = platform.keys([SUFFIX])[0]
    probes = platform.keys([c + SUFFIX for c in codes])
    after_ka = platform.keys([KA + c + SUFFIX for c in codes])
    table = {}
    for (code, alone), probe, ka in zip(chars, probes, after_ka):
        table[code] = derive(code, alone, probe, ka)
        assert model_key([table[code]]) == alone, (code.hex(), alone.hex(), model_key([table[code]]).hex())
    return table


def texts_of(table, words):
    return [[table[ch] for ch in split_cp932(w)] for w in words]


def random_texts(table, count, seed):
    """Random texts weighted towards the characters whose weights depend on their neighbours."""
    rng = random.Random(seed)
    codes = sorted(table)
    marks = [c for c in codes if table[c].script == EASTASIA and table[c].primary <= 1]
    kana = [c for c in codes if table[c].script == EASTASIA and table[c].primary > 1]
    special = [c for c in codes if table[c].script in (NONSPACE, UNSORTABLE, EXPANSION, PUNCTUATION)]
    pools = [codes, marks, kana, special]
    texts = []
    for _ in range(count):
        n = rng.randint(1, 7)
        texts.append(b"".join(rng.choice(rng.choice(pools)) for _ in range(n)))
    return texts


def verify_model(platform, table, texts):
    wine = platform.keys(texts)
    bad = [(t, k) for t, k, w in zip(texts, wine, texts_of(table, texts)) if model_key(w) != k]
    for t, k in bad[:10]:
        print("differs:", t.hex(), k.hex(), model_key(texts_of(table, [t])[0]).hex(), file=sys.stderr)
    return len(texts) - len(bad), len(texts)


def code_index(code):
    """Where a character's weights stand in the dense table: single bytes first, then lead/trail pairs."""
    if len(code) == 1:
        return code[0]
    lead, trail = code
    lead_index = lead - 0x81 if lead <= 0x9F else lead - 0xE0 + 31
    return 256 + lead_index * 192 + (trail - 0x40)


def pack(w):
    return w.script << 24 | w.primary << 16 | w.diacritic << 8 | w.case


def advance(value):
    """The weights of the character after one with these along a run, None where no run goes on: the primary
    weight rises by one, in the user-defined area its third byte first, by 0x41 from 2 to 0xC5."""
    script, primary, third = value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF
    if script == EXPANSION:
        return None
    if PUA_FIRST <= script <= PUA_LAST and third < 0xC5:
        return value + (0x41 << 8)
    if primary == 0xFF:
        return None
    if PUA_FIRST <= script <= PUA_LAST:
        value = (value & ~0xFF00) | (2 << 8)
    return value + (1 << 16)


def write_table(table):
    expansions = []
    entries = {}
    for code, w in table.items():
        if w.script == EXPANSION:
            entries[code_index(code)] = EXPANSION << 24 | len(expansions) << 16 | len(w.parts) << 8
            expansions.extend(Weights(*p) for p in w.parts)
        else:
            entries[code_index(code)] = pack(w)
    runs = []  # [first index, count, first weights, last weights]
    for index in sorted(entries):
        value = entries[index]
        if runs and runs[-1][0] + runs[-1][1] == index and advance(runs[-1][3]) == value:
            runs[-1][1] += 1
            runs[-1][3] = value
            continue
        runs.append([index, 1, value, value])
    assert all(r[0] < 1 << 16 and r[1] < 1 << 16 for r in runs)
    # The key's levels make room for two weights a character.
    assert all(len(w.parts) <= 2 for w in table.values())
    lines = [
        "// Generated by tools/collation/generate.py from Wine's LCMapStringA(0x411, LCMAP_SORTKEY); do not edit.",
        "// Runs of code page 932 characters: dense index << 16 | count, then the weights of the first character,",
        "// script << 24 | primary << 16 | diacritic << 8 | case (see advance() there for the rest of a run).",
        "// Characters outside every run are not code page 932's and weigh nothing.",
        "constexpr uint32_t kCollationRuns[][2] = {",
    ]
    row = []
    for start, length, first, _ in runs:
        row.append("{0x%08X,0x%08X}," % (start << 16 | length, first))
        if len(row) == 4:
            lines.append("    " + "".join(row))
            row = []
    if row:
        lines.append("    " + "".join(row))
    lines.append("};")
    lines.append("// The weights an expanding character stands for, in order: its weights give where and how many.")
    lines.append("constexpr uint32_t kCollationExpansions[] = {")
    lines.append("    " + ",".join("0x%08X" % pack(w) for w in expansions) + ",")
    lines.append("};")
    with open(TABLE, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    return len(runs), len(expansions)


def read_names():
    with open(NAMES, encoding="utf-8") as f:
        return [l.rstrip("\n") for l in f if l.rstrip("\n") and not l.startswith("# ")]


def windows_order(platform, texts):
    """The texts sorted by CompareStringA, equal ones in their given order, and the verdict of every pair."""
    pairs = [(a, b) for a in texts for b in texts]
    verdicts = platform.compare(pairs)
    result = {}
    for (a, b), v in zip(pairs, verdicts):
        result[(a, b)] = v
    import functools
    ordered = sorted(texts, key=functools.cmp_to_key(lambda a, b: result[(a, b)]))
    return ordered, result


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "table"
    with tempfile.TemporaryDirectory() as work:
        platform = Platform(work)
        if mode == "table":
            table = read_weights(platform)
            good, total = verify_model(platform, table, random_texts(table, 50000, 1))
            print("model rebuilds Wine's key of %d of %d random texts" % (good, total))
            if good != total:
                sys.exit(1)
            runs, expansions = write_table(table)
            print("%d characters in %d runs, %d expansion weights -> %s" % (len(table), runs, expansions, TABLE))
        elif mode == "fixture":
            names = [n.encode("cp932") for n in read_names()]
            assert len(set(names)) == len(names), "a name twice"
            ordered, verdicts = windows_order(platform, names)
            keys = dict(zip(names, platform.keys(names)))
            disagree = sum(1 for (a, b), v in verdicts.items() if v != (keys[a] > keys[b]) - (keys[a] < keys[b]))
            print("%d names, %d pairs; CompareStringA and the sort keys' byte order disagree on %d" %
                  (len(names), len(verdicts), disagree))
            os.makedirs(os.path.dirname(FIXTURE), exist_ok=True)
            with open(FIXTURE, "wb") as f:
                f.write(b"# Names in the order of Wine's CompareStringA(0x411, 0), code page 932: its place, a tab,\n"
                        b"# the name, its sort key in hex (LCMapStringA); names that compare equal share a place.\n"
                        b"# Written by tools/collation/generate.py fixture.\n")
                place = 0
                for i, n in enumerate(ordered):
                    if i > 0 and verdicts[(ordered[i - 1], n)] != 0:
                        place = i
                    f.write(b"%d\t%s\t%s\n" % (place, n, keys[n][:-1].hex().encode()))
        elif mode == "check":
            out = sys.argv[2]
            table = read_weights(platform)
            codes = sorted(table, key=code_index)
            rng = random.Random(7)
            # Every character against its neighbours in code order and against random others, then random texts.
            pairs = [(codes[i], codes[i + 1]) for i in range(len(codes) - 1)]
            pairs += [(rng.choice(codes), rng.choice(codes)) for _ in range(200000)]
            texts = random_texts(table, 200000, 3)
            pairs += [(texts[i], texts[i + 1]) for i in range(0, len(texts) - 1, 2)]
            kana = [c for c in codes if table[c].script in (EASTASIA, NONSPACE)]
            pairs += [(a + b, c + d) for a, b, c, d in
                      ((rng.choice(kana), rng.choice(kana), rng.choice(kana), rng.choice(kana)) for _ in range(100000))]
            verdicts = platform.compare(pairs)
            with open(os.path.join(out, "pairs.txt"), "w") as f:
                for (a, b), v in zip(pairs, verdicts):
                    f.write("%s %s %d\n" % (a.hex(), b.hex(), v))
            print("%d pairs -> %s" % (len(pairs), os.path.join(out, "pairs.txt")))
        else:
            sys.exit("usage: generate.py table | fixture | check DIR")


if __name__ == "__main__":
    main()
