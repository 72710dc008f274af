#!/usr/bin/env bash
# Sets up what is missing, builds the component and the command-line host, and runs the component's
# main jobs on the shipped examples: the example batch exported as a Standard 18 payment file (the
# batch identification dialog accepted as it proposes, with the options below) and checked as it
# would be before an upload, the second example (one payee's account number mistyped) refused by
# the modulus check, then the example statement imported for the same account.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build build/linux --target dorvnet TarqDORVNet

demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
dorvnet=build/linux/bin/dorvnet

echo "== the component"
"$dorvnet" services

echo
echo "== export examples/payments.csv"
"$dorvnet" export examples/payments.csv -o "$demo/PAYMENTS.TXT" --account 20-29-59:63748472 \
    --sun 123456 --narrative "MAY SALARIES" --data-dir "$demo/data"
echo
echo "== the payment file written, $demo/PAYMENTS.TXT"
cat "$demo/PAYMENTS.TXT"

echo
echo "== dorvnet check $demo/PAYMENTS.TXT, before it is uploaded"
"$dorvnet" check "$demo/PAYMENTS.TXT"

echo
echo "== export examples/payments-mistyped.csv: one payee's account number mistyped"
# The export asks whether to write a file whose bank details cannot exist; dorvnet answers No
# (--modulus-failures reject, its default): no file, the batch rejected, exit status 1.
"$dorvnet" export examples/payments-mistyped.csv -o "$demo/MISTYPED.TXT" --account 20-29-59:63748472 \
    --sun 123456 --narrative "MAY SALARIES" --data-dir "$demo/data" 2>&1 | tr -d '\r' || true

echo
echo "== import examples/statement.csv for account 20-29-59 63748472"
"$dorvnet" import examples/statement.csv --account 20-29-59:63748472
