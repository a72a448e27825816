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
lists_ok=$(jq '[.disco, .volumes, .monitores, .rede | type == "array"] | all' <<<"$answer")
check "list members are lists" "$lists_ok" "true"
exit $failed
