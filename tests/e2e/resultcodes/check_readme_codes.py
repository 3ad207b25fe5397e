#!/usr/bin/env python3
"""Checks a README's table of result codes against the header that defines them.

Every code of the header must have one row, `| `NAME` | 0xVALUE | meaning |`, with the header's
value, in the header's order, and the table may name no other code.

usage: check_readme_codes.py <RLUServiceMgrResults.h> <README.md>
"""
import re
import sys

HEADER_CODE = re.compile(r"^\s*(RLU_E_\w+)\s*=\s*\(HRESULT\)\s*(0x[0-9A-Fa-f]{8})\s*,?\s*$")
TABLE_ROW = re.compile(r"^\|\s*`(RLU_E_\w+)`\s*\|\s*(0x[0-9A-Fa-f]{8})\s*\|")


def codes(path, pattern):
    found = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            match = pattern.match(line)
            if match:
                found.append((match.group(1), int(match.group(2), 16)))
    return found


def main(header, readme):
    defined = codes(header, HEADER_CODE)
    listed = codes(readme, TABLE_ROW)
    if not defined:
        sys.exit("no result codes found in " + header)
    problems = []
    names = [name for name, _ in listed]
    for name in sorted({n for n in names if names.count(n) > 1}):
        problems.append("%s is listed more than once" % name)
    values = dict(listed)
    for name, value in defined:
        if name not in values:
            problems.append("%s (0x%08X) is missing from the table" % (name, value))
        elif values[name] != value:
            problems.append("%s is 0x%08X, the table says 0x%08X" % (name, value, values[name]))
    known = dict(defined)
    for name, value in listed:
        if name not in known:
            problems.append("%s (0x%08X) is not a result code of the header" % (name, value))
    if not problems and names != [name for name, _ in defined]:
        problems.append("the table's order differs from the header's: " + ", ".join(names))
    if problems:
        sys.exit("%s against %s:\n  %s" % (readme, header, "\n  ".join(problems)))
    print("%d result codes listed as defined" % len(defined))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
