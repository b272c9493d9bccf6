#!/bin/sh
# Installs the build into a throwaway prefix and checks the result as a desktop reads it: exactly
# the expected files, a valid desktop entry and catalogue entry that name each other, a MIME
# package that maps *.gvb to the program's type, and icons of the sizes their folders promise.
# Usage: check_install.sh <cmake> <build folder> <list of the expected files>
# Exits 77 (skipped) when the desktop's validators are not installed.
set -eu
cmake=$1
build=$2
expected=$3

. "$(dirname "$0")/common.sh"
need_tools "desktop-file-utils, appstream, shared-mime-info, file" \
    desktop-file-validate appstreamcli update-mime-database file

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$work/installed"
same_files "$work/installed" "the installation"

# Any warning fails as well as an error: the desktop may skip a doubtful entry.
for entry in "$prefix"/share/applications/*.desktop; do
    report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; echo "FAIL: $entry"; exit 1; }
    if [ -n "$report" ]; then
        echo "$report"
        echo "FAIL: $entry has warnings"
        exit 1
    fi
done
# The tree check also finds the desktop entry the catalogue entry launches.
appstreamcli validate --no-net --strict "$prefix"/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net --strict "$prefix"

XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime"
if ! grep -q '^[0-9]*:application/x-gavelo-db:\*\.gvb$' "$prefix/share/mime/globs2"; then
    echo "FAIL: the MIME database does not map *.gvb to application/x-gavelo-db"
    exit 1
fi
entry=$(echo "$prefix"/share/applications/*.desktop)
if ! grep -qx 'MimeType=application/x-gavelo-db;' "$entry"; then
    echo "FAIL: the desktop entry does not open application/x-gavelo-db"
    exit 1
fi
# The entry starts the installed program by name and shows the installed icon.
program=$(sed -n 's/^Exec=\([^ ]*\) .*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$prefix/bin/$program" ] || { echo "FAIL: Exec names '$program', not an installed program"; exit 1; }
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    { echo "FAIL: Icon names '$icon', not an installed icon"; exit 1; }

for size in 16 32 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/gavelo.png
    if ! file -b "$icon" | grep -q "^PNG image data, $size x $size,"; then
        echo "FAIL: $icon is not a $size x $size PNG: $(file -b "$icon")"
        exit 1
    fi
done
file -b "$prefix/share/icons/hicolor/scalable/apps/gavelo.svg" | grep -q "SVG" ||
    { echo "FAIL: the scalable icon is not an SVG picture"; exit 1; }
echo "installation checked: $(wc -l <"$work/installed") files"
