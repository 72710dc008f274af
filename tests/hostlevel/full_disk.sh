#!/usr/bin/env bash
# dorvnet.exe exporting onto a full disk under Wine, in the prefix that wine-test.sh sets up: a
# small tmpfs holding an older payment file, filled up, is the prefix's drive Q: for the run. The
# export (told to replace the old file) must end with status 2, leave the old file byte for byte and
# nothing of its own on the disk, and tell the user, in one message, the path and the system's reason
# (Wine's text for it, whatever its words). Where this machine cannot mount a tmpfs, the test
# is skipped and says why.
# usage: full_disk.sh <wine> <dorvnet.exe> <source dir>
set -u
wine=$1 dorvnet=$2 source=$3
disk=$(mktemp -d)
drive="$WINEPREFIX/dosdevices/q:"
mounted=0
cleanup() {
    rm -f "$drive"
    [ $mounted -eq 1 ] && umount "$disk"
    rmdir "$disk"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! why=$(mount -t tmpfs -o size=64k tmpfs "$disk" 2>&1); then
    echo "skipped: a full disk is a small tmpfs, which this machine cannot mount: $why"
    exit 0
fi
mounted=1
printf 'an older payment file, which must survive\r\n' >"$disk/PAY.TXT"
cp "$disk/PAY.TXT" "$disk.old"
# Filled to the last page: the export's temporary file can be made, but not one byte written.
dd if=/dev/zero of="$disk/FILLER" bs=4k 2>/dev/null
ln -sfn "$disk" "$drive"

batch=$(winepath -w "$source/examples/payments.csv")
"$wine" "$dorvnet" export "$batch" --account 20-29-59:63748472 -o 'Q:\PAY.TXT' >"$disk.out" 2>"$disk.err"
rc=$?
tr -d '\r' <"$disk.err" >"$disk.messages"
[ $rc -eq 2 ] || fail "the export exited with $rc: $(cat "$disk.messages")"
told=$(grep -c '^\[TarqDORVNet\] ' "$disk.messages")
[ "$told" -eq 1 ] || fail "$told messages of the component: $(cat "$disk.messages")"
grep -q '^\[TarqDORVNet\] The payment file Q:\\PAY.TXT could not be written: [^ ].' "$disk.messages" ||
    fail "the message does not name the path and a reason: $(cat "$disk.messages")"
[ "$(ls -A "$disk" | tr '\n' ' ')" = "FILLER PAY.TXT " ] || fail "on the disk: $(ls -A "$disk" | tr '\n' ' ')"
cmp -s "$disk/PAY.TXT" "$disk.old" || fail "the older file was changed: $(od -c "$disk/PAY.TXT" | head -n 3)"
rm -f "$disk.out" "$disk.err" "$disk.messages" "$disk.old"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "a full disk under Wine: all checks passed"
