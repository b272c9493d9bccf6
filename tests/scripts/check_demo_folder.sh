#!/usr/bin/env bash
# The demo's clean-up: the demo's own files go, every file the user made in the folder stays and
# is named, and a folder left with nothing of the user's goes whole.
# Usage: check_demo_folder.sh <scripts/demo_folder.sh>
set -uo pipefail
source "$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The demo as scripts/demo.sh leaves it, plus a save of the user's into the demo register.
make_demo() {
    local work=$1
    mkdir -p "$work/config/Gavelo" "$work/register/demo"
    echo conf >"$work/config/Gavelo/Gavelo.conf"
    echo '{}' >"$work/config/Gavelo/registry.json"
    echo log >"$work/service.log"
    for f in demo.gvb demo.gvb-journal demo/s100000001_1.jpg demo/s100000001_2.jpg \
        demo/s100000002_1_2.jpg demo/m-001_3.png demo/s100000003_1.gif demo/.gavelo-save-s1.list \
        demo/.gavelo-save-s1.list.lock; do
        echo x >"$work/register/$f"
    done
}

# Nothing of the user's: the folder goes, and nothing is said.
work=$root/plain
make_demo "$work"
said=$(remove_demo_files "$work")
[ ! -e "$work" ] || fail "the demo's folder stayed: $(cd "$work" && find . | tr '\n' ' ')"
[ -z "$said" ] || fail "said something with nothing kept: $said"

# The user's files stay where they were, and are named; the demo's go.
work=$root/kept
make_demo "$work"
mkdir -p "$work/register/mine" "$work/register/demo/own/own"
user_files=(register/mine.gvb register/mine/mine_1.jpg register/demo.csv register/レポート.pdf
    backup.zip register/demo/notes.txt register/demo/own.gvb register/demo/own/own/own_1.jpg)
for f in "${user_files[@]}"; do
    echo mine >"$work/$f"
done
said=$(remove_demo_files "$work")
for f in "${user_files[@]}"; do
    [ -f "$work/$f" ] || fail "the user's $f was removed"
    grep -qxF "    $f" <<<"$said" || fail "the kept $f is not named: $said"
done
grep -qF "The files you made in the demo's folder were kept: $work" <<<"$said" ||
    fail "the folder kept is not named: $said"
left=$(cd "$work" && find . -mindepth 1 -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "${user_files[@]}" | sort)
[ "$left" = "$expected" ] || fail "left in the folder: $left"
[ ! -e "$work/config" ] || fail "the demo's settings stayed"
[ ! -e "$work/register/demo.gvb" ] || fail "the demo register stayed"

# A folder already gone (removed by hand) is no error.
remove_demo_files "$root/gone" || fail "a folder already gone failed the clean-up"

if [ "$failed" = 0 ]; then
    echo "PASS: the demo's clean-up"
fi
exit "$failed"
