#!/bin/sh
# Builds the Debian package from the build and checks it: it holds the installation's files
# under /usr, its dependencies were read off the program, and lintian finds no error (its
# warnings and notes are printed).
# Usage: check_package.sh <cpack> <build folder> <list of the expected files>
# Exits 77 (skipped) when the packaging tools are not installed.
set -eu
cpack=$1
build=$2
expected=$3

. "$(dirname "$0")/common.sh"
need_tools "dpkg-dev, lintian, file" dpkg-deb dpkg-shlibdeps lintian file

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
set -- "$work"/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "FAIL: cpack made no single package"
    exit 1
fi
deb=$1

# Files and links only; the folders come with them.
dpkg-deb --fsys-tarfile "$deb" | tar -t -v -f - | awk '$1 !~ /^d/ { print $6 }' |
    sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
same_files "$work/packaged" "the package"

for field in Package Version Section Maintainer Description Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || { echo "FAIL: the package has no $field"; exit 1; }
done
if ! dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6 (>='; then
    echo "FAIL: the dependencies were not read off the program: $(dpkg-deb -f "$deb" Depends)"
    exit 1
fi
# Without a Japanese font every label is a row of boxes: one must come with the program.
if ! dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipaexfont-gothic | fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic'; then
    echo "FAIL: the package does not depend on a Japanese font: $(dpkg-deb -f "$deb" Depends)"
    exit 1
fi
# WebP pictures from sellers' sites are read by the toolkit's further format plugins.
if ! dpkg-deb -f "$deb" Depends | grep -q 'qt6-image-formats-plugins'; then
    echo "FAIL: the package does not depend on the picture format plugins: $(dpkg-deb -f "$deb" Depends)"
    exit 1
fi

# lintian exits non-zero on an error; warnings and notes stay in the output for the reader.
lintian --fail-on error --info "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$work/lintian" || true
if grep -q '^E: ' "$work/lintian"; then
    echo "FAIL: lintian reports errors"
    exit 1
fi
echo "package checked: $(basename "$deb"), $(wc -l <"$work/packaged") files," \
    "lintian: $(grep -c '^W: ' "$work/lintian") warnings"
