#!/bin/sh
# The Windows package's signing step with a certificate made for the test: make_installer.sh
# --sign signs the program and the DLLs built here as they are staged (not MinGW's runtime),
# the uninstaller and the setup, and checks the signatures; a changed file, another
# certificate's signature and a wrong password are each refused.
#   check_signing.sh <source folder>
set -u
source=$1
for tool in osslsigncode openssl makensis x86_64-w64-mingw32-gcc cmake; do
    command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/gavelo-signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
sign="$source/packaging/windows/sign.sh"

# Two code-signing certificates of the test's own, in PKCS#12 files with a password.
for name in ours other; do
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Gavelo test $name/O=Gavelo Project" \
        -addext extendedKeyUsage=codeSigning -keyout "$work/$name.key" -out "$work/$name.pem" 2>/dev/null &&
        openssl pkcs12 -export -inkey "$work/$name.key" -in "$work/$name.pem" -out "$work/$name.p12" \
            -passout pass:secret 2>/dev/null || { echo "could not make the test certificate"; exit 1; }
done
export GAVELO_SIGN_CERT="$work/ours.p12" GAVELO_SIGN_PASSWORD=secret

# A build folder of a small program with a DLL of its own and one of MinGW's runtime, installed
# as the Windows build installs its files.
mkdir -p "$work/project"
printf 'int main(void) { return 0; }\n' >"$work/main.c"
printf 'int answer(void) { return 42; }\n' >"$work/part.c"
x86_64-w64-mingw32-gcc "$work/main.c" -o "$work/project/gavelo.exe" &&
    x86_64-w64-mingw32-gcc -shared "$work/part.c" -o "$work/project/Qt6Core.dll" &&
    cp "$work/project/Qt6Core.dll" "$work/project/libwinpthread-1.dll" || { echo "could not cross-build"; exit 1; }
echo "README" >"$work/project/README.txt"
cat >"$work/project/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.16)
project(signing NONE)
set(GAVELO_HOMEPAGE "https://gavelo.jp" CACHE STRING "")
install(FILES gavelo.exe Qt6Core.dll libwinpthread-1.dll README.txt DESTINATION .)
install(CODE "set(GAVELO_SIGN_SCRIPT \\"$sign\\")")
install(SCRIPT "$source/packaging/windows/sign_installed.cmake")
END
cmake -S "$work/project" -B "$work/build" >/dev/null || { echo "could not configure"; exit 1; }

echo "signed package"
if "$source/packaging/windows/make_installer.sh" "$work/build" 1.0.0 --sign >"$work/make.log" 2>&1; then
    setup="$work/build/Gavelo-1.0.0-win64-setup.exe"
    stage="$work/build/installer/stage"
    for file in "$stage/gavelo.exe" "$stage/Qt6Core.dll" "$work/build/installer/lists/uninstall.exe" "$setup"; do
        "$sign" --verify "$file" >/dev/null 2>&1 || fail "$(basename "$file") is not signed"
    done
    osslsigncode verify -in "$stage/libwinpthread-1.dll" >/dev/null 2>&1 && fail "MinGW's runtime was signed"

    echo "a changed file fails the check"
    cp "$setup" "$work/changed.exe"
    printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
    "$sign" --verify "$work/changed.exe" >/dev/null 2>&1 && fail "a changed setup passed the check"

    echo "another certificate's signature fails the check"
    cp "$work/project/gavelo.exe" "$work/theirs.exe"
    GAVELO_SIGN_CERT="$work/other.p12" "$sign" "$work/theirs.exe" || fail "signing with the other certificate failed"
    "$sign" --verify "$work/theirs.exe" >/dev/null 2>&1 && fail "another certificate's signature passed as ours"
else
    cat "$work/make.log"
    fail "make_installer.sh --sign failed"
fi

echo "a wrong password stops the package, the file unchanged"
cp "$work/project/gavelo.exe" "$work/unsigned.exe"
GAVELO_SIGN_PASSWORD=wrong "$sign" "$work/unsigned.exe" >"$work/wrong.log" 2>&1 && fail "a wrong password signed"
cmp -s "$work/project/gavelo.exe" "$work/unsigned.exe" || fail "a failed signing changed the file"
grep -q "wrong password" "$work/wrong.log" || fail "a wrong password is not named as such: $(cat "$work/wrong.log")"

[ "$failures" -eq 0 ] && echo "signing check passed"
[ "$failures" -eq 0 ]
