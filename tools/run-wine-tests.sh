#!/bin/bash
# Runs a cross-built test tree under Wine, once with ANSI code page 1251 and once with 1252
# (KOR_CODE_PAGES="1251" or "1252" runs only that one).
# Runs inside an X server (the program creates windows): tools/test.sh starts it under xvfb-run.
# usage: run-wine-tests.sh win64|win32 BUILD_DIR [ctest args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KOR_WINE_ARCH=$1
build=$2
shift 2
. "$here/wine-env.sh"
bash "$here/wine-start.sh"
trap '"$KOR_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
jobs=$(nproc)
for acp in 1251:ru_RU.UTF-8 1252:en_US.UTF-8; do
  [[ " ${KOR_CODE_PAGES:-1251 1252} " == *" ${acp%%:*} "* ]] || continue
  lang=${acp#*:}
  echo "=== $KOR_WINE_ARCH tests under Wine, ANSI code page ${acp%%:*} (LANG=$lang)"
  status=0
  LANG=$lang LC_ALL=$lang KOR_EXPECT_ACP=${acp%%:*} ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
  if [ $status -ne 0 ]; then
    # Keep the whole output of the failed run, which the next run would overwrite.
    kept="$build/failed-tests/$(date -u +%Y%m%dT%H%M%SZ)-cp${acp%%:*}"
    mkdir -p "$kept"
    cp "$build"/Testing/Temporary/LastTest*.log "$kept/" 2>/dev/null || true
    echo "=== output of the failed run kept in $kept" >&2
    exit $status
  fi
done
