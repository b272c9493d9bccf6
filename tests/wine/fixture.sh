#!/bin/sh
# The wine tests' shared parts, made once per test run in a state folder:
#   fixture.sh <state> prefix       a wine prefix initialised once, the template every test links
#   fixture.sh <state> stop         removes the template
# Exits 77 (skipped) when wine is missing.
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
stop)
    rm -rf "$state/template"
    ;;
esac
