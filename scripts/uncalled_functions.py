#!/usr/bin/env python3
"""Lists the functions of our sources that no link keeps.

uncalled_functions.py BUILD_DIR [--allow FILE] [--without-tests]

BUILD_DIR was compiled with -ffunction-sections (and -fkeep-inline-functions,
so that inline functions nobody calls are there to be found) and linked with
--gc-sections: a function that no program, library or test reaches is
dropped from every link. A function is listed when one of our objects
defines it and no linked file keeps it, less the names in the allow file (one
demangled name per line, with its parameters for one overload or without
for all of them; '#' starts a comment). --without-tests counts only
what the program, its libraries, the bench programs and the fuzz targets
keep, to show what only tests call. Exit status 1 when anything is listed.
"""
import argparse
import os
import re
import subprocess
import sys

# Functions that are not ours: the standard library, the toolkit, the test
# framework, and what the compiler makes.
FOREIGN = re.compile(
    r"^(std::|__gnu_cxx::|__cxx|__gnu|wx|testing::|benchmark::|operator new|operator delete|"
    r"_GLOBAL__|__static_initialization|__tcf_|typeinfo|vtable|guard variable|"
    r"construction vtable|VTT|\w+<std::)"
)
STRING = re.compile(
    r"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
)
# A thunk is kept with its class's table of virtuals; it stands for the
# function it adjusts the object for.
THUNK = re.compile(r"^(non-virtual|virtual) thunk to ")


def elf_type(path):
    """1 relocatable, 2 executable, 3 shared object, None when not ELF."""
    try:
        with open(path, "rb") as f:
            head = f.read(18)
    except OSError:
        return None
    if len(head) < 18 or head[:4] != b"\x7fELF":
        return None
    return int.from_bytes(head[16:18], "little")


def defined_functions(paths):
    """Mangled names of the functions the files define (text symbols)."""
    names = {}
    for i in range(0, len(paths), 200):
        chunk = paths[i : i + 200]
        out = subprocess.run(
            ["nm", "-P", "--defined-only", "-A", *chunk],
            capture_output=True, text=True, check=True,
        ).stdout
        for line in out.splitlines():
            # "file.o: name T value size"
            where, _, rest = line.partition(": ")
            fields = rest.split()
            if len(fields) >= 2 and fields[1] in "TtWw":
                names.setdefault(fields[0], where)
    return names


def demangle(names):
    """Demangled names, strings written std::string and no ABI tags."""
    out = subprocess.run(
        ["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True
    ).stdout.split("\n")
    out = [STRING.sub("std::string", n).replace("[abi:cxx11]", "") for n in out]
    return dict(zip(names, out))


def load_allow(path):
    allow = set()
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    allow.add(line)
    return allow


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--allow")
    ap.add_argument("--without-tests", action="store_true")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    tests = os.path.join(build, "tests") + os.sep

    objects, linked = [], []
    for d, _, files in os.walk(build):
        for f in files:
            p = os.path.join(d, f)
            t = elf_type(p)
            if t == 1 and f.endswith(".o") and "CMakeFiles" in d:
                objects.append(p)
            elif t in (2, 3) and not f.endswith(".o"):
                if args.without_tests and p.startswith(tests):
                    continue
                linked.append(p)
    if not linked:
        sys.exit(f"{args.build}: nothing linked")

    kept = set(demangle(sorted(defined_functions(linked))).values())
    kept = {THUNK.sub("", n) for n in kept}
    defined = defined_functions(objects)
    names = demangle(sorted(defined))
    allow = load_allow(args.allow)
    rows = set()
    # Constructors and destructors come in several variants (complete, base,
    # deleting) that share one name once demangled: one kept is enough.
    for mangled, name in names.items():
        if name in kept or THUNK.search(name) or FOREIGN.match(name):
            continue
        if name in allow or name.split("(", 1)[0] in allow:
            continue
        obj = defined[mangled]
        src = re.sub(r".*/CMakeFiles/[^/]+\.dir/", "", obj)
        src = re.sub(r"\.o$", "", src).replace(os.path.dirname(build) + "/", "")
        rows.add((src, name))
    for src, name in sorted(rows):
        print(f"{src}\t{name}")
    print(f"# {len(linked)} linked files, {len(objects)} objects, {len(rows)} uncalled",
          file=sys.stderr)
    sys.exit(1 if rows else 0)


if __name__ == "__main__":
    main()
