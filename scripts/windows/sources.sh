# Debian source packages for the Windows build; sourced by the scripts beside it.
#
# `apt-get source` needs deb-src entries. They are derived from the machine's own apt sources:
# every binary entry for this release's suites (the codename and its -updates/-security
# suites) is repeated with the source type, so the sources come from the same archive the
# machine already installs from. Both forms apt reads are handled: one-line entries in
# sources.list and *.list, and deb822 stanzas in *.sources.

GAVELO_DEB_SRC_FILE=/etc/apt/sources.list.d/gavelo-deb-src.sources

# Prints deb822 stanzas with "Types: deb-src" for the binary entries of this release.
derive_deb_src_stanzas() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "derive_deb_src_stanzas: no release codename" >&2; return 1; }
    local files=()
    local etc=${GAVELO_APT_ETC:-/etc/apt}
    [ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
    local f
    for f in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$GAVELO_DEB_SRC_FILE" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v codename="$codename" '
        function release_suites(list,   n, i, parts, out) {
            n = split(list, parts, /[ \t]+/)
            out = ""
            for (i = 1; i <= n; i++)
                if (parts[i] == codename || index(parts[i], codename "-") == 1)
                    out = out (out == "" ? "" : " ") parts[i]
            return out
        }
        function emit(uris, suites, comps, signed,   s) {
            s = release_suites(suites)
            if (uris == "" || s == "" || comps == "") return
            printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, s, comps
            if (signed != "") printf "Signed-By: %s\n", signed
            printf "\n"
        }
        function flush() {
            if (is_deb && enabled) emit(uris, suites, comps, signed)
            is_deb = 0; enabled = 1; uris = suites = comps = signed = ""
        }
        FNR == 1 { flush(); deb822 = (FILENAME ~ /\.sources$/) }
        deb822 {
            if ($0 ~ /^[ \t]*$/) { flush(); next }
            if ($0 ~ /^[ \t]*#/) next
            key = tolower($1); sub(/:$/, "", key)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value)
            if (key == "types") { n = split(value, t, /[ \t]+/); for (i = 1; i <= n; i++) if (t[i] == "deb") is_deb = 1 }
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "components") comps = value
            else if (key == "signed-by") signed = value
            else if (key == "enabled" && tolower(value) == "no") enabled = 0
            next
        }
        {
            line = $0; sub(/#.*/, "", line)
            if (line !~ /^[ \t]*deb[ \t]/) next
            sub(/^[ \t]*deb[ \t]+/, "", line)
            signed = ""
            if (line ~ /^\[/) {
                opts = line; sub(/\].*/, "", opts); sub(/^\[/, "", opts)
                sub(/^\[[^]]*\][ \t]*/, "", line)
                if (match(opts, /signed-by=[^ \t]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
            }
            n = split(line, w, /[ \t]+/)
            comps = ""
            for (i = 3; i <= n; i++) comps = comps (comps == "" ? "" : " ") w[i]
            emit(w[1], w[2], comps, signed)
            signed = ""
        }
        END { flush() }
    ' "${files[@]}"
}

# Writes the derived deb-src entries and updates the lists when they changed.
ensure_deb_src() {
    local stanzas
    stanzas=$(derive_deb_src_stanzas)
    [ -n "$stanzas" ] || { echo "No apt source for this release to derive deb-src entries from" >&2; return 1; }
    local wanted="# Written by Gavelo's Windows build: the machine's own entries with the source type.
$stanzas"
    if [ ! -f "$GAVELO_DEB_SRC_FILE" ] || [ "$(cat "$GAVELO_DEB_SRC_FILE")" != "$wanted" ] \
        || ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        printf '%s\n' "$wanted" | "${sudo[@]}" tee "$GAVELO_DEB_SRC_FILE" >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
}

# Prints the source versions of package $1 that the archive's index lists, newest first.
gavelo_source_versions() {
    apt-cache showsrc "$1" 2>/dev/null |
        awk -v p="$1" '/^Package:/ { pkg = $2 } /^Version:/ && pkg == p { print $2 }' |
        sort -u | sort_debian_versions_desc
}

# Sorts Debian version strings read from stdin, newest first, by dpkg's rules.
sort_debian_versions_desc() {
    local versions=() v
    while read -r v; do [ -n "$v" ] && versions+=("$v"); done
    local n=${#versions[@]} i j t
    for ((i = 1; i < n; i++)); do
        for ((j = i; j > 0; j--)); do
            dpkg --compare-versions "${versions[j - 1]}" lt "${versions[j]}" || break
            t=${versions[j - 1]}
            versions[j - 1]=${versions[j]}
            versions[j]=$t
        done
    done
    [ "$n" -eq 0 ] || printf '%s\n' "${versions[@]}"
}

# The source version the installed binary package $1 was built from: the source's, never the
# binary's own (a rebuild's "+bN" names no source). Empty when $1 is not installed.
gavelo_wanted_source_version() {
    [ -n "${1:-}" ] && dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

# The folder under $2 that source version $3 of package $1 unpacks into.
gavelo_source_dir() { echo "$2/$1-$(echo "$3" | tr ':~' '__')"; }

# Prints the source versions of package $1 worth trying, in order: the source of the installed
# binary package $3, then every other version the index lists, newest first; versions whose
# download failed before (marked in $2) are left out.
gavelo_source_candidates() {
    local package=$1 into=$2 binary=${3:-}
    local wanted v
    wanted=$(gavelo_wanted_source_version "$binary")
    { [ -z "$wanted" ] || echo "$wanted"; gavelo_source_versions "$package" | { grep -vxF -e "$wanted" || true; }; } |
        while read -r v; do
            # A version found not served is believed for a week: long enough not to try it on
            # every run, short enough that the archive serving it again is noticed.
            [ -n "$(find "$(gavelo_source_dir "$package" "$into" "$v").unavailable" -mtime -7 2>/dev/null)" ] ||
                echo "$v"
        done
}

# Resolves, without downloading anything, which source version of package $1 the build takes
# (unpacked under $2): the source of the installed binary package $3 when the archive serves it,
# else the newest it serves, said in one line on stderr. Prints the version; fails naming the
# package and what was tried when no version can be had.
gavelo_resolve_source() {
    local package=$1 into=$2 binary=${3:-}
    local wanted tried=() v
    wanted=$(gavelo_wanted_source_version "$binary")
    while read -r v; do
        tried+=("$v")
        # Asked of apt even when the tree is unpacked already, so that a warm cache resolves as a
        # new machine would.
        if apt-get source --print-uris -qq "$package=$v" >/dev/null 2>&1; then
            [ -z "$wanted" ] || [ "$v" = "$wanted" ] ||
                echo "$package: source $v used; $wanted is not available" >&2
            echo "$v"
            return 0
        fi
    done < <(gavelo_source_candidates "$package" "$into" "$binary")
    echo "No source of $package can be had (tried: ${tried[*]:-no version: the apt index lists none})" >&2
    return 1
}

# Unpacks source version $3 of Debian's package $1 under $2 (once) and prints the tree's path.
# A version the archive lists but does not serve (its files answer 404, as for a security update
# whose source is gone) is marked unavailable, so that the next resolution moves on to the next
# version; any other failure (no network, a full disk) is only reported, never a reason to take
# another version. Returns 2 for the first, 1 for the second.
fetch_source() {
    local package=$1 into=$2 version=$3
    local dir
    dir=$(gavelo_source_dir "$package" "$into" "$version")
    if [ ! -f "$dir/.complete" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        if ! (cd "$dir" && apt-get source -qq "$package=$version" 2>"$dir.log" >&2) ||
            [ -z "$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "${package}-*")" ]; then
            cat "$dir.log" >&2
            rm -rf "$dir"
            if grep -q ' 404 ' "$dir.log"; then
                rm -f "$dir.log"
                touch "$dir.unavailable"
                echo "fetch_source: the archive does not serve $package $version" >&2
                return 2
            fi
            rm -f "$dir.log"
            echo "fetch_source: $package $version could not be fetched" >&2
            return 1
        fi
        rm -f "$dir.log"
        touch "$dir/.complete"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d -name "${package}-*" | head -n1
}

# Resolves and fetches package $1's source under $2 for the installed binary package $3, moving
# on to an older served version when the archive does not serve one. Prints "version tree". When
# a function $4 is given, it names a stamp file for a version: a version whose stamp exists is
# built already and not fetched ("version -").
fetch_resolved_source() {
    local package=$1 into=$2 binary=${3:-} stamp_of=${4:-}
    local version tree status
    while version=$(gavelo_resolve_source "$package" "$into" "$binary"); do
        if [ -n "$stamp_of" ] && [ -f "$("$stamp_of" "$version")" ]; then
            echo "$version -"
            return 0
        fi
        status=0
        tree=$(fetch_source "$package" "$into" "$version") || status=$?
        [ $status -eq 0 ] && { echo "$version $tree"; return 0; }
        [ $status -eq 2 ] || return 1
    done
    return 1
}
