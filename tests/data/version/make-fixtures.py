#!/usr/bin/env python3
"""Writes the version-reader fixtures of this folder. The bytes are committed;
run this again only to change them.

PE files are made by GNU windres and ld for Windows (Debian's
binutils-mingw-w64-x86-64 and -i686), the block of each being either the
project's own VERSIONINFO script or a raw RT_VERSION resource holding a
hand-made block. ELF files are written here directly: header, the block in a
section .hm_version, the section-name table, and the section headers last.
"""

import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import versiongen  # noqa: E402
from versiongen import node, string_node  # noqa: E402

DATA = versiongen.json.load(open(os.path.join(ROOT, "resources", "version.json"), encoding="utf-8"))
FIXED = versiongen.fixed_part(DATA)


def translation(*pairs):
    value = b"".join(struct.pack("<HH", lang, cp) for lang, cp in pairs)
    return node("VarFileInfo", children=[node("Translation", value, len(value), text=False)])


def block(*children, fixed=FIXED, value_length=None, key="VS_VERSION_INFO"):
    return node(key, fixed, len(fixed) if value_length is None else value_length, text=False,
                children=list(children))


def table(key, *entries):
    return node(key, children=[e if isinstance(e, bytes) else string_node(*e) for e in entries])


def raw_string(key, utf16_value: bytes, value_length: int) -> bytes:
    return node(key, utf16_value, value_length, text=True)


BLOCKS = {
    # Two tables: the first in block order answers, whatever Translation says.
    "several-tables": block(
        node("StringFileInfo", children=[
            table("040904B0", ("ProductName", "First product"), ("FileVersion", "1.2.3.4"),
                  ("LegalCopyright", "First maker")),
            table("041103A4", ("ProductName", "二番目"), ("FileVersion", "5.6.7.8"),
                  ("LegalCopyright", "Second maker")),
        ]),
        translation((0x0411, 0x03A4), (0x0409, 0x04B0))),
    # A NUL inside a value ends it; a value with no NUL at all ends with its node.
    "nul-in-value": block(node("StringFileInfo", children=[table(
        "041103A4",
        ("ProductName", "Before\0After"),
        raw_string("FileVersion", "9.8.7.6".encode("utf-16-le"), 7),
        ("LegalCopyright", ""),
    )])),
    # The first table lacks the three keys; the second has them.
    "missing-keys": block(node("StringFileInfo", children=[
        table("041103A4", ("CompanyName", "Only a maker")),
        table("040904B0", ("ProductName", "Not this"), ("FileVersion", "0.0.0.1"),
              ("LegalCopyright", "Not this")),
    ])),
    "no-string-table": block(translation((0x0411, 0x03A4))),
    # VarFileInfo first: the order of the two parts does not matter.
    "var-first": block(translation((0x0411, 0x03A4)), node("StringFileInfo", children=[
        table("041103A4", ("ProductName", "Var first"))])),
    "bad-signature": block(fixed=struct.pack("<I", 0xFEEF04BE) + FIXED[4:]),
    "no-fixed-part": block(fixed=b"", value_length=0),
    "bad-root-key": block(key="VS_VERSION_INFX"),
}


def run(*args, cwd):
    subprocess.run(args, cwd=cwd, check=True)


def pe(rc_text: str, out: str, bits: int = 64, extra: dict | None = None) -> None:
    prefix = "x86_64-w64-mingw32" if bits == 64 else "i686-w64-mingw32"
    with tempfile.TemporaryDirectory() as tmp:
        for name, content in (extra or {}).items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(content)
        with open(os.path.join(tmp, "in.rc"), "w", encoding="utf-8") as f:
            f.write(rc_text)
        run(f"{prefix}-windres", "--preprocessor=cpp", "-i", "in.rc", "-O", "coff", "-o", "in.o",
            cwd=tmp)
        run(f"{prefix}-ld", "-s", "--no-insert-timestamp", "--entry=0", "--subsystem=windows",
            "-o", os.path.join(HERE, out), "in.o", cwd=tmp)


def elf(content: bytes | None, bits: int, big: bool, extended: bool = False) -> bytes:
    """A minimal ELF file; `content` None leaves the .hm_version section out."""
    e = ">" if big else "<"
    names = b"\0.shstrtab\0" + (versiongen.SECTION_NAME.encode() + b"\0" if content is not None
                                 else b"")
    header_size, entry_size = (64, 64) if bits == 64 else (52, 40)
    content_at = header_size
    content = content or b""
    names_at = content_at + len(content)
    sections_at = (names_at + len(names) + 7) & ~7
    sections = [(0, 0, 0, 0, 0, 0)]  # name, type, flags, offset, size, link
    if content:
        sections.append((11, 1, 2, content_at, len(content), 0))  # PROGBITS, ALLOC
    sections.append((1, 3, 0, names_at, len(names), 0))  # STRTAB
    count, names_index = len(sections), len(sections) - 1
    if extended:
        sections[0] = (0, 0, 0, 0, count, names_index)

    ident = b"\x7fELF" + bytes([2 if bits == 64 else 1, 2 if big else 1, 1]) + b"\0" * 9
    shnum = 0 if extended else count
    shstrndx = 0xFFFF if extended else names_index
    if bits == 64:
        header = ident + struct.pack(e + "HHIQQQIHHHHHH", 2, 0x3E if not big else 0x2B, 1, 0, 0,
                                     sections_at, 0, header_size, 0, 0, entry_size, shnum,
                                     shstrndx)
    else:
        header = ident + struct.pack(e + "HHIIIIIHHHHHH", 2, 3 if not big else 8, 1, 0, 0,
                                     sections_at, 0, header_size, 0, 0, entry_size, shnum,
                                     shstrndx)
    out = bytearray(header + content + names)
    out += b"\0" * (sections_at - len(out))
    for name, kind, flags, offset, size, link in sections:
        if bits == 64:
            out += struct.pack(e + "IIQQQQIIQQ", name, kind, flags, 0, offset, size, link, 0, 4, 0)
        else:
            out += struct.pack(e + "IIIIIIIIII", name, kind, flags, 0, offset, size, link, 0, 4, 0)
    return bytes(out)


def main() -> int:
    own = versiongen.version_block(DATA)
    rc = versiongen.resource_script(DATA)
    # The project's own resource script, built for both Windows word sizes.
    pe(rc, "hollowmere-pe64.exe", 64)
    pe(rc, "hollowmere-pe32.exe", 32)
    for name, content in BLOCKS.items():
        pe('1 16 "block.bin"\n', f"{name}.exe", 64, {"block.bin": content})
    # Resources, but no RT_VERSION among them.
    pe('1 RCDATA { "no version here" }\n', "no-version-resource.exe", 64)

    for bits in (32, 64):
        for big in (False, True):
            name = f"hollowmere-elf{bits}-{'be' if big else 'le'}.elf"
            with open(os.path.join(HERE, name), "wb") as f:
                f.write(elf(own, bits, big))
    with open(os.path.join(HERE, "hollowmere-elf64-extended.elf"), "wb") as f:
        f.write(elf(own, 64, False, extended=True))
    with open(os.path.join(HERE, "no-section.elf"), "wb") as f:
        f.write(elf(None, 64, False))
    with open(os.path.join(HERE, "not-an-executable.txt"), "wb") as f:
        f.write(b"MZ is how this line starts, and that is all.\n")
    open(os.path.join(HERE, "empty.bin"), "wb").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
