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
if [ "${1:-}" != "--fresh" ] && [ -f "$WINEPREFIX/.kor-ready" ]; then exit 0; fi
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ "${1:-}" = "--fresh" ]; then rm -rf "$WINEPREFIX"; fi
if [ -f "$WINEPREFIX/.kor-ready" ]; then exit 0; fi
rm -rf "$WINEPREFIX"

pristine=$KOR_PRISTINE_PREFIX
exec 8>"$pristine.lock"
flock 8
if [ ! -f "$pristine/.kor-ready" ]; then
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
  touch "$pristine/.kor-ready"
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
