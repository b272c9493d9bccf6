#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${GAVELO_BUILD_PACKAGES[@]}" "${GAVELO_TEST_PACKAGES[@]}"
build_gavelo
ctest --test-dir build --output-on-failure -j "$(nproc)"
