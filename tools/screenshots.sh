#!/bin/bash
# Photographs every page of the wizard, its directory dialog and its final message, in Russian
# and in English, under Xvfb: a driver (tests/e2e/WizardShots.cpp) steps through the pages
# of a new installation (with a partly ticked group on the selection page), of adding and
# removing subsystems, and of a forced uninstallation, and this script takes a picture of
# the screen whenever the driver asks. Pictures go to OUT_DIR (default build/screenshots, or
# build/screenshots-DPI at another DPI).
# KOR_SHOT_DPI (default 96) is the screen's DPI Wine reports (144 is the 150% setting);
# KOR_SHOT_SETUP names another setup.exe to photograph (a variant of the build's, to compare).
# usage: [KOR_SHOT_DPI=144] tools/screenshots.sh [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--inner" ]; then   # inside the X server: LANG_TAG OUT BUILD
  tag=$2; out=$3; build=$4
  work=$out/work-$tag; signal=$out/signal-$tag
  winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
  for scenario in new maintenance uninstall; do
    rm -rf "$signal"; mkdir -p "$signal"
    # The new installation really installs: an earlier run's directory would be questioned.
    [ $scenario = new ] && rm -rf "$WINEPREFIX/drive_c/Demo System"
    setup_type=0; [ $scenario = uninstall ] && setup_type=1
    sed "s/^SetupType=.*/SetupType=$setup_type\r/" "$work/setup.idf.in" > "$work/setup.idf"
    "$KOR_WINE" "$build/tests/e2e/wizard_shots.exe" "$(winpath "${KOR_SHOT_SETUP:-$build/src/app/setup.exe}")" "$(winpath "$work")" \
      "$(winpath "$signal")" $scenario & pid=$!
    while kill -0 $pid 2>/dev/null; do
      if [ -f "$signal/ready.txt" ]; then
        while read -r _ name; do
          name=${name%$'\r'}
          [ -e "$signal/done-$name" ] && continue
          import -window root "$out/$name.png"
          echo "screenshot $out/$name.png"
          touch "$signal/done-$name"
        done < "$signal/ready.txt"
      fi
      sleep 0.2
    done
    wait $pid || echo "the $scenario run did not reach every page (see above)"
  done
  exit 0
fi

dpi=${KOR_SHOT_DPI:-96}
default_out=$root/build/screenshots; [ "$dpi" = 96 ] || default_out=$default_out-$dpi
out=$(realpath -m "${1:-$default_out}")
cd "$root"
if bash tools/can-run-32bit.sh; then arch=win32; else arch=win64; fi
cmake --preset $arch >/dev/null
cmake --build build/$arch -j2 --target setup wizard_shots
export KOR_WINE_ARCH=$arch
# A prefix of its own: the runs install into it, and nothing of that may reach the tests.
export WINEPREFIX=$root/build/wineprefix-shots-$arch
. tools/wine-env.sh
bash tools/make-wineprefix.sh
mkdir -p "$out"
rm -f "$out"/*.png

# The description: a group (Viewer) whose members can be ticked apart, and archives of a few
# hundred kilobytes so the sizes show.
write_description() {   # DIR LANGUAGE SYSTEM_FULL_NAMES...
  local dir=$1 language=$2
  mkdir -p "$dir"
  python3 - "$dir" <<'PY'
import sys, zipfile, os
for name, size in (("core.zip", 2_400_000), ("viewer.zip", 1_300_000), ("samples.zip", 800_000), ("tools.zip", 500_000)):
    with zipfile.ZipFile(os.path.join(sys.argv[1], name), "w") as z:
        z.writestr("data.bin", os.urandom(size))
PY
  {
    printf 'IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=%s\r\n[Params]\r\nSystem name=Demo System\r\n' "$language"
    printf 'System path=C:\\Demo System\r\nProgram Group=Demo System\r\nCompany Name=Demo Software\r\n'
    printf 'Company URL=www.demo.example\r\nSetupType=0\r\n'
    printf '[SubSystems]\r\nCore=1\r\nViewer=2\r\nSamples=3\r\nDocs=5\r\nTools=4\r\n'
    printf '[Core]\r\nShort name=Core\r\nFull name=%s\r\nArchive=core.zip\r\n' "$3"
    printf '[Viewer]\r\nShort name=Viewer\r\nFull name=%s\r\nArchive=viewer.zip\r\n' "$4"
    printf '[Samples]\r\nShort name=Samples\r\nFull name=%s\r\nParent=2\r\nViewParent=2\r\nArchive=samples.zip\r\n' "$5"
    printf '[Docs]\r\nShort name=Docs\r\nFull name=%s\r\nParent=2\r\nViewParent=2\r\n' "$6"
    printf '[Tools]\r\nShort name=Tools\r\nFull name=%s\r\nDepend=1\r\nArchive=tools.zip\r\n' "$7"
  } > "$dir/setup.idf.in"
}
write_description "$out/work-ru" Russian "Ядро системы: настройки и общие файлы" "Просмотр данных" \
  "Примеры данных для просмотра" "Документация" "Утилиты командной строки"
iconv -f UTF-8 -t CP1251 "$out/work-ru/setup.idf.in" > "$out/work-ru/x" && mv "$out/work-ru/x" "$out/work-ru/setup.idf.in"
printf 'ЛИЦЕНЗИОННОЕ СОГЛАШЕНИЕ\r\n\r\nНастоящее соглашение заключается между вами и автором программы.\r\n' |
  iconv -f UTF-8 -t CP1251 > "$out/work-ru/licence.txt"
write_description "$out/work-en" English "The core of the system: settings and shared files" "A viewer for the data" \
  "Sample data for the viewer" "Documentation" "Command-line tools"
printf 'LICENCE AGREEMENT\r\n\r\nThis agreement is made between you and the author of the program.\r\n' > "$out/work-en/licence.txt"
touch "$out/work-en/english"

# Without a window manager Wine leaves the title bars to nobody: let it draw them itself
# while the pictures are taken.
"$KOR_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# Set on every run, so a run at 96 after one at 144 is at 96 again.
"$KOR_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
trap '"$KOR_WINE" reg delete "HKCU\Software\Wine\X11 Driver" /v Decorated /f >/dev/null 2>&1 || true; "$KOR_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
for lang in ru:ru_RU.UTF-8 en:en_US.UTF-8; do
  LANG=${lang#*:} LC_ALL=${lang#*:} xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$0" --inner "${lang%%:*}" "$out" "$root/build/$arch"
  "$KOR_WINESERVER" -k >/dev/null 2>&1 || true
done
ls "$out"/*.png
