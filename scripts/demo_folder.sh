# What the demo's temporary folder holds of the demo itself, and its clean-up at the end, which
# keeps whatever the user made there. Sourced by scripts/demo.sh.
#
# The demo's own: its settings (config/), the service's log, the demo register (register/demo.gvb
# with its journal files) and, in the register's picture folder, the record pictures
# (<auction ID>_<n>[_<k>].jpg/png/gif) and the save's list files. Everything else, a register made
# with 新規作成, a CSV or PDF file, a backup, or a register inside the picture folder, is the
# user's and stays; the folder is removed only when nothing of the user's is left in it.

# remove_demo_files FOLDER: removes the demo's own files from FOLDER, then the folders left
# empty; prints what was kept, if anything, and returns 0 either way.
remove_demo_files() {
    local work=$1
    [ -d "$work" ] || return 0
    rm -rf "$work/config"
    rm -f "$work/service.log"
    rm -f "$work/register/demo.gvb" "$work/register/demo.gvb-journal" \
        "$work/register/demo.gvb-wal" "$work/register/demo.gvb-shm"
    if [ -d "$work/register/demo" ]; then
        find "$work/register/demo" -maxdepth 1 -type f \( \
            -regextype posix-extended -regex '.*/[^/]+_[1-3](_[0-9]+)?\.(jpg|jpeg|png|gif)' \
            -o -name '.gavelo-save-*' \) -delete
    fi
    find "$work" -depth -mindepth 1 -type d -empty -delete
    if rmdir "$work" 2>/dev/null; then
        return 0
    fi
    echo "The files you made in the demo's folder were kept: $work"
    (cd "$work" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./|    |' | sort)
    return 0
}
