#!/bin/bash
# Creates the Wine prefix the tests and the demo run in, without any prompt and without a
# display. Does nothing when the prefix is already there (pass --fresh to rebuild).
# Runs that start together on a fresh tree (parallel ctest jobs) take turns on a lock: one
# makes the prefix, the others wait for it and find it ready.
# Booting a prefix takes half a minute and more; the suite uses several (one per code page, the
# story's, the restart's), so one is booted once per tree ($KOR_PRISTINE_PREFIX, never run in)
# and every prefix starts as a copy of it: the system's libraries and assemblies (over a
# gigabyte that Wine never writes to) as hard links, everything else as real copies.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
# What .kor-ready holds in a prefix made as this script makes it; a prefix made otherwise (by an
# older version) is made again.
version="2 unmanaged windows"
ready() { [ "$(cat "$1/.kor-ready" 2>/dev/null)" = "$version" ]; }
if [ "${1:-}" != "--fresh" ] && ready "$WINEPREFIX"; then exit 0; fi
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ "${1:-}" = "--fresh" ]; then rm -rf "$WINEPREFIX"; fi
if ready "$WINEPREFIX"; then exit 0; fi
rm -rf "$WINEPREFIX"

pristine=$KOR_PRISTINE_PREFIX
exec 8>"$pristine.lock"
flock 8
if ! ready "$pristine"; then
  rm -rf "$pristine"
  ( export WINEPREFIX=$pristine; unset DISPLAY; "$KOR_WINE" wineboot -i >/dev/null 2>&1; "$KOR_WINESERVER" -w )
  # Debian's Wine does not load its own fonts from /usr/share/wine/fonts: dialog sizes would
  # change between machines. Put them into C:\windows\Fonts.
  cp /usr/share/wine/fonts/*.ttf "$pristine/drive_c/windows/Fonts/"
  # Desktop, Documents... are symlinks to $HOME: make them real folders inside the prefix, so
  # shortcuts and files never land in the home directory.
  for l in "$pristine"/drive_c/users/*/*; do
    if [ -L "$l" ]; then rm "$l"; mkdir "$l"; fi
  done
  # The prefixes run under Xvfb, where no window manager answers: Wine would wait two seconds
  # for one each time a window it lets one manage is hidden or shown again (the wizard when the
  # copying starts, the progress window, message boxes). Wine manages its windows itself
  # instead, and draws their frames as it does without a window manager anyway. (The demo on a
  # person's desktop hands its windows to the window manager there: tools/demo.sh.)
  ( export WINEPREFIX=$pristine; unset DISPLAY
    "$KOR_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1; "$KOR_WINESERVER" -w )
  echo "$version" > "$pristine/.kor-ready"
fi
flock -u 8

rm -rf "$WINEPREFIX.new"
cp -a --link "$pristine" "$WINEPREFIX.new"
windows=$WINEPREFIX.new/drive_c/windows
while IFS= read -r -d '' file; do
  cp -p "$file" "$file.kor-copy" && mv -f "$file.kor-copy" "$file"
done < <(find "$WINEPREFIX.new" \( -path "$windows/system32" -o -path "$windows/syswow64" -o -path "$windows/winsxs" \) \
  -prune -o -type f -print0)
mv "$WINEPREFIX.new" "$WINEPREFIX"
echo "Wine prefix ready: $WINEPREFIX ($("$KOR_WINE" --version))"
