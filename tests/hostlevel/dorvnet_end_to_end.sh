#!/usr/bin/env bash
# dorvnet.exe as a new user runs it on Windows, on the shipped examples, under Wine in the prefix
# that wine-test.sh sets up (WINEPREFIX, on a virtual desktop): the real dialog, message boxes and
# save dialog are answered from its options. The payment file is compared byte for byte with the
# one the linux build writes (tests/tools/expected/payments.txt) but for its dates, and the
# statement import's output with the linux one.
# usage: dorvnet_end_to_end.sh <wine> <dorvnet.exe> <source dir>
set -u
wine=$1 dorvnet=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

windows_path() {
    winepath -w "$1" 2>/dev/null
}
run() {
    "$wine" "$dorvnet" "$@"
}
# Its standard output without the carriage returns of the text mode.
run_out() {
    run "$@" | tr -d '\r'
    return "${PIPESTATUS[0]}"
}

# The settings file lives where the host's installation keeps it, in the machine-wide application
# data folder, which only the installation makes. No earlier export is stored there for the account.
settings="$WINEPREFIX/drive_c/ProgramData/TARQ/Tarq EBanking"
mkdir -p "$settings" && rm -f "$settings/BANKSERV.INI" || fail "the settings folder cannot be prepared"

batch=$(windows_path "$source/examples/payments.csv")
export_example() { # extra options...
    run_out export "$batch" --account 20-29-59:63748472 --sun 123456 --narrative "MAY SALARIES" "$@"
}

# The payment file's dates come from the clock, which dorvnet cannot set on Windows (--today is
# linux-only). So the processing date is chosen in the dialog (--date: the second banking day
# after today, so that the picker is really moved off its proposal), and the expected file is the
# linux one with its date fields replaced by this run's: the creation date (HDR1 and EOF1 42-47)
# by today, the expiration date (48-53) by the banking day after the processing date, and the
# processing date (UHL1 5-10, data and contra records 101-106) by the one chosen. Every other byte
# is compared as it is. Today is read before and after the export: a run across midnight is made
# again.
next_banking_day() {
    run_out calendar "$1" | sed -n 's/.* next \([0-9-]*\)$/\1/p'
}
yyddd() {
    date -d "$1" +%y%j
}
for attempt in 1 2; do
    today=$(date +%Y-%m-%d)
    proposal=$(next_banking_day "$today")
    processing=$(next_banking_day "$proposal")
    expiration=$(next_banking_day "$processing")
    rm -f "$settings/BANKSERV.INI" "$work/PAY.TXT"
    export_example --date "$processing" -o "$(windows_path "$work/PAY.TXT")" >"$work/out" 2>"$work/err"
    rc=$?
    [ "$(date +%Y-%m-%d)" = "$today" ] && break
done
[ -n "$processing" ] && [ -n "$expiration" ] || fail "the calendar gave no banking days after $today"
[ $rc -eq 0 ] || fail "export exited with $rc: $(cat "$work/err")"
LC_ALL=C awk -v creation=" $(yyddd "$today")" -v expiration=" $(yyddd "$expiration")" \
    -v processing=" $(yyddd "$processing")" '
    /^(HDR1|EOF1)/ { $0 = substr($0, 1, 41) creation expiration substr($0, 54) }
    /^UHL1/ { $0 = substr($0, 1, 4) processing substr($0, 11) }
    /^[0-9]/ { $0 = substr($0, 1, 100) processing substr($0, 107) }
    { print }' "$source/tests/tools/expected/payments.txt" >"$work/expected"
cmp -s "$work/PAY.TXT" "$work/expected" ||
    fail "the payment file differs from the expected one: $(diff "$work/expected" "$work/PAY.TXT" | head -n 6)"
[ "$(tail -n 1 "$work/out")" = "status=0 result=0" ] || fail "export's last line: $(tail -n 1 "$work/out")"
[ "$(head -n 1 "$work/out")" = "0,0,Payment processed successfully." ] || fail "export's first line: $(head -n 1 "$work/out")"

# Every payment file written passes the check, a second reader of the file, even counting
# warnings: every text is in the BACS character set and the example's bank details pass the modulus
# check, as on linux.
check_passes() { # file
    run_out check --strict "$(windows_path "$1")" >"$work/check" 2>&1 ||
        fail "dorvnet check --strict $1 exited with $?: $(cat "$work/check")"
    tail -n 1 "$work/check" | grep -q ': 0 errors, 0 warnings (--strict: warnings count as errors)$' ||
        fail "dorvnet check $1: $(cat "$work/check")"
}
check_passes "$work/PAY.TXT"

# The next export for the account offers serial 000002; the dialog's proposal is taken.
export_example -o "$(windows_path "$work/PAY2.TXT")" >"$work/out" 2>&1
[ "$(head -c 10 "$work/PAY2.TXT")" = "VOL1000002" ] || fail "the second export's serial: $(head -c 10 "$work/PAY2.TXT")"
check_passes "$work/PAY2.TXT"
[ "$(sed -n 4p "$work/PAY2.TXT" | cut -c 5-10)" = " $(yyddd "$proposal")" ] ||
    fail "the second export's processing date is not the proposal $proposal: $(sed -n 4p "$work/PAY2.TXT")"

# A refused answer is shown, then the dialog is cancelled: status 3, nothing written.
export_example -o "$(windows_path "$work/REFUSED.TXT")" --serial "A#1" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "a refused serial exited with $rc"
grep -q "^\[Serial No Error\] The Serial No can only contain A-Z and digits 0-9." "$work/err" ||
    fail "the refusal was not printed: $(cat "$work/err")"
[ ! -e "$work/REFUSED.TXT" ] || fail "a refused export wrote a file"

# Cancelling the chooser: status 3, and no payment lines.
export_example -o "$(windows_path "$work/CANCELLED.TXT")" --cancel chooser >"$work/out" 2>"$work/err"
[ $? -eq 3 ] || fail "a cancelled chooser did not exit with 3"
[ ! -e "$work/CANCELLED.TXT" ] || fail "a cancelled chooser wrote a file"
[ "$(cat "$work/out")" = "status=3 result=0" ] || fail "payment lines after a cancelled chooser: $(cat "$work/out")"
# -o names the file to write: an existing one is replaced, unless --no-replace answers No.
cp "$work/PAY.TXT" "$work/KEPT.TXT"
export_example -o "$(windows_path "$work/KEPT.TXT")" --no-replace >"$work/out" 2>&1
[ $? -eq 3 ] || fail "--no-replace onto an existing file did not end as cancelled"
cmp -s "$work/PAY.TXT" "$work/KEPT.TXT" || fail "--no-replace replaced an existing file"
export_example -o "$(windows_path "$work/KEPT.TXT")" >"$work/out" 2>&1
rc=$?
[ $rc -eq 0 ] && ! cmp -s "$work/PAY.TXT" "$work/KEPT.TXT" ||
    fail "an existing file was not replaced ($rc): $(head -c 10 "$work/KEPT.TXT")"
check_passes "$work/KEPT.TXT"

# The second example has a mistyped payee: the real question (Yes and No) is shown once the file is
# written; No, as without the option, leaves no file and the batch rejected; Yes writes the file.
mistyped=$(windows_path "$source/examples/payments-mistyped.csv")
for answer in "" reject; do
    run_out export "$mistyped" --account 20-29-59:63748472 --sun 123456 -o "$(windows_path "$work/MIS.TXT")" \
        ${answer:+--modulus-failures $answer} >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "the mistyped batch (${answer:-no answer given}) exited with $rc: $(cat "$work/err")"
    [ ! -e "$work/MIS.TXT" ] || fail "the mistyped batch (${answer:-no answer given}) left a file"
    grep -qF "payment 3: PAPER SUPPLIES PLC, sort code 10-79-99, account 88837493 (MOD11)" "$work/err" ||
        fail "the mistyped batch's question: $(cat "$work/err")"
    [ "$(cut -d, -f1,2 "$work/out" | tr '\n' ' ')" = "0,20 1,20 2,37 3,20 status=1 result=1 " ] ||
        fail "the mistyped batch's statuses: $(cat "$work/out")"
done
run_out export "$mistyped" --account 20-29-59:63748472 --sun 123456 -o "$(windows_path "$work/MIS.TXT")" \
    --modulus-failures write >"$work/out" 2>"$work/err" || fail "the mistyped batch written anyway exited with $?"
grep -qF "Do you want to write the payment file anyway?" "$work/err" || fail "no question before writing: $(cat "$work/err")"
[ -e "$work/MIS.TXT" ] && [ "$(tail -n 1 "$work/out")" = "status=0 result=0" ] ||
    fail "the mistyped batch written anyway: $(cat "$work/out")"

# The example statement.
run_out import "$(windows_path "$source/examples/statement.csv")" --account 20-29-59:63748472 \
    >"$work/import" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "import exited with $rc: $(cat "$work/err")"
cmp -s "$work/import" "$source/tests/tools/expected/statement-import.txt" ||
    fail "the import's output differs: $(cat "$work/import")"

# The other commands, and the options that only the linux stand-in can honour.
version=$(sed -n 's/^project(TarqDORVNet VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ "$(run_out services | head -n 2)" = "DORV Net (version 1)
release $version" ] || fail "services: $(run_out services | head -n 2)"
[ "$(run_out --version)" = "dorvnet $version" ] || fail "--version: $(run_out --version)"
[ "$(run_out status-text 0)" = "Payment processed successfully." ] || fail "status-text 0: $(run_out status-text 0)"
linux_only() { # expected-status expected-message-part options...
    local status=$1 part=$2
    shift 2
    export_example -o "$(windows_path "$work/X.TXT")" "$@" >"$work/out" 2>"$work/err"
    local rc=$?
    [ $rc -eq "$status" ] || fail "'$*' exited with $rc"
    grep -q -- "$part" "$work/err" || fail "'$*' did not say '$part': $(head -n 1 "$work/err")"
}
linux_only 64 "--today sets the clock on linux only" --today 2021-04-01
linux_only 64 "--data-dir chooses the settings folder on linux only" --data-dir "$(windows_path "$work/data")"
[ ! -e "$work/X.TXT" ] || fail "a refused option wrote a file"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "dorvnet on Windows end to end: all checks passed"
