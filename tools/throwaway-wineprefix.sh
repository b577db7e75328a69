#!/bin/bash
# A Wine prefix for one test run, at $WINEPREFIX: `make` creates it fresh and starts its
# wineserver and background services apart from the caller (so a ctest that runs a program
# there is not kept waiting by them on its output pipe); `remove` ends everything running in it
# and deletes it. Never point it at a prefix other tests share.
# usage: throwaway-wineprefix.sh make|remove
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
case "${1:-}" in
make)
  "$KOR_WINESERVER" -k >/dev/null 2>&1 || true
  bash "$here/make-wineprefix.sh" --fresh
  "$KOR_WINESERVER" -p >/dev/null 2>&1 </dev/null
  (unset DISPLAY; "$KOR_WINE" wineboot >/dev/null 2>&1 </dev/null)
  # The same for the desktop process that the first window starts, when there is a display.
  if [ -n "${DISPLAY:-}" ]; then "$KOR_WINE" rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null; fi
  ;;
remove)
  "$KOR_WINESERVER" -k >/dev/null 2>&1 || true
  "$KOR_WINESERVER" -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  ;;
*)
  echo "usage: $0 make|remove" >&2
  exit 2
  ;;
esac
