#!/usr/bin/env bash
# Builds what users download, into dist/ (replaced as a whole at the end, so a
# failed run leaves the previous dist/ as it was):
#
#   kovatune-identificador-<version>-win64.zip    the Windows program, stripped
#   kovatune-identificador-<version>-win64.debug  its symbols, for crash analysis
#   kovatune-identificador_<version>_<arch>.deb   the Linux package
#   SHA256SUMS                                    sha256sum -c reads it
#
# <version> is the VERSION file. Both programs are built in release folders of
# their own with the default options; the Windows one reuses the cross-build
# dependencies of tests/suites/windows-wine.sh (<build>-win/deps) and its Wine
# prefix, which runs the build's asset embedder. Times come from the commit
# (SOURCE_DATE_EPOCH): the same commit gives the same bytes.
#
# Code signing (Authenticode, SHA-256), only when a certificate is given:
#   KOVATUNE_SIGN_PKCS12         the PKCS#12 (.pfx/.p12) file: certificate and key
#   KOVATUNE_SIGN_PASSWORD       its password (never put on a command line)
#   KOVATUNE_SIGN_TIMESTAMP_URL  an RFC 3161 timestamp server (optional)
# Without KOVATUNE_SIGN_PKCS12 the program is released unsigned, and this says so.
#
# Folders, for the tests: KOVATUNE_RELEASE_DIST (dist/), KOVATUNE_RELEASE_WIN_DIR
# (<build>-win/release), KOVATUNE_RELEASE_LINUX_DIR (<build>-release);
# KOVATUNE_RELEASE_DEB=0 leaves the Linux package out; KOVATUNE_RELEASE_PREPARE=1
# only compiles the Windows program's parts that need no Wine (see below).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$here/build}
win=${KOVATUNE_WIN_BUILD_DIR:-$build-win}
win_release=${KOVATUNE_RELEASE_WIN_DIR:-$win/release}
linux_release=${KOVATUNE_RELEASE_LINUX_DIR:-$build-release}
dist=${KOVATUNE_RELEASE_DIST:-$here/dist}
with_deb=${KOVATUNE_RELEASE_DEB:-1}
logs=$win_release-logs
triple=x86_64-w64-mingw32
start=$SECONDS

say() { echo "release: $*"; }
die() {
  echo "release: ERROR: $1" >&2
  if [ -n "${2:-}" ] && [ -f "$2" ]; then
    echo "release: the end of $2:" >&2
    tail -n 30 "$2" >&2
  fi
  exit 1
}

# The password leaves the environment at once: nothing started from here
# inherits it, and it only ever sits in a file of a private folder.
sign_pass=${KOVATUNE_SIGN_PASSWORD-}
sign_pass_given=${KOVATUNE_SIGN_PASSWORD+yes}
unset KOVATUNE_SIGN_PASSWORD
p12=${KOVATUNE_SIGN_PKCS12:-}
ts_url=${KOVATUNE_SIGN_TIMESTAMP_URL:-}

version=$(tr -d '[:space:]' <"$here/VERSION")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "VERSION holds '$version', not MAJOR.MINOR.PATCH"
name=kovatune-identificador-$version-win64

needed=("$triple-g++-posix" "$triple-windres" "$triple-objcopy" "$triple-strip" wine wineserver icotool
  cmake ninja npm python3 sha256sum git)
[ -n "$p12" ] && needed+=(osslsigncode openssl)
[ "$with_deb" = 1 ] && needed+=(dpkg-shlibdeps)
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null ||
    die "$tool is missing (scripts/apt-packages.txt and scripts/apt-packages-test.txt list the packages)"
done

# Everything is written into a private folder beside dist/ and moved into
# place only once the whole release is there.
mkdir -p "$(dirname "$dist")" "$logs"
stage=$(mktemp -d "$(dirname "$dist")/.release-XXXXXX")
secrets=$(mktemp -d)
wine_started=
cleanup() {
  rm -rf "$stage" "$secrets"
  [ -z "$wine_started" ] || "$here/cmake/windows/wine-run.sh" "$win/wine" --stop >/dev/null 2>&1 </dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the certificate, checked before the long build ----------------------------
if [ -n "$p12" ]; then
  [ -f "$p12" ] && [ -r "$p12" ] || die "KOVATUNE_SIGN_PKCS12 names '$p12', which is not a readable file"
  [ -n "$sign_pass_given" ] || die "KOVATUNE_SIGN_PKCS12 is set but KOVATUNE_SIGN_PASSWORD is not"
  pass_file=$secrets/password
  (umask 077 && printf '%s' "$sign_pass" >"$pass_file")
  # openssl 3 reads older files (RC2 key bags) only with its legacy provider.
  if ! openssl pkcs12 -in "$p12" -passin "file:$pass_file" -noout >/dev/null 2>&1 &&
    ! openssl pkcs12 -legacy -in "$p12" -passin "file:$pass_file" -noout >/dev/null 2>&1; then
    die "the certificate $p12 does not open with KOVATUNE_SIGN_PASSWORD (wrong password, or not a PKCS#12 file); nothing was released"
  fi
  if [ -n "$ts_url" ]; then
    say "signing with $p12, timestamped by $ts_url"
  else
    say "signing with $p12, without a timestamp (KOVATUNE_SIGN_TIMESTAMP_URL is not set): the signature stops being valid when the certificate expires"
  fi
else
  say "UNSIGNED: no code-signing certificate given (KOVATUNE_SIGN_PKCS12); Windows warns more about an unsigned download"
fi
sign_pass=

# --- the commit's time ---------------------------------------------------------
if commit_time=$(git -C "$here" log -1 --format=%ct 2>/dev/null) && [ -n "$commit_time" ]; then
  export SOURCE_DATE_EPOCH=$commit_time
elif [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  die "not a git checkout: set SOURCE_DATE_EPOCH to the release's time (seconds since 1970)"
fi
[ -z "$(git -C "$here" status --porcelain --untracked-files=no 2>/dev/null)" ] ||
  say "note: the sources have uncommitted changes; this release is not exactly commit $(git -C "$here" rev-parse --short HEAD)"
say "version $version, time $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"

# --- the page ------------------------------------------------------------------
# Built into the release's own folder (web/dist stays the tests'), and put in
# place only when it changed: new file times alone would embed it again. The
# same sources give the same page, so it is not built again while neither
# VERSION nor any file under web/ (package-lock.json included) changed since
# the last release.
page=$win_release-page
page_sources() {
  local list
  list=$(cd "$here" && git ls-files -co --exclude-standard -z -- web VERSION | sort -z | xargs -0 -r sha256sum) &&
    [ -n "$list" ] && sha256sum <<<"$list" | cut -d' ' -f1
}
sources=$(page_sources 2>/dev/null) || sources=
if [ -n "$sources" ] && [ -f "$page/index.html" ] && [ "$(cat "$page.sources" 2>/dev/null)" = "$sources" ]; then
  say "the page is up to date in $page"
else
  say "building the page"
  rm -rf "$page.new" "$page.sources"
  (cd "$here/web" && npm run --silent build -- --outDir "$page.new") >"$logs/page.log" 2>&1 ||
    die "building the page failed (scripts/setup.sh installs its packages)" "$logs/page.log"
  if diff -rq "$page.new" "$page" >/dev/null 2>&1; then
    rm -rf "$page.new"
  else
    rm -rf "$page"
    mv "$page.new" "$page"
  fi
  [ -z "$sources" ] || echo "$sources" >"$page.sources"
fi

# --- the Windows program -------------------------------------------------------
. "$here/cmake/windows/cross-build.sh"
win_deps "$win" "$logs" || die "$win_error" "$win_error_log"
say "cross-building the Windows program in $win_release"
win_configure "$win" "$win_release" "$logs/configure.log" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOVATUNE_WEB_DIST="$page" ||
  die "$win_error" "$win_error_log"
# Only the embedding of the page runs a program under Wine; everything it
# waits for compiles without it. KOVATUNE_RELEASE_PREPARE=1 compiles just that
# and ends: the Windows suite runs it beside its Wine checks, which hold the
# Wine session, and the release check after them finds it done.
if [ "${KOVATUNE_RELEASE_PREPARE:-0}" = 1 ]; then
  inputs() {
    ninja -C "$win_release" -t query "$1" |
      awk '/^  input:/ {on = 1; next} /^  outputs:/ {on = 0} on {sub(/^ *(\|\|? )?/, ""); print}'
  }
  mapfile -t before_wine < <({ inputs src/host/app/kovatune-identificador.exe &&
    inputs src/host/app/embedded_assets.cpp; } | grep -v embedded_assets | sort -u)
  [ "${#before_wine[@]}" -gt 0 ] || die "nothing to compile ahead found in $win_release"
  ninja -C "$win_release" -j2 "${before_wine[@]}" >"$logs/build.log" 2>&1 ||
    die "the Windows build failed" "$logs/build.log"
  say "compiled all but the page's embedding in $win_release ($((SECONDS - start)) s)"
  exit 0
fi
wine_started=yes
"$here/cmake/windows/wine-run.sh" "$win/wine" --start >/dev/null 2>&1 </dev/null
ninja -C "$win_release" -j2 kovatune-identificador >"$logs/build.log" 2>&1 ||
  die "the Windows build failed" "$logs/build.log"
"$here/cmake/windows/wine-run.sh" "$win/wine" --stop >/dev/null 2>&1 </dev/null
wine_started=

# Symbols go to a file of their own; the executable keeps only its name and
# checksum (.gnu_debuglink), which is how a debugger finds it again.
built=$win_release/src/host/app/kovatune-identificador.exe
work=$stage/work
mkdir -p "$work"
exe=$work/kovatune-identificador.exe
# binutils writes SOURCE_DATE_EPOCH (else the current time) into the PE header
# of what it rewrites: zero keeps the linker's "no time".
SOURCE_DATE_EPOCH=0 "$triple-objcopy" --only-keep-debug "$built" "$stage/$name.debug"
SOURCE_DATE_EPOCH=0 "$triple-strip" --strip-all -o "$exe" "$built"
(cd "$stage" && SOURCE_DATE_EPOCH=0 "$triple-objcopy" --add-gnu-debuglink="$name.debug" "$exe")

if [ -n "$p12" ]; then
  # -readpass: the password from the private file, never from the command line.
  # The signing time is the commit's, so that signing again gives the same
  # bytes; a timestamp server, when given, adds the real time it vouches for.
  sign_args=(sign -pkcs12 "$p12" -readpass "$pass_file" -h sha256 -n "Kovatune Identificador"
    -time "$SOURCE_DATE_EPOCH")
  [ -z "$ts_url" ] || sign_args+=(-ts "$ts_url")
  osslsigncode "${sign_args[@]}" -in "$exe" -out "$work/signed.exe" >"$logs/sign.log" 2>&1 ||
    die "signing failed (osslsigncode; a timestamp server that cannot be reached fails it too); nothing was released" "$logs/sign.log"
  mv "$work/signed.exe" "$exe"
  rm -f "$pass_file"
  say "signed"
fi
touch -d "@$SOURCE_DATE_EPOCH" "$exe"

# The zip by hand: one entry with the commit's time, no owner or system
# details, so the same executable always gives the same archive.
python3 - "$exe" "$stage/$name.zip" "$SOURCE_DATE_EPOCH" <<'EOF'
import sys, time, zipfile
exe, out, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
entry = zipfile.ZipInfo("kovatune-identificador.exe", date_time=stamp)
entry.create_system = 0  # MS-DOS attributes, as Windows' own zips
entry.external_attr = 0x20  # "archive"
entry.compress_type = zipfile.ZIP_DEFLATED
with open(exe, "rb") as f, zipfile.ZipFile(out, "w") as z:
    z.writestr(entry, f.read(), compresslevel=9)
EOF
size=$(stat -c %s "$exe")
rm -rf "$work"
artefacts=("$name.zip" "$name.debug")

# --- the Linux package ---------------------------------------------------------
if [ "$with_deb" = 1 ]; then
  # --fresh: a release folder never keeps an option someone switched on by hand.
  say "building the Linux package in $linux_release"
  cmake --fresh -G Ninja -S "$here" -B "$linux_release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOVATUNE_WERROR=ON -DKOVATUNE_BUILD_TESTS=OFF -DKOVATUNE_BUILD_BENCHMARKS=OFF \
    -DKOVATUNE_WEB_DIST="$page" \
    >"$logs/linux-configure.log" 2>&1 || die "configuring $linux_release failed" "$logs/linux-configure.log"
  rm -f "$linux_release"/kovatune-identificador_*.deb
  cmake --build "$linux_release" --target package >"$logs/linux-build.log" 2>&1 ||
    die "building the Linux package failed" "$logs/linux-build.log"
  deb=kovatune-identificador_${version}_$(dpkg --print-architecture).deb
  [ -f "$linux_release/$deb" ] || die "$deb was not written into $linux_release" "$logs/linux-build.log"
  cp "$linux_release/$deb" "$stage/$deb"
  artefacts+=("$deb")
fi

(cd "$stage" && sha256sum "${artefacts[@]}" >SHA256SUMS)
for file in "${artefacts[@]}" SHA256SUMS; do touch -d "@$SOURCE_DATE_EPOCH" "$stage/$file"; done
chmod 755 "$stage"

# --- into place ----------------------------------------------------------------
old=
if [ -e "$dist" ]; then
  old=$stage.old
  mv "$dist" "$old"
fi
mv "$stage" "$dist"
[ -z "$old" ] || rm -rf "$old"
say "done in $((SECONDS - start)) s: the executable is $size bytes"
(cd "$dist" && ls -l "${artefacts[@]}" SHA256SUMS | sed 's/^/  /')
