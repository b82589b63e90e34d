# The compiler launcher of every folder library (cmake/Layers.cmake):
#
#   python3 LayerGuard.py RULES FOLDER N [LAUNCHER...(N words)] COMPILER ARGS...
#
# Runs the compile (through the N words of the next launcher, ccache say,
# when there are any), then reads the dependency file the compiler wrote
# (-MF) and checks every file the compile read against the layers in RULES:
# a source of FOLDER reads only the headers of the folders FOLDER sees, the
# headers a rule keeps for some sources only are read by none other, and the
# headers a rule keeps from some places are read by none of their sources.
# The check is of what the compiler resolved, so no spelling of an include
# goes around it. Each offence is reported with the rule it breaks and the
# include chain that brought the header in; the object and dependency file
# are then removed and the launcher fails.

import fnmatch
import json
import os
import sys


def main(argv):
    # RULES may carry ":<digest>..." after its path (see Layers.cmake).
    rules_path, folder, count = argv[1].rsplit(":", 2)[0], argv[2], int(argv[3])
    launcher = argv[4:4 + count]
    command = argv[4 + count:]
    status = os.spawnvp(os.P_WAIT, (launcher + command)[0], launcher + command)
    if status != 0:
        return status if status > 0 else 1
    depfile = option_value(command, "-MF")
    if depfile is None:
        return 0
    with open(rules_path, encoding="utf-8") as f:
        rules = json.load(f)
    try:
        with open(depfile, encoding="utf-8", errors="surrogateescape") as f:
            deps = parse_depfile(f.read())
    except FileNotFoundError:
        return 0
    source = source_of(command)
    offences = check(rules, folder, source, deps)
    if not offences:
        return 0
    chains = include_chains(command, [path for path, _ in offences])
    root = rules["root"]
    shown_source = shown(root, source)
    for path, rule in offences:
        chain = chains.get(path, [])
        through = " through " + " > ".join(shown(root, p) for p in chain) if chain else ""
        sys.stderr.write(f"{shown_source} includes {shown(root, path)}{through}: {rule}\n")
    for output in (option_value(command, "-o"), depfile):
        if output:
            try:
                os.remove(output)
            except OSError:
                pass
    return 1


def option_value(command, option):
    """The value of the last `option VALUE` in command (`-MFVALUE` too)."""
    value = None
    for i, word in enumerate(command):
        if word == option and i + 1 < len(command):
            value = command[i + 1]
        elif option == "-MF" and word.startswith(option) and len(word) > len(option):
            value = word[len(option):]
    return value


def source_of(command):
    source = option_value(command, "-c")
    return os.path.realpath(source) if source else ""


def parse_depfile(text):
    """Every prerequisite of a make-style dependency file, resolved."""
    words, word, i = [], [], 0
    text = text.replace("\\\r\n", " ").replace("\\\n", " ")
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in " #\\":
            word.append(text[i + 1])
            i += 2
            continue
        if c == "$" and text[i + 1:i + 2] == "$":
            word.append("$")
            i += 2
            continue
        if c.isspace():
            if word:
                words.append("".join(word))
                word = []
        else:
            word.append(c)
        i += 1
    if word:
        words.append("".join(word))
    deps, after_target = [], False
    for w in words:
        if not after_target:
            after_target = w.endswith(":")
            continue
        if w.endswith(":"):  # a phony target of -MP
            continue
        deps.append(os.path.realpath(w))
    return deps


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def reads_kept(rel_source, place):
    """Whether a source (path from the root) is one a rule keeps its headers
    for: the place is a folder or a part of one, or a pattern of names."""
    return bool(rel_source) and (inside(rel_source, place) or fnmatch.fnmatchcase(rel_source, place))


def check(rules, folder, source, deps):
    """The offences of one compile: (resolved path, rule broken)."""
    root = rules["root"]
    skipped = rules.get("skip", [])
    seen_folders = rules["folders"][folder]
    rel_source = os.path.relpath(source, root) if inside(source, root) else ""
    # The rules that keep headers for sources other than this one.
    kept_from = [r for r in rules.get("reserve", [])
                 if not any(reads_kept(rel_source, place) for place in r["for"])]
    # The rules that keep headers from this source.
    refused_here = [r for r in rules.get("forbid", [])
                    if any(reads_kept(rel_source, place) for place in r["in"])]
    offences = []
    for path in dict.fromkeys(deps):
        if path == source or not inside(path, root) or any(inside(path, s) for s in skipped):
            continue
        rel = os.path.relpath(path, root)
        top = rel.split("/", 1)[0] if "/" in rel else "."
        if top not in seen_folders:
            where = "the root of the tree" if top == "." else top
            offences.append((path, f"{folder} may not include {where} ({folder} sees only "
                                   f"{', '.join(seen_folders)})"))
            continue
        for rule in kept_from:
            if any(fnmatch.fnmatchcase(rel, pattern) for pattern in rule["headers"]):
                offences.append((path, f"only {', '.join(rule['for'])} may include {rule['what']} "
                                       f"({', '.join(rule['headers'])})"))
                break
        else:
            for rule in refused_here:
                if any(fnmatch.fnmatchcase(rel, pattern) for pattern in rule["headers"]):
                    offences.append((path, f"{', '.join(rule['in'])} may not include {rule['what']} "
                                           f"({', '.join(rule['headers'])}): {rule['why']}"))
                    break
    return offences


def include_chains(command, paths):
    """For each path, the headers that brought it in (outermost first),
    from the preprocessor's include tree; empty where it cannot tell."""
    import subprocess

    args, skip = [], False
    for word in command:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-MD", "-MMD") or word.startswith(("-MF", "-MT", "-MQ")):
            continue
        args.append(word)
    try:
        result = subprocess.run(args + ["-E", "-H", "-o", os.devnull], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, errors="replace", timeout=300)
    except (OSError, subprocess.SubprocessError):
        return {}
    wanted, chains, stack = set(paths), {}, []
    for line in result.stderr.splitlines():
        dots = len(line) - len(line.lstrip("."))
        if dots == 0 or line[dots:dots + 1] != " ":
            continue
        path = os.path.realpath(line[dots + 1:].strip())
        del stack[dots - 1:]
        if path in wanted and path not in chains:
            chains[path] = list(stack)
        stack.append(path)
    return chains


def shown(root, path):
    return os.path.relpath(path, root) if inside(path, root) else path


if __name__ == "__main__":
    sys.exit(main(sys.argv))
