#!/usr/bin/env bash
# The release step as the test command runs it: scripts/release.sh signing with a throwaway
# self-signed certificate, then what it left in build/dist/ checked (the files, their checksums,
# the split debug information, the signatures, a changed byte failing verification, the packages'
# properties), then each architecture's package installed, upgraded, refused as a downgrade and
# removed under Wine in a fresh prefix (install.sh). Everything it makes besides build/dist/ is in
# build/release-test/, the msiexec logs among it.
# Prints its closing line only when every check passed; exit status 0 then.
set -u
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
test_dir=build/release-test
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$test_dir"
mkdir -p "$test_dir"
# A certificate that no one trusts, for code signing, valid for two days.
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=DORV Net throwaway test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$test_dir/key.pem" -out "$test_dir/cert.pem" >/dev/null 2>&1 ||
    { echo "FAIL: openssl could not make the throwaway certificate"; exit 1; }
DORVNET_SIGN_CERT="$test_dir/cert.pem" DORVNET_SIGN_KEY="$test_dir/key.pem" bash scripts/release.sh |
    tee "$test_dir/release.out"
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "FAIL: scripts/release.sh failed"; exit 1; }
grep -q "^release: signed " "$test_dir/release.out" || fail "the release step did not say that it signed"

dist=build/dist
version=$(sed -n 's/^project(TarqDORVNet VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
expected="SHA256SUMS TarqDORVNet-$version-x64.msi TarqDORVNet-$version-x86.msi"
for arch in x64 x86; do
    expected+=" $arch/TarqDORVNet.dll $arch/TarqDORVNet.dll.debug $arch/dorvnet.exe $arch/dorvnet.exe.debug"
done
actual=$(cd "$dist" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
[ "$actual" = "$(printf '%s\n' $expected | LC_ALL=C sort | tr '\n' ' ')" ] || fail "build/dist holds: $actual"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"

for target in "x86 i686-w64-mingw32 Intel" "x64 x86_64-w64-mingw32 x64"; do
    read -r arch triplet template <<<"$target"
    for file in TarqDORVNet.dll dorvnet.exe; do
        shipped="$dist/$arch/$file"
        sections=$("$triplet-objdump" -h "$shipped")
        printf '%s\n' "$sections" | grep -q '\.gnu_debuglink' || fail "$arch/$file has no debug link"
        printf '%s\n' "$sections" | grep -q '\.debug_info' && fail "$arch/$file still holds debug information"
        "$triplet-objdump" -h "$shipped.debug" | grep -q '\.debug_info' || fail "$arch/$file.debug holds no debug information"
        # The link's checksum is that of the debug file beside it.
        # (objcopy writes its output to a file of its own: given only one file, it would rewrite the
        # shipped one, its signature with it.)
        "$triplet-objcopy" --dump-section .gnu_debuglink="$test_dir/debuglink" "$shipped" "$test_dir/scratch"
        link=$(od -An -v -tx1 "$test_dir/debuglink" | tr -d ' \n')
        name_hex=$(printf '%s' "$file.debug" | od -An -v -tx1 | tr -d ' \n')
        crc=$(python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$shipped.debug")
        crc_le=${crc:6:2}${crc:4:2}${crc:2:2}${crc:0:2}
        case "$link" in
        "$name_hex"00*"$crc_le") ;;
        *) fail "$arch/$file's debug link does not name $file.debug with its checksum" ;;
        esac
    done
    # The version resource: the fixed file and product versions, and the texts beside them.
    for file in TarqDORVNet.dll dorvnet.exe; do
        resource=$(python3 - "$dist/$arch/$file" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
if at < 0:
    sys.exit("no version resource")
ms, ls, pms, pls = struct.unpack_from("<4I", data, at + 8)
def text(name):
    key = (name + "\0").encode("utf-16-le")
    start = data.find(key)
    if start < 0:
        return "(none)"
    start += len(key)
    start += (4 - start % 4) % 4  # the value starts on a 32-bit boundary
    end = data.find(b"\0\0", start)
    while end >= 0 and (end - start) % 2:
        end = data.find(b"\0\0", end + 1)
    return data[start:end].decode("utf-16-le")
print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF),
      "%d.%d.%d.%d" % (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF),
      "|".join(text(n) for n in ("CompanyName", "FileVersion", "ProductName", "ProductVersion", "OriginalFilename")))
PYTHON
        )
        [ "$resource" = "$version.0 $version.0 TARQ|$version|DORV Net bank component|$version|$file" ] ||
            fail "$arch/$file's version resource: $resource"
    done
    package="$dist/TarqDORVNet-$version-$arch.msi"
    property() { msiinfo export "$package" Property | tr -d '\r' | awk -F '\t' -v name="$1" '$1 == name { print $2 }'; }
    [ "$(property ProductVersion)" = "$version" ] || fail "$arch package: ProductVersion $(property ProductVersion)"
    [ "$(property ALLUSERS)" = 1 ] || fail "$arch package is not per-machine"
    [ "$(property ProductName)" = "DORV Net bank component" ] || fail "$arch package: ProductName $(property ProductName)"
    msiinfo suminfo "$package" | grep -q "^Template: $template;1033$" || fail "$arch package is not for $template"
    eval "upgrade_code_$arch=\$(property UpgradeCode)"
    for file in TarqDORVNet.dll dorvnet.exe; do
        msiinfo export "$package" File | tr -d '\r' | awk -F '\t' -v file="$file" -v version="$version.0" \
            '$1 == file && $5 == version { found = 1 } END { exit !found }' || fail "$arch package: $file without version $version.0"
    done
done
[ -n "$upgrade_code_x86" ] && [ "$upgrade_code_x86" != "$upgrade_code_x64" ] ||
    fail "the packages' UpgradeCodes must differ by architecture: $upgrade_code_x86, $upgrade_code_x64"

# The signatures: valid and unchanged files, against the throwaway certificate as the trusted root.
for file in x86/TarqDORVNet.dll x86/dorvnet.exe x64/TarqDORVNet.dll x64/dorvnet.exe \
    "TarqDORVNet-$version-x86.msi" "TarqDORVNet-$version-x64.msi"; do
    osslsigncode verify -CAfile "$test_dir/cert.pem" -in "$dist/$file" >"$test_dir/verify.out" 2>&1 ||
        fail "$file does not verify: $(tail -n 3 "$test_dir/verify.out")"
done
# One byte changed in the middle of the signed module: verification fails on the digest.
cp "$dist/x86/TarqDORVNet.dll" "$test_dir/changed.dll"
middle=$(($(stat -c %s "$test_dir/changed.dll") / 2))
byte=$(od -An -tu1 -j "$middle" -N 1 "$test_dir/changed.dll" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$test_dir/changed.dll" bs=1 seek="$middle" conv=notrunc 2>/dev/null
cmp -s "$dist/x86/TarqDORVNet.dll" "$test_dir/changed.dll" && fail "the byte was not changed"
if osslsigncode verify -CAfile "$test_dir/cert.pem" -in "$test_dir/changed.dll" >"$test_dir/verify-changed.out" 2>&1; then
    fail "a changed byte still verifies"
fi
grep -qi "mismatch" "$test_dir/verify-changed.out" || fail "the changed file failed for another reason: $(tail -n 3 "$test_dir/verify-changed.out")"

# The next version's packages: the same files, the patch number raised; and each built twice, the
# second time with another product code.
next=${version%.*}.$((${version##*.} + 1))
for arch in x86 x64; do
    for name in "$next-$arch" "$next-$arch-rebuilt"; do
        status=0
        DORVNET_SIGN_CERT="$test_dir/cert.pem" DORVNET_SIGN_KEY="$test_dir/key.pem" bash installer/package.sh "$arch" \
            "$next" build/windows/generated/dorvnet_version.h "$dist/$arch" "build/release/$arch/rows" \
            "$test_dir/TarqDORVNet-$name.msi" || status=$?
        [ $status -eq 0 ] || fail "the package TarqDORVNet-$name.msi could not be built"
    done
done

# The programs that use the installed copy, built with the Windows targets' tests.
cmake --build --preset windows --target host_type_libraries component_host_tests >/dev/null
cmake --build --preset windows64 --target host_type_libraries component_host_tests >/dev/null
wine64_loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
# The two architectures install at once, each in a fresh prefix on an X server of its own: most of
# their time is Wine making the prefix and msiexec waiting. Each one's output is printed when both
# have ended.
installs=()
for target in "x86 windows wine win32" "x64 windows64 $wine64_loader win64"; do
    read -r arch preset tools platform <<<"$target"
    prefix="$source_dir/$test_dir/wineprefix-$arch"
    rm -rf "$prefix" "$prefix.lock"
    tests="$source_dir/build/$preset/tests/hostlevel"
    sh cmake/wine-test.sh --windowed --marker "installer $arch: all checks passed" bash "$prefix" tests/installer/install.sh \
        "$arch" "$tools" "$platform" "$source_dir/$dist/TarqDORVNet-$version-$arch.msi" \
        "$source_dir/$test_dir/TarqDORVNet-$next-$arch.msi" "$source_dir/$test_dir/TarqDORVNet-$next-$arch-rebuilt.msi" \
        "$source_dir/$dist/$arch/TarqDORVNet.dll" \
        "$tests/host_type_libraries.exe" "$tests/component_host_tests.exe" "$source_dir/tests/hostlevel/LateBinding.vbs" \
        "$source_dir/$test_dir/logs-$arch" >"$test_dir/install-$arch.out" 2>&1 &
    installs+=("$arch $!")
done
for install in "${installs[@]}"; do
    read -r arch pid <<<"$install"
    status=0
    wait "$pid" || status=$?
    cat "$test_dir/install-$arch.out"
    [ $status -eq 0 ] || fail "the $arch package's install, upgrade and removal"
done

if [ $failures -eq 0 ]; then
    echo "release: all checks passed"
    exit 0
fi
echo "release: $failures checks failed"
exit 1
