#!/usr/bin/env python3
"""Writes the linker script that puts the functions the program runs up to
its first paint side by side, ahead of the rest of its code.

The kernel maps a program's code around each page it touches, so functions
run at start-up that lie scattered among the ones that are not would keep
nearly the whole image resident. Gathered at the front, they take a few
hundred KiB and the rest stays on disk until it is needed.

Input: a callgrind profile of one start up to the first paint, taken with
names left mangled:

  CHRONOVISTA_REPORT_FIRST_PAINT=exit valgrind --tool=callgrind --demangle=no \\
      --callgrind-out-file=start.cg build-rel/app/chronovista
  tools/gen_first_paint_order.py start.cg app/first_paint_order.ld

Each function goes by the section the symbol tables of the program's
objects put it in (the compiler may put a function in another's section,
as a lambda's move constructor folded into its copy constructor): the
static libraries of the profiled program's build tree and its own objects,
or the files named after --objects. A function they do not name, or all of
them when there are none, goes by the section its name would have.

A name in the script that a later build no longer has matches nothing, so
a stale script costs only memory, never a failed link; make it again after
large changes to what start-up runs.
"""
import glob
import os
import re
import subprocess
import sys

HEADER = """\
/* Made by tools/gen_first_paint_order.py from a profile of one start up to
   the first paint: the functions run then, ahead of the rest of the code,
   so that start-up touches few pages of the program. */
SECTIONS
{
  .text.first :
  {
"""
FOOTER = """\
  }
}
INSERT BEFORE .text;
/* The compiled-in resources (whole 64 KiB windows, released once read) go
   ahead of the rest of the read-only data, so that the small data start-up
   reads lies in one window rather than on both sides of them. */
SECTIONS
{
  .rodata.resources :
  {
    *(.rodata._ZL6kBytes)
  }
}
INSERT BEFORE .rodata;
"""

NAME = re.compile(r"^c?(ob|fn)=\((\d+)\)(?: (.*))?$")
# Recursion depths and inlined-copy markers are callgrind's, not the symbol's.
DEPTH = re.compile(r"'\d+$")
# A local alias that a function calls itself by lives in the function's own
# section.
ALIAS = re.compile(r"\.localalias$")
# The complete-object constructor or destructor is an alias of the base-object
# one, whose section holds both.
COMPLETE = re.compile(r"([CD])1(?=[EI])")
# Only names the linker script can spell as a section name.
SECTION_SAFE = re.compile(r"^[A-Za-z_.$][A-Za-z0-9_.$]*$")


def program_functions(lines, program):
    """Functions of the object whose path ends in program, in the order the
    profile first names them."""
    names = {"ob": {}, "fn": {}}
    for line in lines:
        m = NAME.match(line)
        if m and m.group(3) is not None:
            names[m.group(1)][m.group(2)] = m.group(3)
    current = None
    seen = set()
    order = []
    for line in lines:
        m = NAME.match(line)
        if not m or line.startswith("c"):
            continue
        kind, ident = m.group(1), m.group(2)
        if kind == "ob":
            current = names["ob"].get(ident, "")
            continue
        # Valgrind may leave the program's own mapping unnamed ("???"), with
        # its functions named all the same; another library's such code
        # comes without names and is dropped below.
        if not (current.endswith("/" + program) or current == "???"):
            continue
        name = COMPLETE.sub(r"\g<1>2", ALIAS.sub("", DEPTH.sub("", names["fn"].get(ident, ""))))
        # Split-off cold parts live with the unlikely code, where they stay.
        if not SECTION_SAFE.match(name) or name.endswith(".cold") or name in seen:
            continue
        seen.add(name)
        order.append(name)
    return order


# Functions linked in from an archive built without a section per function:
# the object's code goes whole. libgcc's processor probe runs before main,
# for __builtin_cpu_supports.
WHOLE_OBJECTS = {
    "__cpu_indicator_init": "*libgcc.a:cpuinfo.o(.text.startup .text)",
    "get_available_features": "*libgcc.a:cpuinfo.o(.text.startup .text)",
    "set_cpu_feature": "*libgcc.a:cpuinfo.o(.text.startup .text)",
    "has_cpu_feature": "*libgcc.a:cpuinfo.o(.text.startup .text)",
}


# The program's entry and the C runtime's start-up code around it, which
# every start runs and the profile names only as "(below main)" or by
# address: their objects have no section per function, and go whole.
START_FILES = ["*crt1.o(.text)", "*crtbegin*.o(.text)"]

# A this-adjusting thunk (_ZThn<offset>_<name>, or the virtual _ZTv...) of an
# inline function lives in that function's section rather than one of its
# own.
THUNK = re.compile(r"^_ZT(?:h|v)(?:n?\d+_)+(?=[A-Z])")


# Kernels chosen by the processor's features at run time are named by the
# instruction set they use; a profile shows the one its machine chose, and
# another machine runs a sibling, so each goes in with all of its siblings
# (a name the program lacks matches nothing).
VARIANTS = ("Avx512", "Avx2", "Avx", "Sse41", "Sse42", "Ssse3", "Sse2", "Scalar")
LENGTH = re.compile(r"[1-9]\d*")


def variant_siblings(function):
    """The names of the function's siblings for other instruction sets, the
    function itself first; just the function when it names none."""
    i = 0
    while i < len(function):
        m = LENGTH.match(function, i)
        if not m:
            i += 1
            continue
        length = int(m.group(0))
        name = function[m.end():m.end() + length]
        if len(name) != length or not re.match(r"^[A-Za-z_]\w*$", name):
            i = m.end()
            continue
        for variant in VARIANTS:
            if name.endswith(variant) and len(name) > len(variant):
                stem = name[: -len(variant)]
                rest = function[m.end() + length:]
                return [function] + [function[: m.start()] + str(len(stem + other)) + stem + other + rest
                                     for other in VARIANTS if other != variant]
        i = m.end() + length
    return [function]


# A function's line in objdump's symbol table: flags, section, size, name.
OBJDUMP_SYMBOL = re.compile(r"^[0-9a-f]+ .{6}F (\.text\.\S+)\t[0-9a-f]+ (?:\.hidden )?(\S+)$")


def object_sections(dumps):
    """The section of each function the symbol tables (objdump -t's text)
    name, under its own name and the one the profile's names are brought to
    (a complete-object constructor's as its base-object one's)."""
    sections = {}
    for dump in dumps:
        for line in dump.splitlines():
            m = OBJDUMP_SYMBOL.match(line)
            if not m:
                continue
            where, name = m.group(1), m.group(2)
            if SECTION_SAFE.match(where):
                sections.setdefault(name, where)
                sections.setdefault(COMPLETE.sub(r"\g<1>2", name), where)
    return sections


def section(function):
    # The compiler puts main and the static constructors with the code run
    # once at start.
    if function == "main" or function.startswith("_GLOBAL__sub_I_"):
        return ".text.startup." + function
    return ".text." + function


def rule(function, sections=None):
    """The linker script's line that takes the function's code."""
    whole = WHOLE_OBJECTS.get(function.split(".")[0])
    if whole:
        return whole
    return "*(%s)" % ((sections or {}).get(function) or section(function))


def script(functions, sections=None):
    # In name order: their order among themselves matters little, and a
    # script made again after a change then differs only where it should.
    rules = list(START_FILES)
    # Several functions share a rule (a whole object, a thunk's target): the
    # set keeps the first of each without searching the list every time.
    taken = set(rules)
    for f in sorted(set(functions)):
        targets = [f]
        thunk = THUNK.match(f)
        if thunk:
            targets.append("_Z" + f[thunk.end():])
        targets = [v for t in targets for v in variant_siblings(t)]
        for t in targets:
            r = rule(t, sections)
            if r not in taken:
                taken.add(r)
                rules.append(r)
    body = "".join("    %s\n" % r for r in rules)
    return HEADER + body + FOOTER


def build_objects(lines, program):
    """The libraries and objects the profiled program was linked from, when
    its build tree (the folder above the program's own, found from the
    profile's command, which may be relative to the folder it ran in, or
    the program's object) is still there: every static library in it and
    the program's own objects."""
    paths = [line.split()[1] for line in lines if line.startswith("cmd:") and len(line.split()) > 1]
    paths += [m.group(3) for m in map(NAME.match, lines) if m and m.group(1) == "ob" and m.group(3)]
    for path in paths:
        if os.path.basename(path) != program:
            continue
        build = os.path.dirname(os.path.dirname(path)) or "."
        own = os.path.join(build, "app", "CMakeFiles", program + ".dir")
        found = glob.glob(os.path.join(build, "**", "*.a"), recursive=True)
        found += glob.glob(os.path.join(own, "*.o"))
        return sorted(found)
    return []


def main(argv):
    objects = None
    if "--objects" in argv:
        at = argv.index("--objects")
        argv, objects = argv[:at], argv[at + 1:]
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: gen_first_paint_order.py PROFILE OUTPUT [PROGRAM] [--objects FILE...]\n")
        return 2
    program = argv[3] if len(argv) == 4 else "chronovista"
    try:
        with open(argv[1], encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as e:
        sys.stderr.write("cannot read %s: %s\n" % (argv[1], e.strerror))
        return 1
    if objects is None:
        objects = build_objects(lines, program)
    dumps = []
    for path in objects:
        done = subprocess.run(["objdump", "-t", path], capture_output=True, text=True, errors="replace")
        if done.returncode != 0:
            sys.stderr.write("cannot read the symbols of %s: %s\n" % (path, done.stderr.strip()))
            return 1
        dumps.append(done.stdout)
    functions = program_functions(lines, program)
    if not functions:
        sys.stderr.write("no function of %s in %s (names demangled, or another program?)\n" % (program, argv[1]))
        return 1
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(script(functions, object_sections(dumps)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
