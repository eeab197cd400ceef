#!/usr/bin/env bash
# Builds and runs every test: the Linux build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows builds (the
# 64-bit one's tests under Wine; this machine runs no 32-bit code), the style
# check and a short fuzzing run of every parser.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

echo "== Style"
tools/check-format.sh

for preset in linux linux-asan; do
    echo "== Build and test: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" --no-tests=error
done

echo "== Windows 64-bit: build, and test under Wine"
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64
ctest --preset windows-x64 --no-tests=error

echo "== Windows 32-bit: build"
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686

echo "== Fuzzing (${HM_FUZZ_SECONDS:-45} s per target)"
fuzz/run.sh "${HM_FUZZ_SECONDS:-45}"
echo "All tests passed."
