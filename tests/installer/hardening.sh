#!/usr/bin/env bash
# The hardening of one shipped Windows file, read back with objdump: ASLR (and on 64-bit the
# high-entropy kind) and DEP in the image's characteristics, only the system's own DLLs imported
# (the run-time, the stack-protector library among it, linked in statically), and in its symbols,
# taken from the unstripped build or its separate debug file, the stack protector's failure
# handler and the checked functions of _FORTIFY_SOURCE.
# usage: hardening.sh OBJDUMP FILE SYMBOLS   (SYMBOLS: the unstripped file or the debug file)
# Prints its closing line only when every check passed.
set -u
objdump=$1 file=$2 symbols=$3
failures=0
fail() { echo "FAIL: $(basename "$file"): $*"; failures=$((failures + 1)); }

headers=$("$objdump" -p "$file") || { echo "FAIL: objdump cannot read $file"; exit 1; }
characteristics=$(printf '%s\n' "$headers" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
required=(DYNAMIC_BASE NX_COMPAT)
if printf '%s\n' "$headers" | grep -q '^Magic[[:space:]]*020b'; then # PE32+: a 64-bit image
    required+=(HIGH_ENTROPY_VA)
fi
for flag in "${required[@]}"; do
    printf '%s\n' "$characteristics" | grep -qw "$flag" || fail "the image lacks $flag"
done

# The DLLs every Windows installation has, and nothing else.
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll "
system_dlls+="oleaut32.dll shell32.dll shlwapi.dll user32.dll "
imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports found"
for dll in $imports; do
    case "$system_dlls" in
    *" $dll "*) ;;
    *) fail "imports $dll, which is not a system DLL" ;;
    esac
done

names=$("$objdump" -t "$symbols" | awk '{ print $NF }')
for symbol in __stack_chk_fail __stack_chk_guard; do
    printf '%s\n' "$names" | grep -qx "_\{0,1\}$symbol" || fail "no $symbol: not built with the stack protector"
done
printf '%s\n' "$names" | grep -Eqx '_{0,1}__(memcpy|memmove|memset|strcpy|strcat|strncpy|strncat|sprintf|snprintf|vsprintf|vsnprintf)_chk' ||
    fail "no checked function (__*_chk): not built with _FORTIFY_SOURCE"

[ $failures -eq 0 ] && echo "hardening of $(basename "$file"): all checks passed"
