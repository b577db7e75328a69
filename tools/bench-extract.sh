#!/bin/bash
# Builds and runs the extraction step benchmark (see bench/ExtractBench.cpp): the installer's
# extraction step against the bare reader and a file-creation floor, natively and with the
# Windows builds of the same benchmark under 32-bit Wine (where the machine runs 32-bit code)
# and 64-bit Wine. Uses a few GB of disk under the build directory and removes it at the
# end (each run extracts into a folder of its own; they are removed natively afterwards).
# Usage: tools/bench-extract.sh [FILES [FOLDERS [ROUNDS]]]   (default 20000 files in 2221 folders,
# best of 3 rounds); KOR_BENCH_WINE="win32 win64" (the default) chooses the Wine runs, "" none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=${1:-20000}
folders=${2:-2221}
rounds=${3:-3}
cmake --preset bench >/dev/null
cmake --build build/bench -j2 --target extract_bench
echo "=== native"
build/bench/bench/extract_bench "$root/build/bench/extractwork" "$files" "$folders" "$rounds"
for arch in ${KOR_BENCH_WINE-win32 win64}; do
  if [ "$arch" = win32 ] && ! bash tools/can-run-32bit.sh >/dev/null 2>&1; then
    echo "=== win32 Wine: skipped, this machine cannot run 32-bit code"
    continue
  fi
  if [ "$arch" = win64 ] && [ ! -x /usr/lib/wine/wine64 ]; then
    echo "=== win64 Wine: skipped, no 64-bit Wine"
    continue
  fi
  cmake --preset "$arch" -B "build/$arch-bench" -DKOR_BENCH=ON -DKOR_TESTS=OFF >/dev/null
  cmake --build "build/$arch-bench" -j2 --target extract_bench
  (
    export KOR_WINE_ARCH=$arch
    . tools/wine-env.sh
    bash tools/make-wineprefix.sh >/dev/null
    "$KOR_WINESERVER" -p >/dev/null 2>&1 || true
    "$KOR_WINE" cmd /c exit >/dev/null 2>&1
    trap '"$KOR_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
    echo "=== $arch Wine"
    rm -rf "build/$arch-bench/extractwork"
    KOR_BENCH_KEEP=1 "$KOR_WINE" "build/$arch-bench/bench/extract_bench.exe" \
      "Z:${root//\//\\}\\build\\$arch-bench\\extractwork" "$files" "$folders" "$rounds"
    rm -rf "build/$arch-bench/extractwork"  # natively: far faster than under Wine
  )
done
