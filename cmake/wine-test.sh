#!/bin/sh
# Runs one GoogleTest program under Wine in the build tree's private prefix: headless, or, for a
# program that shows windows (--windowed), on Wine's virtual desktop on an X server of its own.
# usage: wine-test.sh [--windowed] [--marker LINE] <wine loader> <prefix> <program> [arguments]
# Passes only when the program exits 0 and its closing line is GoogleTest's PASSED line: Wine can
# exit 0 after a crash, and a crashing test must never count as passed. --marker: the program is no
# GoogleTest program (a script host's run, or a script that runs programs under Wine, given `bash`
# as its loader); it passes only when it exits 0 and its last line is LINE, which it prints only
# when every check passed (Wine's script host exits 0 after a script error too).
set -u
windowed=0
marker=
while :; do
    case "${1-}" in
    --windowed) windowed=1; shift ;;
    --marker) marker=$2; shift 2 ;;
    *) break ;;
    esac
done
loader=$1 prefix=$2 program=$3
shift 3

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
unset DISPLAY

sh "$(dirname "$0")/wine-prefix.sh" "$prefix" || exit 1

out=$(mktemp)
status=$(mktemp)
trap 'rm -f "$out" "$status"' EXIT

if [ "$windowed" -eq 1 ]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "wine-test: $program shows windows and needs xvfb-run (apt-get install xvfb xauth)" >&2
        exit 1
    fi
    # Every window of the prefix opens on one virtual desktop of a fixed size, whatever the X
    # server's screen: the same work area on every machine, and no window manager needed.
    (
        flock 9
        if [ ! -f "$prefix/.dorvnet-desktop" ]; then
            wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1 &&
                wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f \
                    >/dev/null 2>&1 &&
                wineserver -w &&
                touch "$prefix/.dorvnet-desktop"
        fi
    ) 9>"$prefix.lock"
    if [ ! -f "$prefix/.dorvnet-desktop" ]; then
        echo "wine-test: could not set up the virtual desktop in $prefix" >&2
        exit 1
    fi
    # The Wine server and the desktop outlive the program for a moment, and must end while the X
    # server is still there. xvfb-run -a can lose the race for a display number to a server
    # starting at the same moment; the program then never ran, and is started again.
    for attempt in 1 2 3; do
        : >"$status"
        OUT="$out" STATUS="$status" xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
            sh -c '"$@" >"$OUT" 2>&1; echo $? >"$STATUS"; wineserver -w' wine-test "$loader" "$program" "$@"
        if [ -s "$status" ]; then
            break
        fi
        echo "wine-test: no X server for $program (attempt $attempt)" >&2
        sleep "$attempt"
    done
    if [ ! -s "$status" ]; then
        echo "wine-test: could not start an X server (xvfb-run) for $program" >&2
        exit 1
    fi
    rc=$(cat "$status")
else
    "$loader" "$program" "$@" >"$out" 2>&1
    rc=$?
    wineserver -w
fi

tr -d '\r' <"$out"
last=$(tr -d '\r' <"$out" | grep -v '^[[:space:]]*$' | tail -n 1)
if [ "$rc" -ne 0 ]; then
    echo "wine-test: $program exited with status $rc" >&2
    exit 1
fi
if [ -n "$marker" ]; then
    [ "$last" = "$marker" ] && exit 0
    echo "wine-test: $program did not end with \"$marker\" (last line: $last)" >&2
    exit 1
fi
# GoogleTest closes with its PASSED line, followed only by the list of skipped tests and the count of
# disabled ones, if any.
if grep -q '^\[  FAILED  \]' "$out"; then
    echo "wine-test: $program reported failures" >&2
    exit 1
fi
summary=$(tr -d '\r' <"$out" | grep -v '^[[:space:]]*$' | sed -n '/^\[==========\] .* ran\./,$p' | tail -n +2)
if printf '%s\n' "$summary" | head -n 1 | grep -q '^\[  PASSED  \] ' &&
    ! printf '%s\n' "$summary" | tail -n +2 | grep -Eqv '^(\[  SKIPPED \]|  YOU HAVE [0-9]+ DISABLED TESTS?$)'; then
    exit 0
fi
echo "wine-test: $program did not end with GoogleTest's PASSED line (last line: $last)" >&2
exit 1
