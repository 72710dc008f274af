#!/usr/bin/env bash
# The test command, in stages. With no stage named it runs every stage in the order below, as CI
# does; with stages named it runs those alone (in the order below, each once); --list prints the
# stages and what each runs, and does nothing else.
#
#   bash scripts/test.sh                 every stage
#   bash scripts/test.sh STAGE...        the named stages (see --list)
#   bash scripts/test.sh --list          the stages, without setting up, configuring or building
#
# Before the first stage, scripts/setup.sh installs whatever package is missing (it returns at once
# when nothing is). DORVNET_FUZZ_SECONDS sets the fuzz stage's time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

stages=(linux asan tsan valgrind fuzz windows windows64 release)

describe() {
    case $1 in
    linux) echo "cmake --workflow --preset linux: the linux build's tests (Debug), natively" ;;
    asan) echo "cmake --workflow --preset linux-asan: the same tests with AddressSanitizer and UndefinedBehaviorSanitizer" ;;
    tsan) echo "cmake --workflow --preset linux-tsan: the tests that run on two threads at once, with ThreadSanitizer" ;;
    valgrind) echo "bash scripts/valgrind.sh: every GoogleTest program of the linux build under valgrind's memcheck" ;;
    fuzz) echo "bash scripts/fuzz.sh ${DORVNET_FUZZ_SECONDS:-20}: every fuzz target for ${DORVNET_FUZZ_SECONDS:-20} seconds" ;;
    windows) echo "cmake --workflow --preset windows: the 32-bit Windows build's tests under Wine and Xvfb (the dialog's picture left at build/windows/dialog.png)" ;;
    windows64) echo "cmake --workflow --preset windows64: the 64-bit Windows build's tests under Wine and Xvfb; then bash scripts/compare-payment-files.sh: the random batches' payment files of linux, windows and windows64 compared byte for byte" ;;
    release) echo "bash tests/installer/release_test.sh: the release step signed with a throwaway certificate, its build/dist checked, both packages installed, upgraded and removed under Wine" ;;
    esac
}

usage() {
    echo "usage: bash scripts/test.sh [--list | STAGE...]"
    echo "stages, run in this order:"
    for stage in "${stages[@]}"; do
        printf '  %-10s %s\n' "$stage" "$(describe "$stage")"
    done
}

case ${1-} in
--list)
    [[ $# -eq 1 ]] || { usage >&2; exit 2; }
    for stage in "${stages[@]}"; do
        printf '%-10s %s\n' "$stage" "$(describe "$stage")"
    done
    exit 0
    ;;
-h | --help)
    usage
    exit 0
    ;;
esac

# The stages to run: all of them, or those named, in the order of the list.
for name in "$@"; do
    if [[ ! " ${stages[*]} " == *" $name "* ]]; then
        echo "test: no stage \"$name\"" >&2
        usage >&2
        exit 2
    fi
done
selected=()
for stage in "${stages[@]}"; do
    if [[ $# -eq 0 || " $* " == *" $stage "* ]]; then
        selected+=("$stage")
    fi
done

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

# A Windows build compiles in the background while the stage before it leaves cores idle: the fuzz
# targets run one at a time, and the Windows tests mostly wait on Wine's windows. Its stage then
# finds the build done and runs the tests.
building=""
building_preset=""
start_build() {
    building_preset=$1
    { cmake --preset "$1" && cmake --build --preset "$1"; } >"build/$1-build.log" 2>&1 &
    building=$!
}
finish_build() {
    [[ $building_preset == "$1" ]] || return 0
    if ! wait "$building"; then
        cat "build/$1-build.log"
        echo "the $1 build failed" >&2
        exit 1
    fi
    building=""
    building_preset=""
}

# The payments test program of each build whose payment files are compared, built first where this
# run has not built it (or not from these sources).
compare_builds() {
    local preset
    for preset in linux windows windows64; do
        [[ -f build/$preset/CMakeCache.txt ]] || cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" --target payments_tests >/dev/null
    done
    bash scripts/compare-payment-files.sh linux windows windows64 | tee build/compare-output.txt
    grep -E '^payment files of the random batches' build/compare-output.txt >>"$figures" || true
}

run_stage() {
    case $1 in
    linux | asan | tsan)
        local preset=linux
        [[ $1 == linux ]] || preset=linux-$1
        cmake --workflow --preset "$preset"
        collect "build/$preset" "$preset"
        ;;
    valgrind)
        bash scripts/valgrind.sh
        ;;
    fuzz)
        bash scripts/fuzz.sh "${DORVNET_FUZZ_SECONDS:-20}" | tee build/fuzz-output.txt
        grep -E '^fuzz: [0-9]+ runs in total' build/fuzz-output.txt >>"$figures" || true
        ;;
    windows | windows64)
        finish_build "$1"
        cmake --workflow --preset "$1"
        collect "build/$1" "$1"
        if [[ $1 == windows64 ]]; then
            echo "=== payment files across builds ==="
            compare_builds
        fi
        ;;
    release)
        bash tests/installer/release_test.sh
        ;;
    esac
}

for i in "${!selected[@]}"; do
    stage=${selected[$i]}
    next=${selected[$((i + 1))]-}
    if [[ ($stage == fuzz || $stage == windows) && ($next == windows || $next == windows64) ]]; then
        start_build "$next"
    fi
    echo "=== $stage ==="
    run_stage "$stage"
done
echo "=== what the run covered ==="
cat "$figures"
last=${selected[-1]}
if [[ ${#selected[@]} -eq 1 ]]; then
    echo "All tests passed in the stage $last."
else
    list=${selected[*]:0:${#selected[@]}-1}
    echo "All tests passed in the stages ${list// /, } and $last."
fi
