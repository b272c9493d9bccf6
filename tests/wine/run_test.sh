#!/bin/sh
# Runs one cross-built Windows program under wine, as a test of its own:
#   run_test.sh [--qtest] <program.exe> [arguments...]
#   run_test.sh --start-check <Gavelo-version-win64.zip>
#   run_test.sh --installer-check <Gavelo-version-win64-setup.exe> <earlier_program.exe>
# Each run gets a wine prefix of its own in a temporary folder (linked from the template that the
# wine/prefix fixture makes), no wine diagnostics, a fixed language, and a virtual display of its
# own with a window manager: tests running side by side on one display would take the focus from
# each other's windows and close each other's pop-ups (GAVELO_WINE_SCREEN and GAVELO_WINE_DPI set
# its size and text scale). With --qtest the program is a Qt Test program: it writes its report
# to a file (Qt Test writes nothing to a redirected standard output under wine), which is shown
# when it fails. With --start-check the program is the portable package's zip: its gavelo.exe is
# started with a database
# file, its main window must appear titled with the file (found through the window system), and
# closing that window must end it cleanly. With --installer-check the program is the installer:
# installer_check.sh says what it checks. Exits 77 (skipped) when wine is not installed.
set -u
mode=plain
case ${1:-} in
--qtest | --start-check | --installer-check)
    mode=${1#--}
    shift
    ;;
esac
program=$1
shift

wine=$(command -v wine || true)
if [ -z "$wine" ]; then
    echo "skipped: needs wine (Debian packages wine, wine64)"
    exit 77
fi
state=${GAVELO_WINE_STATE:?the wine fixtures set GAVELO_WINE_STATE}

work=$(mktemp -d "${TMPDIR:-/tmp}/gavelo-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
xvfb_pid=
openbox_pid=
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
if [ -d "$state/template" ]; then
    # Hard links: quick and small. Wine replaces its registry files instead of writing into
    # them, but they are copied anyway so that no run can change the template.
    cp -al "$state/template" "$WINEPREFIX"
    for reg in "$WINEPREFIX"/*.reg; do
        cp --remove-destination "$state/template/$(basename "$reg")" "$reg"
    done
else
    WINEDEBUG=-all wineboot -i >/dev/null 2>&1
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No test may depend on the language or the time zone of the machine it runs on.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TZ
# Where the Qt, MinGW and other DLLs are, as Windows paths on wine's Z: drive.
# GAVELO_WINE_DLL_PATH is colon-separated.
WINEPATH=$(printf '%s' "${GAVELO_WINE_DLL_PATH:-}" | tr ':' '\n' | sed 's|^|Z:|; s|/|\\|g' | paste -sd';')
export WINEPATH
# The X server picks a free display itself and writes its number to the file.
unset DISPLAY
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 "${GAVELO_WINE_SCREEN:-1400x1000}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$work/display" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ $tries -lt 100 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    if [ -s "$work/display" ]; then
        DISPLAY=":$(head -n 1 "$work/display")"
        export DISPLAY
        if command -v openbox >/dev/null; then
            openbox >"$work/openbox.log" 2>&1 </dev/null &
            openbox_pid=$!
        fi
    else
        echo "no virtual display:" && cat "$work/xvfb.log"
    fi
fi
export QT_QPA_PLATFORM=windows
# A test may ask for a screen of a given size (GAVELO_WINE_SCREEN, as 1366x768) and text scale
# (GAVELO_WINE_DPI: 144 is Windows' 150 %).
if [ -n "${GAVELO_WINE_DPI:-}" ]; then
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$GAVELO_WINE_DPI" /f >/dev/null 2>&1
    wineserver -w
fi

if [ "$mode" = start-check ]; then
    . "$(dirname "$0")/start_check.sh"
    start_check "$program"
    exit $?
fi
if [ "$mode" = installer-check ]; then
    . "$(dirname "$0")/start_check.sh"
    . "$(dirname "$0")/installer_check.sh"
    installer_check "$program" "$@"
    exit $?
fi

if [ "$mode" = qtest ]; then
    report="$work/report.txt"
    "$wine" "$program" -o "$report,txt" "$@" >"$work/output.txt" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        cat "$work/output.txt"
        if [ -f "$report" ]; then cat "$report"; else echo "(no report written; exit status $status)"; fi
    else
        # The totals line, so a passing run still says what ran.
        grep -a '^Totals:' "$report" 2>/dev/null || true
    fi
    exit "$status"
fi
"$wine" "$program" "$@"
