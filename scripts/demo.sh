#!/usr/bin/env bash
# The program against the sample service, with a demo register, leaving the user's settings and
# files alone: the service listens on a free loopback port, the settings live in a temporary
# configuration folder that points at it, and the demo register is written into that folder.
# The service stops when the program ends, and the demo's own files go with the folder; files
# the user made in it stay (scripts/demo_folder.sh). Run through "./run.sh --demo", which builds
# first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo_folder.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/gavelo-demo.XXXXXX")
service_pid=
cleanup() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
    remove_demo_files "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Port 0: the service picks a free port and says which.
build/tools/sample_service/gavelo_sample_service 0 >"$work/service.log" 2>&1 &
service_pid=$!
base=
for _ in $(seq 100); do
    base=$(sed -n 's/^listening on \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/service.log")
    [ -n "$base" ] && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$base" ]; then
    echo "The sample service did not start:" >&2
    cat "$work/service.log" >&2
    exit 1
fi

# Any well-formed application ID: 64 ASCII letters, digits, "." and "-".
mkdir -p "$work/config/Gavelo"
cat >"$work/config/Gavelo/Gavelo.conf" <<CONF
[service]
appId=demo.application-id.0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH
baseUrl=$base
CONF

mkdir -p "$work/register"
QT_QPA_PLATFORM=offscreen build/tools/demo_register/gavelo_demo_register "$work/register/demo.gvb" >/dev/null

echo "Sample service: $base (auctions: $(sed -n 's/^sample auctions: //p' "$work/service.log"))"
echo "Demo register:  $work/register/demo.gvb (removed when the program ends)"
# The program asks before a register is saved into this folder.
GAVELO_DEMO_FOLDER="$work" XDG_CONFIG_HOME="$work/config" build/src/gavelo "$work/register/demo.gvb"
