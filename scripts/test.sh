#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test on every target: linux natively and with
# AddressSanitizer and UndefinedBehaviorSanitizer, the linux test programs under valgrind's memcheck,
# every fuzz target for 20 seconds, the 32-bit Windows DLL and the 64-bit one under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

for preset in linux linux-asan; do
    echo "=== $preset ==="
    cmake --workflow --preset "$preset"
done
echo "=== valgrind ==="
bash scripts/valgrind.sh
echo "=== fuzz ==="
bash scripts/fuzz.sh 20
for preset in windows windows64; do
    echo "=== $preset ==="
    cmake --workflow --preset "$preset"
done
echo "All tests passed on linux, linux-asan, valgrind, fuzz, windows and windows64."
