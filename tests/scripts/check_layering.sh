#!/usr/bin/env bash
# The walls between the libraries: only the window libraries (src/windows/) may include a window
# header or a Qt Widgets class or link with them, and only the store (src/store/) may speak
# SQLite. Prints each file that crosses a wall and fails if there is one.
# Usage: check_layering.sh <src folder>
set -uo pipefail
src=${1:?usage: check_layering.sh <src folder>}
cd "$src" || exit 2
failures=0

# A non-window library that includes a window header, or a widget, needs a display to build
# and test.
while IFS= read -r hit; do
    echo "a library without windows includes a window header: $hit"
    failures=$((failures + 1))
done < <(grep -rnE --include='*.cpp' --include='*.h' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](windows/|QtWidgets|QWidget|QApplication|QMainWindow|QDialog|QMessageBox)' \
    --exclude-dir=windows .)

# Nor is one linked with Qt Widgets or a window library (the program itself, made in src/, is).
while IFS= read -r hit; do
    echo "a library without windows links widgets or a window library: $hit"
    failures=$((failures + 1))
done < <(grep -rnE --include='CMakeLists.txt' '(Qt6?::Widgets|\bwindows_[a-z_]+)' --exclude-dir=windows . |
    grep -vE '^\./CMakeLists\.txt:|^[^:]+:[0-9]+:[[:space:]]*#')

# SQL over the record file lives in the store.
while IFS= read -r hit; do
    echo "SQLite used outside the store: $hit"
    failures=$((failures + 1))
done < <(grep -rnE --include='*.cpp' --include='*.h' '(\bsqlite3_[a-z_]+[[:space:]]*\(|#[[:space:]]*include[[:space:]]*[<"]sqlite3\.h)' . |
    grep -v '^\./store/')

if [ "$failures" -ne 0 ]; then
    echo "$failures crossing(s) of a library wall"
    exit 1
fi
echo "the library walls hold"
