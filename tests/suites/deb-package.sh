#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build folder,
# checked by lintian and appstreamcli, installed with apt, started from its
# menu entry under Xvfb + openbox (the window maps with its icon), closed,
# purged, and nothing of it left behind. Runs as root; a machine that already
# has the package installed is left alone.
set -uo pipefail
. "$(dirname "$0")/../lib/checks.sh"
. "$(dirname "$0")/../e2e-real/lib.sh"
export DEBIAN_FRONTEND=noninteractive
pkg=kovatune-identificador
app_id=com.kovatune.identificador
entry=/usr/share/applications/$app_id.desktop
apt_opts=(-y -qq -o DPkg::Lock::Timeout=300)

[ "$(id -u)" = 0 ] || { echo "deb-package: needs root (apt-get install)"; exit 1; }
if dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^.i'; then
  echo "deb-package: $pkg is already installed here; remove it first (apt-get purge $pkg)"
  exit 1
fi
rx_need lintian appstreamcli desktop-file-validate gtk-launch identify dpkg-shlibdeps file

# --- build -------------------------------------------------------------------
cmake --build "$rx_build" --target package >"$rx_work/cpack.log" 2>&1 ||
  { echo "deb-package: the package did not build"; tail -20 "$rx_work/cpack.log"; exit 1; }
deb=$(ls -t "$rx_build"/${pkg}_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "deb-package: no .deb in $rx_build"; exit 1; }
echo "package: $deb ($(du -k "$deb" | cut -f1) KB)"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

# Exactly the program, its menu entry, icons, metainfo and documents.
contents() {
  echo ./usr/bin/$pkg
  echo ./usr/share/applications/$app_id.desktop
  echo ./usr/share/doc/$pkg/changelog.gz
  echo ./usr/share/doc/$pkg/copyright
  for s in 16 24 32 48 64 128 256; do echo ./usr/share/icons/hicolor/${s}x$s/apps/$app_id.png; done
  echo ./usr/share/man/man1/$pkg.1.gz
  echo ./usr/share/metainfo/$app_id.metainfo.xml
}
same_contents() {
  local got
  got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
  [ "$got" = "$(contents | sort)" ] || { diff <(contents | sort) <(echo "$got") | sed 's/^/     /'; return 1; }
}
check "the package holds the program, entry, icons, metainfo and documents" same_contents
depends_from_binary() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  # dpkg-shlibdeps writes each linked library's package with its minimum version.
  for lib in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libbrotli1 libsqlite3-0 libsimdjson14; do
    grep -Eq "(^|, )$lib \(>= " <<<"$depends" || { echo "     Depends lacks $lib: $depends"; return 1; }
  done
}
check "runtime dependencies come from the linked libraries" depends_from_binary
# The page automation the suites drive the test build through is not in the
# packaged program at all: not even the name of the variable that turns it on
# (the test build beside it, which has it, shows the check can see it).
no_automation() {
  dpkg-deb -x "$deb" "$rx_work/no-automation"
  if grep -aq KOVATUNE_TEST_AUTOMATION "$rx_work/no-automation/usr/bin/$pkg"; then
    echo "     the packaged program reads KOVATUNE_TEST_AUTOMATION"
    return 1
  fi
  grep -aq KOVATUNE_TEST_AUTOMATION "$rx_app" ||
    { echo "     $rx_app (the test build) lacks it too: the check sees nothing"; return 1; }
}
check "the packaged program has no page automation" no_automation

# Tags that stay, each for its reason (see README, "Debian package").
lintian_clean() {
  lintian --fail-on error,warning --display-info "$deb" >"$rx_work/lintian.txt" 2>&1
  local rc=$?
  sed 's/^/     /' "$rx_work/lintian.txt"
  return $rc
}
check "lintian: no errors or warnings" lintian_clean
metainfo_valid() {
  dpkg-deb -x "$deb" "$rx_work/unpacked"
  # --no-net: the screenshot's address is checked for its form, not fetched.
  appstreamcli validate --no-net --explain "$rx_work/unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
    2>&1 | sed 's/^/     /'
  return "${PIPESTATUS[0]}"
}
check "appstreamcli validate" metainfo_valid

# --- install -----------------------------------------------------------------
installed=0
purge() {
  [ "$installed" = 1 ] || return 0
  apt-get purge "${apt_opts[@]}" "$pkg" >"$rx_work/purge.log" 2>&1
  local rc=$?
  installed=0
  return $rc
}
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  purge
  rx_cleanup
}
trap cleanup EXIT

apt-get install "${apt_opts[@]}" "$deb" >"$rx_work/install.log" 2>&1
install_rc=$?
[ "$install_rc" = 0 ] && installed=1
check "apt-get install ./$(basename "$deb")" test "$install_rc" = 0
if [ "$installed" != 1 ]; then tail -20 "$rx_work/install.log"; rx_finish; fi
dpkg-query -L "$pkg" | sort >"$rx_work/paths.txt"
# Its files (not the folders it shares with everything else), while installed.
while read -r path; do [ -d "$path" ] || echo "$path"; done <"$rx_work/paths.txt" >"$rx_work/files.txt"

check "desktop-file-validate" desktop-file-validate "$entry"
icons_sized() {
  local s
  for s in 16 24 32 48 64 128 256; do
    [ "$(identify -format '%wx%h' "/usr/share/icons/hicolor/${s}x$s/apps/$app_id.png")" = "${s}x$s" ] ||
      { echo "     the ${s}x$s icon is not ${s}x$s"; return 1; }
  done
}
check "hicolor icons 16-256 under the entry's icon name" icons_sized
check "the entry names that icon" grep -qx "Icon=$app_id" "$entry"

# --- start from the menu entry -------------------------------------------------
rx_start_x
mkdir -p "$rx_work/home"
HOME=$rx_work/home XDG_DATA_DIRS=/usr/share gtk-launch "$app_id" >"$rx_work/launch.log" 2>&1
launch_rc=$?
check "gtk-launch $app_id" test "$launch_rc" = 0
mapped=0
# A busy machine may take a while to start the installed program; wait for
# its window with a generous bound.
for _ in 1 2 3 4 5 6; do
  if rx_find_window; then mapped=1; break; fi
done
check "the window \"Kovatune · Identificador\" maps" test "$mapped" = 1
if [ "$mapped" = 1 ]; then
  app_pid=$(xdotool getwindowpid "$rx_wid" 2>/dev/null)
  check "it is the installed program" test "$(readlink "/proc/${app_pid:-0}/exe")" = "/usr/bin/$pkg"
  wm_class=$(xprop -id "$rx_wid" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"/\2/p')
  check "its WM_CLASS ($wm_class) is the entry's StartupWMClass" \
    grep -qx "StartupWMClass=$wm_class" "$entry"
  icon_sizes() {
    local got
    # The whole property (~350 KB; xprop stops at 64 KB unless told).
    got=$(xprop -len 1000000 -id "$rx_wid" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -n | tr '\n' ' ')
    [ "$got" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ] || { echo "     _NET_WM_ICON sizes: $got"; return 1; }
  }
  check "it carries its icon (_NET_WM_ICON, 16-256)" icon_sizes
  # The window manager's close (Alt+F4 to the active window). On a busy
  # machine the activation can come after the key, so the key is pressed
  # again every 15 s while the program still runs, for up to a minute.
  ended=0
  for _ in 1 2 3 4; do
    xdotool windowactivate --sync "$rx_wid" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4
    wait_exit "$app_pid" 15 2>/dev/null  # not a child of this shell
    [ "$exit_status" != timeout ] && { ended=1; break; }
  done
  check "closing the window ends the program" test "$ended" = 1
  [ "$ended" = 1 ] && app_pid=
fi

# --- remove --------------------------------------------------------------------
purge
check "apt-get purge $pkg" test $? = 0
check "dpkg knows nothing of it" bash -c "! dpkg-query -W '$pkg' >/dev/null 2>&1"
nothing_left() {
  local left path
  # Its files and its own folder; shared folders such as /usr/share/applications stay.
  left=$( (cat "$rx_work/files.txt"; echo "/usr/share/doc/$pkg") | while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
  done)
  [ -z "$left" ] || { echo "     left behind: $left"; return 1; }
  [ "$(wc -l <"$rx_work/files.txt")" -eq "$(contents | wc -l)" ] ||
    { echo "     dpkg listed $(wc -l <"$rx_work/files.txt") files, the package holds $(contents | wc -l)"; return 1; }
}
check "none of its files is left" nothing_left
rx_finish
