#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test on every target: linux natively and with
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests that run on two threads at once with
# ThreadSanitizer, the linux test programs under valgrind's memcheck, every fuzz target for 20
# seconds, the 32-bit Windows DLL and the 64-bit one under Wine; then the payment files of the random
# batches compared byte for byte between linux, windows and windows64;
# then the release step (signed with a throwaway certificate) and its packages installed under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The figures the reliability tests print of what they covered (host faults, allocation points,
# kills of the settings writer, random cases compared, the soak's growth and the module's unload
# cycles under Wine), taken from CTest's log of this run, and the fuzz targets' executions; all
# printed again at the end.
mkdir -p build
figures=build/test-figures.txt
: >"$figures"
collect() {
    grep -hE '^(host fault matrix|allocation walk|settings crash test|payment record equivalence|host soak|host soak leak proof|unload cycle|two apartments): [-0-9]' \
        "$1/Testing/Temporary/LastTest.log" | sed "s|^|$2: |" | sort -u >>"$figures" || true
}

for preset in linux linux-asan; do
    echo "=== $preset ==="
    cmake --workflow --preset "$preset"
    collect "build/$preset" "$preset"
done
# ThreadSanitizer over the statement tests and the imports run on two threads at once (the preset's
# test filter names the programs).
echo "=== linux-tsan ==="
cmake --workflow --preset linux-tsan
collect "build/linux-tsan" "linux-tsan"
echo "=== valgrind ==="
bash scripts/valgrind.sh
# Each Windows build compiles in the background while work that leaves a core idle runs: the fuzz
# targets run one at a time, and the Windows tests mostly wait on Wine's windows. Its workflow then
# finds the build done and runs the tests.
start_build() {
    { cmake --preset "$1" && cmake --build --preset "$1"; } >"build/$1-build.log" 2>&1 &
    building=$!
}
finish_build() {
    if ! wait "$building"; then
        cat "build/$1-build.log"
        echo "the $1 build failed" >&2
        exit 1
    fi
}
start_build windows
echo "=== fuzz ==="
bash scripts/fuzz.sh 20 | tee build/fuzz-output.txt
grep -E '^fuzz: [0-9]+ runs in total' build/fuzz-output.txt >>"$figures" || true
finish_build windows
start_build windows64
echo "=== windows ==="
cmake --workflow --preset windows
collect build/windows windows
finish_build windows64
echo "=== windows64 ==="
cmake --workflow --preset windows64
collect build/windows64 windows64
echo "=== payment files across builds ==="
bash scripts/compare-payment-files.sh linux windows windows64 | tee build/compare-output.txt
grep -E '^payment files of the random batches' build/compare-output.txt >>"$figures" || true
echo "=== release ==="
bash tests/installer/release_test.sh
echo "=== what the run covered ==="
cat "$figures"
echo "All tests passed on linux, linux-asan, linux-tsan, valgrind, fuzz, windows, windows64 and release."
