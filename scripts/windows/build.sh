#!/usr/bin/env bash
# The Windows build, from Debian's packages alone: cross-builds (once, into the cache) Qt, SQLite
# and libzip with MinGW-w64, then the program, its tests, the portable package and the installer
# into build-windows/. Usage: scripts/windows/build.sh [build folder]
# GAVELO_WINDOWS_JOBS sets the parallel jobs (default: every core); GAVELO_WERROR=ON builds with
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/deps.sh

build=${1:-build-windows}
ensure_deb_src
prefix=$(build_windows_qt)
build_windows_sqlite "$prefix"
build_windows_libzip "$prefix"

# A build folder configured against another prefix (other Qt options) keeps that Qt's paths in
# its cache: start it afresh.
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/.gavelo-prefix" 2>/dev/null)" != "$prefix" ]; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$GAVELO_WINDOWS_TOOLCHAIN" -DGAVELO_WINDOWS_PREFIX="$prefix" \
    -DGAVELO_WERROR="${GAVELO_WERROR:-OFF}" -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
echo "$prefix" >"$build/.gavelo-prefix"
cmake --build "$build" --parallel "$GAVELO_WINDOWS_JOBS"
# Signed when a certificate is given (packaging/windows/sign.sh): the program and the DLLs built
# here as they are packed, the uninstaller and the setup as makensis makes them; each signature
# is checked.
sign=()
if [ -n "${GAVELO_SIGN_CERT:-}" ]; then
    sign=(--sign)
else
    echo "The Windows package is unsigned: set GAVELO_SIGN_CERT (a PKCS#12 file) and GAVELO_SIGN_PASSWORD to sign it."
fi
(cd "$build" && cpack -G ZIP >/dev/null)
ls "$build"/Gavelo-*-win64.zip
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
packaging/windows/make_installer.sh "$build" "$version" "${sign[@]}"
if [ ${#sign[@]} -gt 0 ]; then
    stage="$build/installer/stage"
    mapfile -t ours < <(find "$stage" -name '*.exe' -o -name '*.dll' | grep -Ev '/(libstdc\+\+-6|libgcc_s_seh-1|libwinpthread-1)\.dll$')
    packaging/windows/sign.sh --verify "${ours[@]}"
fi
