#!/usr/bin/env bash
# Proof that the probes only read: the three start-up bodies and live_slow run
# under strace, and no system call may create, change or remove anything on
# the file system (pipes and /dev/null aside).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
probe=${KOVATUNE_BUILD_DIR:-$here/build}/tools/probe/kovatune-probe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

writes='creat,unlink,unlinkat,rename,renameat,renameat2,mkdir,mkdirat,rmdir,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown,truncate,ftruncate,link,linkat,symlink,symlinkat,utime,utimes,utimensat,futimesat,setxattr,lsetxattr,fsetxattr,removexattr,lremovexattr,fremovexattr,mknod,mknodat'
status=0
for cmd in sys_info games_list scan_pc live_slow live_stats; do
  log=$work/$cmd.trace
  strace -f -qq -o "$log" -e trace=open,openat,openat2,$writes "$probe" "$cmd" >"$work/$cmd.out"
  # Opens with a write flag, except of /dev/null and of pipes/sockets.
  bad_opens=$(grep -E 'open(at2?)?\(' "$log" | grep -E 'O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)' |
    grep -vE '"/dev/null"' || true)
  bad_calls=$(grep -E "^[0-9]+ +(${writes//,/|})\(" "$log" | grep -v ' = -1 ' || true)
  if [ -n "$bad_opens$bad_calls" ]; then
    echo "readonly: $cmd touched the file system:"
    printf '%s\n' "$bad_opens" "$bad_calls" | sed '/^$/d' | head -20
    status=1
  else
    echo "readonly: $cmd ok ($(grep -c . "$log") traced calls, answer $(head -c 60 "$work/$cmd.out")...)"
  fi
done
exit $status
