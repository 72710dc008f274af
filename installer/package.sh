#!/usr/bin/env bash
# Builds the installer package of one architecture from the files to ship and the registry rows
# made for them (installer/RegistryRows.cpp), then signs it when signing is configured (sign.sh).
# usage: package.sh x86|x64 VERSION NAMES BINARIES ROWS OUT.msi
#   VERSION   the package's version, X.Y.Z (the release's; a test raises it to build an upgrade)
#   NAMES     dorvnet_version.h, for the product name and the company
#   BINARIES  the folder holding TarqDORVNet.dll and dorvnet.exe as they ship
#   ROWS      the folder that dorvnet_registry_rows wrote
# Exit status 0, 3 when the package was built but signing is not configured, 1 on a failure.
set -euo pipefail
arch=$1 version=$2 names=$3 binaries=$4 rows=$5 out=$6
here=$(cd "$(dirname "$0")" && pwd)
name() { sed -n "s/^#define $1 \"\(.*\)\"$/\1/p" "$names"; }
product=$(name DORVNET_PRODUCT_NAME)
company=$(name DORVNET_COMPANY)
[ -n "$product" ] && [ -n "$company" ] || { echo "package: no product name or company in $names" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
rm -f "$out"
wixl -a "$arch" -D Platform="$arch" -D Version="$version" -D ProductName="$product" -D Company="$company" \
    -D Binaries="$binaries" -o "$out" "$here/Product.wxs"
# The registry rows, the searches for the host's type libraries, and the type library component's
# key path and condition.
msibuild "$out" -i "$rows/Registry.idt" -i "$rows/RemoveRegistry.idt" -i "$rows/AppSearch.idt" \
    -i "$rows/RegLocator.idt"
while IFS= read -r statement; do
    msibuild "$out" -q "$statement"
done <"$rows/Components.sql"
# A package of the same version built again (a new product code) replaces the installed one too,
# instead of installing a second product over the same files and keys: the search for older
# versions takes the version itself in (VersionMaxInclusive, 512; 1 migrates the features).
# (Attributes is part of the table's key, so the row is written anew.)
upgrade_code=$(msiinfo export "$out" Property | tr -d '\r' | awk -F '\t' '$1 == "UpgradeCode" { print $2 }')
msibuild "$out" -q "DELETE FROM Upgrade WHERE ActionProperty = 'WIX_UPGRADE_DETECTED'"
msibuild "$out" -q "INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty) VALUES ('$upgrade_code', '$version', 513, 'WIX_UPGRADE_DETECTED')"
# The standard actions that read those tables, at their standard places, which the package tool
# schedules only for tables it wrote itself: the searches before the launch conditions, in both
# sequences (a silent install runs only the execution one), and the registry's removal and writing.
for sequence in "InstallUISequence AppSearch 50" "InstallExecuteSequence AppSearch 50" \
    "InstallExecuteSequence RemoveRegistryValues 2600" "InstallExecuteSequence WriteRegistryValues 5000"; do
    read -r table action number <<<"$sequence"
    msibuild "$out" -q "INSERT INTO $table (Action, Sequence) VALUES ('$action', $number)"
done
# The file table's versions (the files' own, from their version resources: the release's), which
# the package tool leaves empty: Windows Installer decides by them whether a file it finds is older
# than the one it carries.
file_version=$(name DORVNET_VERSION_TEXT).0
for file in TarqDORVNet.dll dorvnet.exe; do
    msibuild "$out" -q "UPDATE File SET Version = '$file_version' WHERE File = '$file'"
done
status=0
bash "$here/sign.sh" "$out" || status=$?
exit $status
