#!/bin/bash
# Makes the Wine prefix ($WINEPREFIX, default the build tree's) when it is missing and starts its
# background processes with their output on /dev/null: a persistent wineserver, the services of
# the first program, the desktop process of the first window. Started by a test program instead,
# they would inherit its output pipe and ctest would wait for them after the test had ended.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
bash "$here/make-wineprefix.sh"
"$KOR_WINESERVER" -p >/dev/null 2>&1 </dev/null || true   # already running is fine
"$KOR_WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
"$KOR_WINE" rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null || true
# A program that stays until the wineserver is stopped keeps the desktop: Wine ends the desktop's
# process a second after the last program leaves it, and a test that starts just then waits, at
# times for half a minute, for it to go and come back. (A console program: it shows nothing.)
("$KOR_WINE" ping -n 4000000 127.0.0.1 >/dev/null 2>&1 </dev/null &)
