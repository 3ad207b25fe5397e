#!/usr/bin/env python3
"""Compares registry exports of regedit (/E) for the package test.

  regdiff.py added BEFORE AFTER [--under KEY]... [--installer-structure]
                                                   entries in AFTER not in BEFORE, one a line
  regdiff.py same BEFORE A B [--under KEY]...      the entries A added equal those B added

An entry is a key, or one value of a key (name and data), compared without regard to case in
key and value names as the registry does. Exit code 1 when `added` finds any or `same` differs.
"""
import argparse
import sys

# Wine's RegisterTypeLib also mirrors the library's keys into the 32-bit view, which an x64
# package (and the 64-bit registration it stands for) has no business writing.
MIRROR = "hkey_local_machine\\software\\classes\\wow6432node\\"
# The installer's own bookkeeping of what it installed lives here and in Installer\ keys.
INSTALLER = "hkey_local_machine\\software\\classes\\installer\\"
# The empty keys msiexec makes for its bookkeeping the first time it installs anything and keeps
# afterwards, as Windows does; a key below them that names a product or component is not one.
INSTALLER_ROOTS = ("hkey_local_machine\\software\\classes\\installer",
                   "hkey_local_machine\\software\\microsoft\\windows\\currentversion\\installer")
INSTALLER_STRUCTURE = {"features", "products", "upgradecodes", "userdata", "s-1-5-18", "components"}

# What Windows itself writes as it goes, whichever program made it: the counter of service starts
# and the list of network cards, made when a program first asks for the network.
VOLATILE = ("hkey_local_machine\\system\\currentcontrolset\\control\\servicecurrent",
            "hkey_local_machine\\software\\microsoft\\windows nt\\currentversion\\networkcards",
            "hkey_local_machine\\software\\wow6432node\\microsoft\\windows nt\\currentversion\\networkcards")


def volatile(entry):
    return any(entry[0] == root or entry[0].startswith(root + "\\") for root in VOLATILE)


def installer_structure(entry):
    key, name, _ = entry
    if name is not None:
        return False
    for root in INSTALLER_ROOTS:
        if key == root:
            return True
        if key.startswith(root + "\\"):
            return all(part in INSTALLER_STRUCTURE for part in key[len(root) + 1:].split("\\"))
    return False


def read(path):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")
    entries = set()
    key = None
    pending = ""
    for line in text.replace("\r", "").split("\n"):
        # Long values continue on the next line after a backslash.
        if pending:
            line = pending + line.lstrip()
            pending = ""
        if line.endswith("\\") and not line.startswith("["):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            entries.add((key.lower(), None, None))
        elif key is not None and "=" in line and (line.startswith('"') or line.startswith("@")):
            if line.startswith("@"):
                name, data = "@", line[2:]
            else:
                end = line.index('"=', 1)
                name, data = line[1:end], line[end + 2:]
            entries.add((key.lower(), name.lower(), data))
    return entries


def under(entries, roots):
    if not roots:
        return entries
    roots = [r.lower().rstrip("\\") for r in roots]
    return {e for e in entries if any(e[0] == r or e[0].startswith(r + "\\") for r in roots)}


def ours(entries):
    return {e for e in entries if not e[0].startswith(MIRROR) and not e[0].startswith(INSTALLER)}


def show(entry):
    key, name, data = entry
    return "[%s]" % key if name is None else "[%s] %s=%s" % (key, name, data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["added", "same"])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--under", action="append", default=[])
    parser.add_argument("--installer-structure", action="store_true",
                        help="leave out the installer's own empty bookkeeping keys")
    parser.add_argument("--normalize-dir", action="append", default=[],
                        help="key (last part) whose data is a folder, compared without a trailing backslash")
    args = parser.parse_args()
    if args.mode == "added":
        before, after = (under(read(f), args.under) for f in args.files)
        added = sorted((e for e in after - before if not volatile(e) and
                        not (args.installer_structure and installer_structure(e))), key=show)
        for entry in added:
            print(show(entry))
        return 1 if added else 0
    before, first, second = (under(read(f), args.under) for f in args.files)
    dirs = {d.lower() for d in args.normalize_dir}

    def normalized(entries):
        result = set()
        for key, name, data in entries:
            if data is not None and key.rsplit("\\", 1)[-1] in dirs:
                data = data.rstrip('"').rstrip("\\") + '"'
            result.add((key, name, data))
        return result

    a = normalized(ours(first - before))
    b = normalized(ours(second - before))
    if not a:
        print("the first export added nothing")
        return 1
    for entry in sorted(a - b, key=show):
        print("only in %s: %s" % (args.files[1], show(entry)))
    for entry in sorted(b - a, key=show):
        print("only in %s: %s" % (args.files[2], show(entry)))
    print("%d entries compared" % len(a | b))
    return 0 if a == b else 1


if __name__ == "__main__":
    sys.exit(main())
