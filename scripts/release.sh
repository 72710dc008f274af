#!/usr/bin/env bash
# The release step. Builds both Windows targets (presets windows and windows64) and the native
# generator of the installer's registry rows (preset linux), then leaves in build/dist/:
#   x86/ and x64/        TarqDORVNet.dll and dorvnet.exe stripped, each with its debug information
#                        in FILE.debug beside it (linked from the file by a GNU debug link)
#   TarqDORVNet-VERSION-x86.msi, TarqDORVNet-VERSION-x64.msi   the installer packages
#   SHA256SUMS           the checksums of all of the above (sha256sum -c SHA256SUMS)
# The shipped files' hardening is checked (tests/installer/hardening.sh) before they are packaged.
# The DLLs, dorvnet.exe and the packages are Authenticode-signed when DORVNET_SIGN_CERT and
# DORVNET_SIGN_KEY are set (installer/sign.sh); otherwise the step says that it did not sign.
# VERSION is project(VERSION) of CMakeLists.txt. Exit status 0 when everything was built.
set -euo pipefail
cd "$(dirname "$0")/.."

dist=build/dist
work=build/release
echo "release: building the generator (linux) and both Windows targets"
for preset in linux windows windows64; do
    [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
done
cmake --build --preset linux --target dorvnet_registry_rows
cmake --build --preset windows --target TarqDORVNet dorvnet
cmake --build --preset windows64 --target TarqDORVNet dorvnet

names=build/windows/generated/dorvnet_version.h
version=$(sed -n 's/^#define DORVNET_VERSION_TEXT "\(.*\)"$/\1/p' "$names")
[ -n "$version" ] || { echo "release: no version in $names" >&2; exit 1; }

signing=yes
if [ -z "${DORVNET_SIGN_CERT-}" ] || [ -z "${DORVNET_SIGN_KEY-}" ]; then
    signing=no
fi
sign() {
    local status=0
    bash installer/sign.sh "$@" || status=$?
    [ $status -eq 0 ] || [ $status -eq 3 ]
}

rm -rf "$dist" "$work"
mkdir -p "$dist" "$work"
for target in "x86 windows i686-w64-mingw32 win32" "x64 windows64 x86_64-w64-mingw32 win64"; do
    read -r arch preset triplet platform <<<"$target"
    out="$dist/$arch"
    mkdir -p "$out"
    for file in TarqDORVNet.dll dorvnet.exe; do
        built="build/$preset/bin/$file"
        "$triplet-objcopy" --only-keep-debug "$built" "$out/$file.debug"
        "$triplet-objcopy" --strip-all "$built" "$out/$file"
        # The link names the debug file and holds its checksum; a debugger finds it beside the file.
        (cd "$out" && "$triplet-objcopy" --add-gnu-debuglink="$file.debug" "$file")
        bash tests/installer/hardening.sh "$triplet-objdump" "$out/$file" "$out/$file.debug"
    done
    sign "$out/TarqDORVNet.dll" "$out/dorvnet.exe"

    rows="$work/$arch/rows"
    mkdir -p "$rows"
    build/linux/installer/dorvnet_registry_rows --platform "$platform" \
        --typelib "build/$preset/generated/TarqDORVNet.tlb" --file TarqDORVNet.dll --folder INSTALLDIR --out "$rows"
    status=0
    bash installer/package.sh "$arch" "$version" "$names" "$out" "$rows" "$dist/TarqDORVNet-$version-$arch.msi" ||
        status=$?
    [ $status -eq 0 ] || [ $status -eq 3 ]
done

(cd "$dist" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
echo "release: $version in $dist:"
(cd "$dist" && find . -type f | sed 's|^\./|    |' | LC_ALL=C sort)
if [ "$signing" = yes ]; then
    echo "release: signed the DLLs, dorvnet.exe and the packages with $DORVNET_SIGN_CERT"
else
    echo "release: NOT SIGNED: DORVNET_SIGN_CERT and DORVNET_SIGN_KEY are not set (see docs/release.md)"
fi
