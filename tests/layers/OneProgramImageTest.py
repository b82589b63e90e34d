# python3 OneProgramImageTest.py <nm> <readelf> <program> <window module>
#
# One image of the program: the window module holds the faces alone, so no
# object with state is both the program's and the module's. A data object
# both define is shared only when the program exports it and the module's
# copy is open to the dynamic linker too, which then binds the module's uses
# to the program's. The program needs no toolkit: a run without a display
# never loads it.

import subprocess
import sys

DATA_KINDS = set("bBdDgGsSuVv")
# Tables of virtuals and type information hold no state.
CONSTANT_PREFIXES = ("_ZTV", "_ZTI", "_ZTS", "_ZTT")
# What the compiler and the linker write into every image (the exception
# tables' pointers among them).
LINKER_NAMES = {"_DYNAMIC", "_GLOBAL_OFFSET_TABLE_", "_edata", "_end",
                # clang's name for constant data it lays out itself (a
                # sanitized build's padded constants), local to each image.
                "constinit"}


def data_symbols(nm, args):
    out = subprocess.run([nm, "-P", "--defined-only", *args], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        words = line.split()
        if len(words) < 2 or words[1] not in DATA_KINDS:
            continue
        name = words[0]
        if name in LINKER_NAMES or name.startswith("__") or name.startswith(("completed.", "DW.ref.")) \
                or name.startswith(CONSTANT_PREFIXES):
            continue
        names.add(name)
    return names


def main():
    nm, readelf, program, module = sys.argv[1:5]
    failures = []
    both = data_symbols(nm, [program]) & data_symbols(nm, [module])
    exported = data_symbols(nm, ["-D", program])
    open_in_module = data_symbols(nm, ["-D", module])
    for name in sorted(both):
        if name not in exported or name not in open_in_module:
            failures.append(f"the program and the window module each hold their own {name}")
    dynamic = subprocess.run([readelf, "-d", program], capture_output=True, text=True, check=True).stdout
    for line in dynamic.splitlines():
        if "(NEEDED)" in line and "libwx" in line:
            failures.append(f"the program needs the toolkit: {line.strip()}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
