"""Facts of a Windows executable a release promises, printed as JSON.

    pe_facts.py EXE VERSION_RESOURCE DEBUGLINK_SECTION

VERSION_RESOURCE is the raw version resource (wrestool -x --raw --type=16),
DEBUGLINK_SECTION the raw .gnu_debuglink section (objcopy --dump-section).
"""
import json
import struct
import sys
import zlib


def pe_timestamp(exe: bytes) -> int:
    (pe_at,) = struct.unpack_from("<I", exe, 0x3C)
    if exe[pe_at : pe_at + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    # COFF header: Machine, NumberOfSections, then TimeDateStamp.
    (stamp,) = struct.unpack_from("<I", exe, pe_at + 8)
    return stamp


def align4(at: int) -> int:
    return (at + 3) & ~3


def version_node(data: bytes, at: int):
    """One VS_VERSIONINFO-style node: (key, type, value bytes, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    # Text values count UTF-16 units, binary ones bytes.
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[value_at : value_at + value_bytes]
    children = []
    child_at = align4(value_at + value_bytes)
    while child_at < end:
        child, child_end = version_node(data, child_at)
        children.append(child)
        child_at = align4(child_end)
    return (key, value_type, value, children), end


def version_block(data: bytes) -> dict:
    (key, _, fixed, children), _ = version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    if signature != 0xFEEF04BD:
        raise ValueError("no VS_FIXEDFILEINFO")
    words = lambda ms, ls: [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    strings = {}
    for child_key, _, _, tables in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, entries in tables:
            for name, _, value, _ in entries:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    return {
        "fileVersion": words(file_ms, file_ls),
        "productVersion": words(product_ms, product_ls),
        "strings": strings,
    }


def debuglink(section: bytes) -> dict:
    name_end = section.index(b"\0")
    (crc,) = struct.unpack_from("<I", section, align4(name_end + 1))
    return {"name": section[:name_end].decode(), "crc": crc}


def main() -> None:
    exe_path, version_path, link_path = sys.argv[1:4]
    with open(exe_path, "rb") as f:
        exe = f.read()
    with open(version_path, "rb") as f:
        version = f.read()
    with open(link_path, "rb") as f:
        link = f.read()
    facts = {
        "timestamp": pe_timestamp(exe),
        "version": version_block(version),
        "debuglink": debuglink(link),
    }
    json.dump(facts, sys.stdout, ensure_ascii=False)
    print()


def crc32_of(path: str) -> int:
    with open(path, "rb") as f:
        return zlib.crc32(f.read())


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--crc32":
        print(crc32_of(sys.argv[2]))
    else:
        main()
