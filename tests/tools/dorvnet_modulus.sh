#!/usr/bin/env bash
# dorvnet modulus as a user runs it: each answer with its exit status, the JSON form, tables from a
# folder in place of the built-in ones (for dorvnet check too), and the errors of a folder that
# cannot be used.
# usage: dorvnet_modulus.sh <dorvnet> <source dir>
set -u
dorvnet=$1 source=$2
source "$(dirname "$0")/script_support.sh"

# expect STATUS OUTPUT ARGUMENTS...: dorvnet modulus ARGUMENTS exits with STATUS, printing OUTPUT
# (standard output, or the first line of standard error when the status is 64).
expect() {
    local status=$1 output=$2
    shift 2
    "$dorvnet" modulus "$@" >"$work/out" 2>"$work/err"
    local rc=$?
    local printed
    if [ "$status" -eq 64 ]; then printed=$(head -n 1 "$work/err"); else printed=$(cat "$work/out"); fi
    [ $rc -eq "$status" ] || fail "modulus $* exited with $rc, not $status: $(cat "$work/out" "$work/err")"
    [ "$printed" = "$output" ] || fail "modulus $* printed \"$printed\", not \"$output\""
}

expect 0 "valid" 08-99-99 66374958
expect 0 "valid" 089999 66374958
expect 1 "invalid (MOD10)" 089999 66374959
expect 1 "invalid (DBLAL)" 118765 64371388
expect 0 "not checkable" 000001 12345678
expect 1 '{"sort_code":"089999","account_number":"66374959","result":"invalid","method":"MOD10","reason":null,"tables":"8.50"}' \
    089999 66374959 --json
expect 0 '{"sort_code":"200915","account_number":"41011166","result":"not checkable","method":null,"reason":"a foreign currency account","tables":"8.50"}' \
    20-09-15 41011166 --json
expect 64 'dorvnet: SORTCODE "08-9999" is not a sort code of six digits (123456 or 12-34-56)' 08-9999 66374958
expect 64 'dorvnet: ACCOUNTNO "6637495" is not an account number of eight digits (numbers of other lengths are not converted)' \
    089999 6637495
expect 64 'dorvnet: ACCOUNTNO is missing' 089999

# A folder of tables: a copy of the shipped ones is read as the built-in ones are...
tables=$work/tables
cp -r "$source/src/modulus/tables" "$tables"
expect 1 "invalid (MOD10)" 089999 66374959 --modulus-tables "$tables"
# ...and it is the folder's tables that are used: a newer version, without the range of 089999.
sed -i 's/^version=.*/version=9.00/' "$tables/manifest.txt"
grep -v '^089000 089999 ' "$tables/valacdos-v8-50.txt" >"$tables/w.txt"
sed -i 's/^weights=.*/weights=w.txt/' "$tables/manifest.txt"
expect 0 '{"sort_code":"089999","account_number":"66374959","result":"not checkable","method":null,"reason":"the sort code is in no range of the tables","tables":"9.00"}' \
    089999 66374959 --json --modulus-tables "$tables"

# dorvnet check takes the same folder. The example's file with its third payee's account number
# mistyped gives one warning with the shipped tables, and none without the range of 107999.
sed '7s/^10799988837491/10799988837493/' "$source/tests/tools/expected/payments.txt" >"$work/MIS.TXT"
"$dorvnet" check "$work/MIS.TXT" >"$work/out" 2>&1 || fail "check of the mistyped file exited with $?: $(cat "$work/out")"
[ "$(grep -c ': warning: .* cannot exist at sort code 107999' "$work/out")" = 1 ] ||
    fail "check of the mistyped file: $(cat "$work/out")"
grep -v '^102400 107999 ' "$tables/valacdos-v8-50.txt" >"$tables/w.txt"
"$dorvnet" check "$work/MIS.TXT" --modulus-tables "$tables" >"$work/out" 2>&1 ||
    fail "check with a folder of tables exited with $?: $(cat "$work/out")"
! grep -q ': warning: .* cannot exist at sort code' "$work/out" ||
    fail "check with a folder of tables: $(cat "$work/out")"
"$dorvnet" check "$source/tests/tools/expected/payments.txt" --modulus-tables "$work" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 64 ] && [ "$(head -n 1 "$work/err")" = "dorvnet: $work/manifest.txt: cannot be opened: No such file or directory" ] ||
    fail "check with a folder without tables exited with $rc: $(cat "$work/err")"

# A folder that cannot be used names the file, and the line where there is one.
grep -v '^089000 089999 ' "$tables/valacdos-v8-50.txt" >"$tables/w.txt"
printf '089000 089999 MOD10    0    0    0    0    0    0    8    7    6    5    4    3    2\r\n' >>"$tables/w.txt"
expect 64 "dorvnet: $tables/w.txt:1151: has 16 fields; a weight table line has 17 (first and last sort code, method, 14 weights) or 18 (and an exception)" \
    089999 66374959 --modulus-tables "$tables"
rm "$tables/w.txt"
expect 64 "dorvnet: $tables/w.txt: cannot be opened: No such file or directory" 089999 66374959 --modulus-tables "$tables"
expect 64 "dorvnet: $work/manifest.txt: cannot be opened: No such file or directory" 089999 66374959 --modulus-tables "$work"
printf 'version=1\nweights=w.txt\n' >"$tables/manifest.txt"
expect 64 "dorvnet: $tables/manifest.txt: names no substitutions" 089999 66374959 --modulus-tables "$tables/"

finish "dorvnet modulus: all cases passed"
