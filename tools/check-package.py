#!/usr/bin/python3
"""Checks a Windows portable zip: one folder named as the zip, holding
hollowmere.exe, ini/command.ini (the example catalogue, byte for byte),
readme.txt and LICENSE.txt (the project's licence with CRLF line ends), and
nothing else; the executable a window program for the given
machine that imports only DLLs every Windows has (a static build: no C++
runtime, libgcc or pthread DLLs to ship). The example catalogue itself must
read the same on every Windows: UTF-8 with a byte-order mark (without one,
Windows would read it in its ANSI code page), each entry a folder on a drive.

  tools/check-package.py ZIP --machine i386|amd64 --ini EXAMPLE_INI --license LICENSE
"""
import argparse
import re
import sys
import zipfile
from pathlib import PurePosixPath

import pefile

MACHINES = {"i386": 0x14C, "amd64": 0x8664}
# Part of every Windows from Vista on, the oldest the manifest names.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
    "msimg32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "windowscodecs.dll",
}


def check_example(example_ini):
    if not example_ini.startswith(b"\xef\xbb\xbf"):
        return ["the example catalogue has no UTF-8 byte-order mark"]
    try:
        text = example_ini[3:].decode("utf-8")
    except UnicodeDecodeError as e:
        return [f"the example catalogue is not UTF-8: {e}"]
    errors = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith(";") or line.startswith("["):
            continue
        folder = line.partition("=")[0].strip()
        if not re.fullmatch(r"[A-Za-z]:\\.*", folder):
            errors.append(f"example catalogue line {number}: {folder!r} is not a folder on a drive")
    return errors


def check(path, machine, example_ini, license_text):
    errors = check_example(example_ini)
    with zipfile.ZipFile(path) as archive:
        names = [n for n in archive.namelist() if not n.endswith("/")]
        top = PurePosixPath(path).name.removesuffix(".zip")
        expected = {f"{top}/hollowmere.exe", f"{top}/ini/command.ini", f"{top}/readme.txt",
                    f"{top}/LICENSE.txt"}
        if set(names) != expected:
            return [f"files {sorted(names)}, expected {sorted(expected)}"]
        if archive.read(f"{top}/ini/command.ini") != example_ini:
            errors.append("ini/command.ini is not the example catalogue")
        if archive.read(f"{top}/LICENSE.txt") != license_text.replace(b"\n", b"\r\n"):
            errors.append("LICENSE.txt is not the project's licence with CRLF line ends")
        exe = archive.read(f"{top}/hollowmere.exe")

    try:
        pe = pefile.PE(data=exe)
    except pefile.PEFormatError as e:
        return errors + [f"hollowmere.exe is not a PE file: {e}"]
    if pe.FILE_HEADER.Machine != MACHINES[machine]:
        errors.append(f"machine {pe.FILE_HEADER.Machine:#x}, expected {machine}")
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        errors.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected a window program")
    imports = sorted(e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    foreign = [dll for dll in imports if dll not in SYSTEM_DLLS]
    if foreign:
        errors.append(f"imports DLLs that Windows does not have: {', '.join(foreign)}")
    if not hasattr(pe, "VS_VERSIONINFO"):
        errors.append("hollowmere.exe has no version block")
    print(f"{path}: {machine}, {len(exe)} bytes, imports {', '.join(imports)}")
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("zip")
    parser.add_argument("--machine", choices=MACHINES, required=True)
    parser.add_argument("--ini", required=True, help="the example catalogue it must carry")
    parser.add_argument("--license", required=True, help="the licence it must carry")
    args = parser.parse_args()
    with open(args.ini, "rb") as f:
        example = f.read()
    with open(args.license, "rb") as f:
        license_text = f.read()
    try:
        errors = check(args.zip, args.machine, example, license_text)
    except (OSError, zipfile.BadZipFile) as e:
        errors = [str(e)]
    for error in errors:
        print(f"{args.zip}: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
