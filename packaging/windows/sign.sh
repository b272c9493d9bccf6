#!/usr/bin/env bash
# Signs Windows programs in place with the package's code-signing certificate (Authenticode,
# with osslsigncode), or checks their signatures:
#   sign.sh <file>...             signs each file
#   sign.sh --copy <copy> <file>  signs the file and leaves a copy of the signed file at <copy>
#                                 (for makensis, whose uninstaller is otherwise only inside the
#                                 setup, so that its signature can be checked afterwards)
#   sign.sh --verify <file>...    checks that each file carries a valid signature by that
#                                 certificate
# GAVELO_SIGN_CERT names the certificate with its private key (a PKCS#12 file, .pfx or .p12),
# GAVELO_SIGN_PASSWORD its password; GAVELO_SIGN_TIMESTAMP, when set, a time-stamp server's
# address (a signature without a time stamp is valid only as long as the certificate is).
# The signature's description names the program and its web site (GAVELO_SIGN_URL).
set -euo pipefail

cert=${GAVELO_SIGN_CERT:-}
[ -n "$cert" ] || { echo "sign.sh: GAVELO_SIGN_CERT is not set" >&2; exit 2; }
[ -r "$cert" ] || { echo "sign.sh: cannot read the certificate $cert" >&2; exit 2; }
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode not found (scripts/packages.sh)" >&2; exit 2; }
command -v openssl >/dev/null || { echo "sign.sh: openssl not found" >&2; exit 2; }

verify=
copy=
if [ "${1:-}" = --verify ]; then
    verify=1
    shift
elif [ "${1:-}" = --copy ]; then
    copy=${2:?sign.sh --copy needs the path of the copy}
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: sign.sh [--verify] <file>..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/gavelo-sign.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The password in a file of this user's alone rather than on a command line that others can read.
(umask 077 && printf '%s' "${GAVELO_SIGN_PASSWORD:-}" >"$work/password")
# The certificate (and any chain in the file) alone, to check signatures against.
openssl pkcs12 -in "$cert" -passin "file:$work/password" -nokeys -out "$work/certs.pem" 2>"$work/openssl.log" ||
    openssl pkcs12 -legacy -in "$cert" -passin "file:$work/password" -nokeys -out "$work/certs.pem" 2>>"$work/openssl.log" || {
    echo "sign.sh: cannot open the certificate $cert (wrong password?):" >&2
    cat "$work/openssl.log" >&2
    exit 1
}
subject=$(openssl x509 -in "$work/certs.pem" -noout -subject | sed 's/^subject= *//')
serial=$(openssl x509 -in "$work/certs.pem" -noout -serial | sed 's/^serial=//')

for file in "$@"; do
    if [ -n "$verify" ]; then
        # Trusted: the system's authorities and the certificate's own chain (a certificate made
        # for a test signs itself).
        cat /etc/ssl/certs/ca-certificates.crt "$work/certs.pem" >"$work/trusted.pem" 2>/dev/null ||
            cp "$work/certs.pem" "$work/trusted.pem"
        if ! osslsigncode verify -in "$file" -CAfile "$work/trusted.pem" >"$work/verify.log" 2>&1; then
            echo "sign.sh: $file has no valid signature:" >&2
            cat "$work/verify.log" >&2
            exit 1
        fi
        # Signed by this certificate, not merely by someone.
        if ! grep -q "Serial : $serial\$" "$work/verify.log"; then
            echo "sign.sh: $file is signed, but not by $subject" >&2
            exit 1
        fi
        echo "signed: $(basename "$file")"
        continue
    fi
    timestamp=()
    [ -n "${GAVELO_SIGN_TIMESTAMP:-}" ] && timestamp=(-ts "$GAVELO_SIGN_TIMESTAMP")
    # Into a new file beside it, which then takes the old one's place whole.
    signed="$file.signing"
    rm -f "$signed"
    if ! osslsigncode sign -pkcs12 "$cert" -readpass "$work/password" -h sha256 -n Gavelo \
        -i "${GAVELO_SIGN_URL:-https://gavelo.jp}" "${timestamp[@]}" -in "$file" -out "$signed" >"$work/sign.log" 2>&1; then
        rm -f "$signed"
        echo "sign.sh: could not sign $file:" >&2
        cat "$work/sign.log" >&2
        exit 1
    fi
    mv -f "$signed" "$file"
    [ -z "$copy" ] || cp "$file" "$copy"
done
