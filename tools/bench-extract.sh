#!/bin/bash
# Builds and runs the extraction step benchmark (see bench/ExtractBench.cpp): the installer's
# extraction step against the bare reader and a file-creation floor, natively and, when 64-bit
# Wine is there, the Windows build of the same benchmark under Wine. Uses about 600 MB of disk
# under the build directory and removes it at the end.
# Usage: tools/bench-extract.sh [FILES [FOLDERS]]   (default 20000 files in 2221 folders)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=${1:-20000}
folders=${2:-2221}
cmake --preset bench >/dev/null
cmake --build build/bench -j2 --target extract_bench
echo "=== native"
build/bench/bench/extract_bench "$root/build/bench/extractwork" "$files" "$folders"
if [ -x /usr/lib/wine/wine64 ]; then
  cmake --preset win64 -B build/win64-bench -DKOR_BENCH=ON -DKOR_TESTS=OFF >/dev/null
  cmake --build build/win64-bench -j2 --target extract_bench
  . tools/wine-env.sh
  bash tools/make-wineprefix.sh >/dev/null
  "$KOR_WINESERVER" -p >/dev/null 2>&1 || true
  "$KOR_WINE" cmd /c exit >/dev/null 2>&1
  trap '"$KOR_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  echo "=== $KOR_WINE_ARCH Wine"
  "$KOR_WINE" build/win64-bench/bench/extract_bench.exe "Z:${root//\//\\}\\build\\win64-bench\\extractwork" "$files" "$folders"
fi
