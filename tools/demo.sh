#!/bin/bash
# The demo: builds setup.exe and the demo product (examples/demo, assembled in the build tree
# with setup.exe beside its description, as a product is shipped) and runs it under Wine, in a
# Wine prefix of its own.
#  - With a display ($DISPLAY set) it opens the wizard and you drive it yourself.
#  - Without one it plays the product's story under Xvfb, in the description's language
#    (English) and in the other (Russian): a full installation, its uninstallation, a custom
#    installation with a subsystem unticked, an addition and a removal, an uninstallation. A
#    driver (tests/e2e/DemoStoryMain.cpp) clicks and types on the real windows from outside the
#    process; every page, dialog and message is photographed into build/demo-run/shots/ and
#    what each run left on the machine is printed and kept in build/demo-run/report.txt.
#  - Given a directory, it runs setup.exe on that directory instead; without a display every
#    window it shows is photographed and answered with Enter.
# usage: tools/demo.sh [DESCRIPTION_DIR] [setup.exe arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--inner" ]; then   # inside the X server: TAG PRODUCT_DIR SHOT_DIR [english]
  tag=$2; product=$3; shots=$4; english=${5:-}
  signal=$root/build/demo-run/signal-$tag
  rm -rf "$signal"; mkdir -p "$signal"
  winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
  "$KOR_WINE" "$root/build/$KOR_WINE_ARCH/tests/e2e/demo_story.exe" "$(winpath "$product")" "$(winpath "$signal")" \
    "$tag" $english & pid=$!
  while kill -0 $pid 2>/dev/null; do
    if [ -f "$signal/ready.txt" ]; then
      while read -r _ name; do
        name=${name%$'\r'}
        [ -e "$signal/done-$name" ] && continue
        import -window root "$shots/$name.png"
        touch "$signal/done-$name"
      done < "$signal/ready.txt"
    fi
    sleep 0.1
  done
  wait $pid
  exit
fi

cd "$root"
start=$SECONDS
src=${1:-}
shift || true

if [ "$(id -u)" = 0 ]; then bash tools/setup-machine.sh; else sudo bash tools/setup-machine.sh; fi

# The shipped build is i686; a machine that cannot execute 32-bit code runs the x86_64 build.
if bash tools/can-run-32bit.sh; then arch=win32; else arch=win64; fi
cmake --preset $arch >/dev/null
cmake --build build/$arch -j"$(nproc)" --target setup demo_product demo_story
product=$root/build/$arch/demo
export KOR_WINE_ARCH=$arch
# A prefix of its own: what the demo installs must not reach the test suite's prefix.
export WINEPREFIX=$root/build/wineprefix-demo-$arch
. tools/wine-env.sh
bash tools/make-wineprefix.sh
# On a person's desktop its window manager takes the windows; under Xvfb, which has none, Wine
# keeps them itself (see make-wineprefix.sh).
"$KOR_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$([ -n "${DISPLAY:-}" ] && echo Y || echo N)" /f \
  >/dev/null 2>&1

run=$root/build/demo-run
rm -rf "$run"
mkdir -p "$run/shots"
# Wine takes TEMP from the prefix's registry: the log lands in the prefix's temporary folder.
log=$(ls -d "$WINEPREFIX"/drive_c/users/*/Temp | head -1)/korinst.log

if [ -z "$src" ] && [ -z "${DISPLAY:-}" ]; then
  # The story, once per language: the Russian copy of the product differs only in its
  # description's [Language].
  cp -r "$product" "$run/work-en"
  cp -r "$product" "$run/work-ru"
  sed -i 's/^Language=English/Language=Russian/' "$run/work-ru/setup.idf"
  # Without a window manager nobody draws title bars: let Wine draw them itself meanwhile.
  "$KOR_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  trap '"$KOR_WINE" reg delete "HKCU\Software\Wine\X11 Driver" /v Decorated /f >/dev/null 2>&1 || true; "$KOR_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  status=0
  for run_lang in en:en_US.UTF-8:english ru:ru_RU.UTF-8:; do
    IFS=: read -r tag locale english <<<"$run_lang"
    # Each language under its own ANSI code page (1252, 1251), as its users' machines have.
    "$KOR_WINESERVER" -k >/dev/null 2>&1 || true
    LANG=$locale LC_ALL=$locale xvfb-run -a -s "-screen 0 1024x768x24" \
      bash "$0" --inner "$tag" "$run/work-$tag" "$run/shots" $english | tee -a "$run/report.txt" || status=1
  done
  echo
  echo "=== $(ls "$run/shots" | wc -l) screenshots in $run/shots/, the report in $run/report.txt"
  echo "=== the demo took $((SECONDS - start)) s"
  exit $status
fi

mkdir -p "$run/work"
cp -r "${src:-$product}"/. "$run/work/"
before=$(stat -c %s "$log" 2>/dev/null || echo 0)
# A description directory of one's own may come without the installer.
exe=$run/work/setup.exe
[ -f "$exe" ] || exe=$root/build/$arch/src/app/setup.exe
echo "=== running setup.exe ($arch) in $run/work"
if [ -n "${DISPLAY:-}" ]; then
  (cd "$run/work" && "$KOR_WINE" "$exe" "$@") || true
else
  xvfb-run -a -s "-screen 0 1024x768x24" bash tools/screenshot-run.sh "$run/shots" "$run/work" "$KOR_WINE" "$exe" "$@"
  for f in "$run"/shots/*.png; do [ -e "$f" ] && echo "screenshot: $f"; done; true
fi
echo "=== what this run wrote to $log"
tail -c +$((before + 1)) "$log" | tr -d '\r' | iconv -f CP1251 -t UTF-8
