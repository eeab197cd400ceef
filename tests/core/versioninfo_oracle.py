#!/usr/bin/python3
"""Compares the version reader with pefile, an independent reader, on real
Windows executables: every file of Wine's PE directories (Debian's libwine)
and the PE fixtures of this project.

For each file pefile parses, the first string table of the first language's
block (its key, CompanyName, FileVersion, LegalCopyright and ProductName)
must be what the reader answers; a file in which pefile finds no block must
make the reader fail with "File contains no version information".

Exit status 77 (skipped) when pefile or Wine's files are not installed.
"""

import argparse
import json
import os
import struct
import subprocess
import sys

WINE_DIRS = [
    "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
    "/usr/lib/x86_64-linux-gnu/wine/i386-windows",
    "/usr/lib/i386-linux-gnu/wine/i386-windows",
]
KEYS = ["CompanyName", "FileVersion", "LegalCopyright", "ProductName"]
NO_BLOCK = "File contains no version information"
# The sample must be large enough to mean something.
MIN_FILES_WITH_BLOCK = 100

try:
    import pefile
except ImportError:
    print("SKIP: pefile is not installed (Debian package python3-pefile)")
    sys.exit(77)


def as_pefile_bytes(text: str) -> bytes:
    """Our value, turned into bytes the way pefile turns its UTF-16 units."""
    data = text.encode("utf-16-le", "surrogatepass")
    units = struct.unpack(f"<{len(data) // 2}H", data)
    return "".join(map(chr, units)).encode("utf-8", "backslashreplace_")


def pefile_answer(path: str):
    """(table key, {key: value}) of the first string table; None without a
    block; False when pefile cannot read the file as PE at all."""
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except pefile.PEFormatError:
        return False
    infos = getattr(pe, "FileInfo", None)
    if not infos:
        return None
    for part in infos[0]:
        if part.Key == b"StringFileInfo":
            if not part.StringTable:
                break
            table = part.StringTable[0]
            return table.LangID, dict(table.entries)
    return b"", {}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True, help="the hm_versioninfo_dump program")
    parser.add_argument("dirs", nargs="*", help="more folders of PE files to compare")
    args = parser.parse_args()

    wine = [d for d in WINE_DIRS if os.path.isdir(d)]
    if not wine:
        print("SKIP: Wine's PE files are not installed (Debian package libwine, from wine64)")
        return 77

    files = []
    for folder in wine + args.dirs:
        files += sorted(os.path.join(folder, name) for name in os.listdir(folder)
                        if os.path.isfile(os.path.join(folder, name)))
    expected = {path: pefile_answer(path) for path in files}
    files = [path for path in files if expected[path] is not False]

    ours = {}
    for start in range(0, len(files), 200):
        out = subprocess.run([args.dump, *files[start:start + 200]], check=True,
                             capture_output=True).stdout
        for line in out.decode("ascii").splitlines():
            answer = json.loads(line)
            ours[answer["path"]] = answer

    passed, failed, with_block = 0, 0, 0
    for path in files:
        want, got = expected[path], ours.get(path)
        problems = []
        if got is None:
            problems.append("no answer from the reader")
        elif want is None:
            if got.get("error") != NO_BLOCK:
                problems.append(f"pefile finds no block, the reader says {got}")
        else:
            with_block += 1
            table, entries = want
            if "error" in got:
                problems.append(f"reader failed: {got['error']}")
            else:
                first = {}
                for key, value in got["items"]:
                    first.setdefault(key, value)
                if as_pefile_bytes(got["table"]) != table:
                    problems.append(f"table {got['table']!r}, pefile {table!r}")
                for key in KEYS:
                    mine = as_pefile_bytes(first.get(key, ""))
                    theirs = entries.get(key.encode(), b"")
                    if mine != theirs:
                        problems.append(f"{key}: {mine!r}, pefile {theirs!r}")
        if problems:
            failed += 1
            print(f"FAIL {path}: " + "; ".join(problems))
        else:
            passed += 1

    print(f"compared {len(files)} PE files, {with_block} of them with a version block")
    if with_block < MIN_FILES_WITH_BLOCK:
        print(f"FAIL: fewer than {MIN_FILES_WITH_BLOCK} files with a block to compare")
        failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
