#!/usr/bin/env bash
# dorvnet as a new user runs it, on the shipped examples: the payment file it writes and the
# transactions it posts are compared byte for byte with the expected ones; usage errors, a refused
# dialog answer, a cancelled chooser and a full disk end as documented.
# usage: dorvnet_end_to_end.sh <dorvnet> <source dir>
set -u
dorvnet=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export_example() { # extra options...
    "$dorvnet" export "$source/examples/payments.csv" --account 40-12-34:12345678 --sun 123456 \
        --narrative "MAY SALARIES" --data-dir "$work/data" --today 2021-04-01T10:00:00 "$@"
}

# The example batch, the first export for the account.
export_example -o "$work/PAY.TXT" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "export exited with $rc: $(cat "$work/err")"
cmp -s "$work/PAY.TXT" "$source/tests/tools/expected/payments.txt" || fail "the payment file differs from the expected one"
[ "$(tail -n 1 "$work/out")" = "status=0 result=0" ] || fail "export's last line: $(tail -n 1 "$work/out")"
[ "$(head -n 1 "$work/out")" = "0,0,Payment processed successfully." ] || fail "export's first line: $(head -n 1 "$work/out")"

# Every payment file written passes the check, a second reader of the file.
check_passes() { # file
    "$dorvnet" check "$1" >"$work/check" 2>&1 || fail "dorvnet check $1 exited with $?: $(cat "$work/check")"
    [ "$(tail -n 1 "$work/check")" = "$1: 0 errors, 0 warnings" ] || fail "dorvnet check $1: $(cat "$work/check")"
}
check_passes "$work/PAY.TXT"

# The next export for the account offers serial 000002.
export_example -o "$work/PAY2.TXT" >"$work/out" 2>&1
[ "$(head -c 10 "$work/PAY2.TXT")" = "VOL1000002" ] || fail "the second export's serial: $(head -c 10 "$work/PAY2.TXT")"
check_passes "$work/PAY2.TXT"

# A file with a fault: one line naming its place, exit 1; --strict counts a warning; --json is one
# document.
sed '5s/^200000/20000X/' "$work/PAY.TXT" >"$work/BROKEN.TXT"
"$dorvnet" check "$work/BROKEN.TXT" >"$work/check" 2>&1
rc=$?
[ $rc -eq 1 ] || fail "a broken file's check exited with $rc"
grep -qxF "$work/BROKEN.TXT:5:1: error: the destination sort code \"20000X\" is not 6 digits" "$work/check" ||
    fail "the broken file's check: $(cat "$work/check")"
sed '5s/J SMITH/J Smith/' "$work/PAY.TXT" >"$work/SMALL.TXT"
"$dorvnet" check "$work/SMALL.TXT" >/dev/null 2>&1 || fail "a warning alone failed the check"
"$dorvnet" check --strict "$work/SMALL.TXT" >/dev/null 2>&1 && fail "--strict passed a file with a warning"
"$dorvnet" check "$work/PAY.TXT" --json >"$work/check.json" 2>&1 || fail "check --json exited with $?"
[ "$(wc -l <"$work/check.json")" = 1 ] && grep -q '^{"file":.*"total_pence":273324,.*"passed":true}$' "$work/check.json" ||
    fail "check --json: $(cat "$work/check.json")"

# A refused answer is shown, then the dialog is cancelled: status 3, nothing written.
export_example -o "$work/REFUSED.TXT" --serial "A#1" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "a refused serial exited with $rc"
grep -q "^\[Serial No Error\] The Serial No can only contain A-Z and digits 0-9." "$work/err" ||
    fail "the refusal was not printed: $(cat "$work/err")"
[ ! -e "$work/REFUSED.TXT" ] || fail "a refused export wrote a file"

# Cancelling the chooser: status 3.
export_example -o "$work/CANCELLED.TXT" --cancel chooser >"$work/out" 2>&1
[ $? -eq 3 ] || fail "a cancelled chooser did not exit with 3"

# A full disk (writes past 1 KiB refused, as ENOSPC would be): the file cannot be completed, so it is removed and the export reports status 2.
(trap '' XFSZ; ulimit -f 1; export_example -o "$work/FULL.TXT" >"$work/out" 2>&1)
rc=$?
[ $rc -eq 2 ] || fail "a full disk exited with $rc: $(cat "$work/out")"
[ ! -e "$work/FULL.TXT" ] || fail "a file that could not be completed was left behind"

# The example statement.
"$dorvnet" import "$source/examples/statement.csv" --account 40-12-34:12345678 >"$work/import" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "import exited with $rc: $(cat "$work/err")"
cmp -s "$work/import" "$source/tests/tools/expected/statement-import.txt" || fail "the import's output differs: $(cat "$work/import")"

# Registration into the stand-in's registry file: twice gives one clean set, unregistration leaves none.
"$dorvnet" register --registry "$work/r.reg" >/dev/null && "$dorvnet" register --registry "$work/r.reg" >/dev/null ||
    fail "register failed"
"$dorvnet" registry --registry "$work/r.reg" >"$work/keys"
grep -qxF 'TarqDORVNet.BankServices\CurVer\=TarqDORVNet.BankServices.1' "$work/keys" || fail "no CurVer: $(head -n 3 "$work/keys")"
[ "$(grep -c 'Implemented Categories\\{4E28D2A2-EE93-11D3-8A15-00E029178D24}$' "$work/keys")" = 1 ] ||
    fail "the bank's category is not there exactly once"
[ "$(grep -c 'InprocServer32\\ThreadingModel=Apartment$' "$work/keys")" = 4 ] || fail "not four apartment-model servers"
"$dorvnet" unregister --registry "$work/r.reg" >/dev/null || fail "unregister failed"
[ -z "$("$dorvnet" registry --registry "$work/r.reg")" ] || fail "keys left after unregistering"

# Usage errors and unreadable input: one clear line, exit 64, nothing written.
usage() { # expected-message-part command...
    local part=$1
    shift
    "$dorvnet" "$@" >"$work/out" 2>"$work/err"
    local rc=$?
    [ $rc -eq 64 ] || fail "'$*' exited with $rc"
    grep -q -- "$part" "$work/err" || fail "'$*' did not say '$part': $(head -n 1 "$work/err")"
}
usage "unknown command" frobnicate
usage "export needs -o FILE" export "$source/examples/payments.csv"
usage "missing.csv: cannot be opened" export "$work/missing.csv" -o "$work/X.TXT"
usage "unknown option --colour" export "$source/examples/payments.csv" -o "$work/X.TXT" --colour red
printf 'Amount,Payee\n1,x\n' >"$work/bad.csv"
usage "bad.csv:1: column 2: unknown column" export "$work/bad.csv" -o "$work/X.TXT"
usage "is not a date of the form YYYY-MM-DD" calendar 2021-4-1
usage "import needs --account" import "$source/examples/statement.csv"
usage "missing.txt: cannot be opened: No such file or directory" check "$work/missing.txt"
usage "is a folder, not a file" check "$work"
usage "/dev/zero: is not a regular file" check /dev/zero
usage "FILE is missing" check
[ ! -e "$work/X.TXT" ] || fail "a usage error wrote a file"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "dorvnet end to end: all checks passed"
