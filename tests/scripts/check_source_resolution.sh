#!/usr/bin/env bash
# Which Debian source version the Windows build fetches, against a scripted apt: the installed
# binary's source version (a rebuild's "+bN" is no source version), the newest served one when
# that cannot be had (from the index, or because its download fails), and a failure that names
# the package when none can. Usage: check_source_resolution.sh <scripts/windows/sources.sh>
set -uo pipefail
sources=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/src"

# The scripted machine: $work/installed holds "binary source-version", $work/index holds
# "package version" lines the index lists, $work/unserved the "package=version" whose files the
# archive does not serve (404), $work/unknown those apt cannot even resolve; $work/offline
# makes every download fail as without a network.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE
pkg=$3
line=$(grep "^$pkg " "$GAVELO_FAKE/installed") || exit 1
case $2 in *source:Version*) echo "$line" | cut -d' ' -f3 ;; *) echo "$line" | cut -d' ' -f2 ;; esac
STUB
cat >"$work/bin/apt-cache" <<'STUB'
#!/bin/sh
# apt-cache showsrc PACKAGE
grep "^$2 " "$GAVELO_FAKE/index" | while read -r p v; do printf 'Package: %s\nVersion: %s\n\n' "$p" "$v"; done
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
# apt-get source [--print-uris] -qq PACKAGE=VERSION
[ "$1" = source ] || exit 100
shift
uris=0
[ "$1" = --print-uris ] && { uris=1; shift; }
[ "$1" = -qq ] && shift
want=$1
pkg=${want%%=*} ver=${want#*=}
grep -qx "$pkg $ver" "$GAVELO_FAKE/index" || { echo "E: Can not find version '$ver' of package '$pkg'" >&2; exit 100; }
grep -qxF "$want" "$GAVELO_FAKE/unknown" 2>/dev/null && exit 100
[ $uris = 1 ] && { echo "'http://archive/$pkg.dsc' $pkg.dsc 1 SHA256:0"; exit 0; }
echo "$want" >>"$GAVELO_FAKE/downloads"
grep -qxF "$want" "$GAVELO_FAKE/unserved" 2>/dev/null &&
    { echo "E: Failed to fetch http://archive/pool/$pkg.dsc  404  Not Found [IP: 127.0.0.1 80]" >&2; exit 100; }
[ -f "$GAVELO_FAKE/offline" ] && { echo "E: Failed to fetch http://archive/pool/$pkg.dsc  Temporary failure resolving 'archive'" >&2; exit 100; }
mkdir -p "$pkg-upstream" && echo "$ver" >"$pkg-upstream/VERSION"
STUB
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" GAVELO_FAKE=$work
# shellcheck source=/dev/null
source "$sources"

failures=0
check() { # name expected actual
    if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
reset() { rm -rf "$work/src" "$work"/{installed,index,unserved,unknown,downloads,offline}; mkdir -p "$work/src"; touch "$work"/{installed,index,unserved,unknown,downloads}; }

# A rebuilt binary package: its source is asked for by the source's version.
reset
echo "libzip-dev 1.7.3-1+b1 1.7.3-1" >"$work/installed"
echo "libzip 1.7.3-1" >"$work/index"
out=$(gavelo_resolve_source libzip "$work/src" libzip-dev 2>"$work/err")
check "rebuild resolves to the source version" "1.7.3-1" "$out"
check "rebuild needs no fall-back" "" "$(cat "$work/err")"
read -r version tree < <(fetch_resolved_source libzip "$work/src" libzip-dev 2>/dev/null)
check "rebuild fetches that version" "1.7.3-1" "$version"
check "rebuild's tree holds it" "1.7.3-1" "$(cat "$tree/VERSION")"

# A version built already (its stamp is there) is resolved but not fetched.
stamp_of() { echo "$work/stamp-$1"; }
: >"$work/downloads"
touch "$work/stamp-1.7.3-1"
read -r version tree < <(fetch_resolved_source libzip "$work/src" libzip-dev stamp_of 2>/dev/null)
check "a built version is not fetched again" "1.7.3-1 -" "$version $tree"
check "and nothing is downloaded for it" "" "$(cat "$work/downloads")"
rm -f "$work/stamp-1.7.3-1"

# An update whose source the index no longer lists: the newest listed is taken, and said.
reset
echo "zlib1g-dev 1:1.2.13.dfsg-1+deb12u1 1:1.2.13.dfsg-1+deb12u1" >"$work/installed"
printf 'zlib 1:1.2.11.dfsg-4\nzlib 1:1.2.13.dfsg-1\nzlib 1:1.2.9-2\n' >"$work/index"
out=$(gavelo_resolve_source zlib "$work/src" zlib1g-dev 2>"$work/err")
check "unlisted update falls back to the newest listed" "1:1.2.13.dfsg-1" "$out"
check "the fall-back is said in one line" \
    "zlib: source 1:1.2.13.dfsg-1 used; 1:1.2.13.dfsg-1+deb12u1 is not available" "$(cat "$work/err")"

# An update the index lists but whose files are not served: its download fails, the next
# version is fetched, and later runs resolve to that one at once without downloading again.
reset
echo "zlib1g-dev 1:1.2.13.dfsg-1+deb12u1 1:1.2.13.dfsg-1+deb12u1" >"$work/installed"
printf 'zlib 1:1.2.13.dfsg-1+deb12u1\nzlib 1:1.2.13.dfsg-1\n' >"$work/index"
echo "zlib=1:1.2.13.dfsg-1+deb12u1" >"$work/unserved"
read -r version tree < <(fetch_resolved_source zlib "$work/src" zlib1g-dev 2>"$work/err")
check "unserved update fetches the next version" "1:1.2.13.dfsg-1" "$version"
check "its tree is that version's" "1:1.2.13.dfsg-1" "$(cat "$tree/VERSION")"
grep -q "zlib: source 1:1.2.13.dfsg-1 used; 1:1.2.13.dfsg-1+deb12u1 is not available" "$work/err"
check "the fall-back is said" 0 $?
: >"$work/downloads"
out=$(gavelo_resolve_source zlib "$work/src" zlib1g-dev 2>/dev/null)
check "a later run resolves to the fetched version" "1:1.2.13.dfsg-1" "$out"
check "and downloads nothing" "" "$(cat "$work/downloads")"

# A download that fails for another reason (no network) is no reason to take an older version.
reset
echo "zlib1g-dev 1:1.2.13.dfsg-1+deb12u1 1:1.2.13.dfsg-1+deb12u1" >"$work/installed"
printf 'zlib 1:1.2.13.dfsg-1+deb12u1\nzlib 1:1.2.13.dfsg-1\n' >"$work/index"
touch "$work/offline"
out=$(fetch_resolved_source zlib "$work/src" zlib1g-dev 2>/dev/null)
check "an offline fetch fails" "1:" "$?:$out"
rm "$work/offline"
out=$(gavelo_resolve_source zlib "$work/src" zlib1g-dev 2>/dev/null)
check "and the wanted version is still the one resolved" "1:1.2.13.dfsg-1+deb12u1" "$out"

# Versions are ordered by dpkg's rules, not as text.
reset
printf 'qt 6.4.9-1\nqt 6.4.10-1\nqt 6.4.10-1~bpo1\n' >"$work/index"
check "newest first by dpkg's order" "6.4.10-1 6.4.10-1~bpo1 6.4.9-1" "$(gavelo_source_versions qt | tr '\n' ' ' | sed 's/ $//')"

# Nothing to be had: a failure that names the package and what was tried.
reset
echo "libzip-dev 1.7.3-1+b1 1.7.3-1" >"$work/installed"
out=$(gavelo_resolve_source libzip "$work/src" libzip-dev 2>"$work/err")
check "no version resolves to a failure" "1" "$?"
grep -q "No source of libzip can be had (tried: 1.7.3-1)" "$work/err"
check "the failure names the package and the version tried" 0 $?

echo "$failures failed"
[ "$failures" -eq 0 ]
