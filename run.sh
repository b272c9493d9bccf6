#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program; a database path may follow.
# With --demo first, the program runs against the sample service with a demo register instead
# (see the README).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${GAVELO_BUILD_PACKAGES[@]}" "${GAVELO_RUN_PACKAGES[@]}"
if [ "${1:-}" = "--demo" ]; then
    build_gavelo_targets gavelo gavelo_sample_service gavelo_demo_register
else
    build_gavelo_targets gavelo
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
    cat >&2 <<'MSG'
No display is available. To run the program under a virtual display:
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y xvfb xauth && xvfb-run -a ./run.sh [file.gvb]
MSG
    exit 1
fi
if [ "${1:-}" = "--demo" ]; then
    exec scripts/demo.sh
fi
exec build/src/gavelo "$@"
