#!/usr/bin/env python3
"""Writes the installer's registry entries for RLUServiceMgr.dll as a WiX include.

The entries come from the same sources as the DLL's own registration, so the two cannot drift:
the registry scripts (src/module/registry/<class>.rgs, run by DllRegisterServer with %MODULE%
and %CLSID% filled in) and the IDL the type library is compiled from (what RegisterTypeLib
writes: the library's key and the keys of the interfaces it registers for marshaling).

Usage: wix_registry.py --idl RLUServiceMgr.idl --module '[#RLUServiceMgr.dll]'
                       --module-dir '[INSTALLDIR]' --out Registry.wxi CLASS.rgs...
"""
import argparse
import os
import re
import sys
from xml.sax.saxutils import quoteattr

# Proxy/stub classes of the automation marshaler, as RegisterTypeLib names them.
PSDISPATCH = "{00020420-0000-0000-C000-000000000046}"
PSOAINTERFACE = "{00020424-0000-0000-C000-000000000046}"
# widl marks the library it writes as one with a disk image; RegisterTypeLib writes its flags back.
LIBFLAG_FHASDISKIMAGE = 0x8
LIBFLAGS = {"restricted": 0x1, "control": 0x2, "hidden": 0x4}


class ScriptError(Exception):
    pass


def tokenize(text):
    pattern = re.compile(r"\s+|'((?:[^']|'')*)'|([{}=])|([^\s{}=']+)")
    tokens = []
    pos = 0
    while pos < len(text):
        match = pattern.match(text, pos)
        if not match:
            raise ScriptError("unexpected text at offset %d" % pos)
        pos = match.end()
        if match.group(1) is not None:
            tokens.append(("text", match.group(1).replace("''", "'")))
        elif match.group(2):
            tokens.append((match.group(2), match.group(2)))
        elif match.group(3):
            tokens.append(("word", match.group(3)))
    return tokens


class Key:
    def __init__(self, path, force_remove):
        self.path = path
        self.force_remove = force_remove
        self.values = []  # (name or None for the default value, text)


def parse_script(text, replacements):
    """The keys of a registry script in register mode, each with its string values."""
    # Filled in after tokenizing, as the registrar does: a CLSID's braces are part of its name.
    tokens = []
    for kind, value in tokenize(text):
        if kind in ("word", "text"):
            for name, replacement in replacements.items():
                value = value.replace("%" + name + "%", replacement)
            if re.search(r"%\w+%", value):
                raise ScriptError("unknown replacement in " + value)
        tokens.append((kind, value))
    keys = []
    pos = 0

    def take(kind):
        nonlocal pos
        if pos >= len(tokens) or tokens[pos][0] != kind:
            raise ScriptError("expected %s at token %d" % (kind, pos))
        pos += 1
        return tokens[pos - 1][1]

    def peek(kind, value=None):
        return (pos < len(tokens) and tokens[pos][0] == kind and
                (value is None or tokens[pos][1].lower() == value.lower()))

    def string_value():
        if take("word").lower() != "s":
            raise ScriptError("only string values are supported")
        return take("text")

    def body(parent):
        nonlocal pos
        take("{")
        while not peek("}"):
            if peek("word", "val"):
                pos += 1
                name = take("word")
                take("=")
                parent.values.append((name, string_value()))
                continue
            force_remove = False
            while peek("word", "ForceRemove") or peek("word", "NoRemove"):
                force_remove = force_remove or tokens[pos][1].lower() == "forceremove"
                pos += 1
            if peek("word", "Delete"):
                raise ScriptError("Delete keys have no installer form")
            key = Key(parent.path + "\\" + take("word"), force_remove)
            keys.append(key)
            if peek("="):
                pos += 1
                key.values.append((None, string_value()))
            if peek("{"):
                body(key)
        take("}")

    while pos < len(tokens):
        root = take("word")
        if root.upper() not in ("HKCR", "HKEY_CLASSES_ROOT"):
            raise ScriptError("only HKCR scripts are supported, not " + root)
        body(Key("", False))
    for key in keys:
        key.path = key.path.lstrip("\\")
    return keys


def attributes(block):
    return {m.group(1): m.group(2) for m in re.finditer(r"(\w+)\s*\(([^)]*)\)", block)}


def parse_idl(text):
    """The library, coclasses and the interfaces RegisterTypeLib registers."""
    text = re.sub(r"//[^\n]*", "", text)
    entries = []
    for m in re.finditer(r"\[([^\[\]]*)\]\s*(library|coclass|dispinterface|interface)\s+(\w+)", text):
        attrs_text = m.group(1)
        if "uuid(" not in attrs_text:
            continue
        attrs = attributes(attrs_text)
        flags = set(re.findall(r"\b(oleautomation|dual|restricted|control|hidden)\b", attrs_text))
        entries.append((m.group(2), m.group(3), attrs["uuid"].upper(), attrs, flags))
    libraries = [e for e in entries if e[0] == "library"]
    if len(libraries) != 1:
        raise ScriptError("the IDL must declare exactly one library")
    return libraries[0], entries


def typelib_keys(idl_text, module, module_dir):
    (_, _, libid, attrs, flags), entries = parse_idl(idl_text)
    version = attrs.get("version", "1.0")
    major, _, minor = version.partition(".")
    version = "%x.%x" % (int(major), int(minor or "0"))
    lcid = int(attrs.get("lcid", "0"), 0)
    lib_flags = LIBFLAG_FHASDISKIMAGE
    for flag in flags:
        lib_flags |= LIBFLAGS.get(flag, 0)
    helpstring = attrs.get("helpstring", "").strip('"')
    base = "TypeLib\\{%s}\\%s" % (libid, version)
    keys = []

    def key(path, default=None, **values):
        k = Key(path, False)
        if default is not None:
            k.values.append((None, default))
        k.values.extend(values.items())
        keys.append(k)

    key(base, helpstring)
    key("%s\\%x\\win64" % (base, lcid), module)
    key(base + "\\FLAGS", "%d" % lib_flags)
    key(base + "\\HELPDIR", module_dir)
    for kind, name, iid, _, iflags in entries:
        if kind == "dispinterface":
            proxy = PSDISPATCH
        elif kind == "interface" and iflags & {"oleautomation", "dual"}:
            proxy = PSOAINTERFACE
        else:
            continue
        path = "Interface\\{%s}" % iid
        key(path, name)
        key(path + "\\ProxyStubClsid", proxy)
        key(path + "\\ProxyStubClsid32", proxy)
        key(path + "\\TypeLib", "{%s}" % libid, Version=version)
    return keys, {e[1]: e[2] for e in entries if e[0] == "coclass"}


def wix(keys):
    lines = ["<?xml version=\"1.0\" encoding=\"utf-8\"?>",
             "<!-- Generated by packaging/wix_registry.py from the registry scripts and the IDL: "
             "do not edit. -->",
             "<Include>"]
    for key in keys:
        if not key.values and not key.force_remove:
            continue  # made as the parent of a key with values, removed once empty
        lines.append('  <RegistryKey Root="HKCR" Key=%s>' % quoteattr(key.path))
        if key.force_remove:
            # The Registry table's "*" entry: the key is made on install and removed with all
            # below it on uninstall, as the script's ForceRemove does.
            lines.append('    <RegistryValue Type="string" Name="*" Value=""/>')
        for name, value in key.values:
            name_attr = "" if name is None else " Name=%s" % quoteattr(name)
            lines.append('    <RegistryValue Type="string"%s Value=%s/>' % (name_attr, quoteattr(value)))
        lines.append("  </RegistryKey>")
    lines.append("</Include>")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idl", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--module-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("scripts", nargs="+")
    args = parser.parse_args()
    try:
        with open(args.idl, encoding="utf-8") as f:
            library_keys, coclasses = typelib_keys(f.read(), args.module, args.module_dir)
        keys = []
        for script in args.scripts:
            name = os.path.splitext(os.path.basename(script))[0]
            if name not in coclasses:
                raise ScriptError("no coclass %s in the IDL for %s" % (name, script))
            with open(script, encoding="utf-8") as f:
                keys += parse_script(f.read(), {"MODULE": args.module,
                                                "CLSID": "{%s}" % coclasses[name]})
        text = wix(keys + library_keys)
    except (OSError, ScriptError, KeyError, ValueError) as error:
        sys.exit("wix_registry.py: %s" % error)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
