#!/usr/bin/env bash
# Compares this machine's sys_info answer with what the system's own tools
# say: host name, processor name, logical processors, memory total and the
# local volumes (mount points and sizes).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVATUNE_BUILD_DIR:-$here/build}
probe="$build/tools/probe/kovatune-probe"
if [ -x "$probe" ]; then
  answer=$("$probe" sys_info)
elif [ -x "$build/tests/sys_info/sys_info_dump" ]; then
  answer=$("$build/tests/sys_info/sys_info_dump")
else
  echo "no sys_info driver in $build"
  exit 1
fi
echo "$answer"

failed=0
check() {  # name, got, want
  if [ "$2" == "$3" ]; then
    echo "ok   $1: $2"
  else
    echo "FAIL $1: got '$2', want '$3'"
    failed=1
  fi
}
field() { jq -r "$1" <<<"$answer"; }

check host "$(field .host)" "${COMPUTERNAME:-$(hostname)}"
check cpu "$(field .cpu)" "$(lscpu | sed -n 's/^Model name: *//p' | head -1 | tr -s ' ')"
check cpuThreadsN "$(field .cpuThreadsN)" "$(getconf _NPROCESSORS_ONLN)"
check ramTotal "$(field .ramTotal)" "$(free -b | awk '/^Mem:/ { printf "%.0f GB", $2 / 1073741824 }')"

# df reports f_blocks * f_frsize as the size; sizes as the inventory writes them.
# A device mounted again (bind mounts) counts once, at its first mount point.
want_volumes=$(df -B1 --output=source,target,size -x tmpfs -x devtmpfs -x squashfs 2>/dev/null |
  awk 'NR > 1 && $1 ~ /^\/dev\// && $1 !~ /^\/dev\/loop/ && !seen[$1]++ {
         size = $3
         if (size >= 1099511627776) { t = sprintf("%.1f TB", size / 1099511627776) } else { t = sprintf("%.0f GB", size / 1073741824) }
         print $2 "=" t }' | sort -u)
got_volumes=$(jq -r '.volumes[] | "\(.letra)=\(.total)"' <<<"$answer" | sort -u)
check volumes "$(echo $got_volumes)" "$(echo $want_volumes)"
usage_ok=$(jq '[.volumes[] | (.usoPct | type == "number" and . >= 0 and . <= 100)] | all' <<<"$answer")
check "volume usage within 0..100" "$usage_ok" "true"
# One free figure for "/": the inventory's volume, the live sample and df's
# "Avail" all count only what the user can write (this machine's root keeps
# most of its free blocks for root, so a mix-up is plain). Builds elsewhere
# write to the disk meanwhile: within 1 GB.
if [ -x "$probe" ]; then
  live=$("$probe" live_stats)
  root_free=$(jq -r '.volumes[] | select(.letra == "/") | .livre' <<<"$answer")
  live_free=$(jq -r '.discoLivreGB' <<<"$live")
  df_free=$(df -B1 --output=avail / | awk 'NR == 2 { printf "%.1f", $1 / 1073741824 }')
  near() { awk -v a="$1" -v b="$2" -v d="${3:-1}" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }
  check "live free space of / is df's Avail" "$(near "$live_free" "$df_free" && echo yes || echo "$live_free vs $df_free")" yes
  # The inventory writes whole GB, or TB with one decimal.
  read -r amount unit <<<"$root_free"
  if [ "$unit" = TB ]; then amount=$(awk -v t="$amount" 'BEGIN { print t * 1024 }'); slack=52; else slack=1; fi
  check "inventory free space of / is the live figure" \
    "$(near "$amount" "$live_free" "$slack" && echo yes || echo "$root_free vs $live_free")" yes
fi
lists_ok=$(jq '[.disco, .volumes, .monitores, .rede | type == "array"] | all' <<<"$answer")
check "list members are lists" "$lists_ok" "true"
exit $failed
