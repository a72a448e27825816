#!/usr/bin/env bash
# Every program the build, the suites, the scripts and the benchmarks need
# comes from a Debian package that scripts/apt-packages*.txt name, or that
# those packages Depend on (Pre-Depends included; Recommends never: run.sh
# installs without them, so a program reached only through one is missing
# after it), or from a package every Debian system has (Essential or
# Priority required). Offline: only dpkg's database and apt's package lists
# already on the machine are read.
#
#   scripts/check-packages.sh
#
# The programs are the ones the scripts check for before they start:
# `rx_need A B`, `for tool in A B; do ... command -v "$tool"` and
# `command -v A` in scripts/, tests/, bench/ and fuzz/. A script that starts
# to use a program adds it to its own check, and so to this one.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

"$python" - "$here" <<'PY'
import os, re, shutil, subprocess, sys

root = sys.argv[1]
lists = ["scripts/apt-packages.txt", "scripts/apt-packages-test.txt"]
# Programs that come with this kind of machine rather than from a package
# list: the .NET SDK (PowerShell 7 is installed through it by the suites
# that need it), and Node, which scripts/setup.sh installs itself (nodejs and
# npm) when the machine has none, as Debian's npm cannot go beside another
# build of Node.
outside = {"dotnet", "node", "npm", "npx"}

named = []
for name in lists:
    with open(os.path.join(root, name), encoding="utf-8") as f:
        named += [l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")]

# --- the programs, from the scripts' own checks ----------------------------
programs = {}  # program -> first script that needs it
word = r"[A-Za-z0-9_./+-]+"
for top in ("scripts", "tests", "bench", "fuzz"):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = [d for d in dirs if d != "node_modules"]
        for file in sorted(files):
            if not file.endswith(".sh"):
                continue
            path = os.path.join(folder, file)
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = "".join(l for l in f if not l.lstrip().startswith("#"))
            found = []
            for m in re.finditer(r"^\s*rx_need((?:[ \t]+" + word + r")+)\s*$", text, re.M):
                found += m.group(1).split()
            for m in re.finditer(r"for tool in ([^;\n]+);\s*do\s*\n?\s*command -v \"\$tool\"", text):
                found += m.group(1).split()
            for m in re.finditer(r"command -v (" + word + r")", text):
                found.append(m.group(1))
            for p in found:
                if not p.startswith(("$", '"')):
                    programs.setdefault(p, rel)

# --- the packages the lists bring, through Depends only --------------------
def apt_depends(packages):
    """package -> list of its dependency groups, each a list of choices, for
    the packages and everything they may depend on (every choice; which one
    apt takes is decided below)."""
    out = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
         "--no-breaks", "--no-replaces", "--no-enhances", *packages],
        capture_output=True, text=True).stdout
    deps, current, group, last = {}, None, [], None
    for line in out.splitlines():
        if not line.startswith(" "):
            current = line.strip()
            deps[current] = []
            group, last = [], None
            continue
        m = re.match(r"^ (\|| )(Pre)?Depends: (.+)$", line)
        if m:
            choice = {"name": m.group(3).strip(), "providers": []}
            group.append(choice)
            last = choice
            if m.group(1) == " ":  # the last choice of its group
                deps[current].append(group)
                group = []
            continue
        if line.startswith("    ") and last is not None and last["name"].startswith("<"):
            last["providers"].append(line.strip())
    return deps

named_set = set(named)
def brought(group):
    """What apt installs for one dependency group: its first choice, or a
    choice a list names; for a virtual package, its first provider, or one a
    list names."""
    choice = next((c for c in group if c["name"] in named_set or
                   any(p in named_set for p in c["providers"])), group[0])
    if not choice["name"].startswith("<"):
        return [choice["name"]]
    chosen = [p for p in choice["providers"] if p in named_set]
    return chosen or choice["providers"][:1]

depends = apt_depends(named)
reached = set()
todo = list(named)
while todo:
    pkg = todo.pop()
    if pkg in reached:
        continue
    reached.add(pkg)
    for group in depends.get(pkg, []):
        todo += [p for p in brought(group) if p not in reached]

base = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Essential} ${Priority}\n"],
                      capture_output=True, text=True).stdout
for line in base.splitlines():
    pkg, essential, priority = (line.split() + ["", ""])[:3]
    if essential == "yes" or priority == "required":
        reached.add(pkg)

# --- who owns each program -------------------------------------------------
def candidates(path):
    seen = []
    for p in (path, os.path.realpath(path)):
        for q in (p, re.sub(r"^/usr/(s?bin)/", r"/\1/", p), re.sub(r"^/(s?bin)/", r"/usr/\1/", p)):
            if q not in seen:
                seen.append(q)
    return seen

# Looked up where Debian's packages put programs, whatever the caller's PATH
# (a program of one's own in /usr/local or a version manager's shims would
# hide a missing package).
system_path = "/usr/sbin:/usr/bin:/sbin:/bin"
paths = {p: p if p.startswith("/") else shutil.which(p, path=system_path)
         for p in programs if p not in outside}
everything = sorted({c for path in paths.values() if path and os.path.exists(path)
                     for c in candidates(path)})
owners_of = {}
res = subprocess.run(["dpkg-query", "-S", *everything], capture_output=True, text=True)
for line in res.stdout.splitlines():
    pkgs, _, owned = line.rpartition(": ")
    owners_of.setdefault(owned, set()).update(p.strip().split(":")[0] for p in pkgs.split(","))

problems, ok = [], 0
for program, path in sorted(paths.items()):
    script = programs[program]
    if not path or not os.path.exists(path):
        problems.append(f"{program} (needed by {script}) is not installed: name its package in a list")
        continue
    owners = set().union(*(owners_of.get(c, set()) for c in candidates(path)))
    if not owners:
        problems.append(f"{program} ({path}, needed by {script}) belongs to no Debian package")
    elif owners & reached:
        ok += 1
    else:
        problems.append(f"{program} (needed by {script}) comes from {', '.join(sorted(owners))}, "
                        "which no list names and no named package Depends on")

for p in problems:
    print("FAIL " + p)
print(f"packages: {ok} programs from the named packages ({len(named)} named, "
      f"{len(reached)} with their dependencies and the base system); {len(problems)} not")
sys.exit(1 if problems else 0)
PY
