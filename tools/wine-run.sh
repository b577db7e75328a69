#!/bin/bash
# Runs one cross-built program under Wine: the crosscompiling emulator of the win32 and win64
# builds, so `ctest --test-dir build/win64` works by hand as it does under tools/test.sh.
# It brings what a run needs: the Wine environment and prefix, a running wineserver (started
# apart, so ctest never waits on Wine's background processes), and an X display (a private
# Xvfb when there is none, which ends by itself once no program has used it for a while).
# usage: wine-run.sh win64|win32 PROGRAM [args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KOR_WINE_ARCH=$1
shift
. "$here/wine-env.sh"
bash "$here/make-wineprefix.sh" >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  display=:57
  # A socket left by an Xvfb that is gone (the machine restarted, /tmp kept) is not a display.
  lock=/tmp/.X${display#:}-lock
  if [ -e "$lock" ] && ! kill -0 "$(tr -d ' ' <"$lock")" 2>/dev/null; then
    rm -f "$lock" "/tmp/.X11-unix/X${display#:}"
  fi
  if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
    (setsid Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -terminate 60 >/dev/null 2>&1 &)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  fi
  export DISPLAY=$display
fi
# A wineserver that outlives this run (for the next test program, and gone a minute after the
# last one: its desktop process holds the display); its output must not hold ctest's pipe.
"$KOR_WINESERVER" -p60 >/dev/null 2>&1 </dev/null || true
# Not exec'd: a program that ends without a word (Wine could not start it, or it died before its
# first line) is named here with its exit code, which ctest would not show.
# Without address space randomisation: Wine maps the shared user data at the one address
# Windows gives it, and a library or stack the kernel placed there at random fails the start
# ("failed to map the shared user data", exit code 1, about one start in a thousand).
status=0
setarch "$(uname -m)" -R "$KOR_WINE" "$@" || status=$?
[ $status -eq 0 ] || echo "wine-run.sh: $(basename "$1") ended with exit code $status" >&2
exit $status
