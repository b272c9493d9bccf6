# Debian packages the build, the tests and the program need; sourced by the two top-level scripts.

GAVELO_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
    libsqlite3-dev sqlite3
    # The zip library for the backup archive. Its CMake package names the three command-line
    # tools too and refuses to load without them.
    libzip-dev zipcmp zipmerge ziptool
    # The checksums the backup takes of what it archives.
    zlib1g-dev
)
# Tools only the tests and the benchmark use.
# The Win32 registry check cross-builds with MinGW and runs under wine; the MIME database tools
# and the desktop entry checker let the desktop association tests check what the desktop reads;
# the catalogue entry checker, Debian's package tools and lintian check the installation and the
# Debian package; clang and its runtime build the fuzz targets, which the test command runs over
# their seeds.
GAVELO_TEST_PACKAGES=(g++-mingw-w64-x86-64 wine wine64 shared-mime-info desktop-file-utils
    appstream dpkg-dev file lintian clang libclang-rt-14-dev
    # The benchmark's backup and restore figures run these beside ours.
    zip unzip
    # The report tests read the PDF back with poppler's tools and check its structure with
    # qpdf, in the report's face and in the face a system without it falls back to.
    poppler-utils qpdf fonts-ipaexfont-gothic fonts-noto-cjk
    # The picture tests read WebP and other formats beside the toolkit's own JPEG, PNG and GIF.
    qt6-image-formats-plugins
    # The Windows package's signing step is checked with certificates made for the test.
    osslsigncode openssl nsis)
# The Windows build and its tests under wine (scripts/windows/): the source packages are
# unpacked with dpkg-source, SQLite's build needs tclsh, the windows show on a virtual display
# with a window manager, and the start check unpacks the portable package and finds and closes
# its window there. Qt's Japanese texts go into the package. makensis makes the installer; the
# installer check reads the program's manifest and icons with wrestool; osslsigncode signs the
# package when a certificate is given.
GAVELO_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev tcl xvfb openbox xdotool wmctrl x11-utils
    unzip qt6-translations-l10n nsis icoutils osslsigncode openssl)
# What a person at the program needs besides the build: a Japanese font for the windows and a
# TrueType one for the PDF report (whose text then copies out whole), Qt's own Japanese texts
# (message box buttons, file dialogs), the chart library of the summary window and the readers of
# the picture formats beyond JPEG, PNG and GIF (WebP from sellers' sites, TIFF).
GAVELO_RUN_PACKAGES=(fonts-noto-cjk fonts-ipaexfont-gothic qt6-translations-l10n libqt6charts6
    qt6-image-formats-plugins)

# Installs whichever of the named packages are missing (apt-get, as root).
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    # No questions: through env, since sudo does not pass the caller's variables on.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures build/ with the options given and builds everything into it.
build_gavelo() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build build
}

# Configures build/ and builds only the named targets (the run command builds what it starts,
# not the test programs).
build_gavelo_targets() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --target "$@"
}

# Builds the whole tree with clang into build-fuzz/ (the program, its tests and the fuzz targets,
# every library with the fuzzers' coverage and sanitizers), so that it builds with clang as it
# does with gcc, then runs each fuzz target over its seeds for a few thousand inputs, so that they
# cannot fall out of the build. Skipped without clang. Extra arguments go to the configuration.
run_fuzz_smoke() {
    if ! command -v clang++ >/dev/null; then
        echo "Fuzz targets skipped: they need clang and libclang-rt-14-dev"
        return 0
    fi
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DGAVELO_FUZZ=ON -DBUILD_TESTING=ON "$@" &&
        cmake --build build-fuzz &&
        ctest --test-dir build-fuzz/tools/fuzz --output-on-failure -j "$(nproc)"
}

# True when this machine can make the Windows build and run it.
have_windows_tools() {
    command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null
}
