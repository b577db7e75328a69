#!/bin/bash
# Builds everything and runs every test:
#  - the portable core natively (g++, ASan + UBSan);
#  - the shipped i686 build: always built and checked to import no mingw DLL; where the machine
#    can execute 32-bit code its tests run under 32-bit Wine, under ANSI code pages 1251
#    (LANG=ru_RU.UTF-8) and 1252 (LANG=en_US.UTF-8);
#  - the same program built for x86_64 under 64-bit Wine: with code page 1251 only beside the
#    i686 run, with both where the i686 tests cannot run.
# What waits (the native tests, the Wine tests, much of whose time is spent waiting for windows
# and processes) runs beside a build, which takes the cores they leave idle: the native tests
# beside the x86_64 build, the x86_64 Wine tests beside the i686 build. The builds run at a
# lower priority, so the tests keep the pace they have alone.
# Exits non-zero when any build or test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
t() { local s=$SECONDS; "$@"; echo "### $(( SECONDS - s )) s: $*" >&2; }

if [ "$(id -u)" = 0 ]; then t bash tools/setup-machine.sh; else t sudo bash tools/setup-machine.sh; fi

jobs=$(nproc)
build() {   # PRESET [NICENESS [TARGET...]]
  local preset=$1 niceness=${2:-0}
  shift $(($# < 2 ? $# : 2))
  cmake --preset "$preset" >/dev/null && nice -n "$niceness" cmake --build "build/$preset" -j"$jobs" ${1:+--target "$@"}
}
# The i686 build: the whole tree where its tests run; where they cannot, only what ships and what
# the checks read (the target "checked": the programs, the demo product and its package, the test
# libraries), as compiling test programs that never run there tests nothing.
build_win32() {   # [--shipped]
  if [ "${1:-}" = --shipped ]; then
    build win32 10 checked
  else
    build win32 10
  fi
  bash tools/check-imports.sh build/win32   # manifests, only KnownDLLs imported
  bash tools/check-libraries.sh build/win32   # the libraries' undecorated stdcall exports
}
run_wine_tests() {   # ARCH BUILD_DIR [CODE_PAGES]
  KOR_CODE_PAGES=${3:-1251 1252} t xvfb-run -a -s "-screen 0 1024x768x24" bash tools/run-wine-tests.sh "$1" "$2"
}

# beside NAME COMMAND...: runs the command in the background, its output kept in a file;
# finish NAME waits for it, shows that output and fails when the command failed. A build that
# fails meanwhile still waits for what runs beside it and shows its output, so nothing outlives
# this script unseen.
logs=$(mktemp -d)
declare -A beside_pid
beside() { local name=$1; shift; ( t "$@" ) >"$logs/$name" 2>&1 & beside_pid[$name]=$!; }
finish() {
  local status=0
  wait "${beside_pid[$1]}" || status=$?
  cat "$logs/$1" >&2
  unset "beside_pid[$1]"
  return $status
}
leftovers() {
  for name in "${!beside_pid[@]}"; do finish "$name" || true; done
  rm -rf "$logs"
}
trap leftovers EXIT

t build native
beside native-tests ctest --test-dir build/native --output-on-failure -j"$jobs"
t build win64 10
finish native-tests

# The shipped i686 build runs under both code pages; the x86_64 build, which shares every line
# of source, then runs once, under the Cyrillic one, to keep the suite well inside CI's time.
if bash tools/can-run-32bit.sh; then
  beside win64-tests run_wine_tests win64 build/win64 1251
  t build_win32
  finish win64-tests
  run_wine_tests win32 build/win32
else
  beside win64-tests run_wine_tests win64 build/win64
  t build_win32 --shipped
  finish win64-tests
  echo "=== this machine cannot execute 32-bit code: the shipped i686 build was built and checked, the tests ran as x86_64" >&2
fi
echo "all tests passed" >&2
