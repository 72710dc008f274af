#!/usr/bin/env bash
# Authenticode-signs files in place with osslsigncode, when a certificate and key are given:
#   DORVNET_SIGN_CERT      the certificate (PEM, or DER), with its chain if any
#   DORVNET_SIGN_KEY       its private key (PEM, or DER)
#   DORVNET_SIGN_PASSWORD  optional: the key's password (handed to osslsigncode in a file, never on
#                          its command line)
#   DORVNET_SIGN_TIMESTAMP optional: a timestamp server's URL, so that signatures outlive the
#                          certificate
# usage: sign.sh FILE...   Exit status 0 when every file was signed, 3 when signing is not
# configured (nothing changed), 1 on a failure.
set -euo pipefail
if [ -z "${DORVNET_SIGN_CERT-}" ] || [ -z "${DORVNET_SIGN_KEY-}" ]; then
    exit 3
fi
options=(-certs "$DORVNET_SIGN_CERT" -key "$DORVNET_SIGN_KEY" -h sha256 -n "${DORVNET_SIGN_DESCRIPTION:-DORV Net bank component}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${DORVNET_SIGN_PASSWORD-}" ]; then
    printf '%s' "$DORVNET_SIGN_PASSWORD" >"$work/password"
    options+=(-readpass "$work/password")
fi
if [ -n "${DORVNET_SIGN_TIMESTAMP-}" ]; then
    options+=(-ts "$DORVNET_SIGN_TIMESTAMP")
fi
for file in "$@"; do
    osslsigncode sign "${options[@]}" -in "$file" -out "$work/signed" >"$work/log" 2>&1 || {
        echo "sign: osslsigncode could not sign $file:" >&2
        cat "$work/log" >&2
        exit 1
    }
    mv "$work/signed" "$file"
done
