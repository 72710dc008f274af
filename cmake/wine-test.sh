#!/bin/sh
# Runs one GoogleTest program under Wine, headless, in the build tree's private prefix.
# usage: wine-test.sh <wine loader> <prefix> <program> [arguments]
# Passes only when the program exits 0 and its closing line is GoogleTest's PASSED line: Wine can
# exit 0 after a crash, and a crashing test must never count as passed.
set -u
loader=$1 prefix=$2 program=$3
shift 3

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
unset DISPLAY

sh "$(dirname "$0")/wine-prefix.sh" "$prefix" || exit 1

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$loader" "$program" "$@" >"$out" 2>&1
rc=$?
wineserver -w
tr -d '\r' <"$out"
last=$(tr -d '\r' <"$out" | grep -v '^[[:space:]]*$' | tail -n 1)
if [ "$rc" -ne 0 ]; then
    echo "wine-test: $program exited with status $rc" >&2
    exit 1
fi
# GoogleTest closes with its PASSED line, followed only by the list of skipped tests if any.
if grep -q '^\[  FAILED  \]' "$out"; then
    echo "wine-test: $program reported failures" >&2
    exit 1
fi
summary=$(tr -d '\r' <"$out" | grep -v '^[[:space:]]*$' | sed -n '/^\[==========\] .* ran\./,$p' | tail -n +2)
if printf '%s\n' "$summary" | head -n 1 | grep -q '^\[  PASSED  \] ' &&
    ! printf '%s\n' "$summary" | tail -n +2 | grep -qv '^\[  SKIPPED \]'; then
    exit 0
fi
echo "wine-test: $program did not end with GoogleTest's PASSED line (last line: $last)" >&2
exit 1
