#!/usr/bin/env bash
# One serial number per payment file when several exports of one account meet on one machine:
# dorvnet processes exporting at once on one settings file. Two with their dialogs open at the same
# time: the one that confirms second is told that its serial number has just been used, and its
# dialog comes again with the next free one (confirmed as it is, or cancelled when --serial was
# given); then ROUNDS rounds of two processes confirming at random moments leave 2 x ROUNDS files
# with as many serial numbers.
# usage: dorvnet_serials.sh linux <dorvnet> <source dir> [ROUNDS]
#        dorvnet_serials.sh wine <wine> <dorvnet.exe> <source dir> [ROUNDS]  (in the prefix that
#        wine-test.sh sets up, on its virtual desktop)
set -u
mode=$1
shift
if [ "$mode" = wine ]; then
    wine=$1 dorvnet=$2 source=$3 rounds=${4:-50}
else
    dorvnet=$1 source=$2 rounds=${3:-50}
fi
source "$source/tests/tools/script_support.sh"

if [ "$mode" = wine ]; then
    # The settings file where the host's installation keeps it; process start-up is slower.
    settings="$WINEPREFIX/drive_c/ProgramData/TARQ/Tarq EBanking/BANKSERV.INI"
    mkdir -p "$(dirname "$settings")" || fail "the settings folder cannot be made"
    batch=$(winepath -w "$source/examples/payments.csv" 2>/dev/null)
    path() { winepath -w "$1" 2>/dev/null; }
    run() { "$wine" "$dorvnet" export "$batch" --account 40-12-34:12345678 "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
    slow=12000 gap=5 spread=1500
else
    settings="$work/data/TARQ/Tarq EBanking/BANKSERV.INI"
    path() { echo "$1"; }
    run() {
        "$dorvnet" export "$source/examples/payments.csv" --account 40-12-34:12345678 --data-dir "$work/data" \
            --today 2021-04-01T10:00:00 "$@"
    }
    slow=3000 gap=1 spread=300
fi
rm -f "$settings"

serial_of() { # file: the serial number of its VOL1 label
    head -c 10 "$1" | cut -c 5-10
}
stored() {
    sed -n 's/^DORVNetVolID401234_12345678=\([0-9]*\).*/\1/p' "$settings"
}
taken() { # offered next: the message of the export whose serial number was taken
    echo "[Serial No Error] Serial number $1 has just been used by another payment file of this account. The next free one, $2, is offered."
}

# Two dialogs open at once: the first process confirms after the second has stored.
run -o "$(path "$work/A.TXT")" --confirm-after $slow >"$work/A.out" 2>"$work/A.err" &
first=$!
sleep $gap
run -o "$(path "$work/B.TXT")" >"$work/B.out" 2>"$work/B.err" || fail "the second export exited with $?: $(cat "$work/B.err")"
wait $first || fail "the first export exited with $?: $(cat "$work/A.err")"
[ "$(serial_of "$work/B.TXT")" = 000001 ] || fail "the export that confirmed first wrote $(serial_of "$work/B.TXT")"
[ "$(serial_of "$work/A.TXT")" = 000002 ] || fail "the export told its serial was taken wrote $(serial_of "$work/A.TXT")"
tr -d '\r' <"$work/A.err" | grep -qxF "$(taken 000001 000002)" || fail "the export that confirmed second was not told: $(cat "$work/A.err")"
grep -q "Serial No Error" "$work/B.err" && fail "the export that confirmed first was told: $(cat "$work/B.err")"
[ "$(stored)" = 000003 ] || fail "stored after the two: $(stored)"

# The same with a serial number given to the slow one: told, it cancels (status 3), and writes nothing.
run -o "$(path "$work/C.TXT")" --serial 000003 --confirm-after $slow >"$work/C.out" 2>"$work/C.err" &
first=$!
sleep $gap
run -o "$(path "$work/D.TXT")" >"$work/D.out" 2>"$work/D.err" || fail "the export without --serial exited with $?"
wait $first
rc=$?
[ $rc -eq 3 ] || fail "the export given --serial exited with $rc, not 3: $(cat "$work/C.err")"
[ -e "$work/C.TXT" ] && fail "the export given --serial wrote a file after it was told"
tr -d '\r' <"$work/C.err" | grep -qxF "$(taken 000003 000004)" || fail "the export given --serial was not told: $(cat "$work/C.err")"
[ "$(serial_of "$work/D.TXT")" = 000003 ] || fail "the export without --serial wrote $(serial_of "$work/D.TXT")"
[ "$(stored)" = 000004 ] || fail "stored after the cancelled one: $(stored)"

# Rounds of two processes at once, each confirming at a random moment.
told=0
for round in $(seq 1 "$rounds"); do
    for side in a b; do
        run -o "$(path "$work/R$round$side.TXT")" --confirm-after $((RANDOM % spread)) \
            >"$work/R$round$side.out" 2>"$work/R$round$side.err" &
        eval "pid_$side=\$!"
    done
    for side in a b; do
        eval "wait \$pid_$side" || fail "round $round, export $side exited with $?: $(cat "$work/R$round$side.err")"
        grep -q "has just been used" "$work/R$round$side.err" && told=$((told + 1))
    done
done
files=$(ls "$work"/R*.TXT 2>/dev/null | wc -l)
distinct=$(for f in "$work"/R*.TXT; do serial_of "$f"; echo; done | sort -u | grep -c .)
[ "$files" -eq $((2 * rounds)) ] || fail "$files payment files from $rounds rounds of two"
[ "$distinct" -eq $((2 * rounds)) ] || fail "$distinct serial numbers in $files payment files"
echo "serials: $rounds rounds of two exports at once: $files payment files, $distinct serial numbers, $told told theirs was taken"
finish "serials: all checks passed"
