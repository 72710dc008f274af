#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: the native tool chain and GoogleTest, the
# JSON library that the command-line host writes its documents with (header-only, for every build),
# the mingw-w64 cross compilers with widl for the Windows DLL, Wine (32- and 64-bit) with Xvfb to run
# the Windows tests headless, and for the release step the installer package tools (wixl, msitools),
# the Authenticode signer (osslsigncode) and openssl for the tests' throwaway certificate. Installs
# only what is missing; needs root or sudo for that.
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config python3
    libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev
    clang llvm libclang-rt-14-dev valgrind
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
    libwine-dev wine wine64 wine32:i386 xvfb xauth
    wixl msitools osslsigncode openssl
)

# One query answers when everything is installed (each name matched, every match installed);
# otherwise each package is asked for alone to name what is missing.
if statuses=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null) &&
    ! grep -qv '^ii ' <<<"$statuses"; then
    exit 0
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
