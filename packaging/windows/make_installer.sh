#!/usr/bin/env bash
# Makes the per-user installer Gavelo-<version>-win64-setup.exe beside the portable zip in a
# Windows build folder: installs the build into a staging folder (the same files the zip holds),
# lists them for the installer and its uninstaller, and runs makensis (Debian's nsis package).
# Usage: packaging/windows/make_installer.sh <build folder> <version>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
version=$2

command -v makensis >/dev/null || { echo "makensis not found: install nsis (scripts/packages.sh)" >&2; exit 1; }

work="$build/installer"
rm -rf "$work"
mkdir -p "$work/lists"
cmake --install "$build" --prefix "$work/stage" >/dev/null

# install.nsh: each folder's files; uninstall.nsh: the same files deleted, then the folders,
# deepest first, each only if empty.
(
    cd "$work/stage"
    find . -type f | sed 's|^\./||' | LC_ALL=C sort >"$work/files.txt"
    find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r >"$work/folders.txt"
)
win() { printf '%s' "$1" | tr '/' '\\'; }
{
    current=
    while IFS= read -r file; do
        folder=$(dirname "$file")
        [ "$folder" = . ] && folder=
        if [ "$folder" != "$current" ] || [ -z "${started:-}" ]; then
            if [ -n "$folder" ]; then
                printf 'SetOutPath "$INSTDIR\\%s"\n' "$(win "$folder")"
            else
                printf 'SetOutPath "$INSTDIR"\n'
            fi
            current=$folder
            started=1
        fi
        printf 'File "%s"\n' "$work/stage/$file"
    done <"$work/files.txt"
    printf 'SetOutPath "$INSTDIR"\n'
} >"$work/lists/install.nsh"
{
    while IFS= read -r file; do
        printf 'Delete "$INSTDIR\\%s"\n' "$(win "$file")"
    done <"$work/files.txt"
    while IFS= read -r folder; do
        printf 'RMDir "$INSTDIR\\%s"\n' "$(win "$folder")"
    done <"$work/folders.txt"
} >"$work/lists/uninstall.nsh"

size_kb=$(du -sk "$work/stage" | cut -f1)
out="$build/Gavelo-$version-win64-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$work/stage" -DFILES="$work/lists" \
    -DSIZE_KB="$size_kb" -DICON="$here/../../src/resources/gavelo.ico" -DOUTFILE="$out" "$here/installer.nsi"
ls "$out"
