#!/usr/bin/env python3
"""Puts the entries of a type library (MSFT format) into a given order.

widl writes an interface after its base interface and after the types its methods use; the
library's published order differs. This moves the type-info records and rewrites every
reference to them (type-info hrefs in the guid, name and reference tables, the base-interface
field and user-defined type descriptions).

usage: order_typelib.py <in.tlb> <out.tlb> Name1 Name2 ...
"""
import struct
import sys

TYPEINFO_SIZE = 0x64
VT_USERDEFINED = 29
TKIND_INTERFACE, TKIND_DISPATCH = 3, 4


def main(source, target, order):
    data = bytearray(open(source, "rb").read())
    if struct.unpack_from("<i", data, 0)[0] != 0x5446534D:
        sys.exit("not an MSFT type library: " + source)
    count = struct.unpack_from("<i", data, 0x20)[0]
    varflags = struct.unpack_from("<i", data, 0x14)[0]
    segdir = 0x54 + (4 if varflags & 0x100 else 0) + 4 * count
    segs = [struct.unpack_from("<2i", data, segdir + 16 * i) for i in range(15)]
    (typeinfos, _), (_, _), (_, _), (refs, refs_len) = segs[0], segs[1], segs[2], segs[3]
    guids, guids_len = segs[5]
    names, names_len = segs[7]
    typedescs, typedescs_len = segs[9]

    def name_at(offset):
        length = struct.unpack_from("<i", data, names + offset + 8)[0] & 0xFF
        return data[names + offset + 12:names + offset + 12 + length].decode("ascii")

    records = [bytes(data[typeinfos + i * TYPEINFO_SIZE:typeinfos + (i + 1) * TYPEINFO_SIZE])
               for i in range(count)]
    current = [name_at(struct.unpack_from("<i", r, 0x34)[0]) for r in records]
    if sorted(current) != sorted(order):
        sys.exit("entries %s do not match the requested order %s" % (current, order))
    new_index = {old: order.index(name) for old, name in enumerate(current)}

    def remap(href, exact):
        """Internal hrefs are record offsets, possibly with flag bit 1; bit 0 marks imports."""
        if href < 0 or href & 1:
            return href
        base, flags = href & ~3, href & 3
        if (exact and flags) or base % TYPEINFO_SIZE or base // TYPEINFO_SIZE >= count:
            return href
        return new_index[base // TYPEINFO_SIZE] * TYPEINFO_SIZE | flags

    def rewrite(offset, exact):
        value = struct.unpack_from("<i", data, offset)[0]
        struct.pack_into("<i", data, offset, remap(value, exact))

    for old, record in enumerate(records):
        record = bytearray(record)
        kind = struct.unpack_from("<i", record, 0)[0]
        struct.pack_into("<i", record, 0, (kind & 0xFFFF) | (new_index[old] << 16))
        if kind & 0xF in (TKIND_INTERFACE, TKIND_DISPATCH):
            struct.pack_into("<i", record, 0x54, remap(struct.unpack_from("<i", record, 0x54)[0], False))
        start = typeinfos + new_index[old] * TYPEINFO_SIZE
        data[start:start + TYPEINFO_SIZE] = record
    for entry in range(guids, guids + guids_len, 24):
        rewrite(entry + 16, True)
    for entry in range(refs, refs + refs_len, 16):
        rewrite(entry, False)
    for entry in range(typedescs, typedescs + typedescs_len, 8):
        if struct.unpack_from("<i", data, entry)[0] & 0xFFFF == VT_USERDEFINED:
            rewrite(entry + 4, False)
    offset = 0
    while offset < names_len:
        rewrite(names + offset, True)
        length = struct.unpack_from("<i", data, names + offset + 8)[0] & 0xFF
        offset += 12 + ((length + 3) & ~3)
    open(target, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
