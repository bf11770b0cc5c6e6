#!/bin/sh
# Starts (prefix + persistent wineserver) or stops the Wine session of a test run.
# The daemons Wine leaves running must not hold the test runner's output
# pipes open, so everything they print goes to a file beside the prefix.
: "${WINEPREFIX:=${ZVXPP_WINEPREFIX:?}}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log="${WINEPREFIX}.session.log"
wine=wine64
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
case "$1" in
  start)
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineserver -p </dev/null >"$log" 2>&1
    "$wine" wineboot -i </dev/null >>"$log" 2>&1
    status=$?
    [ $status -eq 0 ] || cat "$log"
    exit $status
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
