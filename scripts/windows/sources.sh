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

# Unpacks Debian's source package $1 into directory $2 (once) and prints the unpacked tree's path.
# The version is the one matching the installed binary package $3 when given, so the cross-built
# Qt is exactly the host Qt's version.
fetch_source() {
    local package=$1 into=$2 binary=${3:-}
    local version=""
    if [ -n "$binary" ]; then
        version=$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)
    fi
    mkdir -p "$into"
    local tree
    tree=$(find "$into" -mindepth 1 -maxdepth 1 -type d -name "${package}-*" | head -n1)
    if [ -z "$tree" ]; then
        ensure_deb_src
        local wanted=$package
        [ -n "$version" ] && wanted="$package=$version"
        (cd "$into" && apt-get source -qq "$wanted" >&2)
        tree=$(find "$into" -mindepth 1 -maxdepth 1 -type d -name "${package}-*" | head -n1)
    fi
    [ -n "$tree" ] || { echo "fetch_source: $package did not unpack" >&2; return 1; }
    echo "$tree"
}
