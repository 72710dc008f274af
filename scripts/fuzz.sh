#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (CMake preset "fuzz": clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer) and runs each for a bounded time, starting from its seeds
# in fuzz/corpus/<target>/ and from what earlier runs of this build found. Fails on any finding: a
# crash, a leak, a timeout, a sanitizer report or a broken check of the target.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target: the first argument, else DORVNET_FUZZ_SECONDS, else 20. TARGETs: the names of
# fuzz/corpus/'s folders (all of them when none is given). DORVNET_FUZZ_BUILD names the build folder
# (default build/fuzz). What a run finds is kept under the build folder: new inputs in
# fuzz-corpus/<target>/, failing inputs in fuzz-findings/, each target's output in fuzz-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${DORVNET_FUZZ_SECONDS:-20}
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: the time per target must be a whole number of seconds, not \"$seconds\"" >&2
    exit 2
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for folder in fuzz/corpus/*/; do
        targets+=("$(basename "$folder")")
    done
fi
build=${DORVNET_FUZZ_BUILD:-build/fuzz}

echo "== fuzz: building the targets in $build"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target dorvnet_fuzzers

# Each target's files go to a scratch folder of this run, in memory where the machine has that; a
# target that crashes cannot remove its own.
scratch=$(mktemp -d /dev/shm/dorvnet-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The longest input each target is given: statement and batch files need room for several lines of
# up to 2047 characters, payment files for some seventy records, the modulus tables for a few dozen
# of their lines; dates and scripts are short.
max_len() {
    case $1 in
    statement_reader | batch_csv | payment_file_check | modulus_tables) echo 8192 ;;
    parse_date) echo 256 ;;
    *) echo 4096 ;;
    esac
}

mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs"
total=0
failed=()
summary=()
for target in "${targets[@]}"; do
    program=$build/fuzz/${target}_fuzzer
    seeds=fuzz/corpus/$target
    if [[ ! -x $program || ! -d $seeds ]]; then
        echo "fuzz: no target \"$target\" (no $program or no $seeds)" >&2
        exit 2
    fi
    corpus=$build/fuzz-corpus/$target
    log=$build/fuzz-logs/$target.log
    mkdir -p "$corpus"
    echo "== fuzz: $target for $seconds s"
    status=0
    # The outer limit only guards against a target that libFuzzer itself cannot stop.
    timeout --kill-after=10 $((seconds + 120)) "$program" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len="$(max_len "$target")" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-findings/$target-" "$corpus" "$seeds" >"$log" 2>&1 || status=$?

    runs=$(sed -n 's/^Done \([0-9][0-9]*\) runs in .*/\1/p' "$log" | tail -n 1)
    if [[ -z $runs ]]; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\)$/\1/p' "$log" | tail -n 1)
    fi
    runs=${runs:-0}
    took=$(sed -n 's/^Done [0-9][0-9]* runs in \([0-9][0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    took=${took:-$seconds}
    total=$((total + runs))
    if [[ $status -ne 0 ]] || ! grep -q '^Done [0-9]* runs' "$log" ||
        grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|fuzz check failed' "$log"; then
        failed+=("$target")
        line=$(printf 'fuzz: %-17s %10d runs in %3d s  FINDING (exit status %d)' "$target" "$runs" "$took" "$status")
        echo "$line"
        echo "---- the end of $log:"
        grep -vE '^#[0-9]+' "$log" | tail -n 40
        echo "---- failing input: $(ls "$build/fuzz-findings/$target-"* 2>/dev/null | tr '\n' ' ')"
    else
        line=$(printf 'fuzz: %-17s %10d runs in %3d s  no findings' "$target" "$runs" "$took")
        echo "$line"
    fi
    summary+=("$line")
done

echo "== fuzz: summary"
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
    printf 'fuzz: %d runs in total over %d targets; FINDINGS in: %s\n' "$total" "${#targets[@]}" "${failed[*]}"
    exit 1
fi
printf 'fuzz: %d runs in total over %d targets of %d s each, no findings\n' "$total" "${#targets[@]}" "$seconds"
