#!/usr/bin/env bash
# scripts/release.sh as a user runs it: the release folder it writes (zip,
# debug file, SHA256SUMS), the executable's size, stripping, link time and
# version block; no folder of the machine that built it in the executable or
# its debug file; a throwaway certificate signs it, the signature verifies
# and signing again gives the same bytes; a wrong password, a missing
# certificate and a timestamp server that cannot be reached each fail without
# touching dist/; and the released executable goes through the window checks
# of the test build (no runtime: the dialog; the stand-in runtime: the
# session as the page drives it).
#
# "full" adds what takes long: the Debian package in the release, a second
# build of the Windows program from nothing in another folder that must give
# the same bytes, and every window check (the engine's failures, the per-user
# runtime, the refused registrations) on the released executable.
#
#   release-check.sh WIN [full]   WIN: the cross-build folder of
#                                 tests/suites/windows-wine.sh, already built
#                                 with its Wine checks (WIN/main) and its Wine
#                                 prefix; its dependencies and the release
#                                 folder of earlier runs (WIN/release) are reused
# Ends with "release: N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
win=${1:?the cross-build folder of windows-wine.sh}
full=0
[ "${2:-}" = full ] && full=1
work=$win/release-check
triple=x86_64-w64-mingw32
version=$(tr -d '[:space:]' <"$here/VERSION")
base=kovatune-identificador-$version-win64
deb=kovatune-identificador_${version}_$(dpkg --print-architecture).deb
source "$here/tests/lib/checks.sh"
start=$SECONDS

finish() {
  echo "release: $passed passed, $failed failed ($((SECONDS - start)) s)"
  [ "$failed" -eq 0 ]
  exit $?
}
give_up() {
  failed=$((failed + 1))
  echo "FAIL $1"
  finish
}
for tool in "$triple-objdump" "$triple-objcopy" wrestool osslsigncode openssl python3 jq unzip cmp; do
  command -v "$tool" >/dev/null || give_up "$tool is missing (scripts/apt-packages-test.txt lists its package)"
done
[ -d "$win/main/wine-tests" ] || give_up "$win/main/wine-tests is not built (tests/suites/windows-wine.sh builds it)"

# The second Windows build (full) starts from nothing each time, or it would
# prove nothing; the first reuses the release folder of earlier runs.
rm -rf "$work"
mkdir -p "$work/logs"
logs=$work/logs

# release NAME [VAR=VALUE...]: one run of release.sh, its output in logs/NAME.out.
release() {
  local run=$1
  shift
  env KOVATUNE_WIN_BUILD_DIR="$win" "$@" timeout -k 10 3600 "$here/scripts/release.sh" \
    >"$logs/$run.out" 2>&1 </dev/null
}
show() { sed 's/^/     /' "$logs/$1.out" | tail -n "${2:-30}"; }

# --- 1. an unsigned release ---------------------------------------------------
# The Debian package only in the full check: tests/suites/deb-package.sh
# builds and checks the same package from the test build.
if [ "$full" = 1 ]; then
  echo "-- release 1: unsigned, with the Linux package"
  artefacts=("$base.zip" "$base.debug" "$deb")
  release first KOVATUNE_RELEASE_DIST="$work/dist-1"
  status=$?
else
  echo "-- release 1: unsigned, the Windows program (the full check adds the Linux package)"
  artefacts=("$base.zip" "$base.debug")
  release first KOVATUNE_RELEASE_DIST="$work/dist-1" KOVATUNE_RELEASE_DEB=0
  status=$?
fi
check "release.sh succeeds (exit $status)" test "$status" -eq 0
[ "$status" -eq 0 ] || { show first; finish; }
dist=$work/dist-1
check "it says the release is unsigned" grep -q 'UNSIGNED: no code-signing certificate' "$logs/first.out"
listing() {
  local got want
  got=$(cd "$dist" && ls -A | sort)
  want=$(printf '%s\n' SHA256SUMS "${artefacts[@]}" | sort)
  [ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got") | sed 's/^/     /'; return 1; }
}
check "dist/ holds ${artefacts[*]} and SHA256SUMS" listing
sums_ok() {
  local file
  [ "$(wc -l <"$dist/SHA256SUMS")" -eq "${#artefacts[@]}" ] || return 1
  for file in "${artefacts[@]}"; do grep -q "  $file\$" "$dist/SHA256SUMS" || return 1; done
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS)
}
check "SHA256SUMS has a line for each of the ${#artefacts[@]}, and they match" sums_ok
[ "$full" = 0 ] || check "the Debian package carries the version of VERSION" \
  test "$(dpkg-deb -f "$dist/$deb" Version)" = "$version"
zip_listing() {
  python3 - "$dist/$base.zip" "$(git -C "$here" log -1 --format=%ct)" <<'EOF'
import sys, time, zipfile
t = time.gmtime(int(sys.argv[2]))
want = [("kovatune-identificador.exe", t[:5] + (t[5] // 2 * 2,))]  # zip times step by 2 s
got = [(e.filename, e.date_time) for e in zipfile.ZipFile(sys.argv[1]).infolist()]
if got != want:
    print(f"     zip: {got}, expected {want}")
    sys.exit(1)
EOF
}
check "the zip holds only the executable, dated at the commit" zip_listing

exe=$work/exe-1/kovatune-identificador.exe
unzip -q -o "$dist/$base.zip" -d "$work/exe-1"
size=$(stat -c %s "$exe")
echo "     executable: $size bytes, debug file: $(stat -c %s "$dist/$base.debug") bytes"
check "the executable is at most 3 MB ($size bytes)" test "$size" -le $((3 * 1024 * 1024))
sections() { "$triple-objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ {print $2}'; }
sections "$exe" >"$logs/sections.txt"
sections "$dist/$base.debug" >"$logs/debug-sections.txt"
check "the executable has no debug sections and no symbol table" \
  bash -c "! grep -q '^\.debug_' '$logs/sections.txt' && $triple-objdump -t '$exe' 2>&1 | grep -q 'no symbols'"
check "the debug file has the debug information" grep -qx '.debug_info' "$logs/debug-sections.txt"
# Where the sources and the build folders lie never reaches the executable or
# its debug file (__FILE__, the units' DW_AT_comp_dir, file names): a build
# in another folder would give other bytes. Looked for as plain bytes,
# absolute and relative to the sources, as any tool would find them.
release_dir=$win/release
no_build_folders() {
  local file needle named=0
  for file in "$exe" "$dist/$base.debug"; do
    for needle in "$here" "$win" "${release_dir#"$here"/}"; do
      grep -qaF -- "$needle" "$file" || continue
      echo "     $(basename "$file") names $needle"
      named=1
    done
  done
  [ "$named" -eq 0 ]
}
check "no source or build folder named in the executable or its debug file" no_build_folders

# The facts the executable's header and resources state.
wrestool -x --raw --type=16 "$exe" >"$work/version.res" 2>"$logs/wrestool.err"
"$triple-objcopy" --dump-section .gnu_debuglink="$work/debuglink.bin" "$exe" "$work/scratch.exe" 2>"$logs/objcopy.err"
python3 "$here/tests/release/pe_facts.py" "$exe" "$work/version.res" "$work/debuglink.bin" \
  >"$work/facts.json" 2>"$logs/facts.err"
check "the executable's facts read (version block, debug link)" test -s "$work/facts.json"
[ -s "$work/facts.json" ] || cat "$logs/facts.err" "$logs/wrestool.err" "$logs/objcopy.err"
fact() { jq -r "$1" "$work/facts.json" 2>/dev/null; }
check "no link time in the PE header" test "$(fact .timestamp)" = 0
check "the debug link names the debug file, with its checksum" \
  test "$(fact .debuglink.name) $(fact .debuglink.crc)" = \
  "$base.debug $(python3 "$here/tests/release/pe_facts.py" --crc32 "$dist/$base.debug")"
numbers="$(tr '.' ',' <<<"$version"),0"
check "FILEVERSION and PRODUCTVERSION are $numbers" \
  test "$(fact '.version.fileVersion | join(",")') $(fact '.version.productVersion | join(",")')" = "$numbers $numbers"
while IFS='=' read -r key want; do
  got=$(fact ".version.strings[\"$key\"] // \"(absent)\"")
  check "version block: $key is \"$want\" ($got)" test "$got" = "$want"
done <<EOF
FileVersion=$version
ProductVersion=$version
ProductName=Kovatune Identificador
FileDescription=Kovatune Identificador
CompanyName=kovatune
LegalCopyright=© 2026 Kovatune
OriginalFilename=kovatune-identificador.exe
EOF

# --- 2. the same commit built again elsewhere: the same bytes (full) -----------
if [ "$full" = 1 ]; then
  echo "-- release 2: the Windows program built again from nothing in another folder"
  release second KOVATUNE_RELEASE_DIST="$work/dist-2" KOVATUNE_RELEASE_WIN_DIR="$work/win-2" KOVATUNE_RELEASE_DEB=0
  status=$?
  check "the second release.sh succeeds (exit $status)" test "$status" -eq 0
  [ "$status" -eq 0 ] || show second
  same_bytes() {
    local file=$1
    cmp -s "$dist/$file" "$work/dist-2/$file" && return 0
    echo "     $file differs between the two builds"
    if [ "${file##*.}" = zip ]; then
      unzip -q -o "$work/dist-2/$file" -d "$work/exe-2" 2>/dev/null
      cmp -l "$exe" "$work/exe-2/kovatune-identificador.exe" 2>&1 | head -n 5 | sed 's/^/     /'
    fi
    return 1
  }
  check "both builds give byte-identical zips" same_bytes "$base.zip"
  check "both builds give byte-identical debug files" same_bytes "$base.debug"
fi

# --- 3. signed with a throwaway certificate ------------------------------------
echo "-- release 3: signed"
cert=$work/cert
mkdir -p "$cert"
chmod 700 "$cert"
# Spaces, quotes and a dollar sign: a password that survives no careless quoting.
password='pa ss"w$rd '\''x'
printf '%s' "$password" >"$cert/pass"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kovatune Release Test" \
  -addext extendedKeyUsage=codeSigning -keyout "$cert/key.pem" -out "$cert/cert.pem" >"$logs/openssl.log" 2>&1 &&
  openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/cert.pem" -passout "file:$cert/pass" \
    -out "$cert/signing.p12" >>"$logs/openssl.log" 2>&1 ||
  { cat "$logs/openssl.log"; give_up "openssl did not make the throwaway certificate"; }

# Every osslsigncode and openssl started by release.sh records its arguments
# and whether the password was in its environment.
shims=$work/shims
mkdir -p "$shims"
for tool in osslsigncode openssl; do
  cat >"$shims/$tool" <<EOF
#!/bin/sh
printf '%s\n' "$tool \$*" >>"$logs/commands.log"
env | grep -q '^KOVATUNE_SIGN_PASSWORD=' && echo "$tool: password in the environment" >>"$logs/commands.log"
exec $(command -v "$tool") "\$@"
EOF
  chmod +x "$shims/$tool"
done
signed_dist=$work/dist-signed
release signed PATH="$shims:$PATH" KOVATUNE_SIGN_PKCS12="$cert/signing.p12" KOVATUNE_SIGN_PASSWORD="$password" \
  KOVATUNE_RELEASE_DIST="$signed_dist" KOVATUNE_RELEASE_DEB=0
status=$?
check "release.sh with a certificate succeeds (exit $status)" test "$status" -eq 0
[ "$status" -eq 0 ] || show signed
signed_exe=$work/exe-signed/kovatune-identificador.exe
unzip -q -o "$signed_dist/$base.zip" -d "$work/exe-signed" 2>/dev/null
osslsigncode verify -CAfile "$cert/cert.pem" -in "$signed_exe" >"$logs/verify.log" 2>&1
status=$?
check "the signature verifies against the certificate (exit $status)" test "$status" -eq 0
check "it is an Authenticode signature with SHA-256" grep -qiE 'digest algorithm *: *SHA256' "$logs/verify.log"
[ "$status" -eq 0 ] || tail -n 15 "$logs/verify.log"
check "SHA256SUMS covers the signed zip" bash -c "cd '$signed_dist' && sha256sum --quiet -c SHA256SUMS"
release signed-again KOVATUNE_SIGN_PKCS12="$cert/signing.p12" KOVATUNE_SIGN_PASSWORD="$password" \
  KOVATUNE_RELEASE_DIST="$work/dist-signed-2" KOVATUNE_RELEASE_DEB=0
check "signing again gives the same zip" cmp -s "$signed_dist/$base.zip" "$work/dist-signed-2/$base.zip"
password_hidden() {
  grep -q -- '-readpass' "$logs/commands.log" || { echo "     osslsigncode never got -readpass"; return 1; }
  ! grep -qF -- "$password" "$logs/commands.log" && ! grep -q 'password in the environment' "$logs/commands.log" ||
    { sed 's/^/     /' "$logs/commands.log"; return 1; }
}
check "the password is on no command line and in no child's environment" password_hidden
unsigned_unchanged() { osslsigncode verify -in "$exe" >/dev/null 2>&1 && return 1 || return 0; }
check "the unsigned release has no signature" unsigned_unchanged

# --- 4. failures leave dist/ as it was -----------------------------------------
# The signed dist/ from above stands for the previous release of a user.
(cd "$signed_dist" && sha256sum SHA256SUMS "$base.zip" "$base.debug") >"$work/before.sums"
while IFS='|' read -r case settings message; do
  read -r -a vars <<<"$settings"
  release "fail-$case" KOVATUNE_SIGN_PASSWORD="$password" KOVATUNE_RELEASE_DIST="$signed_dist" \
    KOVATUNE_RELEASE_DEB=0 "${vars[@]/\{cert\}/$cert}"
  status=$?
  failed_cleanly() {
    [ "$status" -ne 0 ] || { echo "     release.sh succeeded"; return 1; }
    grep -q "release: ERROR: .*$message" "$logs/fail-$case.out" || { show "fail-$case" 10; return 1; }
    (cd "$signed_dist" && sha256sum --quiet -c "$work/before.sums") || return 1
    [ -z "$(ls -A "$signed_dist" | grep -vx -e SHA256SUMS -e "$base.zip" -e "$base.debug")" ] || return 1
    [ -z "$(find "$work" -maxdepth 1 -name '.release-*')" ] || { echo "     a stage folder was left behind"; return 1; }
  }
  check "$case: fails with \"$message\", dist/ untouched, nothing left behind" failed_cleanly
done <<'EOF'
a wrong password|KOVATUNE_SIGN_PKCS12={cert}/signing.p12 KOVATUNE_SIGN_PASSWORD=wrong|does not open with KOVATUNE_SIGN_PASSWORD
a missing certificate|KOVATUNE_SIGN_PKCS12={cert}/absent.p12|not a readable file
an unreachable timestamp server|KOVATUNE_SIGN_PKCS12={cert}/signing.p12 KOVATUNE_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/|signing failed
EOF

# --- 5. the released executable through the window checks ----------------------
# The checks look for the app and their helpers in a build folder: this one
# has the signed release executable where the app goes, beside the helpers of
# the test build. The test build has been through all of them already; what
# the release build can change (its optimised code, stripped and signed) shows
# in the dialog and the window's own session, so only the full check also
# runs the engine's failures and the other registrations again
# (KOVATUNE_APP_WINE_PART, tests/windows/app-wine.sh).
farm=$work/farm
mkdir -p "$farm/src/host/app"
cp "$signed_exe" "$farm/src/host/app/kovatune-identificador.exe"
ln -sfn "$win/main/wine-tests" "$farm/wine-tests"
export KOVATUNE_WIN_MAIN=$farm KOVATUNE_WINE_DIR=$win/wine KOVATUNE_WIN_LOGS=$logs
for group in missing-runtime app-wine; do
  echo "-- $group, release executable"
  part=session
  [ "$full" = 0 ] || part=all
  KOVATUNE_APP_WINE_PART=$part timeout -k 10 900 "$here/tests/windows/$group.sh" >"$logs/$group.out" 2>&1 </dev/null
  status=$?
  sed 's/^/   /' "$logs/$group.out"
  line=$(grep -E '^[a-z_]+: [0-9]+ passed, [0-9]+ failed' "$logs/$group.out" | tail -n 1)
  f=$(sed -E 's/.*, ([0-9]+) failed.*/\1/' <<<"$line")
  check "$group on the release executable: ${line:-no summary} (exit $status)" \
    test -n "$line" -a "$status" -eq 0 -a "${f:-1}" -eq 0
done
finish
