#!/bin/sh
# Cross-builds the registry check for Windows and runs it under wine in a throwaway prefix.
# Usage: run_under_wine.sh <output folder> <include folder> <sources...>
# Exits 77 (skipped) when the cross compiler or wine is not installed.
set -eu
out=$1
include=$2
shift 2

compiler=$(command -v x86_64-w64-mingw32-g++-posix || true)
wine=$(command -v wine || true)
if [ -z "$compiler" ] || [ -z "$wine" ]; then
    echo "skipped: needs x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64) and wine (wine, wine64)"
    exit 77
fi

mkdir -p "$out"
"$compiler" -std=c++20 -O1 -Wall -Wextra -Werror -static -I"$include" -o "$out/registry_check.exe" "$@" -ladvapi32 -lshell32

prefix=$(mktemp -d)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wine turns file names into Windows names through the locale: without a UTF-8 one it cannot
# open a program in a folder named with a non-ASCII letter. C.UTF-8 is on every Debian system.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT
"$wine" "$out/registry_check.exe"
# Once more from folders named with letters that one code page or another lacks (Japanese
# lacks "é", Western ones lack the kana, most lack "ő"), a blank among them.
for name in "$(printf 'Gavel\305\221')" "$(printf 'Caf\303\251\343\203\204\343\203\274\343\203\253 x')"; do
    odd="$prefix/drive_c/$name"
    mkdir -p "$odd"
    cp "$out/registry_check.exe" "$odd/"
    "$wine" "$odd/registry_check.exe" program-path
done
