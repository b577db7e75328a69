#!/usr/bin/env bash
# Holds the line between the windows and the layers below them: only src/wizard and src/app
# show message boxes. Everything else is handed a reporter (platform/Messages.h) by its caller.
# Usage: check-message-layer.sh SRC_DIR
set -euo pipefail

src=${1:?usage: check-message-layer.sh SRC_DIR}
if [[ ! -d $src/engine || ! -d $src/platform ]]; then
    echo "check-message-layer: $src does not look like the source tree" >&2
    exit 2
fi

# A message-box call of the system, or one of the program's former process-wide message routes.
pattern='\bMessageBox(Ex|Indirect)?[AW]?[[:space:]]*\(|\b(ShowBilingualMessage|ShowPlainMessage|RouteMessage|SetMessageRoute)\b'

found=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.S' "$pattern" "$src" |
        grep -vE "^$src/(wizard|app)/" || true)
if [[ -n $found ]]; then
    echo "message boxes below the window layer (report through the caller's reporter instead):"
    echo "$found"
    exit 1
fi
echo "no message box below src/wizard and src/app"
