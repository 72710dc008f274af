#!/usr/bin/env bash
# An administrator's silent install, upgrade and removal of one architecture's package, under Wine in
# a fresh prefix (WINEPREFIX, set up by wine-test.sh on a virtual desktop):
#   1. Without the host's type libraries: regsvr32 of the shipped DLL, and msiexec /i of the
#      package, each change HKEY_CLASSES_ROOT in exactly the same way (key for key, value for value,
#      the module's path and folder aside); neither registers the type library. Both are removed
#      again without a trace.
#   2. With the host's type libraries registered (as the host's installation does): the same
#      comparison, the type library now registered by both; the installed module's path in every
#      path value; the test host and the late-bound script client work against the installed copy.
#   3. The package of the next version (patch number raised) replaces the installed one: one entry
#      in the installed products, with the new version, and the registry unchanged. So does that
#      version's package built again.
#   4. The older package refuses to install over the newer one.
#   5. msiexec /x removes every key and file it installed; the settings file stays.
# Every msiexec run leaves its verbose log (/l*v) in LOGS. Wine hands on only the low 8 bits of an
# exit code (as every process status on linux): success is 0, and the refused downgrade's 1603
# (ERROR_INSTALL_FAILURE) arrives as 67; the codes are tested as they arrive.
# usage: install.sh ARCH TOOLS PLATFORM PACKAGE UPGRADE REBUILT DLL HOSTLIBS HOSTTESTS SCRIPT LOGS
#   ARCH x86|x64; TOOLS the Wine loader of the system tools of that width (wine, wine64); PLATFORM
#   win32|win64; PACKAGE and UPGRADE the release's and the next version's packages, REBUILT the next
#   version's package built again (another product code, the same version); DLL the shipped
#   module (for regsvr32); HOSTLIBS the program that registers the host's type libraries; HOSTTESTS
#   the test host program; SCRIPT the late-binding VBScript.
# Prints its closing line only when every check passed.
set -u
arch=$1 wine=$2 platform=$3 package=$4 upgrade=$5 rebuilt=$6 dll=$7 hostlibs=$8 hosttests=$9 script=${10} logs=${11}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
mkdir -p "$logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

winpath() { winepath -w "$1" 2>/dev/null; }
unixpath() { winepath -u "$1" 2>/dev/null; }

if [ "$arch" = x64 ]; then
    program_files=$(unixpath 'C:\Program Files')
else
    program_files=$(unixpath 'C:\Program Files (x86)')
fi
folder="$program_files/TARQ/DORV Net"
installed_module="$(winpath "$folder")\\TarqDORVNet.dll"
product_name="DORV Net bank component"

# HKEY_CLASSES_ROOT of this width's view, one line per key ("KEY") and per value ("KEY|NAME=DATA",
# as the export writes it), sorted; without the installer's own records (HKCR\Installer).
snapshot() { # file
    "$wine" reg export 'HKEY_CLASSES_ROOT' "$work/export.reg" /y >/dev/null 2>&1 || fail "reg export failed"
    iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r' | awk '
        /^\[HKEY_/ { key = substr($0, 2, length($0) - 2); skip = index(key "\\", "HKEY_CLASSES_ROOT\\Installer\\") == 1
                     if (!skip) print key; next }
        skip || /^$/ || /^Windows Registry/ { next }
        { line = $0
          while (line ~ /\\$/ && (getline more) > 0) line = substr(line, 1, length(line) - 1) more
          print key "|" line }' | LC_ALL=C sort >"$1"
}
# The lines that `after` has and `before` has not, with the module's path and folder (given in
# the export's escaping, backslashes doubled) as <MODULE> and <FOLDER>; a folder written with its
# final separator counts as the same folder.
added() { # before after module-path
    local module folder
    module=$(printf '%s' "$3" | sed 's/\\/\\\\/g')
    folder=$(printf '%s' "$3" | sed 's/\\[^\\]*$//; s/\\/\\\\/g')
    LC_ALL=C comm -13 "$1" "$2" | MODULE="$module" FOLDER="$folder" awk '
        function swap(text, from, to,   at, out) {
            out = ""
            while ((at = index(text, from)) > 0) { out = out substr(text, 1, at - 1) to; text = substr(text, at + length(from)) }
            return out text }
        { line = swap($0, ENVIRON["MODULE"], "<MODULE>")
          line = swap(line, ENVIRON["FOLDER"] "\\\\\"", "<FOLDER>\"")
          print swap(line, ENVIRON["FOLDER"], "<FOLDER>") }' |
        LC_ALL=C sort
}
removed() { # before after
    LC_ALL=C comm -23 "$1" "$2"
}
same_or_fail() { # expected actual what
    if ! cmp -s "$1" "$2"; then
        fail "$3:"
        diff "$1" "$2" | head -n 40 | sed 's/^/    /'
    fi
}

msiexec() { # name expected-status arguments...
    local name=$1 expected=$2
    shift 2
    "$wine" msiexec "$@" /qn /l*v "$(winpath "$logs/$name.log")"
    local status=$?
    wineserver -w
    [ "$status" -eq "$expected" ] || fail "msiexec $* ($name) exited with $status, not $expected (log: $logs/$name.log)"
}

# The script host registers its own type library when it first runs: it does so now, so that the
# registry compared before and after holds it either way.
printf "WScript.Echo \"ready\"\r\n" >"$work/ready.vbs"
"$wine" cscript //nologo "$(winpath "$work/ready.vbs")" >/dev/null 2>&1
wineserver -w

# The shipped DLL, registered from a folder of its own as an administrator would by hand.
regsvr32_folder="$WINEPREFIX/drive_c/regsvr32"
mkdir -p "$regsvr32_folder" && cp "$dll" "$regsvr32_folder/TarqDORVNet.dll"
regsvr32_module="$(winpath "$regsvr32_folder")\\TarqDORVNet.dll"

# 1 and 2: registration by regsvr32 and by the package compared, without and with the host's
# libraries.
compare_registrations() { # round
    local round=$1
    snapshot "$work/$round-before"
    "$wine" regsvr32 /s "$regsvr32_module" || fail "regsvr32 /s exited with $?"
    wineserver -w
    snapshot "$work/$round-regsvr32"
    "$wine" regsvr32 /u /s "$regsvr32_module" || fail "regsvr32 /u /s exited with $?"
    wineserver -w
    snapshot "$work/$round-unregistered"
    same_or_fail "$work/$round-before" "$work/$round-unregistered" "$round: regsvr32 /u left the registry changed"

    msiexec "$round-install" 0 /i "$(winpath "$package")"
    snapshot "$work/$round-installed"
    added "$work/$round-before" "$work/$round-regsvr32" "$regsvr32_module" >"$logs/$round-regsvr32.added"
    added "$work/$round-before" "$work/$round-installed" "$installed_module" >"$logs/$round-msiexec.added"
    [ -s "$logs/$round-regsvr32.added" ] || fail "$round: regsvr32 registered nothing"
    same_or_fail "$logs/$round-regsvr32.added" "$logs/$round-msiexec.added" \
        "$round: the package's registration differs from regsvr32's (< regsvr32, > package)"
    removed "$work/$round-before" "$work/$round-installed" >"$work/$round-lost"
    [ ! -s "$work/$round-lost" ] || fail "$round: installing removed keys: $(head -n 5 "$work/$round-lost")"
    # Paths aside above; here the paths themselves: every value naming the module names the
    # installed file.
    local paths
    paths=$(LC_ALL=C comm -13 "$work/$round-before" "$work/$round-installed" | grep -E '(InprocServer32|\\(win32|win64))\|@=')
    [ "$(printf '%s\n' "$paths" | grep -c .)" -ge 4 ] || fail "$round: too few module paths registered"
    printf '%s\n' "$paths" | grep -vF "@=\"${installed_module//\\/\\\\}\"" | sed 's/^/    not the installed module: /'
    printf '%s\n' "$paths" | grep -qvF "@=\"${installed_module//\\/\\\\}\"" && fail "$round: a path value names another file"
}

type_library_key="HKEY_CLASSES_ROOT\\TypeLib\\{49E65ACA-7DF2-4C1D-B74C-229F94610C0A}"
compare_registrations without-host-libraries
grep -qiF "$type_library_key" "$logs/without-host-libraries-msiexec.added" &&
    fail "without the host's libraries, the package registered the type library"
[ -f "$folder/TarqDORVNet.dll" ] && [ -f "$folder/dorvnet.exe" ] || fail "the files are not in $folder"
# The host installed after the component: a repair registers the type library (checked below
# against what regsvr32 adds with the host's libraries).
wine "$hostlibs" >"$logs/host-type-libraries.out" 2>&1 || fail "the host's type libraries could not be registered"
wineserver -w
snapshot "$work/repair-before"
# (Wine's msiexec /fa does nothing here: with the package it exits with 1605's low byte, 69, with
# the product code with 1, and logs nothing; the reinstall through properties is the same repair.)
msiexec repair 0 /i "$(winpath "$package")" REINSTALL=ALL REINSTALLMODE=omus
snapshot "$work/repaired"
added "$work/repair-before" "$work/repaired" "$installed_module" >"$logs/repair.added"
msiexec without-host-libraries-uninstall 0 /x "$(winpath "$package")"
snapshot "$work/without-host-libraries-uninstalled"
# What was there before the repair, less what the install added.
LC_ALL=C comm -13 "$work/without-host-libraries-before" "$work/without-host-libraries-installed" >"$work/install-lines"
LC_ALL=C comm -23 "$work/repair-before" "$work/install-lines" >"$work/expected-uninstalled"
same_or_fail "$work/expected-uninstalled" "$work/without-host-libraries-uninstalled" \
    "without the host's libraries, then repaired: msiexec /x left the registry changed"

compare_registrations with-host-libraries
grep -qiF "$type_library_key\\1.0\\409\\$platform|@=\"<MODULE>\"" "$logs/with-host-libraries-msiexec.added" || fail "with the host's libraries, the package did not register the type library"
# The type library's rows: what regsvr32 adds with the host's libraries and not without them.
LC_ALL=C comm -13 "$logs/without-host-libraries-regsvr32.added" "$logs/with-host-libraries-regsvr32.added" \
    >"$logs/type-library.added"
same_or_fail "$logs/type-library.added" "$logs/repair.added" \
    "the repair after the host's installation did not register the type library as regsvr32 does (< regsvr32, > repair)"

# The installed copy at work: the test host made the objects through COM from the registration
# (it checks that the module it got is the registered one), and the script client late bound.
wine "$hosttests" >"$logs/host-tests.out" 2>&1
status=$?
wineserver -w
{ [ $status -eq 0 ] && grep -q '^\[  PASSED  \]' "$logs/host-tests.out" && ! grep -q '^\[  FAILED  \]' "$logs/host-tests.out"; } ||
    fail "the test host failed against the installed copy (status $status, $logs/host-tests.out)"
"$wine" cscript //nologo "$(winpath "$script")" >"$logs/late-binding.out" 2>&1
wineserver -w
[ "$(tr -d '\r' <"$logs/late-binding.out" | grep -v '^[[:space:]]*$' | tail -n 1)" = "late binding: all checks passed" ] ||
    fail "the late-bound script failed against the installed copy ($logs/late-binding.out)"

# The users' data: the settings file in the machine-wide application data folder.
settings="$WINEPREFIX/drive_c/ProgramData/TARQ/Tarq EBanking/BANKSERV.INI"
if [ ! -f "$settings" ]; then
    mkdir -p "$(dirname "$settings")" && printf '[40-12-34 12345678]\r\nSerialNo=000007\r\n' >"$settings"
fi
settings_sum=$(sha256sum <"$settings")

# 3. The upgrade.
installed_products() { # the product's entries among the installed products: "CODE|VERSION"
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' | awk -v name="$product_name" '
        /^HKEY_/ { key = $0; n = split(key, parts, "\\"); code = parts[n] }
        $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); names[code] = $0 }
        $1 == "DisplayVersion" { versions[code] = $3 }
        END { for (c in names) if (names[c] == name) print c "|" versions[c] }'
}
version_of() { # package
    msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }'
}
release_version=$(version_of "$package")
upgrade_version=$(version_of "$upgrade")
[ "$(installed_products | cut -d '|' -f 2)" = "$release_version" ] ||
    fail "installed products before the upgrade: $(installed_products | tr '\n' ' ')"
snapshot "$work/before-upgrade"
msiexec upgrade 0 /i "$(winpath "$upgrade")"
snapshot "$work/upgraded"
same_or_fail "$work/before-upgrade" "$work/upgraded" "the upgrade changed the registration"
products=$(installed_products)
[ "$(printf '%s\n' "$products" | grep -c .)" -eq 1 ] && [ "${products#*|}" = "$upgrade_version" ] ||
    fail "installed products after the upgrade (one entry of $upgrade_version expected): $(printf '%s ' $products)"
[ -f "$folder/TarqDORVNet.dll" ] || fail "the upgrade left no module in $folder"
msiexec same-version 0 /i "$(winpath "$rebuilt")"
snapshot "$work/same-version"
same_or_fail "$work/before-upgrade" "$work/same-version" "the same version built again changed the registration"
products_again=$(installed_products)
[ "$(printf '%s\n' "$products_again" | grep -c .)" -eq 1 ] && [ "${products_again#*|}" = "$upgrade_version" ] &&
    [ "$products_again" != "$products" ] ||
    fail "installed products after the same version built again (it replacing the first): $(printf '%s ' $products_again)"
products=$products_again

# 4. The downgrade is refused: 1603, of which 67 arrives. Wine's log does not carry the launch
# condition's message; it shows the newer product found and the launch conditions failing.
msiexec downgrade 67 /i "$(winpath "$package")"
grep -q "^Property(S): WIX_DOWNGRADE_DETECTED = {" "$logs/downgrade.log" ||
    fail "the refused downgrade's log does not show the newer product found ($logs/downgrade.log)"
grep -q "^Action ended .*: LaunchConditions\. Return value 0\.\?$" "$logs/downgrade.log" ||
    fail "the refused downgrade's log does not show the launch conditions failing ($logs/downgrade.log)"
[ "$(installed_products)" = "$products" ] || fail "the refused downgrade changed the installed products"

# 5. The removal.
msiexec uninstall 0 /x "$(winpath "$rebuilt")"
snapshot "$work/uninstalled"
same_or_fail "$work/with-host-libraries-before" "$work/uninstalled" "msiexec /x left the registry changed"
[ -z "$(installed_products)" ] || fail "still among the installed products: $(installed_products)"
[ ! -e "$folder" ] || fail "$folder is still there: $(ls -A "$folder" | tr '\n' ' ')"
[ ! -e "$program_files/TARQ" ] || fail "the emptied $program_files/TARQ is still there"
[ -f "$settings" ] && [ "$(sha256sum <"$settings")" = "$settings_sum" ] || fail "the settings file did not stay as it was"

[ $failures -eq 0 ] && echo "installer $arch: all checks passed"
