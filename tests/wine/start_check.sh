# The start check, sourced by run_test.sh with the wine environment set up: gavelo.exe opens a
# database file named on its command line, shows its main window titled with it, and ends
# cleanly when that window is closed the way a window manager closes it.

start_check() {
    package=$1
    for tool in sqlite3 unzip xdotool wmctrl; do
        command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; return 77; }
    done
    [ -n "${DISPLAY:-}" ] || { echo "skipped: no virtual display (Xvfb)"; return 77; }
    [ -f "$package" ] || { echo "no package $package: make it first (scripts/windows/build.sh)"; return 1; }

    # The portable package as a user unpacks it: nothing else on the DLL search path.
    unzip -q "$package" -d "$work/unpacked" || return 1
    program=$(ls "$work"/unpacked/*/gavelo.exe)
    unset WINEPATH

    # A register with one record, under a Japanese name with a blank in it.
    name="落札 2015.gvb"
    database="$work/$name"
    write_register "$database" || return 1
    # As Explorer passes it: the Windows path (wine's Z: drive is the root folder).
    windows_path="Z:$(printf '%s' "$database" | tr '/' '\\')"

    "$wine" "$program" "$windows_path" >"$work/gavelo.log" 2>&1 &
    pid=$!
    window=$(wait_for_window "Gavelo.*落札 2015") || {
        echo "no main window titled with \"$name\" appeared"
        return 1
    }
    printf "main window: %s\n" "$(xdotool getwindowname "$window")"
    close_main_window "$window" || return 1
    tries=0
    while kill -0 $pid 2>/dev/null && [ $tries -lt 60 ]; do
        sleep 0.5
        tries=$((tries + 1))
    done
    if kill -0 $pid 2>/dev/null; then
        echo "gavelo.exe did not end after it was asked to"
        kill $pid 2>/dev/null
        return 1
    fi
    wait $pid
    status=$?
    if [ $status -ne 0 ]; then
        echo "gavelo.exe ended with status $status"
        cat "$work/gavelo.log"
        return 1
    fi
    echo "closed cleanly"
    return 0
}

# Prints the first visible window whose title matches $1 within 60 s; fails (saying what is on
# the display) when none appears or, where $pid names the process that should show it, when
# that process has ended.
wait_for_window() {
    tries=0
    while [ $tries -lt 120 ]; do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        if [ -n "${pid:-}" ] && ! kill -0 $pid 2>/dev/null; then
            wait $pid
            echo "gavelo.exe ended (status $?) early" >&2
            cat "$work/gavelo.log" >&2
            return 1
        fi
        sleep 0.5
        tries=$((tries + 1))
    done
    echo "windows on the display:" >&2
    xdotool search --onlyvisible --name . getwindowname %@ >&2 2>/dev/null
    [ -n "${pid:-}" ] && kill $pid 2>/dev/null
    return 1
}

# Closes the main window $1 through the window manager (what the close box does) and answers
# the program's question whether to end with its default answer, which ends it.
close_main_window() {
    sleep 1
    wmctrl -i -c "$1"
    question=$(wait_for_window "終了確認") || {
        echo "no question after the main window was closed"
        return 1
    }
    xdotool windowactivate --sync "$question" key Return 2>/dev/null ||
        xdotool key --window "$question" Return
}

# The register with one record that the checks open, at $1.
write_register() {
    sqlite3 "$1" "create table GAVELO(AUCTIONID TEXT PRIMARY KEY,TITLE TEXT,ID TEXT,PRICE TEXT,
        TAX TEXT,SEND TEXT,TOTALPRICE TEXT,INITPRICE TEXT,BIDORBUY TEXT,BIDS TEXT,STARTTIME TEXT,
        ENDTIME TEXT,POSTNUM TEXT,ADDRES TEXT,NAME TEXT,TEL TEXT,OTHER TEXT,LOCATION TEXT,
        DESCRIPTION TEXT,IMAGE1 TEXT,IMAGE2 TEXT,IMAGE3 TEXT);
        insert into GAVELO(AUCTIONID,TITLE) values('s100000001','限定品');"
}
