#!/bin/bash
# Checks the export tables of the subsystem libraries a 32-bit build made: the test libraries
# and the demo product's libraries (see check-exports.sh).
# usage: check-libraries.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
older="SetIUGRegim SetPath SetExternalParameter SetProgressCallBack SetLogCallBack SetHideProgressCallBack
       SetShowProgressCallBack SetClientNumber AskQuestions Perform SetTreePointer SetQuestionsLevel SetSessionName
       UserAbort UserResumeThread UserSuspendThread"
all="$older SetUnattended"
bash "$here/check-exports.sh" "$build/tests/libs/testlib.dll" $all
bash "$here/check-exports.sh" "$build/tests/libs/testlib_performonly.dll" Perform
bash "$here/check-exports.sh" "$build/tests/libs/testlib_older.dll" $older   # a library from before SetUnattended
for dll in "$build"/examples/demo/libs/*.dll; do
  [ -e "$dll" ] || continue
  bash "$here/check-exports.sh" "$dll" $all
done
