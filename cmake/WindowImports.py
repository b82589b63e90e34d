# python3 WindowImports.py <nm> <window module> <output> <folder library>...
#
# What the window module takes from the program (cmake/WindowModule.cmake).
# The module holds only the faces; the code and the program-wide objects of
# the folder libraries are the program's. Writes <output>.list, the symbols
# the program exports (a linker's dynamic list), and <output>.rsp, the
# linker's arguments that make the program link the objects defining them
# and export them:
# - every symbol the module leaves undefined that a folder library defines;
# - every object of vague linkage (a static of an inline function, a
#   template's static member, its guard) that the module defines and a
#   folder library defines too: the program exports its own, which the
#   module's code then uses, so that each exists once in a running program.
# Both files are written only when they change, so the program is linked
# again only when what the faces take from it changes.

import os
import subprocess
import sys

# The type letters nm gives a global definition.
GLOBAL_DEFINED = set("ABCDGRSTVWiu")
# Tables of virtuals and type information are constant: the copies a module
# keeps of them hold no state.
CONSTANT_PREFIXES = ("_ZTV", "_ZTI", "_ZTS", "_ZTT")


def symbols(nm, args):
    out = subprocess.run([nm, "-P", *args], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        words = line.split()
        if len(words) < 2 or line.endswith(":"):
            continue
        found.setdefault(words[0], words[1])
    return found


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".part", path)


def main():
    nm, module, output, archives = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    core = {name: kind for name, kind in symbols(nm, ["--defined-only", *archives]).items()
            if kind in GLOBAL_DEFINED}
    taken = symbols(nm, ["-D", "--undefined-only", module])
    defined = symbols(nm, ["-D", "--defined-only", module])
    linked = sorted(name for name in taken if name in core)
    shared = sorted(name for name, kind in defined.items()
                    if kind in "uVv" and name in core and not name.startswith(CONSTANT_PREFIXES))
    exported = sorted(set(linked) | set(shared))
    write_if_changed(output + ".list", "{\n" + "".join(f"  {name};\n" for name in exported) + "};\n")
    write_if_changed(output + ".rsp", "".join(f"--undefined={name}\n" for name in linked) +
                     f"--dynamic-list={output}.list\n")


if __name__ == "__main__":
    main()
