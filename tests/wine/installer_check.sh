# The installer check, sourced by run_test.sh with the wine environment set up: the per-user
# installer installs silently into the user's own folders and keys (nothing under
# HKEY_LOCAL_MACHINE), the program starts through the .gvb association with the file, and the
# silent uninstall leaves nothing of the program but everything of the user's. Then a table of
# upgrades, each from a fresh installation and each leaving exactly one whole installation with
# its entry: Gavelo running (the installer changes nothing and says so in its exit status), a
# plain upgrade (files replaced, files the new version lacks gone, the user's kept), an upgrade
# of an installation made before the installer kept a list of its files, a move into another
# folder with /D=, an upgrade that stays in a folder of the user's choosing, and a run cut off
# while moving the files (the next run puts things right).

installer_check() {
    setup=$1
    earlier_program=${2:-}
    for tool in sqlite3 xdotool wmctrl wrestool strings; do
        command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; return 77; }
    done
    [ -n "${DISPLAY:-}" ] || { echo "skipped: no virtual display (Xvfb)"; return 77; }
    [ -f "$setup" ] || { echo "no installer $setup: make it first (scripts/windows/build.sh)"; return 1; }
    # The files the installer was made of (make_installer.sh stages them beside it): what a
    # whole installation holds.
    package_tree="$(dirname "$setup")/installer/stage"
    [ -d "$package_tree" ] || { echo "no staged files $package_tree beside the installer"; return 1; }
    # As a user runs it: nothing of the build on the DLL search path.
    unset WINEPATH
    failures=0

    local_appdata=$(windows_folder LOCALAPPDATA) && appdata=$(windows_folder APPDATA) &&
        profile=$(windows_folder USERPROFILE) && temp=$(windows_folder TEMP) || return 1
    default_folder="$local_appdata\\Programs\\Gavelo"
    chosen_folder='C:\ツール\Gavelo Café'
    shortcut="$(unix_path "$appdata")/Microsoft/Windows/Start Menu/Programs/Gavelo.lnk"
    temp_unix=$(unix_path "$temp")
    # A new prefix links the documents folder to the caller's home: the register goes into a
    # folder of this prefix's own instead.
    documents="$(unix_path "$profile")/Documents"
    [ -L "$documents" ] && rm "$documents"
    mkdir -p "$documents"
    register="$documents/落札 2015.gvb"
    write_register "$register" || return 1
    # The user's settings, which no uninstall may take.
    "$wine" reg add 'HKCU\Software\Gavelo\Gavelo\service' /v baseUrl /d http://127.0.0.1:9 /f >/dev/null
    wineserver -w

    echo "install into the default folder"
    install_silently || return 1
    installed=$(unix_path "$default_folder")
    check_installation "$default_folder"
    check_manifest "$installed/gavelo.exe"
    check_document_icon "$installed/gavelo.exe"
    check_notices "$installed"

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
    temp_before=$(temp_entries)
    uninstall_silently "$default_folder"
    check_nothing_left "$installed"
    printf '%s\n' "$temp_before" >"$work/temp-before.txt"
    temp_entries >"$work/temp-after.txt"
    left=$(comm -13 "$work/temp-before.txt" "$work/temp-after.txt")
    [ -z "$left" ] || fail "the uninstaller left in %TEMP%: $(printf '%s' "$left" | tr '\n' ' ')"

    for situation in running plain unlisted moved chosen cut_off; do
        echo "upgrade: $situation"
        "upgrade_$situation"
        # Whatever the situation, one installation is left in the end, and it uninstalls.
        folder=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo' InstallLocation)
        [ -n "$folder" ] || { fail "$situation: no entry left"; continue; }
        check_installation "$folder"
        check_whole "$folder"
        # The user's files stay through an uninstall too (and with them the folder).
        rm -f "$installed/user notes.txt" "$(unix_path "$chosen_folder")/user notes.txt"
        rmdir "$installed" 2>/dev/null
        uninstall_silently "$folder"
        check_nothing_left "$(unix_path "$folder")"
    done

    [ "$failures" -eq 0 ] && echo "installer check passed"
    [ "$failures" -eq 0 ]
}

# Gavelo runs from the installation: the silent installer ends with a non-zero status and
# leaves the installation as it was (here: with a README of its own, which an upgrade would
# replace).
upgrade_running() {
    install_silently || return
    echo "old" >"$installed/README.txt"
    "$wine" "$installed/gavelo.exe" "$(windows_path "$register")" >"$work/gavelo.log" 2>&1 &
    window=$(wait_for_window "Gavelo.*落札 2015") || { fail "running: gavelo.exe did not start"; return; }
    "$wine" "$setup" /S >/dev/null 2>&1
    status=$?
    [ "$status" -ne 0 ] || fail "running: the installer ended with status 0 while Gavelo ran"
    [ "$(cat "$installed/README.txt")" = old ] || fail "running: the installer changed the installation"
    [ -z "$(ls -d "$installed"/~gavelo-* 2>/dev/null)" ] || fail "running: the installer left its folders"
    # Nor does the uninstaller take it away. It runs on as a copy of itself in %TEMP%, which goes
    # once it has ended.
    temp_before=$(temp_entries)
    "$wine" "$default_folder\\uninstall.exe" /S >/dev/null 2>&1
    sleep 2
    tries=0
    while [ "$(temp_entries)" != "$temp_before" ] && [ $tries -lt 40 ]; do
        sleep 0.5
        tries=$((tries + 1))
    done
    [ "$(temp_entries)" = "$temp_before" ] || fail "running: the uninstaller left in %TEMP%: $(temp_entries | tr '\n' ' ')"
    [ -f "$installed/gavelo.exe" ] && [ "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo' DisplayName)" = Gavelo ] ||
        fail "running: the uninstaller removed the installation while Gavelo ran"
    close_main_window "$window" && wait_until_gone "$window"
    # An earlier version, which holds no running mark, is seen by its program file in use.
    if [ -n "$earlier_program" ]; then
        cp "$installed/gavelo.exe" "$work/gavelo.exe"
        cp "$earlier_program" "$installed/gavelo.exe"
        "$wine" "$installed/gavelo.exe" >/dev/null 2>&1 &
        earlier=$!
        sleep 2
        "$wine" "$setup" /S >/dev/null 2>&1
        status=$?
        [ "$status" -ne 0 ] || fail "running: the installer ended with status 0 while an earlier version ran"
        [ "$(cat "$installed/README.txt")" = old ] || fail "running: the installer changed an earlier version's running installation"
        wineserver -k 2>/dev/null
        wait $earlier
        wineserver -w
        cp "$work/gavelo.exe" "$installed/gavelo.exe"
    fi
    # Closed, the upgrade goes through.
    install_silently || return
    cmp -s "$installed/README.txt" "$package_tree/README.txt" || fail "running: the upgrade after closing did not replace README.txt"
}

# An earlier version here, with a file of its own that the new one no longer has, a changed
# file, and a file of the user's: the upgrade replaces the one, removes the other, keeps the
# user's.
upgrade_plain() {
    install_silently || return
    pretend_earlier_version "$installed"
    install_silently || return
    [ ! -e "$installed/plugins/old/qold.dll" ] || fail "plain: the earlier version's own file is still there"
    [ ! -e "$installed/plugins/old" ] || fail "plain: the earlier version's emptied folder is still there"
    [ -f "$installed/user notes.txt" ] || fail "plain: the upgrade took the user's file"
    [ "$(reg_value 'HKCU\Software\Gavelo\Gavelo\service' baseUrl)" = http://127.0.0.1:9 ] ||
        fail "plain: the upgrade took the user's settings"
}

# An installation made by the first installer, which kept no list of its files.
upgrade_unlisted() {
    install_silently || return
    rm "$installed/installed-files.txt"
    echo "old" >"$installed/README.txt"
    echo "mine" >"$installed/user notes.txt"
    install_silently || return
    [ -f "$installed/user notes.txt" ] || fail "unlisted: the upgrade took the user's file"
}

# Installed in the default folder, then into another one with /D=: the installation moves; the
# old folder keeps only the user's file.
upgrade_moved() {
    install_silently || return
    echo "mine" >"$installed/user notes.txt"
    install_silently_into "$chosen_folder" || return
    [ "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo' InstallLocation)" = "$chosen_folder" ] ||
        fail "moved: the entry does not name $chosen_folder"
    left=$(cd "$installed" && find . -mindepth 1 | sort | tr '\n' ' ')
    [ "$left" = "./user notes.txt " ] || fail "moved: the old folder still holds: $left"
}

# Installed into a folder of the user's choosing, then upgraded without /D=: it stays there.
upgrade_chosen() {
    install_silently_into "$chosen_folder" || return
    pretend_earlier_version "$(unix_path "$chosen_folder")"
    install_silently || return
    [ ! -e "$installed" ] || fail "chosen: the upgrade went to the default folder instead of $chosen_folder"
    [ -f "$(unix_path "$chosen_folder")/user notes.txt" ] || fail "chosen: the upgrade took the user's file"
}

# Runs cut off at several points while the files are moved into place; each time the old
# installation works as it was or the next run makes a whole new one.
upgrade_cut_off() {
    install_silently || return
    for delay in 0.3 0.6 0.9 1.2 1.5 2; do
        pretend_earlier_version "$installed"
        "$wine" "$setup" /S >/dev/null 2>&1 &
        run=$!
        sleep "$delay"
        wineserver -k 2>/dev/null
        wait $run
        wineserver -w
        # Where it was cut off, for the log: unpacking (~gavelo-new), moving (~gavelo-old too),
        # or before or after both.
        printf '  cut off after %ss: %s\n' "$delay" "$(cd "$installed" && ls -d ~gavelo-* 2>/dev/null | tr '\n' ' ')"
        install_silently || return
        check_whole "$default_folder"
        [ -z "$(ls -d "$installed"/~gavelo-* 2>/dev/null)" ] || fail "cut off after ${delay}s: the installer's folders are left"
    done
    # And once just as the files are being moved into place: as soon as the folder of the old
    # ones kept aside appears.
    pretend_earlier_version "$installed"
    "$wine" "$setup" /S >/dev/null 2>&1 &
    run=$!
    tries=0
    while [ ! -d "$installed/~gavelo-old" ] && [ $tries -lt 200000 ] && kill -0 $run 2>/dev/null; do
        tries=$((tries + 1))
    done
    wineserver -k 2>/dev/null
    wait $run
    wineserver -w
    printf '  cut off while moving: %s\n' "$(cd "$installed" && ls -d ~gavelo-* 2>/dev/null | tr '\n' ' ')"
    install_silently || return
    check_whole "$default_folder"
}

# Makes the installation at $1 look like an earlier version's: a README of its own, a plugin
# the new version does not have (in its list of files), and a file of the user's.
pretend_earlier_version() {
    echo "old" >"$1/README.txt"
    mkdir -p "$1/plugins/old"
    echo "old" >"$1/plugins/old/qold.dll"
    printf 'plugins\\old\\qold.dll\r\n' >>"$1/installed-files.txt"
    echo "mine" >"$1/user notes.txt"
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

temp_entries() { (cd "$temp_unix" 2>/dev/null && find . -mindepth 1 | LC_ALL=C sort); }

# The value of a registry key ($2 empty: its default value), or nothing when it is missing. Read
# from an export of the key, which is in UTF-16: reg's own listing is in a code page.
reg_value() {
    exported="$work/value.reg"
    rm -f "$exported"
    # Tried twice: a wine command that starts just as the previous one's server ends may fail
    # once for that alone.
    "$wine" reg export "$1" "$(windows_path "$exported")" /y >/dev/null 2>&1 ||
        "$wine" reg export "$1" "$(windows_path "$exported")" /y >/dev/null 2>&1 || return 0
    if [ -z "$2" ]; then name='@'; else name="\"$2\""; fi
    iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' |
        awk -v n="$name" 'index($0, n "=") == 1 { print substr($0, length(n) + 2); exit }' |
        sed 's/^"\(.*\)"$/\1/; s/\\"/"/g; s/\\\\/\\/g'
}

# The keys under HKEY_LOCAL_MACHINE (wine's system.reg) that an installer could write: the
# machine's classes, its list of installed programs and program paths, and anything named for
# the program. Others (wine's own, such as the printers it finds at a first start, whose paths
# name the test's folder) are no installer's.
machine_keys() {
    grep '^\[' "$WINEPREFIX/system.reg" | sed 's/\] [0-9]*$/]/' |
        grep -i 'Software\\\\Classes\|CurrentVersion\\\\Uninstall\|CurrentVersion\\\\App Paths\|Software\\\\Gavelo\|gvb' |
        LC_ALL=C sort
}

# Runs the installer with /S and whatever else is given, and waits until every program it
# started has ended and wine has written its registry files. A key the run added under
# HKEY_LOCAL_MACHINE is a failure.
install_silently() {
    wineserver -w
    machine_before=$(machine_keys)
    "$wine" "$setup" /S "$@" >/dev/null 2>&1 || { fail "the installer ended with status $?"; return 1; }
    wineserver -w
    check_machine_untouched
}

# The folder goes last and unquoted, blanks and all, which only a command line given whole
# keeps as it is: cmd passes its line on as written.
install_silently_into() {
    wineserver -w
    machine_before=$(machine_keys)
    "$wine" cmd /c "$(windows_path "$setup") /S /D=$1" >/dev/null 2>&1 ||
        { fail "the installer ended with status $?"; return 1; }
    wineserver -w
    check_machine_untouched
}

check_machine_untouched() {
    printf '%s\n' "$machine_before" >"$work/machine-before.txt"
    machine_keys >"$work/machine-after.txt"
    added=$(comm -13 "$work/machine-before.txt" "$work/machine-after.txt")
    [ -z "$added" ] || fail "the installer wrote under HKEY_LOCAL_MACHINE: $(printf '%s' "$added" | head -n 5 | tr '\n' ' ')"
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
    for file in gavelo.exe uninstall.exe installed-files.txt Qt6Core.dll libzip.dll qt.conf README.txt \
        THIRD-PARTY-NOTICES.txt licenses/LGPL-3.txt plugins/platforms/qwindows.dll translations/qtbase_ja.qm; do
        [ -f "$unix/$file" ] || fail "$folder has no $file"
    done
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    strings -el "$shortcut" | grep -qi 'gavelo.exe' || fail "the shortcut does not name gavelo.exe"

    classes='HKCU\Software\Classes'
    open="\"$folder\\gavelo.exe\" \"%1\""
    [ "$(reg_value "$classes\\.gvb" '')" = gvbfile ] || fail ".gvb is not the user's gvbfile"
    "$wine" reg query "$classes\\.gvb\\OpenWithProgids" /v gvbfile >/dev/null 2>&1 ||
        fail ".gvb does not name gvbfile among the types that open it"
    [ "$(reg_value "$classes\\gvbfile\\Shell\\Open\\Command" '')" = "$open" ] ||
        fail "the open command does not name $folder\\gavelo.exe"
    [ "$(reg_value "$classes\\gvbfile\\DefaultIcon" '')" = "\"$folder\\gavelo.exe\",1" ] ||
        fail "the file type's icon is not the document icon"
    [ "$(reg_value "$classes\\Applications\\gavelo.exe\\Shell\\Open\\Command" '')" = "$open" ] ||
        fail "the program is not among the applications that open files"
    "$wine" reg query "$classes\\Applications\\gavelo.exe\\SupportedTypes" /v .gvb >/dev/null 2>&1 ||
        fail "the application does not name .gvb among its types"
    uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo'
    [ "$(reg_value "$uninstall" DisplayName)" = Gavelo ] || fail "no entry in the list of installed programs"
    [ -n "$(reg_value "$uninstall" DisplayVersion)" ] || fail "the entry has no version"
    [ -n "$(reg_value "$uninstall" Publisher)" ] || fail "the entry has no publisher"
    [ -n "$(reg_value "$uninstall" EstimatedSize)" ] || fail "the entry has no size"
    [ "$(reg_value "$uninstall" InstallLocation)" = "$folder" ] || fail "the entry does not name $folder"
    [ "$(reg_value "$uninstall" InstallDate)" = "$(date +%Y%m%d)" ] || fail "the entry's InstallDate is not today's"
    for link in URLInfoAbout HelpLink; do
        reg_value "$uninstall" "$link" | grep -q '^https://' || fail "the entry has no $link"
    done
    [ "$(reg_value "$uninstall" DisplayIcon)" = "\"$folder\\gavelo.exe\",0" ] || fail "the entry has no icon"
    [ "$(reg_value "$uninstall" UninstallString)" = "\"$folder\\uninstall.exe\"" ] ||
        fail "the entry has no uninstall command"
}

# Every file of the package at $1, as the package has it; nothing left of the installer's own
# work folders.
check_whole() {
    unix=$(unix_path "$1")
    (cd "$package_tree" && find . -type f) | while IFS= read -r file; do
        if [ ! -f "$unix/$file" ]; then
            echo "$file (missing)"
        elif ! cmp -s "$package_tree/$file" "$unix/$file"; then
            echo "$file (differs)"
        fi
    done >"$work/differing.txt"
    [ ! -s "$work/differing.txt" ] || fail "$1 is not whole: $(head -n 5 "$work/differing.txt" | tr '\n' ' ')"
    [ -z "$(ls -d "$unix"/~gavelo-* 2>/dev/null)" ] || fail "$1 holds the installer's work folders"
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

# Two icons in the program: its own first, then the document's, which differs from it.
check_document_icon() {
    icons=$(wrestool -l -t 14 "$1" 2>/dev/null | wc -l)
    [ "$icons" -eq 2 ] || { fail "the program holds $icons icons, not its own and the document's"; return; }
    [ "$(wrestool -x -t 14 -n 1 "$1" | sha1sum)" != "$(wrestool -x -t 14 -n 2 "$1" | sha1sum)" ] ||
        fail "the document icon is the program's"
}

# Every licence file that the notices name is there.
check_notices() {
    named=$(grep -ao 'licenses\\[A-Za-z0-9.-]*\.txt' "$1/THIRD-PARTY-NOTICES.txt" | sort -u)
    [ -n "$named" ] || fail "the notices name no licence files"
    for licence in $named; do
        [ -f "$1/licenses/${licence#licenses\\}" ] || fail "the notices name $licence, which is not installed"
    done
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
    [ ! -e "$1" ] || { fail "the uninstaller left $1: $(find "$1" | head -n 5 | tr '\n' ' ')"; }
    [ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
    for key in 'HKCU\Software\Classes\.gvb' 'HKCU\Software\Classes\gvbfile' 'HKCU\Software\Classes\Applications\gavelo.exe' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo'; do
        "$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left $key"
    done
    [ -f "$register" ] || fail "the uninstaller took the user's register"
    [ "$(reg_value 'HKCU\Software\Gavelo\Gavelo\service' baseUrl)" = http://127.0.0.1:9 ] ||
        fail "the uninstaller took the user's settings"
}
