# The installer check, sourced by run_test.sh with the wine environment set up: the per-user
# installer installs silently into the user's own folders and keys (nothing under
# HKEY_LOCAL_MACHINE), the program starts through the .gvb association with the file, an install
# over an earlier one stays where that one was, and the silent uninstall leaves nothing of the
# program but everything of the user's.

installer_check() {
    setup=$1
    for tool in sqlite3 xdotool wmctrl wrestool strings; do
        command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; return 77; }
    done
    [ -n "${DISPLAY:-}" ] || { echo "skipped: no virtual display (Xvfb)"; return 77; }
    [ -f "$setup" ] || { echo "no installer $setup: make it first (scripts/windows/build.sh)"; return 1; }
    # As a user runs it: nothing of the build on the DLL search path.
    unset WINEPATH
    failures=0

    local_appdata=$(windows_folder LOCALAPPDATA) && appdata=$(windows_folder APPDATA) &&
        profile=$(windows_folder USERPROFILE) || return 1
    default_folder="$local_appdata\\Programs\\Gavelo"
    shortcut="$(unix_path "$appdata")/Microsoft/Windows/Start Menu/Programs/Gavelo.lnk"
    # A new prefix links the documents folder to the caller's home: the register goes into a
    # folder of this prefix's own instead.
    documents="$(unix_path "$profile")/Documents"
    [ -L "$documents" ] && rm "$documents"
    mkdir -p "$documents"
    register="$documents/落札 2015.gvb"
    write_register "$register" || return 1
    # The user's settings, which no uninstall may take.
    "$wine" reg add 'HKCU\Software\Gavelo\Gavelo\service' /v baseUrl /d http://127.0.0.1:9 /f >/dev/null

    echo "install into the default folder"
    install_silently || return 1
    installed=$(unix_path "$default_folder")
    check_installation "$default_folder"
    check_manifest "$installed/gavelo.exe"

    echo "start through the association"
    # What the shell runs for a .gvb file: the open command with %1 replaced by the file's path.
    # (wine's own shell reads only the machine's classes, so it is done by hand here.)
    command=$(reg_value 'HKCU\Software\Classes\gvbfile\Shell\Open\Command' '')
    program=$(printf '%s' "$command" | sed -n 's/^"\([^"]*\)" "%1"$/\1/p')
    [ -n "$program" ] || fail "the open command \"$command\" is not <program> \"%1\""
    "$wine" "$program" "$(windows_path "$register")" >"$work/gavelo.log" 2>&1 &
    if window=$(wait_for_window "Gavelo.*落札 2015"); then
        printf "main window: %s\n" "$(xdotool getwindowname "$window")"
        close_main_window "$window" && wait_until_gone "$window"
    else
        fail "opening the register in the shell did not start the program with it"
    fi

    echo "uninstall silently"
    uninstall_silently "$default_folder"
    check_nothing_left "$installed"

    echo "install into a folder of the user's choosing, then upgrade over it"
    chosen_folder='C:\ツール\Gavelo Café'
    install_silently_into "$chosen_folder" || return 1
    install_silently || return 1
    [ -f "$(unix_path "$chosen_folder")/gavelo.exe" ] || fail "the upgrade did not stay in $chosen_folder"
    [ ! -e "$installed" ] || fail "the upgrade went to the default folder instead of $chosen_folder"
    check_installation "$chosen_folder"
    uninstall_silently "$chosen_folder"
    check_nothing_left "$(unix_path "$chosen_folder")"

    [ "$failures" -eq 0 ] && echo "installer check passed"
    [ "$failures" -eq 0 ]
}

fail() {
    printf 'FAIL: %s\n' "$1"
    failures=$((failures + 1))
}

# The Windows folder an environment variable names, and paths between the two systems.
windows_folder() {
    folder=$("$wine" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r')
    [ -n "$folder" ] && [ "$folder" != "%$1%" ] || { echo "wine does not tell %$1%"; return 1; }
    printf '%s\n' "$folder"
}
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The value of a registry key ($2 empty: its default value), or nothing when it is missing. Read
# from an export of the key, which is in UTF-16: reg's own listing is in a code page.
reg_value() {
    exported="$work/value.reg"
    rm -f "$exported"
    "$wine" reg export "$1" "$(windows_path "$exported")" /y >/dev/null 2>&1 || return 0
    if [ -z "$2" ]; then name='@'; else name="\"$2\""; fi
    iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' |
        awk -v n="$name" 'index($0, n "=") == 1 { print substr($0, length(n) + 2); exit }' |
        sed 's/^"\(.*\)"$/\1/; s/\\"/"/g; s/\\\\/\\/g'
}

# Runs the installer with /S and whatever else is given, and waits until every program it
# started has ended and wine has written its registry files.
install_silently() {
    "$wine" "$setup" /S "$@" >/dev/null 2>&1 || { echo "FAIL: the installer ended with status $?"; return 1; }
    wineserver -w
}

# The folder goes last and unquoted, blanks and all, which only a command line given whole
# keeps as it is: cmd passes its line on as written.
install_silently_into() {
    "$wine" cmd /c "$(windows_path "$setup") /S /D=$1" >/dev/null 2>&1 ||
        { echo "FAIL: the installer ended with status $?"; return 1; }
    wineserver -w
}

uninstall_silently() {
    command=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo' QuietUninstallString)
    [ "$command" = "\"$1\\uninstall.exe\" /S" ] || fail "the quiet uninstall command is \"$command\""
    # The uninstaller copies itself away and runs from there; wine's end is the end of both.
    "$wine" "$1\\uninstall.exe" /S >/dev/null 2>&1
    wineserver -w
}

check_installation() {
    folder=$1
    unix=$(unix_path "$folder")
    for file in gavelo.exe uninstall.exe Qt6Core.dll libzip.dll qt.conf README.txt THIRD-PARTY-NOTICES.txt \
        licenses/LGPL-3.txt plugins/platforms/qwindows.dll translations/qtbase_ja.qm; do
        [ -f "$unix/$file" ] || fail "$folder has no $file"
    done
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    strings -el "$shortcut" | grep -qi 'gavelo.exe' || fail "the shortcut does not name gavelo.exe"

    classes='HKCU\Software\Classes'
    [ "$(reg_value "$classes\\.gvb" '')" = gvbfile ] || fail ".gvb is not the user's gvbfile"
    [ "$(reg_value "$classes\\gvbfile\\Shell\\Open\\Command" '')" = "\"$folder\\gavelo.exe\" \"%1\"" ] ||
        fail "the open command does not name $folder\\gavelo.exe"
    [ "$(reg_value "$classes\\gvbfile\\DefaultIcon" '')" = "\"$folder\\gavelo.exe\",0" ] ||
        fail "the icon is not the program's"
    uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo'
    [ "$(reg_value "$uninstall" DisplayName)" = Gavelo ] || fail "no entry in the list of installed programs"
    [ -n "$(reg_value "$uninstall" DisplayVersion)" ] || fail "the entry has no version"
    [ -n "$(reg_value "$uninstall" Publisher)" ] || fail "the entry has no publisher"
    [ -n "$(reg_value "$uninstall" EstimatedSize)" ] || fail "the entry has no size"
    [ "$(reg_value "$uninstall" DisplayIcon)" = "\"$folder\\gavelo.exe\",0" ] || fail "the entry has no icon"
    [ "$(reg_value "$uninstall" UninstallString)" = "\"$folder\\uninstall.exe\"" ] ||
        fail "the entry has no uninstall command"
    # system.reg is the machine's part (HKEY_LOCAL_MACHINE): a per-user install writes nothing there.
    if grep -qi 'gavelo\|gvbfile\|\.gvb' "$WINEPREFIX/system.reg"; then
        fail "the installer wrote under HKEY_LOCAL_MACHINE:"
        grep -i 'gavelo\|gvbfile\|\.gvb' "$WINEPREFIX/system.reg" | head -n 5
    fi
}

# The program's manifest: run as the user, per-monitor DPI aware, long paths, Windows 10/11,
# and the system's code page left alone.
check_manifest() {
    manifest=$(wrestool -x --raw -t 24 "$1" 2>/dev/null)
    for part in 'level="asInvoker"' '>PerMonitorV2<' '<longPathAware[^>]*>true<' \
        '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a'; do
        printf '%s' "$manifest" | grep -q "$part" || fail "the manifest lacks $part"
    done
    printf '%s' "$manifest" | grep -q activeCodePage && fail "the manifest forces a code page"
    return 0
}

wait_until_gone() {
    tries=0
    while xdotool search --onlyvisible --name "Gavelo" >/dev/null 2>&1 && [ $tries -lt 60 ]; do
        sleep 0.5
        tries=$((tries + 1))
    done
    [ $tries -lt 60 ] || fail "gavelo.exe did not end after it was asked to"
    wineserver -w
}

check_nothing_left() {
    [ ! -e "$1" ] || { fail "the uninstaller left $1:"; find "$1" | head -n 5; }
    [ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
    for key in 'HKCU\Software\Classes\.gvb' 'HKCU\Software\Classes\gvbfile' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo'; do
        "$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left $key"
    done
    [ -f "$register" ] || fail "the uninstaller took the user's register"
    [ "$(reg_value 'HKCU\Software\Gavelo\Gavelo\service' baseUrl)" = http://127.0.0.1:9 ] ||
        fail "the uninstaller took the user's settings"
}
