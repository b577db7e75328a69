#!/bin/bash
# Checks the shipped Windows programs as Windows loads them: each carries an application
# manifest, and its import table names only KnownDLLs. A library outside that list (comctl32,
# version, a mingw runtime DLL) is looked for beside the program first, where anyone who can
# write to a Downloads folder or a share could put one, and would run before the program's first
# line; such libraries are loaded by the program itself, from the system directory.
# usage: check-imports.sh BUILD_DIR | PROGRAM.exe...
#   BUILD_DIR: checks its setup.exe, setupcheck.exe and zidaveru.exe.
set -euo pipefail

# The KnownDLLs that every Windows from 7 to 11 lists (HKLM\SYSTEM\CurrentControlSet\Control\
# Session Manager\KnownDLLs); kernel32 and ntdll are always mapped from the system.
known='kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|msvcrt|shlwapi|comdlg32|imm32|rpcrt4|ws2_32|psapi|setupapi'

if [ $# -eq 1 ] && [ -d "$1" ]; then
  set -- "$1/src/app/setup.exe" "$1/src/setupcheck/setupcheck.exe" "$1/examples/uninstaller/zidaveru.exe"
fi
[ $# -gt 0 ] || { echo "usage: $0 BUILD_DIR | PROGRAM.exe..." >&2; exit 2; }

failed=0
for exe in "$@"; do
  # The x86_64 objdump reads both PE formats; the i686 one only its own.
  headers=$(LC_ALL=C x86_64-w64-mingw32-objdump -p "$exe") || { echo "$exe: not readable" >&2; failed=1; continue; }
  dlls=$(echo "$headers" | sed -n 's/.*DLL Name: //p')
  bad=$(echo "$dlls" | grep -viE "^($known)\.dll$" || true)
  if [ -n "$bad" ]; then
    echo "$exe imports libraries that are not KnownDLLs: $(echo $bad)" >&2
    failed=1
  fi
  # RT_MANIFEST (0x18) among the types, the first level of the resource tree.
  resources=$(echo "$headers" | sed -n '/Resource Directory section/,$p')   # whole: no early-closing grep in a pipe
  if ! [[ $resources =~ (^|$'\n')[0-9a-f]+\ \ \ Entry:\ ID:\ 0x000018, ]]; then
    echo "$exe carries no application manifest" >&2
    failed=1
  fi
  [ -z "$bad" ] && [ "$failed" = 0 ] && echo "$exe: manifest, imports only KnownDLLs: $(echo $dlls)"
done
exit $failed
