# What the packaging checks share; sourced by them.

# Exits 77 (skipped) unless every tool is installed; the first argument names the Debian
# packages that bring them.
need_tools() {
    packages=$1
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: needs $tool ($packages)"
            exit 77
        fi
    done
}

# Fails unless the sorted file list $1 is the expected one ($expected), showing the difference.
same_files() {
    LC_ALL=C sort "$expected" >"$work/expected"
    if ! diff -u "$work/expected" "$1"; then
        echo "FAIL: $2 holds other files than expected (- missing, + unexpected)"
        exit 1
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
