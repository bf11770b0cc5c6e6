#!/bin/sh
# Starts (prefix + persistent wineserver) or stops the Wine session of a test run.
# The daemons Wine leaves running must not hold the test runner's output
# pipes open, so everything they print goes to a file beside the prefix.
: "${WINEPREFIX:=${ZVXPP_WINEPREFIX:?}}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log="${WINEPREFIX}.session.log"
wine=wine64
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
# Debian's wine64 package keeps wineserver out of PATH.
server=wineserver
command -v wineserver >/dev/null 2>&1 || server=/usr/lib/wine/wineserver
case "$1" in
  start)
    mkdir -p "$(dirname "$WINEPREFIX")"
    "$server" -p </dev/null >"$log" 2>&1
    # On a busy machine the first start of a new prefix may fail at once:
    # try a few times before giving up.
    for attempt in 1 2 3; do
      "$wine" wineboot -i </dev/null >>"$log" 2>&1 && exit 0
      echo "wineboot failed (attempt $attempt)" >>"$log"
      sleep 3
    done
    cat "$log"
    exit 1
    ;;
  stop)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
