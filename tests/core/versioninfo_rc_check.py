#!/usr/bin/env python3
"""Compiles the generated VERSIONINFO script with GNU windres and checks that
the resource it makes holds exactly the generated binary block, the one the
Linux build carries: the two outputs of the generator must not drift apart.

Usage: versioninfo_rc_check.py WINDRES SCRIPT BLOCK
Exit status 77 (skipped) when windres is not installed.
"""

import shutil
import struct
import subprocess
import sys
import tempfile
import os

RT_VERSION = 16


def resources(data: bytes):
    """(type, data) of each resource in a .res file."""
    at = 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind = struct.unpack_from("<HH", data, at + 8)
        yield (kind[1] if kind[0] == 0xFFFF else None), data[at + header:at + header + size]
        at = (at + header + size + 3) & ~3


def main() -> int:
    windres, script, block = sys.argv[1:4]
    if not shutil.which(windres):
        print(f"SKIP: {windres} is not installed (Debian package binutils-mingw-w64-x86-64)")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        res = os.path.join(tmp, "version.res")
        subprocess.run([windres, "--preprocessor=cpp", "-i", script, "-O", "res", "-o", res],
                       check=True)
        found = [d for kind, d in resources(open(res, "rb").read()) if kind == RT_VERSION]
    expected = open(block, "rb").read()
    if found != [expected]:
        print(f"FAIL: windres made {[len(d) for d in found]} version resource(s); "
              f"the generated block has {len(expected)} bytes")
        return 1
    print(f"the script's resource is the generated block ({len(expected)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
