#!/usr/bin/env bash
# The component registered, used late bound and unregistered by the system's own tools, under Wine
# in the prefix that wine-test.sh sets up (WINEPREFIX).
#   component.sh register <loader> <platform> <module>      regsvr32 /s, then every key read back
#   component.sh late-binding <loader> <platform> <script>  the VBScript, run by cscript
#   component.sh unregister <loader> <platform> <module>    regsvr32 /u /s, then none of the keys left
# The loader starts the tools of the module's width, which read and write that width's registry
# view; the platform (win32 or win64) is the one the type library is registered for. Each prints
# its closing line only when every check passed.
set -u
command=$1 wine=$2 platform=$3 file=$4
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The classes: word, description, class identifier.
classes=(
    "Bank|Bank Class|{F8CFDF4F-3800-45F3-8435-B5D2528EE1C2}"
    "BankServices|BankServices Class|{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}"
    "BankPaymentService|BankPaymentService Class|{9412B230-96E4-46A0-AB4A-B3D929058E2A}"
    "BankStatementService|BankStatementService Class|{51EC6462-6947-43C6-B2FF-DC7A957549E4}"
)
# The classes' interfaces, described by the type library.
interfaces=("{3C3152EC-5266-4F22-ABAF-64016013F4D5}" "{EB099A6F-0C1C-45C0-A304-761CBC1880AA}"
    "{0D532588-02D0-4AB5-AFB7-28A3A5CEBE8A}" "{EC89CF49-AFE5-4F2B-81E7-C5497C69480A}")
type_library="{49E65ACA-7DF2-4C1D-B74C-229F94610C0A}"
bank_category="{4E28D2A2-EE93-11D3-8A15-00E029178D24}"
root='HKEY_CLASSES_ROOT'

# The key and everything under it as reg lists it, sorted, one line per key ("KEY") and per value
# ("KEY|NAME|TYPE|DATA"); nothing when the key does not exist.
listing() {
    "$wine" reg query "$1" /s 2>/dev/null | tr -d '\r' | awk '
        /^HKEY_/ { key = $0; print key; next }
        /^    [^ ]/ {
            line = substr($0, 5)
            at = index(line, "    "); name = substr(line, 1, at - 1); rest = substr(line, at + 4)
            at = index(rest, "    ")
            if (at) { type = substr(rest, 1, at - 1); data = substr(rest, at + 4) } else { type = rest; data = "" }
            print key "|" name "|" type "|" data
        }' | LC_ALL=C sort
}

expect_listing() { # key expected-lines...
    local key=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    actual=$(listing "$key")
    if [ "$expected" != "$actual" ]; then
        fail "$key holds:"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed 's/^/    /'
    fi
}

module_path() {
    winepath -w "$file" 2>/dev/null
}

case "$command" in
register)
    module=$(module_path)
    "$wine" regsvr32 /s "$module" || fail "regsvr32 /s $module exited with $?"
    for entry in "${classes[@]}"; do
        IFS='|' read -r word description clsid <<<"$entry"
        progid="$root\\TarqDORVNet.$word"
        expect_listing "$progid.1" "$progid.1" "$progid.1|(Default)|REG_SZ|$description" \
            "$progid.1\\CLSID" "$progid.1\\CLSID|(Default)|REG_SZ|$clsid"
        expect_listing "$progid" "$progid" "$progid|(Default)|REG_SZ|$description" \
            "$progid\\CLSID" "$progid\\CLSID|(Default)|REG_SZ|$clsid" \
            "$progid\\CurVer" "$progid\\CurVer|(Default)|REG_SZ|TarqDORVNet.$word.1"
        class="$root\\CLSID\\$clsid"
        lines=("$class" "$class|(Default)|REG_SZ|$description"
            "$class\\InprocServer32" "$class\\InprocServer32|(Default)|REG_SZ|$module"
            "$class\\InprocServer32|ThreadingModel|REG_SZ|Apartment"
            "$class\\ProgID" "$class\\ProgID|(Default)|REG_SZ|TarqDORVNet.$word.1"
            "$class\\Programmable"
            "$class\\TypeLib" "$class\\TypeLib|(Default)|REG_SZ|$type_library"
            "$class\\VersionIndependentProgID" "$class\\VersionIndependentProgID|(Default)|REG_SZ|TarqDORVNet.$word")
        if [ "$word" = Bank ]; then
            lines+=("$class\\Implemented Categories" "$class\\Implemented Categories\\$bank_category")
        fi
        expect_listing "$class" "${lines[@]}"
    done
    # The host's type libraries are registered, so the component's is too, from the module itself.
    library="$root\\TypeLib\\$type_library\\1.0\\409\\$platform"
    expect_listing "$library" "$library" "$library|(Default)|REG_SZ|$module"
    for iid in "${interfaces[@]}"; do
        key="$root\\Interface\\$iid\\TypeLib"
        expect_listing "$key" "$key" "$key|(Default)|REG_SZ|$type_library" "$key|Version|REG_SZ|1.0"
    done
    [ $failures -eq 0 ] && echo "component registered: all checks passed"
    ;;
late-binding)
    "$wine" cscript //nologo "$(winepath -w "$file" 2>/dev/null)"
    ;;
unregister)
    module=$(module_path)
    "$wine" regsvr32 /u /s "$module" || fail "regsvr32 /u /s $module exited with $?"
    for entry in "${classes[@]}"; do
        IFS='|' read -r word description clsid <<<"$entry"
        for key in "TarqDORVNet.$word" "TarqDORVNet.$word.1" "CLSID\\$clsid"; do
            expect_listing "$root\\$key"
        done
    done
    expect_listing "$root\\TypeLib\\$type_library"
    for iid in "${interfaces[@]}"; do
        expect_listing "$root\\Interface\\$iid"
    done
    "$wine" reg query "$root\\CLSID" /ve >/dev/null 2>&1 || fail "$root\\CLSID itself is gone"
    [ $failures -eq 0 ] && echo "component unregistered: all checks passed"
    ;;
*)
    echo "component.sh: unknown command $command"
    ;;
esac
