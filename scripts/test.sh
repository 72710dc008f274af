#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test on every target: linux natively and with
# AddressSanitizer and UndefinedBehaviorSanitizer, the 32-bit Windows DLL and the 64-bit one under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

for preset in linux linux-asan windows windows64; do
    echo "=== $preset ==="
    cmake --workflow --preset "$preset"
done
echo "All tests passed on linux, linux-asan, windows and windows64."
