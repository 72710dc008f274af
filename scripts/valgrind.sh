#!/usr/bin/env bash
# Builds the linux preset and runs every GoogleTest program of it under valgrind's memcheck, whole
# but for the tests named below: any invalid read or write, use of an undefined value, bad free, or
# definite or indirect leak fails the run. Programs run side by side (DORVNET_VALGRIND_JOBS at a time, default up to 6), each in the
# folder and with the environment CTest gives it, and each for at most 20 minutes.
#
#   scripts/valgrind.sh [PROGRAM...]
#
# PROGRAMs: names of test programs (support_tests, statements_tests, ...; all when none is given).
# DORVNET_VALGRIND_BUILD names the build folder (default build/linux); each program's valgrind
# report is kept in its valgrind/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${DORVNET_VALGRIND_BUILD:-build/linux}
source_dir=$(pwd)
# Well-understood noise of third-party code, each entry saying why; none of the component's own.
suppression_file=$source_dir/scripts/valgrind.supp
suppressions=()
if [[ -f $suppression_file ]]; then
    suppressions=(--suppressions="$suppression_file")
fi

echo "== valgrind: building the linux preset in $build"
cmake --preset linux -B "$build" >/dev/null
cmake --build "$build"

# The GoogleTest programs are the tests CTest runs with a --gtest_filter; each is listed once, with
# its working folder and environment, as program<TAB>folder<TAB>NAME=value;NAME=value.
list=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if len(command) < 2 or not any(arg.startswith("--gtest_filter=") for arg in command[1:]):
        continue
    if command[0] in seen:
        continue
    seen.add(command[0])
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    environment = properties.get("ENVIRONMENT", [])
    if isinstance(environment, str):
        environment = [environment]
    print("\t".join([command[0], properties.get("WORKING_DIRECTORY", "."), ";".join(environment)]))
')
if [[ -z $list ]]; then
    echo "valgrind: CTest lists no GoogleTest program in $build" >&2
    exit 1
fi

# Tests left out under memcheck for their length alone: each runs the same code as a shorter test of
# its program, which memcheck does run, and runs whole in the linux and linux-asan builds.
#  - two exports of 32,000 payments (the limit with a Service User Number), over three minutes under
#    memcheck; the same limit check on 2,000 payments runs.
left_out=ExportTest.BatchSizeLimitWithAServiceUserNumberIs32000Payments

reports=$(mkdir -p "$build/valgrind" && cd "$build/valgrind" && pwd)
jobs=${DORVNET_VALGRIND_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}
wanted=("$@")

# Runs one program under memcheck; its output goes to <name>.out, valgrind's report to <name>.log
# and its exit status to <name>.status.
run_one() {
    local program=$1 folder=$2 environment=$3 name
    name=$(basename "$program")
    local settings=()
    if [[ -n $environment ]]; then
        IFS=';' read -r -a settings <<<"$environment"
    fi
    # A program with its own global operator new (the allocation walk's, the CString tests') refuses
    # allocations through it: valgrind must leave that one in place and watch the malloc under it.
    # (grep reads all of nm's output: with -q it could stop early and fail the pipe.)
    if nm --defined-only "$program" 2>/dev/null | grep -E ' T (_Znwm|_Znam)$' >/dev/null; then
        local own_allocator=(--soname-synonyms=somalloc=nouserintercepts)
    else
        local own_allocator=()
    fi
    local status=0
    (cd "$folder" && env ${settings[@]+"${settings[@]}"} timeout --kill-after=30 1200 \
        valgrind --tool=memcheck --error-exitcode=1 \
        --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        --track-origins=yes --num-callers=40 ${own_allocator[@]+"${own_allocator[@]}"} ${suppressions[@]+"${suppressions[@]}"} \
        --log-file="$reports/$name.log" "$program" --gtest_filter="-$left_out" >"$reports/$name.out" 2>&1) || status=$?
    echo "$status" >"$reports/$name.status"
}

names=()
while IFS=$'\t' read -r program folder environment; do
    name=$(basename "$program")
    if [[ ${#wanted[@]} -gt 0 && ! " ${wanted[*]} " == *" $name "* ]]; then
        continue
    fi
    names+=("$name")
    rm -f "$reports/$name.status"
    while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do
        wait -n || true
    done
    echo "== valgrind: $name"
    run_one "$program" "$folder" "$environment" &
done <<<"$list"
wait

if [[ ${#wanted[@]} -gt 0 && ${#names[@]} -ne ${#wanted[@]} ]]; then
    echo "valgrind: ran ${#names[@]} of the ${#wanted[@]} programs named; the others are not GoogleTest programs of $build" >&2
    exit 1
fi

failed=()
total_passed=0
for name in "${names[@]}"; do
    status=$(cat "$reports/$name.status" 2>/dev/null || echo "none")
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' "$reports/$name.out" | tail -n 1)
    skipped=$(sed -n 's/^\[  SKIPPED \] \([A-Za-z_0-9/.]*\)\( (.*\)\{0,1\}$/\1/p' "$reports/$name.out" |
        grep -v '^[0-9]' | sort -u | tr '\n' ' ') || true
    errors=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$reports/$name.log" | tail -n 1)
    if [[ $status != 0 || -z $passed || ${errors:-1} -ne 0 ]]; then
        failed+=("$name")
        echo "valgrind: $name FAILED (exit status $status, ${errors:-unknown} memcheck errors); report $reports/$name.log"
        grep -E '^\[  FAILED  \]' "$reports/$name.out" | head -n 20 || true
        grep -vE '^==[0-9]+== *$' "$reports/$name.log" | tail -n 60
    else
        total_passed=$((total_passed + passed))
        echo "valgrind: $name: $passed tests passed, no memcheck errors${skipped:+; skipped: $skipped}"
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "valgrind: ${#failed[@]} of ${#names[@]} programs failed: ${failed[*]}"
    exit 1
fi
echo "valgrind: all ${#names[@]} GoogleTest programs passed under memcheck ($total_passed tests), no errors"
