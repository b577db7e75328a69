#!/bin/bash
# Runs a cross-built test tree under Wine with ANSI code page 1251 and with 1252, in one ctest
# run: every Windows test is registered once per page (tests/CMakeLists.txt), in a Wine prefix
# of that page's own, so the long serial chain of one page (the demo stories, the restart)
# overlaps the other's tests. KOR_CODE_PAGES="1251" or "1252" runs only that page's tests.
# Runs inside an X server (the program creates windows): tools/test.sh starts it under xvfb-run.
# usage: run-wine-tests.sh win64|win32 BUILD_DIR [ctest args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KOR_WINE_ARCH=$1
build=$2
shift 2
. "$here/wine-env.sh"
pages=()
select=()
for cp in 1251 1252; do
  if [[ " ${KOR_CODE_PAGES:-1251 1252} " == *" $cp "* ]]; then pages+=("$cp"); else select+=(-LE "cp$cp"); fi
done
if [ ${#pages[@]} = 0 ]; then
  echo "run-wine-tests.sh: KOR_CODE_PAGES names neither 1251 nor 1252: ${KOR_CODE_PAGES:-}" >&2
  exit 2
fi
stop_wineservers() {
  for cp in "${pages[@]}"; do (export KOR_CODE_PAGE=$cp; . "$here/wine-env.sh"; "$KOR_WINESERVER" -k >/dev/null 2>&1) || true; done
}
trap stop_wineservers EXIT
for cp in "${pages[@]}"; do KOR_CODE_PAGE=$cp bash "$here/wine-start.sh"; done
echo "=== $KOR_WINE_ARCH tests under Wine, ANSI code page(s) ${pages[*]}"
status=0
# Twice as many jobs as cores: most of a Windows test's time under Wine is spent waiting (for the
# wineserver, for windows, for another process), and the demo stories and the restart hold one
# job each for minutes. (Measured on 2 cores, both pages: 9.8 min with 2 jobs, 5.1 with 4.)
# ctest itself lists the tests of every program under Wine: in the first page's prefix, which is
# running already, rather than one of its own.
KOR_CODE_PAGE=${pages[0]} ctest --test-dir "$build" --output-on-failure -j"$(( $(nproc) * 2 ))" "${select[@]}" "$@" ||
  status=$?
if [ $status -ne 0 ]; then
  # Keep the whole output of the failed run, which the next run would overwrite.
  kept="$build/failed-tests/$(date -u +%Y%m%dT%H%M%SZ)-cp$(IFS=-; echo "${pages[*]}")"
  mkdir -p "$kept"
  cp "$build"/Testing/Temporary/LastTest*.log "$kept/" 2>/dev/null || true
  echo "=== output of the failed run kept in $kept" >&2
  exit $status
fi
