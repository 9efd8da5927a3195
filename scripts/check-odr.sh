#!/usr/bin/env bash
# Fails when one program of a build links two different classes, or two
# different inline functions or variables, under one name. The linker keeps
# one copy of each weak definition (a class's vtable and type information, an
# inline function, a template instance) and gives it to every caller, so the
# second class quietly runs on the first one's vtable.
#
#   scripts/check-odr.sh BUILD_DIR
#
# For every program of BUILD_DIR/build.ninja it reads the link step's objects
# and the objects of the static libraries it links (all of them: a member
# that is not pulled in today is one include away), lists their global weak
# definitions with sizes (nm) and reports every name defined with two sizes:
#   - vtables and type information of any binding (their size does not depend
#     on the compiler's flags: two sizes are two classes);
#   - other weak definitions (inline functions and variables, template
#     instances) only between objects compiled with the same optimisation
#     flags, since the same inline function has other sizes at -O0 and -O1.
# Two definitions of one size, or functions within 8 bytes of each other, are
# not told apart: the check finds the clashes that change a layout or a body's
# length, which are the ones that crash.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -f "$1/build.ninja" ]; then
  echo "usage: $0 BUILD_DIR (a configured Ninja build folder)" >&2
  exit 2
fi
exec python3 - "$1" <<'PY'
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

build = os.path.abspath(sys.argv[1])
statement = re.compile(r"^build (.*?(?<!\$)): (\S+) ?(.*)$")


def unescape(path):
    return re.sub(r"\$(.)", r"\1", path)


def tokens(text):
    return [unescape(t) for t in re.split(r"(?<!\$) ", text) if t]


# --- What build.ninja says: programs, libraries, objects and their flags -----
programs = {}   # program -> [object or archive paths]
archives = {}   # archive -> [object paths]
flags = {}      # object -> optimisation flags
current = None
with open(os.path.join(build, "build.ninja"), encoding="utf-8") as ninja:
    for line in ninja:
        line = line.rstrip("\n")
        m = statement.match(line)
        if m:
            outputs, rule, inputs = m.groups()
            target = tokens(outputs)[0]
            explicit = tokens(inputs.split(" | ")[0].split(" || ")[0])
            current = None
            if rule.startswith("CXX_EXECUTABLE_LINKER__"):
                programs[target] = [p for p in explicit if p.endswith(".o")]
                current = ("program", target)
            elif rule.startswith("CXX_STATIC_LIBRARY_LINKER__"):
                archives[target] = [p for p in explicit if p.endswith(".o")]
            elif rule.startswith("CXX_COMPILER__"):
                current = ("object", target)
            continue
        if current is None or not line.startswith("  "):
            if not line.startswith("  "):
                current = None
            continue
        name, _, value = line.strip().partition(" = ")
        kind, target = current
        if kind == "program" and name == "LINK_LIBRARIES":
            programs[target] += [p for p in tokens(value) if p.endswith(".a") and not os.path.isabs(p)]
        elif kind == "object" and name == "FLAGS":
            flags[target] = " ".join(t for t in value.split() if re.match(r"-O|-f(no-)?(inline|lto|sanitize)", t))


def objects_of(program):
    seen = []
    for p in programs[program]:
        for o in archives.get(p, [p]):
            if o not in seen:
                seen.append(o)
    return seen


everything = sorted({o for p in programs for o in objects_of(p)})
missing = [o for o in everything if not os.path.exists(os.path.join(build, o))]
if missing:
    print(f"check-odr: {len(missing)} objects are not built yet (first: {missing[0]}); build {build} first",
          file=sys.stderr)
    sys.exit(2)


# --- What the objects define -------------------------------------------------
def class_data(name):
    return name.startswith(("_ZTV", "_ZTI"))


def definitions(batch):
    out = subprocess.run(["nm", "-A", "-P", "-S", "--defined-only"] + batch, cwd=build,
                         capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        # "path.o: name type value size"
        path, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) < 4:
            continue
        name, kind, size = fields[0], fields[1], int(fields[3], 16)
        if kind in "WVu" or (class_data(name) and kind.isupper()):
            found.append((path, name, size, kind == "W"))
    return found


defs = collections.defaultdict(list)  # name -> [(object, size)]
functions = set()
batches = [everything[i:i + 40] for i in range(0, len(everything), 40)]
with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
    for found in pool.map(definitions, batches):
        for path, name, size, code in found:
            if code and not class_data(name):
                functions.add(name)
            defs[name].append((path, size))


# The size of an optimised inline function varies from file to file even
# under one set of flags (what else the file inlines, what the sanitizers know
# there), and so does that of toolkit functions and template instances even
# unoptimised: functions are compared only where they are the project's own,
# not templates, and built at -O0 (the test programs of the check build);
# vtables, type information and variables everywhere.
names = sorted(n for n in defs if not class_data(n))
plain = dict(zip(names, subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                                       check=True).stdout.splitlines()))
foreign = re.compile(r"^(std::|__gnu_cxx::|__cxxabiv1::|testing::|Q[A-Z]|q[A-Z]|operator|guard variable|"
                     r"typeinfo|vtable|construction vtable|VTT|non-virtual thunk|virtual thunk)")
for n in names:
    p = plain.get(n, n)
    if "<" in p or "{lambda" in p or foreign.match(p) or n.startswith(("__", ".")):
        del defs[n]


def groups(name, entries):
    """The sets of definitions that must agree in size."""
    if class_data(name):
        return [entries]
    by_flags = collections.defaultdict(list)
    for path, size in entries:
        level = (re.findall(r"-O\S*", flags.get(path, "")) or [""])[-1]
        if name not in functions or level == "-O0":
            by_flags[flags.get(path, "")].append((path, size))
    return list(by_flags.values())


# An unoptimised function's size still moves by a few bytes with the rest of
# its unit (a jump that reaches its target in a short form in one unit and
# not in the other, a byte of padding), which the unity batches make common:
# functions count as two only when their sizes are more than 8 bytes apart.
def differ(name, sizes):
    sizes = set(sizes)
    if name in functions:
        return max(sizes) - min(sizes) > 8
    return len(sizes) > 1


suspects = {}
for name, entries in defs.items():
    if len({s for _, s in entries}) > 1 and any(differ(name, [s for _, s in g]) for g in groups(name, entries)):
        suspects[name] = entries


# --- Which programs link both ------------------------------------------------
def source_of(obj):
    # tools/selection/CMakeFiles/tools_selection.dir/Warp.cpp.o -> tools/selection/Warp.cpp
    m = re.match(r"(.*?)CMakeFiles/[^/]+\.dir/(.*)\.o$", obj)
    return m.group(1) + m.group(2) if m else obj


clashes = collections.defaultdict(set)  # (name, ((size, sources), ...)) -> programs
for program in sorted(programs):
    mine = set(objects_of(program))
    for name, entries in suspects.items():
        linked = [(p, s) for p, s in entries if p in mine]
        for g in groups(name, linked):
            sizes = collections.defaultdict(set)
            for path, size in g:
                sizes[size].add(source_of(path))
            if differ(name, sizes):
                key = (name, tuple(sorted((s, tuple(sorted(src))) for s, src in sizes.items())))
                clashes[key].add(program)

if not clashes:
    print(f"check-odr: {len(programs)} programs, {len(everything)} objects: no program links two definitions of a name")
    sys.exit(0)
names = sorted({name for name, _ in clashes})
plain = dict(zip(names, subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                                       check=True).stdout.splitlines()))
count = len({n for n, _ in clashes})
print(f"check-odr: {count} name{'s have' if count > 1 else ' has'} two different definitions in one program:")
for (name, sizes), progs in sorted(clashes.items()):
    print(f"\n  {plain.get(name, name)}   [{name}]")
    for size, sources in sizes:
        shown = ", ".join(sources[:3]) + (f" and {len(sources) - 3} more" if len(sources) > 3 else "")
        print(f"    {size:6d} bytes in {shown}")
    progs = sorted(progs)
    print(f"    linked together in {', '.join(progs[:4])}" + (f" and {len(progs) - 4} more" if len(progs) > 4 else ""))
print("\nGive one of each pair another name (or an anonymous namespace when it is local to its file).")
sys.exit(1)
PY
