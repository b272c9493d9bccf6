#!/usr/bin/env bash
# The Windows build, from Debian's packages alone: cross-builds (once, into the cache) Qt, SQLite
# and libzip with MinGW-w64, then the program, its tests and the portable package into
# build-windows/. Usage: scripts/windows/build.sh [build folder]
# GAVELO_WINDOWS_JOBS sets the parallel jobs (default: every core).
# Exits 3, saying why, when the program needs a Qt module that cannot be cross-built here.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/deps.sh

build=${1:-build-windows}
prefix=$(gavelo_windows_prefix)
build_windows_qt "$prefix"
build_windows_sqlite "$prefix"
build_windows_libzip "$prefix"

# Qt Charts: Debian's archive does not hand out the qt6-charts source, so there is none to
# cross-build; a program that needs it cannot be built for Windows here.
if grep -q 'find_package(Qt6 .*REQUIRED.*Charts' CMakeLists.txt && [ ! -d "$prefix/lib/cmake/Qt6Charts" ]; then
    echo "The Windows build needs Qt Charts, whose source (qt6-charts) Debian's archive does not provide"
    exit 3
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$GAVELO_WINDOWS_TOOLCHAIN" -DGAVELO_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
cmake --build "$build" --parallel "$GAVELO_WINDOWS_JOBS"
(cd "$build" && cpack -G ZIP >/dev/null)
ls "$build"/Gavelo-*-win64.zip
