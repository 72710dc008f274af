#!/usr/bin/env bash
# dorvnet as a new user runs it, on the shipped examples: the payment file it writes and the
# transactions it posts are compared byte for byte with the expected ones; usage errors, a refused
# dialog answer, a cancelled chooser and a full disk end as documented.
# usage: dorvnet_end_to_end.sh <dorvnet> <source dir>
set -u
dorvnet=$1 source=$2
source "$(dirname "$0")/script_support.sh"

export_example() { # extra options...
    "$dorvnet" export "$source/examples/payments.csv" --account 20-29-59:63748472 --sun 123456 \
        --narrative "MAY SALARIES" --data-dir "$work/data" --today 2021-04-01T10:00:00 "$@"
}

# The release's version, as project(VERSION) in CMakeLists.txt gives it; the bank's fixed version
# stays on the first line.
version=$(sed -n 's/^project(TarqDORVNet VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ "$("$dorvnet" --version)" = "dorvnet $version" ] || fail "--version: $("$dorvnet" --version)"
[ "$("$dorvnet" services | head -n 2)" = "DORV Net (version 1)
release $version" ] || fail "services: $("$dorvnet" services | head -n 2)"

# The example batch, the first export for the account.
export_example -o "$work/PAY.TXT" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "export exited with $rc: $(cat "$work/err")"
cmp -s "$work/PAY.TXT" "$source/tests/tools/expected/payments.txt" || fail "the payment file differs from the expected one"
[ "$(tail -n 1 "$work/out")" = "status=0 result=0" ] || fail "export's last line: $(tail -n 1 "$work/out")"
[ "$(head -n 1 "$work/out")" = "0,0,Payment processed successfully." ] || fail "export's first line: $(head -n 1 "$work/out")"

# Every payment file written passes the check, a second reader of the file, even counting
# warnings: every text is in the BACS character set and the example's bank details pass the modulus
# check.
check_passes() { # file
    "$dorvnet" check --strict "$1" >"$work/check" 2>&1 || fail "dorvnet check --strict $1 exited with $?: $(cat "$work/check")"
    [ "$(tail -n 1 "$work/check")" = "$1: 0 errors, 0 warnings (--strict: warnings count as errors)" ] ||
        fail "dorvnet check $1: $(cat "$work/check")"
}
check_passes "$work/PAY.TXT"

# The next export for the account offers serial 000002.
export_example -o "$work/PAY2.TXT" >"$work/out" 2>&1
[ "$(head -c 10 "$work/PAY2.TXT")" = "VOL1000002" ] || fail "the second export's serial: $(head -c 10 "$work/PAY2.TXT")"
check_passes "$work/PAY2.TXT"

# The second example has one payee whose account number is mistyped: the export shows the question
# once the file is written, and without --modulus-failures write it is answered No: no file, the
# batch rejected, 37 on the mistyped payment and 20 on the others.
mistyped() { # extra options...
    "$dorvnet" export "$source/examples/payments-mistyped.csv" --account 20-29-59:63748472 --sun 123456 \
        --narrative "MAY SALARIES" --data-dir "$work/mistyped-data" --today 2021-04-01T10:00:00 -o "$work/MIS.TXT" "$@"
}
question="[TarqDORVNet] 1 payment of this batch goes to bank details that cannot exist: its sort code and account number fail the bank's modulus check.
payment 3: PAPER SUPPLIES PLC, sort code 10-79-99, account 88837493 (MOD11)

Do you want to write the payment file anyway?"
for answer in "" reject; do
    mistyped ${answer:+--modulus-failures $answer} >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "the mistyped batch (${answer:-no answer given}) exited with $rc: $(cat "$work/err")"
    [ ! -e "$work/MIS.TXT" ] || fail "the mistyped batch (${answer:-no answer given}) left a file"
    [ "$(tr -d '\r' <"$work/err")" = "$question" ] || fail "the mistyped batch's question: $(cat "$work/err")"
    [ "$(cut -d, -f1,2 "$work/out" | tr '\n' ' ')" = "0,20 1,20 2,37 3,20 status=1 result=1 " ] ||
        fail "the mistyped batch's statuses: $(cat "$work/out")"
done
mistyped --modulus-failures write >"$work/out" 2>"$work/err" || fail "the mistyped batch written anyway exited with $?"
[ "$(tr -d '\r' <"$work/err")" = "$question" ] || fail "the question before writing anyway: $(cat "$work/err")"
[ "$(tail -n 1 "$work/out")" = "status=0 result=0" ] || fail "the mistyped batch written anyway: $(cat "$work/out")"
"$dorvnet" check "$work/MIS.TXT" >"$work/check" 2>&1 || fail "the file written anyway fails the check: $(cat "$work/check")"
grep -qF "warning: the payee's account number 88837493 cannot exist at sort code 107999 (the modulus check MOD11 fails)" \
    "$work/check" || fail "the check of the file written anyway: $(cat "$work/check")"

# A file with a fault: one line naming its place, exit 1; --strict counts a warning; --json is one
# document.
sed '5s/^089999/08999X/' "$work/PAY.TXT" >"$work/BROKEN.TXT"
"$dorvnet" check "$work/BROKEN.TXT" >"$work/check" 2>&1
rc=$?
[ $rc -eq 1 ] || fail "a broken file's check exited with $rc"
grep -qxF "$work/BROKEN.TXT:5:1: error: the destination sort code \"08999X\" is not 6 digits" "$work/check" ||
    fail "the broken file's check: $(cat "$work/check")"
sed '5s/J SMITH/J Smith/' "$work/PAY.TXT" >"$work/SMALL.TXT"
"$dorvnet" check "$work/SMALL.TXT" >/dev/null 2>&1 || fail "a warning alone failed the check"
"$dorvnet" check --strict "$work/SMALL.TXT" >/dev/null 2>&1 && fail "--strict passed a file with a warning"
"$dorvnet" check "$work/PAY.TXT" --json >"$work/check.json" 2>&1 || fail "check --json exited with $?"
[ "$(wc -l <"$work/check.json")" = 1 ] && grep -q '^{"file":.*"total_pence":273324,.*"passed":true}$' "$work/check.json" ||
    fail "check --json: $(cat "$work/check.json")"
# With --json standard output holds one valid JSON document of UTF-8 whatever happens: a file that
# cannot be read (exit 64), a name that is not UTF-8 (read as the code page's), tables that cannot
# be used, no file named.
json_document() { # FILE EXPECTED-STATUS EXPECTED-PYTHON-CHECK ARGUMENTS...
    local out=$1 status=$2 test=$3
    shift 3
    "$dorvnet" check --json "$@" >"$out" 2>"$work/err"
    local rc=$?
    [ $rc -eq "$status" ] || fail "check --json $* exited with $rc, not $status"
    python3 -c 'import json, sys
raw = open(sys.argv[1], "rb").read()
document = json.loads(raw.decode("utf-8"))
assert raw.count(b"\n") == 1 and raw.endswith(b"\n"), raw
assert eval(sys.argv[2]), document' "$out" "$test" || fail "check --json $*: $(cat "$out")"
}
json_document "$work/missing.json" 64 'sorted(document) == ["error", "file"]' "$work/MISSING.TXT"
python3 - "$work/missing.json" "$work/MISSING.TXT" <<'PY' || fail "the error document of a missing file: $(cat "$work/missing.json")"
import json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
assert document == {"file": sys.argv[2], "error": sys.argv[2] + ": cannot be opened: No such file or directory"}, document
PY
json_document "$work/folder.json" 64 '"is a folder" in document["error"]' "$work"
cp "$work/PAY.TXT" "$work/CAF"$'\xc9'".TXT"
json_document "$work/latin.json" 0 'document["file"].endswith("/CAF\u00c9.TXT") and document["passed"]' "$work/CAF"$'\xc9'".TXT"
json_document "$work/tables.json" 64 '"manifest.txt: cannot be opened" in document["error"]' "$work/PAY.TXT" --modulus-tables "$work"
json_document "$work/nofile.json" 64 'document == {"file": None, "error": "FILE is missing"}'

# -o names the file to write: an existing one is replaced (the chooser's question answered Yes),
# unless --no-replace answers No, which leaves it and cancels (status 3).
cp "$work/PAY.TXT" "$work/OLD.TXT"
export_example -o "$work/PAY2.TXT" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] && [ "$(head -c 10 "$work/PAY2.TXT")" = "VOL1000003" ] ||
    fail "an existing file was not replaced ($rc): $(head -c 10 "$work/PAY2.TXT")"
grep -q "^\[Confirm Save As\] PAY2.TXT already exists." "$work/err" || fail "the replace question was not printed"
export_example -o "$work/OLD.TXT" --no-replace >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "--no-replace exited with $rc"
cmp -s "$work/PAY.TXT" "$work/OLD.TXT" || fail "--no-replace replaced the file"
# After status 3 (or 40) no payment was reached: no payment lines, only the status.
[ "$(cat "$work/out")" = "status=3 result=0" ] || fail "payment lines after a cancelled export: $(cat "$work/out")"

# A batch too large for an export without a Service User Number: status 40, and no payment lines.
{ echo Amount; for _ in $(seq 2001); do echo 1.00; done; } >"$work/many.csv"
"$dorvnet" export "$work/many.csv" -o "$work/MANY.TXT" --data-dir "$work/data" >"$work/out" 2>/dev/null
rc=$?
[ $rc -eq 40 ] && [ "$(cat "$work/out")" = "status=40 result=40" ] ||
    fail "a batch too large exited with $rc: $(head -n 2 "$work/out")"

# A name without a folder is one in the working folder, and one without an extension gets the
# configured one.
(cd "$work" && export_example -o REL >"$work/out" 2>&1) || fail "export -o REL failed: $(cat "$work/out")"
[ -f "$work/REL.TXT" ] || fail "-o REL did not write REL.TXT in the working folder: $(ls -A "$work")"
check_passes "$work/REL.TXT"

# A refused answer is shown, then the dialog is cancelled: status 3, nothing written.
export_example -o "$work/REFUSED.TXT" --serial "A#1" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "a refused serial exited with $rc"
grep -q "^\[Serial No Error\] The Serial No can only contain A-Z and digits 0-9." "$work/err" ||
    fail "the refusal was not printed: $(cat "$work/err")"
[ ! -e "$work/REFUSED.TXT" ] || fail "a refused export wrote a file"

# Cancelling the chooser: status 3, and no payment lines.
export_example -o "$work/CANCELLED.TXT" --cancel chooser >"$work/out" 2>&1
[ $? -eq 3 ] || fail "a cancelled chooser did not exit with 3"
[ "$(cat "$work/out")" = "status=3 result=0" ] || fail "payment lines after a cancelled chooser: $(cat "$work/out")"

# A full disk (writes past 1 KiB refused, as ENOSPC would be): the file cannot be completed, so it is removed and the export reports status 2.
(trap '' XFSZ; ulimit -f 1; export_example -o "$work/FULL.TXT" >"$work/out" 2>&1)
rc=$?
[ $rc -eq 2 ] || fail "a full disk exited with $rc: $(cat "$work/out")"
[ ! -e "$work/FULL.TXT" ] || fail "a file that could not be completed was left behind"

# The example statement.
"$dorvnet" import "$source/examples/statement.csv" --account 20-29-59:63748472 >"$work/import" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "import exited with $rc: $(cat "$work/err")"
cmp -s "$work/import" "$source/tests/tools/expected/statement-import.txt" || fail "the import's output differs: $(cat "$work/import")"
[ ! -s "$work/err" ] || fail "the example's import showed a message: $(cat "$work/err")"

# A line that cannot be read is not posted, and the message box that says so is printed.
{ head -n 2 "$source/examples/statement.csv"; echo "1,2,3"; tail -n +3 "$source/examples/statement.csv"; } >"$work/bad.csv"
"$dorvnet" import "$work/bad.csv" --account 20-29-59:63748472 >"$work/import" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fail "import of a bad line exited with $rc, not 1: $(cat "$work/err")"
grep -qF "[TarqDORVNet] 1 line of the statement could not be read and was not imported:" "$work/err" &&
    grep -qF "line 3: too few fields" "$work/err" || fail "no message for the bad line: $(cat "$work/err")"
[ "$(grep -c '^[0-9]' "$work/import")" = 3 ] || fail "the other lines were not all posted: $(cat "$work/import")"

# --json: one document and nothing else on standard output, the message on standard error.
"$dorvnet" import "$work/bad.csv" --account 20-29-59:63748472 --json >"$work/import.json" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fail "import --json of a bad line exited with $rc, not 1"
[ "$(wc -l <"$work/import.json")" = 1 ] &&
    grep -q '^{"postings":\[{"id":1,"date":"2010-05-31","is_credit":1,"amount":1250.0,"reference":"BGC SALARY","description":" ACME PAYROLL"},{"id":2,.*{"id":3,.*\],"unread":\[{"line":3,"reason":"too few fields"}\],"unread_count":1,"all_read":false,.*"status":0,"result":0}$' "$work/import.json" ||
    fail "import --json: $(cat "$work/import.json")"
grep -qF "line 3: too few fields" "$work/err" || fail "import --json printed no message: $(cat "$work/err")"
"$dorvnet" import "$source/examples/statement.csv" --account 20-29-59:63748472 --json >"$work/import.json" 2>"$work/err" ||
    fail "import --json of the example exited with $?"
[ "$(wc -l <"$work/import.json")" = 1 ] && grep -q '"unread":\[\],"unread_count":0,"all_read":true,' "$work/import.json" ||
    fail "import --json of the example: $(cat "$work/import.json")"

# A file that is no statement posts nothing: exit 1, its message on standard error.
printf 'a;b;c\n1;2;3\n' >"$work/semicolons.csv"
"$dorvnet" import "$work/semicolons.csv" --account 20-29-59:63748472 --json >"$work/import.json" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fail "import of a file that is no statement exited with $rc, not 1"
grep -qF "is not a DORV Net statement file: its first line has 1 column" "$work/err" ||
    fail "no message for the refused file: $(cat "$work/err")"
grep -q '^{"postings":\[\],"unread":\[\],"unread_count":0,"all_read":false,' "$work/import.json" ||
    fail "import --json of a refused file: $(cat "$work/import.json")"

# Registered from the module's own folder, by the name dlopen was given (./libTarqDORVNet.so): the
# registry holds the module's full path.
module=$(cd "$(dirname "$dorvnet")" && pwd)/libTarqDORVNet.so
(cd "$(dirname "$dorvnet")" && ./dorvnet register --registry "$work/here.reg" >/dev/null) || fail "register from its folder failed"
"$dorvnet" registry --registry "$work/here.reg" >"$work/keys"
[ "$(grep -cF "InprocServer32\\=$module" "$work/keys")" = 4 ] ||
    fail "InprocServer32 is not the module's full path: $(grep 'InprocServer32\\=' "$work/keys" | head -n 1)"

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
usage() { # [--] expected-message-part command...
    [ "$1" = "--" ] && shift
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
usage "--modulus-failures takes reject or write, not \"maybe\"" export "$source/examples/payments.csv" -o "$work/X.TXT" \
    --modulus-failures maybe
printf 'Amount,Payee\n1,x\n' >"$work/bad.csv"
usage "bad.csv:1: column 2: unknown column" export "$work/bad.csv" -o "$work/X.TXT"
usage "is not a date of the form YYYY-MM-DD" calendar 2021-4-1
usage "import needs --account" import "$source/examples/statement.csv"
# A fault of dorvnet's own arguments, named with the system's reason before the component is called.
usage "missing.txt: cannot be opened: No such file or directory" check "$work/missing.txt"
mkfifo "$work/fifo.csv"
usage "fifo.csv: is not a regular file" import "$work/fifo.csv" --account 20-29-59:63748472
usage "/dev/zero: is not a regular file" export /dev/zero -o "$work/X.TXT"
truncate -s 65M "$work/huge.csv"
usage "huge.csv: is larger than 64 MiB" export "$work/huge.csv" -o "$work/X.TXT"
usage "$work: is a folder, not a file" import "$work" --account 20-29-59:63748472
usage -- "--data-dir $work/PAY.TXT: is a file, not a folder" export "$source/examples/payments.csv" -o "$work/X.TXT" --data-dir "$work/PAY.TXT"
usage -- "--registry $work/nodir/x.reg: its folder $work/nodir cannot be used: No such file or directory" register --registry "$work/nodir/x.reg"
# The dialog's fields take no more than their limits: a longer answer is refused, not cut.
for refused in "--sun 1234567:the Service User Number takes: at most 6 characters" \
    "--serial 1234567:the serial number takes: at most 6 characters" \
    "--serial ABCDEFG:the serial number takes: at most 6 characters" \
    "--narrative MAY SALARIES 2021 X:the narrative takes: at most 18 characters"; do
    option=${refused%%:*} option_name=${option%% *}
    usage -- "$option_name \"${option#* }\" is longer than ${refused#*:}" \
        export "$source/examples/payments.csv" -o "$work/X.TXT" "$option_name" "${option#* }"
done
usage -- "--narrative \"ÉCOLE SALARIES 2021\" is longer than the narrative takes" \
    export "$source/examples/payments.csv" -o "$work/X.TXT" --narrative "ÉCOLE SALARIES 2021"
printf 'Amount,PayeeAccountName\n1.00,A\n1e3,B\n' >"$work/exponent.csv"
usage '^dorvnet: .*exponent.csv:3: column 1: "1e3" is not an amount in pounds and pence$' export "$work/exponent.csv" -o "$work/X.TXT"
printf 'Amount,PayeeAccountName\n12.345,A\n' >"$work/decimals.csv"
usage '^dorvnet: .*decimals.csv:2: column 1: "12.345" is not an amount in pounds and pence$' export "$work/decimals.csv" -o "$work/X.TXT"
printf 'Amount\n0x10\n' >"$work/hex.csv"
usage '"0x10" is not an amount in pounds and pence' export "$work/hex.csv" -o "$work/X.TXT"
# Negative codes are codes, and -- ends the options.
[ "$("$dorvnet" status-text -1; echo "rc=$?")" = "rc=0" ] || fail "status-text -1 was refused"
[ "$("$dorvnet" status-text -- 0)" = "Payment processed successfully." ] || fail "status-text -- 0: $("$dorvnet" status-text -- 0 2>&1 | head -n 1)"
usage "is a folder, not a file" check "$work"
usage "/dev/zero: is not a regular file" check /dev/zero
usage "FILE is missing" check
[ ! -e "$work/X.TXT" ] || fail "a usage error wrote a file"

finish "dorvnet end to end: all checks passed"
