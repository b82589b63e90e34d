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
keep, and lists only what they define, to show what only tests call. Exit
status 1 when anything is listed.
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# std::string as c++filt spells it.
STRING = re.compile(
    r"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
)
# Constructors, destructors and assignments the compiler makes, or that a
# class declares "= default" inline: their copies are weak or local.
SPECIAL = re.compile(
    r"(^|::)(\w+)(<[^()]*>)?::~?\2\(((\w+::)*\2(<[^()]*>)? ?(const&|&&))?\)$"
    r"|::operator=\((\w|::|<|>|, )+ ?(const&|&&)\)$"
)
# A thunk is kept with its class's table of virtuals; it stands for the
# function it adjusts the object for.
THUNK = re.compile(r"^(non-virtual|virtual) thunk to ")


def qualified_name(name):
    """The function's qualified name: no return type, no parameters, and an
    anonymous namespace written {anonymous}."""
    name = name.replace("(anonymous namespace)", "{anonymous}")
    depth, space = 0, -1
    for i, c in enumerate(name):
        if name.startswith("operator", i) and (i == 0 or name[i - 1] in " :"):
            # "X::operator long() const", "operator()(...)": the name ends at
            # the parameters after the operator's own "()".
            end = name.find("(", i + (10 if name.startswith("operator()", i) else 8))
            return name[space + 1 : end]
        if c == "(" and depth == 0:
            return name[space + 1 : i]
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == " " and depth == 0:
            space = i
    return name[space + 1 :]


def our_names():
    """The types and namespaces our sources define, every word in them, and
    the names of constexpr functions (whose calls in constant expressions no
    link shows)."""
    files = subprocess.run(
        ["git", "-C", ROOT, "ls-files", "*.cpp", "*.h"], capture_output=True, text=True, check=True
    ).stdout.split()
    types, words, constexprs = set(), set(), set()
    for f in files:
        with open(os.path.join(ROOT, f), errors="replace") as fh:
            text = fh.read()
        types.update(re.findall(r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?[:{]", text))
        types.update(re.findall(r"\bnamespace\s+(\w+)\s*\{", text))
        words.update(re.findall(r"\w+", text))
        constexprs.update(re.findall(r"\bconstexpr\b[^;{}()=]*?\b(\w+)\s*\(", text))
    # Specialisations of the standard library's templates are not ours.
    return types - {"std"}, words, constexprs


def is_ours(name, types, words):
    """A member of one of our types or namespaces, an operator on one of our
    types, or a free function our sources name; not the standard library's,
    the toolkit's or the system's."""
    q = qualified_name(name)
    first = re.split(r"::|<", q, 1)[0]
    if "::" in q:
        return first in types or first == "{anonymous}"
    if not q:
        return False
    if q.startswith("operator") or re.search(r"\bwx", name):
        return any(w in types for w in re.findall(r"\w+", name.split(q, 1)[1]))
    return q in words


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
    """The functions the files define (text symbols): mangled name to the
    first file and whether its definition may be the compiler's (weak: inline
    or a template's; or local)."""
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
                names.setdefault(fields[0], (where, fields[1] != "T"))
    return names


def source_of(obj, build):
    """The source an object was compiled from ("recording/Board.cpp"); for an
    inline function, the first source whose object has it."""
    folder, _, rest = os.path.relpath(obj, build).partition("/CMakeFiles/")
    rest = rest.split("/", 1)[1].replace("__/", "../")
    return os.path.normpath(os.path.join(folder, rest[: -len(".o")]))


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
                if not (args.without_tests and p.startswith(tests)):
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
    types, words, constexprs = our_names()
    rows = set()
    # Constructors and destructors come in several variants (complete, base,
    # deleting) that share one name once demangled: one kept is enough.
    for mangled, name in names.items():
        if name in kept or THUNK.search(name) or "{lambda(" in name:
            continue
        if not is_ours(name, types, words):
            continue
        if re.split(r"::|<", qualified_name(name))[-1] in constexprs:
            continue
        if name in allow or qualified_name(name).replace("{anonymous}", "(anonymous namespace)") in allow:
            continue
        obj, weak = defined[mangled]
        if weak and SPECIAL.search(name.replace("(anonymous namespace)::", "")):
            continue
        rows.add((source_of(obj, build), name))
    for src, name in sorted(rows):
        print(f"{src}\t{name}")
    print(f"# {len(linked)} linked files, {len(objects)} objects, {len(rows)} uncalled",
          file=sys.stderr)
    sys.exit(1 if rows else 0)


if __name__ == "__main__":
    main()
