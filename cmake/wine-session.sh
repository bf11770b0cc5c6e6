#!/bin/sh
# Starts (prefix + persistent wineserver) or stops the Wine session of a test run.
: "${WINEPREFIX:=${ZVXPP_WINEPREFIX:?}}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$1" in
  start)
    wineserver -p
    if [ -x /usr/lib/wine/wine64 ]; then /usr/lib/wine/wine64 wineboot -i; else wine64 wineboot -i; fi
    ;;
  stop)
    wineserver -k || true
    ;;
esac
