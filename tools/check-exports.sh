#!/bin/bash
# Checks a subsystem library as the shipped 32-bit installer meets it: an i386 DLL whose
# exports are exactly the names given, undecorated, each returning with the stdcall clean-up
# of its argument (ret $0x4 for the exports taking one, a plain ret for the five taking none).
# usage: check-exports.sh DLL NAME...
set -euo pipefail
dll=$1
shift
fail() { echo "$dll: $*" >&2; exit 1; }
objdump=i686-w64-mingw32-objdump
# (Outputs are read whole: an early-closing grep in a pipe would fail the pipe.)
format=$($objdump -f "$dll" 2>&1 || true)
[[ $format == *"file format pei-i386"* ]] || fail "not an i386 DLL"
headers=$($objdump -p "$dll")
base=$(echo "$headers" | sed -n 's/^ImageBase[[:space:]]*//p')
# Export Address Table entries "[   3] +base[   4] 19c0 Export RVA" and names "[   3] Perform".
declare -A rva
while read -r index value; do rva[$index]=$value; done < <(echo "$headers" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-f]*\) Export RVA.*/\1 \2/p')
names=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')
actual=$(echo "$names" | awk '{print $2}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
[ "$actual" = "$expected" ] || fail "exports '$actual', expected '$expected'"
while read -r index name; do
  start=$(( 0x$base + 0x${rva[$index]} ))
  code=$($objdump -d --no-show-raw-insn --start-address=$start --stop-address=$(( start + 4096 )) "$dll")
  line=$(grep -m1 -E '^\s*[0-9a-f]+:\s+ret' <<< "$code" || true)
  [ -n "$line" ] || fail "$name: no return instruction found"
  ret=$(sed -E 's/.*\sretl?\s*//' <<< "$line")
  case $name in
    AskQuestions|Perform|UserAbort|UserSuspendThread|UserResumeThread) want="" ;;
    *) want='$0x4' ;;
  esac
  [ "$ret" = "$want" ] || fail "$name returns with 'ret $ret', expected 'ret $want'"
done <<< "$names"
echo "$dll: $# undecorated stdcall exports"
