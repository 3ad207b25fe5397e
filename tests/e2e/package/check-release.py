#!/usr/bin/env python3
"""Checks what make-dist staged, without Wine: each program stripped, its debug information in
PROGRAM.debug named by the program's debug link (name and CRC), the debug file good enough to
turn an address of the shipped DLL into a function and a source file, and the one product
version in both version resources and in the package.

Usage: check-release.py DIST_DIR RLU_VERSION_H
"""
import re
import subprocess
import sys
import zlib

TOOLS = "x86_64-w64-mingw32-"
failures = []


def check(ok, what):
    print("%s: %s" % ("ok" if ok else "FAIL", what))
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def sections(path):
    return set(re.findall(r"^\s*\d+\s+(\S+)", run(TOOLS + "objdump", "-h", path), re.M))


def debug_link(path):
    """The file name and CRC a program's .gnu_debuglink section names."""
    dump = subprocess.run([TOOLS + "objdump", "-s", "-j", ".gnu_debuglink", path],
                          capture_output=True, text=True).stdout
    if "Contents of section" not in dump:
        return None
    words = re.findall(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ?){1,4})",
                       dump.split("Contents of section", 1)[1], re.M)
    out = bytes.fromhex("".join(w.replace(" ", "") for w in words))
    name, _, rest = out.partition(b"\0")
    offset = (len(name) + 1 + 3) // 4 * 4 - len(name) - 1
    return name.decode(), int.from_bytes(rest[offset:offset + 4], "little")


def dll_export_address(path, export):
    """ImageBase + the RVA of a named export, as a crash report gives the address."""
    text = run(TOOLS + "objdump", "-p", path)
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", text, re.M).group(1), 16)
    rvas = {int(i): int(rva, 16) for i, rva in
            re.findall(r"^\s*\[\s*(\d+)\] \+base\[\s*\d+\] ([0-9a-fA-F]+) Export RVA", text, re.M)}
    names = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    index = int(re.search(r"\[\s*(\d+)\] %s\b" % export, names).group(1))
    return base + rvas[index]


def main():
    dist, header = sys.argv[1], sys.argv[2]
    with open(header) as f:
        defines = dict(re.findall(r'^#define (RLU_VERSION_\w+) "?([^"\n]*)"?$', f.read(), re.M))
    version, commas = defines["RLU_VERSION_STRING"], defines["RLU_VERSION_COMMAS"]

    for program in ("RLUServiceMgr.dll", "rlsvc.exe"):
        path, debug = "%s/%s" % (dist, program), "%s/%s.debug" % (dist, program)
        shipped = sections(path)
        check(not any(s.startswith(".debug") for s in shipped), program + " has no debug sections")
        check({".debug_info", ".debug_line"} <= sections(debug), program + ".debug holds the debug information")
        with open(debug, "rb") as f:
            crc = zlib.crc32(f.read())
        check(debug_link(path) == (program + ".debug", crc),
              program + " links to %s.debug by name and CRC" % program)
        resource = run(TOOLS + "windres", "-i", path, "-O", "rc")
        check(re.search(r"FILEVERSION\s+%s\b" % re.escape(commas.replace(",", ", ")), resource) and
              'VALUE "FileVersion", "%s"' % version in resource and
              'VALUE "ProductVersion", "%s"' % version in resource,
              program + " carries version %s in its version resource" % version)

    address = dll_export_address(dist + "/RLUServiceMgr.dll", "DllGetClassObject")
    where = run(TOOLS + "addr2line", "-f", "-C", "-e", dist + "/RLUServiceMgr.dll.debug", hex(address))
    check(where.startswith("DllGetClassObject") and "DllMain.cpp:" in where,
          "the address of DllGetClassObject in the shipped DLL reads as %s" % " ".join(where.split()))

    packages = run("sh", "-c", "ls %s/RLUServiceMgr-*-x64.msi" % dist).split()
    check(packages == ["%s/RLUServiceMgr-%s-x64.msi" % (dist, version)], "the package is named by the version")
    if packages:
        properties = dict(line.split("\t", 1) for line in
                          run("msiinfo", "export", packages[0], "Property").splitlines()[3:] if "\t" in line)
        check(properties.get("ProductVersion", "").strip() == version,
              "the package's ProductVersion is %s" % version)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
