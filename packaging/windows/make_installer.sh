#!/usr/bin/env bash
# Makes the per-user installer Gavelo-<version>-win64-setup.exe beside the portable zip in a
# Windows build folder: installs the build into a staging folder (the same files the zip holds),
# lists them for the installer and its uninstaller, and runs makensis (Debian's nsis package).
# Usage: packaging/windows/make_installer.sh <build folder> <version> [--sign]
# With --sign (and GAVELO_SIGN_CERT, GAVELO_SIGN_PASSWORD set, see sign.sh) the uninstaller and the
# setup are signed as makensis makes them, and both signatures are checked. The program and the
# DLLs are signed as they are installed into the staging folder (sign_installed.cmake).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
version=$2
sign=
[ "${3:-}" = --sign ] && sign="$here/sign.sh"

command -v makensis >/dev/null || { echo "makensis not found: install nsis (scripts/packages.sh)" >&2; exit 1; }

work="$build/installer"
rm -rf "$work"
mkdir -p "$work/lists"
cmake --install "$build" --prefix "$work/stage" >/dev/null
homepage=$(sed -n 's/^GAVELO_HOMEPAGE:[A-Z]*=//p' "$build/CMakeCache.txt")

# Every installed file, as a path inside the installation: the staged ones, the list itself and
# the uninstaller that makensis writes. The list goes into the installation too (Windows
# separators, CR LF), so that a later version knows which files were this one's.
list=installed-files.txt
(
    cd "$work/stage"
    { find . -type f | sed 's|^\./||'; echo "$list"; echo uninstall.exe; } | LC_ALL=C sort -u >"$work/files.txt"
    find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort >"$work/folders.txt"
)
tr '/' '\\' <"$work/files.txt" | sed 's/$/\r/' >"$work/stage/$list"
win() { printf '%s' "$1" | tr '/' '\\'; }

# files.nsh: what installer.nsi does with each file, as macros over the list.
{
    echo '; Made by make_installer.sh: the files of this version.'
    echo '!macro UnpackFiles'
    current=-
    while IFS= read -r file; do
        [ "$file" = uninstall.exe ] && continue
        folder=$(dirname "$file")
        if [ "$folder" != "$current" ]; then
            if [ "$folder" = . ]; then
                printf '    SetOutPath "$Stage"\n'
            else
                printf '    SetOutPath "$Stage\\%s"\n' "$(win "$folder")"
            fi
            current=$folder
        fi
        printf '    File "%s"\n' "$work/stage/$file"
    done <"$work/files.txt"
    echo '!macroend'

    echo '!macro MakeFolders base'
    while IFS= read -r folder; do
        printf '    CreateDirectory "${base}\\%s"\n' "$(win "$folder")"
    done <"$work/folders.txt"
    echo '!macroend'

    # Each file into place; a failure undoes the ones before it, last first.
    echo '!macro SwapAll'
    n=0
    while IFS= read -r file; do
        printf '    StrCpy $R0 "%s"\n    Call SwapIn\n' "$(win "$file")"
        printf '    ${If} ${Errors}\n        StrCpy $0 "$INSTDIR\\%s を置き換えられませんでした。"\n        Goto undo_%d\n    ${EndIf}\n' \
            "$(win "$file")" "$n"
        n=$((n + 1))
    done <"$work/files.txt"
    echo '    Goto swapped'
    mapfile -t files <"$work/files.txt"
    for ((i = ${#files[@]} - 1; i >= 1; i--)); do
        printf '    undo_%d:\n        StrCpy $R0 "%s"\n        Call SwapOut\n' "$i" "$(win "${files[i - 1]}")"
    done
    echo '    undo_0:'
    echo '        Call Failed'
    echo '    swapped:'
    echo '!macroend'

    # The old files of a run cut off while moving them, back into place.
    echo '!macro RestoreBackup'
    while IFS= read -r file; do
        printf '    ${If} ${FileExists} "$Backup\\%s"\n        Delete "$INSTDIR\\%s"\n        Rename "$Backup\\%s" "$INSTDIR\\%s"\n    ${EndIf}\n' \
            "$(win "$file")" "$(win "$file")" "$(win "$file")" "$(win "$file")"
    done <"$work/files.txt"
    echo '!macroend'

    # The files deleted, then their folders, deepest first, each only if empty.
    echo '!macro RemoveFiles base'
    while IFS= read -r file; do
        printf '    Delete "${base}\\%s"\n' "$(win "$file")"
    done <"$work/files.txt"
    LC_ALL=C sort -r "$work/folders.txt" | while IFS= read -r folder; do
        printf '    RMDir "${base}\\%s"\n' "$(win "$folder")"
    done
    echo '!macroend'

    # $R1 is 1 when $R0 names a file of this version (compared as Windows does, in any case).
    echo 'Function IsProgramFile'
    echo '    StrCpy $R1 1'
    while IFS= read -r file; do
        printf '    StrCmp $R0 "%s" done\n' "$(win "$file")"
    done <"$work/files.txt"
    echo '    StrCpy $R1 0'
    echo '    done:'
    echo 'FunctionEnd'
} >"$work/lists/files.nsh"

size_kb=$(du -sk "$work/stage" | cut -f1)
out="$build/Gavelo-$version-win64-setup.exe"
sign_define=()
[ -n "$sign" ] && sign_define=(-DSIGN="$sign")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$work/lists" -DSIZE_KB="$size_kb" \
    -DICON="$here/../../src/resources/gavelo.ico" -DHOMEPAGE="$homepage" -DOUTFILE="$out" \
    "${sign_define[@]}" "$here/installer.nsi"
if [ -n "$sign" ]; then
    "$sign" --verify "$work/lists/uninstall.exe" "$out"
fi
ls "$out"
