#!/bin/sh
# The wine tests' shared parts, made once per test run in a state folder:
#   fixture.sh <state> prefix       a wine prefix initialised once, the template every test links
#   fixture.sh <state> display      a virtual X display (Xvfb) with a window manager, for the
#                                   tests that show windows; its name is kept in <state>/display
#   fixture.sh <state> stop         ends the display and removes the template
# The display is GAVELO_WINE_DISPLAY when set (e.g. ":20"), else the first free one from :90 up.
# Exits 77 (skipped) when wine or Xvfb is missing.
set -eu
state=$1
mkdir -p "$state"
case $2 in
prefix)
    command -v wine >/dev/null || { echo "skipped: needs wine"; exit 77; }
    rm -rf "$state/template"
    WINEPREFIX="$state/template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= \
        wineboot -i >/dev/null 2>&1
    WINEPREFIX="$state/template" wineserver -w
    ;;
display)
    command -v Xvfb >/dev/null || { echo "skipped: needs Xvfb (Debian package xvfb)"; exit 77; }
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
        exit 0
    fi
    display=${GAVELO_WINE_DISPLAY:-}
    if [ -z "$display" ]; then
        n=90
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        display=":$n"
    fi
    setsid Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    tries=0
    until DISPLAY=$display xdpyinfo >/dev/null 2>&1 || xwininfo -display "$display" -root >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 50 ] || ! kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
            cat "$state/xvfb.log"
            exit 1
        fi
        sleep 0.1
    done
    # Another server may have answered on that display.
    sleep 0.2
    if ! kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
        echo "display $display is taken:"
        cat "$state/xvfb.log"
        exit 1
    fi
    if command -v openbox >/dev/null; then
        DISPLAY=$display setsid openbox >"$state/openbox.log" 2>&1 </dev/null &
        echo $! >"$state/openbox.pid"
    fi
    echo "$display" >"$state/display"
    ;;
stop)
    for name in openbox xvfb; do
        if [ -f "$state/$name.pid" ]; then
            kill "$(cat "$state/$name.pid")" 2>/dev/null || true
            rm -f "$state/$name.pid"
        fi
    done
    rm -f "$state/display"
    rm -rf "$state/template"
    ;;
esac
