#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: the Linux build in build/,
# then the Windows build (cross-built with MinGW, Qt and the libraries cached under ~/.cache) in
# build-windows/, whose tests run under wine; and the fuzz targets, built with clang in build-fuzz/
# and run over their seeds, with the rest of the tree built by clang beside them. Every build treats
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${GAVELO_BUILD_PACKAGES[@]}" "${GAVELO_TEST_PACKAGES[@]}"
ensure_packages "${GAVELO_WINDOWS_PACKAGES[@]}" || echo "The Windows build's tools could not be installed"
if have_windows_tools; then
    GAVELO_WERROR=ON scripts/windows/build.sh build-windows
    build_gavelo -DGAVELO_WINDOWS_TESTS=ON -DGAVELO_WERROR=ON
    status=0
    run_fuzz_smoke -DGAVELO_WERROR=ON || status=$?
    ctest --test-dir build --output-on-failure -j "$(nproc)" || status=$?
    ctest --test-dir build-windows --output-on-failure -j "$(nproc)" || status=$?
    exit $status
fi
# Without MinGW or wine the Windows tests are reported as skipped.
build_gavelo -DGAVELO_WINDOWS_TESTS=OFF -DGAVELO_WERROR=ON
status=0
run_fuzz_smoke -DGAVELO_WERROR=ON || status=$?
ctest --test-dir build --output-on-failure -j "$(nproc)" || status=$?
exit $status
