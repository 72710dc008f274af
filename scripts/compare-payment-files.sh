#!/usr/bin/env bash
# Writes the payment records of the record equivalence test's random batches with each build's
# payments test program (linux natively; windows and windows64 under Wine) and compares them byte
# for byte: the builds compute the amounts and texts alike only if the files are equal.
# usage: scripts/compare-payment-files.sh [build folder]...   (default: linux windows windows64)
set -euo pipefail
cd "$(dirname "$0")/.."

builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(linux windows windows64)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for build in "${builds[@]}"; do
    dir=build/$build
    mkdir -p "$out/$build"
    if [ -f "$dir/tests/payments/payments_tests.exe" ]; then
        export WINEARCH=win64 WINEPREFIX=$PWD/$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
        (unset DISPLAY; sh cmake/wine-prefix.sh "$WINEPREFIX")
        loader=$(sed -n 's/^DORVNET_WINE_LOADER:[A-Z]*=//p' "$dir/CMakeCache.txt")
        DORVNET_RANDOM_BATCH_FOLDER=$(winepath -w "$out/$build") \
            "$loader" "$dir/tests/payments/payments_tests.exe" \
            --gtest_filter=PaymentRecordEquivalence.* >"$out/$build.log" 2>&1
        wineserver -w
    else
        DORVNET_RANDOM_BATCH_FOLDER=$out/$build "$dir/tests/payments/payments_tests" \
            --gtest_filter=PaymentRecordEquivalence.* >"$out/$build.log" 2>&1
    fi
    if ! tr -d '\r' <"$out/$build.log" | grep -q '^\[  PASSED  \] 1 test'; then
        cat "$out/$build.log"
        echo "compare-payment-files: the $build test did not pass" >&2
        exit 1
    fi
    echo "$build: $(ls "$out/$build" | wc -l) files, $(cat "$out/$build"/* | wc -c) bytes"
done
first=${builds[0]}
for build in "${builds[@]:1}"; do
    if ! diff -r "$out/$first" "$out/$build" >/dev/null; then
        echo "compare-payment-files: the payment files of $first and $build differ" >&2
        diff -r "$out/$first" "$out/$build" | head -20 >&2
        exit 1
    fi
done
echo "payment files of the random batches: equal byte for byte on ${builds[*]}"
