#!/usr/bin/env bash
# Builds the benchmark program of one or more targets and runs it: natively for linux-release, under
# Wine for windows and windows64 (in the build's windowed prefix, on a virtual desktop of its own X
# server, as the Windows tests run: the export shows its real windows). Each run prints its table.
# usage: scripts/bench.sh [linux-release|windows|windows64]...   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(linux-release windows windows64)
for preset in "${presets[@]}"; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build "build/$preset" --target dorvnet_bench -j4
    case "$preset" in
    windows | windows64)
        loader=$(sed -n 's/^DORVNET_WINE_LOADER:[A-Z]*=//p' "build/$preset/CMakeCache.txt")
        sh cmake/wine-test.sh --windowed --marker "benchmark: every case ran" "$loader" \
            "$PWD/build/$preset/wineprefix-windowed" "$PWD/build/$preset/bench/dorvnet_bench.exe"
        ;;
    *)
        "build/$preset/bench/dorvnet_bench"
        ;;
    esac
done
