#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: the Linux build in build/,
# then the Windows build (cross-built with MinGW, Qt and the libraries cached under ~/.cache) in
# build-windows/, whose tests run under wine.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${GAVELO_BUILD_PACKAGES[@]}" "${GAVELO_TEST_PACKAGES[@]}"
ensure_packages "${GAVELO_WINDOWS_PACKAGES[@]}" || echo "The Windows build's tools could not be installed"
windows_status=0
have_windows_tools && { scripts/windows/build.sh build-windows || windows_status=$?; }
if have_windows_tools && [ $windows_status -eq 0 ]; then
    build_gavelo -DGAVELO_WINDOWS_TESTS=ON
    status=0
    ctest --test-dir build --output-on-failure -j "$(nproc)" || status=$?
    ctest --test-dir build-windows --output-on-failure -j "$(nproc)" || status=$?
    exit $status
fi
# Without MinGW or wine, or without a Qt module the Windows build needs (exit 3), the Windows
# tests are reported as skipped; any other failure of the Windows build fails the command.
[ $windows_status -eq 0 ] || [ $windows_status -eq 3 ] || exit $windows_status
build_gavelo -DGAVELO_WINDOWS_TESTS=OFF
ctest --test-dir build --output-on-failure -j "$(nproc)"
