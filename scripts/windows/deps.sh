# The libraries the Windows build links with, cross-built from Debian's source packages with
# MinGW-w64 and kept in a cache outside the clone; sourced by build.sh beside it.
#
# Everything lands in one prefix per Qt version and Qt option set,
#   ${GAVELO_WINDOWS_CACHE:-~/.cache/gavelo-windows}/prefix-<Qt version>-<hash of the options>,
# and each library leaves a stamp there naming its own version and options, so a second run
# builds nothing and a changed option rebuilds only what it touches.

GAVELO_WINDOWS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$GAVELO_WINDOWS_DIR/sources.sh"

GAVELO_WINDOWS_CACHE=${GAVELO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gavelo-windows}
GAVELO_WINDOWS_TOOLCHAIN="$GAVELO_WINDOWS_DIR/mingw-w64-x86_64.cmake"
# Parallel jobs for the cross builds; CI uses every core, a shared machine sets fewer.
GAVELO_WINDOWS_JOBS=${GAVELO_WINDOWS_JOBS:-$(nproc)}

# Qt: the modules the program, its tests, the chart window and the reports (print support: PDF
# files, printing and its preview) use, nothing else. The Windows
# platform plugin and the Vista style come with it; the offscreen platform needs FreeType.
# TLS is Schannel, Windows' own, so no OpenSSL is shipped. Debian's source drops the Wintab
# header, hence no tablet events.
GAVELO_QT_OPTIONS=(
    -release -shared -opensource -confirm-license
    -nomake examples -nomake tests
    -no-opengl -no-feature-vulkan -no-feature-dbus -no-feature-sql
    -no-feature-tabletevent -no-feature-textodfwriter
    -no-feature-sctp -no-feature-brotli -no-feature-zstd -no-feature-gssapi
    -schannel -no-openssl
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
    -no-feature-imageformat_ppm -no-feature-imageformat_xbm
)

GAVELO_WINDOWS_SRC="$GAVELO_WINDOWS_CACHE/src"

gavelo_options_key() {
    (cat "$GAVELO_WINDOWS_TOOLCHAIN"; printf '%s\n' "${GAVELO_QT_OPTIONS[@]}") | sha256sum | cut -c1-12
}

# The prefix for Qt's source version $1.
gavelo_windows_prefix_for() {
    echo "$GAVELO_WINDOWS_CACHE/prefix-$(echo "$1" | tr ':~' '__')-$(gavelo_options_key)"
}

# Runs "$@" with its output in $log, printing the log's end when it fails.
gavelo_logged() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "Failed: $* (log: $log)" >&2
        tail -n 40 "$log" >&2
        return 1
    fi
}

# Makes sure Qt for Windows is built and prints its prefix. The source is the host Qt's own
# version when the archive serves it (the cross build runs the host's tools), else the newest it
# serves; the prefix is named by the version actually built.
gavelo_qt_stamp() { echo "$(gavelo_windows_prefix_for "$1")/.stamp-qtbase"; }

build_windows_qt() {
    local version src prefix
    read -r version src < <(fetch_resolved_source qt6-base "$GAVELO_WINDOWS_SRC" qt6-base-dev gavelo_qt_stamp) ||
        return 1
    [ -n "$version" ] || return 1
    prefix=$(gavelo_windows_prefix_for "$version")
    [ "$src" = - ] && { echo "$prefix"; return 0; }
    # One build folder per Qt version: a run that stopped half-way, or one with other options,
    # left its objects there, and ninja builds only what is missing or changed.
    local build=${GAVELO_QT_BUILD_DIR:-$GAVELO_WINDOWS_CACHE/build/qtbase-$(echo "$version" | tr ':~' '__')}
    rm -rf "$build/CMakeCache.txt" "$build/config.tests"
    mkdir -p "$build"
    echo "Cross-building Qt $version for Windows (-j$GAVELO_WINDOWS_JOBS; log in $build)" >&2
    local start=$SECONDS
    (
        cd "$build"
        gavelo_logged configure.log "$src/configure" -prefix "$prefix" \
            -xplatform win32-g++ -qt-host-path /usr "${GAVELO_QT_OPTIONS[@]}" \
            -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$GAVELO_WINDOWS_TOOLCHAIN" \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake &&
            gavelo_logged build.log cmake --build . --parallel "$GAVELO_WINDOWS_JOBS" &&
            gavelo_logged install.log cmake --install .
    ) >&2 || return 1
    echo "Qt for Windows built in $((SECONDS - start)) s" >&2
    date -u +%FT%TZ >"$prefix/.stamp-qtbase"
    echo "$prefix"
}

# Runs a CMake project's configure, build and install for Windows into $prefix.
gavelo_cross_cmake() {
    local name=$1 src=$2 prefix=$3
    shift 3
    local build="$GAVELO_WINDOWS_CACHE/build/$name"
    rm -rf "$build"
    mkdir -p "$build"
    gavelo_logged "$build/configure.log" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$GAVELO_WINDOWS_TOOLCHAIN" -DGAVELO_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
        gavelo_logged "$build/build.log" cmake --build "$build" --parallel "$GAVELO_WINDOWS_JOBS" &&
        gavelo_logged "$build/install.log" cmake --install "$build"
}

# SQLite as a static library. Debian's source holds SQLite's separate source files; its own
# build makes the one-file amalgamation (with tclsh and small host tools), which is then
# cross-compiled.
GAVELO_SQLITE_DEFINES=(-DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_FTS5
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION)

gavelo_sqlite_stamp() {
    echo "$GAVELO_PREFIX/.stamp-sqlite3-$1-$(printf '%s\n' "${GAVELO_SQLITE_DEFINES[@]}" | sha256sum | cut -c1-12)"
}

build_windows_sqlite() {
    local prefix=$1
    local version src
    GAVELO_PREFIX=$prefix
    read -r version src < <(fetch_resolved_source sqlite3 "$GAVELO_WINDOWS_SRC" libsqlite3-dev gavelo_sqlite_stamp) || return 1
    [ -n "$version" ] || return 1
    [ "$src" = - ] && return 0
    local build="$GAVELO_WINDOWS_CACHE/build/sqlite3"
    rm -rf "$build"
    mkdir -p "$build" "$prefix/lib" "$prefix/include"
    echo "Cross-building SQLite $version for Windows"
    (
        cd "$build" &&
            gavelo_logged amalgamation.log sh -c "'$src/configure' --disable-tcl >/dev/null && make sqlite3.c" &&
            gavelo_logged compile.log x86_64-w64-mingw32-gcc-posix -O2 "${GAVELO_SQLITE_DEFINES[@]}" -c sqlite3.c \
                -o sqlite3.o &&
            rm -f "$prefix/lib/libsqlite3.a" &&
            x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libsqlite3.a" sqlite3.o &&
            cp sqlite3.h sqlite3ext.h "$prefix/include/"
    ) || return 1
    rm -f "$prefix"/.stamp-sqlite3-*
    date -u +%FT%TZ >"$(gavelo_sqlite_stamp "$version")"
}

# zlib (static) and libzip (a DLL with zlib inside, Windows' own cryptography for encrypted
# archives, no other compression methods).
gavelo_zlib_stamp() { echo "$GAVELO_PREFIX/.stamp-zlib-$1"; }
gavelo_libzip_stamp() { echo "$GAVELO_PREFIX/.stamp-libzip-$1-zlib-$GAVELO_ZLIB_VERSION"; }

build_windows_libzip() {
    local prefix=$1
    local zlib_version libzip_version zlib_src libzip_src
    GAVELO_PREFIX=$prefix
    read -r zlib_version zlib_src < <(fetch_resolved_source zlib "$GAVELO_WINDOWS_SRC" zlib1g-dev gavelo_zlib_stamp) || return 1
    [ -n "$zlib_version" ] || return 1
    GAVELO_ZLIB_VERSION=$zlib_version
    read -r libzip_version libzip_src < <(fetch_resolved_source libzip "$GAVELO_WINDOWS_SRC" libzip-dev gavelo_libzip_stamp) || return 1
    [ -n "$libzip_version" ] || return 1
    [ "$libzip_src" = - ] && [ "$zlib_src" = - ] && return 0
    # Either changed: both are built again, zlib being linked into libzip.
    if [ "$zlib_src" = - ]; then
        zlib_src=$(fetch_source zlib "$GAVELO_WINDOWS_SRC" "$zlib_version") || return 1
    fi
    if [ "$libzip_src" = - ]; then
        libzip_src=$(fetch_source libzip "$GAVELO_WINDOWS_SRC" "$libzip_version") || return 1
    fi
    echo "Cross-building zlib $zlib_version and libzip $libzip_version for Windows"
    # zlib's own files compiled straight into a static library (Debian's source leaves out the
    # Windows resource its build file wants for the DLL, which is not needed here).
    local build="$GAVELO_WINDOWS_CACHE/build/zlib"
    rm -rf "$build"
    mkdir -p "$build" "$prefix/lib" "$prefix/include"
    (
        cd "$build" &&
            cp "$zlib_src/zconf.h.in" zconf.h &&
            for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
                inftrees trees uncompr zutil; do
                x86_64-w64-mingw32-gcc-posix -O2 -I. -c "$zlib_src/$c.c" -o "$c.o" || exit 1
            done &&
            rm -f "$prefix/lib/libz.a" &&
            x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libz.a" ./*.o &&
            cp "$zlib_src/zlib.h" zconf.h "$prefix/include/"
    ) || return 1
    gavelo_cross_cmake libzip "$libzip_src" "$prefix" -DBUILD_SHARED_LIBS=ON \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF || return 1
    rm -f "$prefix"/.stamp-libzip-* "$prefix"/.stamp-zlib-*
    date -u +%FT%TZ >"$(gavelo_zlib_stamp "$zlib_version")"
    date -u +%FT%TZ >"$(gavelo_libzip_stamp "$libzip_version")"
}
