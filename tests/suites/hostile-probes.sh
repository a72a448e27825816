#!/usr/bin/env bash
# The Linux probes against hostile home and temp trees. Each case builds a
# fresh tree, runs kovatune-probe on it with every XDG folder inside the tree,
# and must answer within 5 s and 200 MB with the answer its check expects:
# named pipes and terminals are never waited on, a damaged launcher file keeps
# its good records, junk is not a start-up program, deep folders cost neither
# descriptors nor memory, and a failed write of the answer is an error.
# PROBE=path runs another build of the tool (an older one, for comparison).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
probe=${PROBE:-${KOVATUNE_BUILD_DIR:-$here/build}/tools/probe/kovatune-probe}
[ -x "$probe" ] || { echo "hostile-probes: $probe not built"; exit 1; }
limit_s=5
limit_kb=$((200 * 1024))
scratch=$(mktemp -d /tmp/kovatune-hostile.XXXXXX)
chmod 755 "$scratch"  # the unprivileged case reads its tree too
trap 'rm -rf "$scratch"' EXIT
# A copy every user may run, for the case run as nobody.
cp "$probe" "$scratch/kovatune-probe" && chmod 755 "$scratch/kovatune-probe"
probe=$scratch/kovatune-probe

# Runs CMD in a session of its own, with stdin from /dev/null, stdout to $1
# ("closed" leaves it closed), stderr to $2, and a terminal of its own as
# /dev/tty when TTY is set; kills it after $limit_s and prints
# "status seconds maxrss_kb".
measure() {
  TTY=$TTY python3 - "$limit_s" "$@" <<'PY'
import fcntl, os, signal, subprocess, sys, termios, time
limit, out, err, cmd = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
closed = out == "closed"
terminal = os.openpty()[1] if os.environ.get("TTY") else None
def prepare():
    os.setsid()
    if terminal is not None:
        fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
    if closed:
        os.close(1)
start = time.monotonic()
with open(os.devnull if closed else out, "wb") as o, open(err, "wb") as e:
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                             preexec_fn=prepare, pass_fds=() if terminal is None else (terminal,))
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > limit:
            os.killpg(child.pid, signal.SIGKILL)
            pid, status, usage = os.wait4(child.pid, 0)
            status = 124 << 8
            break
        time.sleep(0.005)
code = os.waitstatus_to_exitcode(status) if status != (124 << 8) else 124
print(code, "%.2f" % (time.monotonic() - start), usage.ru_maxrss)
PY
}

# --- fixture helpers (all paths inside the case's tree $w) ---
desktop_game() {  # FILE NAME
  mkdir -p "$(dirname "$1")"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=jogo\nCategories=Game;\n' "$2" >"$1"
}
autostart_entry() {  # FILE
  mkdir -p "$(dirname "$1")"
  printf '[Desktop Entry]\nType=Application\nName=Auto\nExec=auto\n' >"$1"
}
steam_manifest() {  # STEAMAPPS ID NAME
  mkdir -p "$1"
  printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"name"\t\t"%s"\n}\n' "$2" "$3" >"$1/appmanifest_$2.acf"
}
apps=home/.local/share/applications
autostart=home/.config/autostart
steam=home/.local/share/Steam/steamapps
heroic=home/.config/heroic/legendaryConfig/legendary

has_game='any(.[]; .nome == $n)'

# The temp counters also include /var/tmp, /var/crash and apt's archives of
# this machine: the figures of an empty case tree, as "files MB" in NAME, for
# checks that count what the tree adds (given as $added in CHECK).
temp_baseline() {
  mkdir -p "$w/empty"
  NAME=$(env -i PATH=/usr/bin:/bin HOME="$w/empty" TMPDIR="$w/empty" XDG_CACHE_HOME="$w/empty" \
    "$probe" scan_pc | jq -r '"\(.tempArquivos) \(.tempMB)"')
}
added='($n | split(" ") | map(tonumber)) as [$files, $mb]'

# Every case sets CMD (games_list or scan_pc), CHECK (a jq test of the
# answer, given $n = NAME), and may set WANT (exit status), OUT (where stdout
# goes), AS_NOBODY, FDS (descriptor limit), TTY (a terminal to wait on) and NAME.

# 1. Named pipes and terminals named like the files the probes read.
case_fifo_application_entry() {
  mkdir -p $apps && mkfifo $apps/aaa.desktop && desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_fifo_autostart_entry() {
  mkdir -p $autostart && mkfifo $autostart/x.desktop && autostart_entry $autostart/real.desktop
  CMD=scan_pc CHECK='.startup == 1'
}
case_fifo_system_autostart_entry() {
  mkdir -p etc/xdg/autostart && mkfifo etc/xdg/autostart/x.desktop
  autostart_entry $autostart/real.desktop
  CMD=scan_pc CHECK='.startup == 1'
}
case_fifo_libraryfolders() {
  steam_manifest $steam 10 "Jogo Bom" && mkfifo $steam/libraryfolders.vdf
  CMD=games_list CHECK=$has_game
}
case_fifo_appmanifest() {
  steam_manifest $steam 10 "Jogo Bom" && mkfifo $steam/appmanifest_5.acf
  CMD=games_list CHECK=$has_game
}
case_fifo_heroic_installed() {
  mkdir -p $heroic && mkfifo $heroic/installed.json && desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_entry_linked_to_fifo() {
  mkfifo pipe && mkdir -p $apps $autostart && ln -s "$w/pipe" $apps/a.desktop
  ln -s "$w/pipe" $autostart/a.desktop && desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_entry_linked_to_tty() {
  mkdir -p $apps && ln -s /dev/tty $apps/a.desktop && desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list TTY=1 CHECK=$has_game
}

# 3. One damaged value, or a huge or absurdly nested launcher file.
heroic_three() {  # INSTALL_PATH_JSON_TEXT_OF_THE_SECOND_GAME
  mkdir -p $heroic
  printf '{"a":{"title":"Jogo Um","install_path":"/g/1","is_dlc":false},"b":{"title":"Jogo Dois","install_path":"%s"},"c":{"title":"Jogo Tres","install_path":"/g/3"}}' "$1" >$heroic/installed.json
}
case_heroic_lone_surrogate() {
  heroic_three '/g/\udce9'
  CMD=games_list CHECK='[.[] | select(.plataforma == "Epic")] | length == 3'
}
case_heroic_invalid_byte() {
  heroic_three $'/g/\xe9'
  CMD=games_list CHECK='[.[] | select(.plataforma == "Epic")] | length == 3'
}
case_heroic_100k_games() {
  mkdir -p $heroic
  python3 -c '
import json, sys
games = {"app%d" % i: {"title": "Jogo %d" % i, "install_path": "/g/%d" % i, "is_dlc": False,
         "version": "1.0", "platform": "Windows"} for i in range(100000)}
json.dump(games, sys.stdout)' >$heroic/installed.json
  CMD=games_list CHECK='[.[] | select(.plataforma == "Epic")] | length == 100000'
}
case_heroic_60mb_of_brackets() {
  mkdir -p $heroic && head -c $((60 << 20)) /dev/zero | tr '\0' '[' >$heroic/installed.json
  desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_libraryfolders_64mb_of_paths() {
  steam_manifest $steam 10 "Jogo Bom"
  yes '		"path"		"/mnt/nada/SteamLibrary"' | head -c $((64 << 20)) >$steam/libraryfolders.vdf
  CMD=games_list CHECK=$has_game
}
case_libraryfolders_64mb_of_distinct_paths() {
  steam_manifest $steam 10 "Jogo Bom"
  seq -f '		"path"		"/mnt/nada/%.0f"' 3000000 | head -c $((64 << 20)) >$steam/libraryfolders.vdf
  CMD=games_list CHECK=$has_game
}

# 4. Junk in the autostart folders beside two real entries.
case_autostart_junk() {
  autostart_entry $autostart/real1.desktop && autostart_entry etc/xdg/autostart/real2.desktop
  : >$autostart/empty.desktop
  head -c 4096 /dev/urandom >$autostart/random.desktop
  printf '[Desktop Entry]\nType=Application\nExec=x\n' | iconv -f UTF-8 -t UTF-16 >$autostart/utf16.desktop
  printf '\xef\xbb\xbf[Desktop Entry]\nType=Application\nExec=x\n' >$autostart/bom.desktop
  printf 'Type=Application\nExec=x\n' >$autostart/groupless.desktop
  printf '[Other Group]\nType=Application\nExec=x\n' >etc/xdg/autostart/othergroup.desktop
  printf '[Desktop Entry]\nName=No type\nExec=x\n' >etc/xdg/autostart/typeless.desktop
  CMD=scan_pc CHECK='.startup == 2'
}

# A megabyte of zeros read through a link is junk as well.
case_dev_zero_autostart() {
  mkdir -p $autostart && ln -s /dev/zero $autostart/z.desktop && autostart_entry $autostart/real.desktop
  CMD=scan_pc CHECK='.startup == 1'
}

# 5. Deep folders under applications: 1,500 levels with descriptors at
# 1,024 beside 200 sibling folders of good entries (listed before or after
# the deep one, as the folder happens to list them), and 5,000 levels of long
# names.
deep_chain() {  # LEVELS NAME
  python3 -c '
import os, sys
os.chdir(sys.argv[1])
for _ in range(int(sys.argv[2])):
    os.mkdir(sys.argv[3])
    os.chdir(sys.argv[3])
with open("deep.desktop", "w") as f:
    f.write("[Desktop Entry]\nType=Application\nName=Fundo\nCategories=Game;\n")' $apps "$1" "$2"
}
case_deep_applications_folder_descriptors() {
  mkdir -p $apps && deep_chain 1500 d
  for i in $(seq 200); do desktop_game $apps/s$i/good.desktop "Jogo Bom $i"; done
  CMD=games_list FDS=1024 CHECK='[.[] | select(.nome | startswith("Jogo Bom"))] | length == 200'
}
case_deep_applications_folder_memory() {
  mkdir -p $apps && deep_chain 5000 "$(printf 'p%.0s' $(seq 50))"
  desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}

# Cases that already passed before the probes opened files without blocking;
# kept so they stay that way.
case_symlink_loops() {
  mkdir -p $apps $autostart tmp cache && ln -s . $apps/loop && ln -s .. $apps/up
  ln -s . $autostart/loop.desktop && ln -s . tmp/loop && ln -s "$w/cache" cache/again
  ln -s a.desktop $apps/b.desktop && ln -s b.desktop $apps/a.desktop
  desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_dev_zero_links() {
  mkdir -p $apps $autostart $steam $heroic && ln -s /dev/zero $apps/z.desktop
  ln -s /dev/zero $autostart/z.desktop && ln -s /dev/zero $steam/libraryfolders.vdf
  ln -s /dev/zero $steam/appmanifest_1.acf && ln -s /dev/zero $heroic/installed.json
  steam_manifest $steam 10 "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_unreadable_subtrees_as_nobody() {
  mkdir -p $apps/locked tmp/locked/inner cache
  desktop_game $apps/locked/hidden.desktop "Jogo Trancado" && desktop_game $apps/good.desktop "Jogo Bom"
  touch tmp/locked/inner/f tmp/visible && autostart_entry $autostart/real.desktop
  mkdir -p $autostart/locked.desktop
  chmod -R a+rX "$w" && chmod 000 $apps/locked tmp/locked $autostart/locked.desktop
  CMD=games_list AS_NOBODY=1 CHECK='any(.[]; .nome == $n) and (any(.[]; .nome == "Jogo Trancado") | not)'
}
case_unreadable_temp_as_nobody() {
  mkdir -p tmp/locked/inner cache && touch tmp/locked/inner/f tmp/visible
  chmod -R a+rX "$w" && chmod 000 tmp/locked
  CMD=scan_pc AS_NOBODY=1 CHECK='.tempArquivos >= 1'
}
case_invalid_utf8_names() {
  mkdir -p $apps/$'\xff\xfe' $autostart tmp/$'\xc3'
  desktop_game $apps/$'\xff\xfe'/$'jogo\xe9.desktop' $'Jogo \xe9 Ruim'
  desktop_game $apps/good.desktop "Jogo Bom" && autostart_entry $autostart/$'\xff.desktop'
  touch tmp/$'\xc3'/$'\x80\x80'
  CMD=games_list CHECK=$has_game
}

# 6. A mount that never answers (a FUSE server that reads no request, the
# state of a hung AppImage mount, a share whose server is gone, an ntfs-3g
# disk without its device), where the walks and links would reach it. Needs
# root for the mount; it lives in a mount namespace of the case alone.
dead_mounts() {  # the tree of the three cases below; sets DEAD
  mkdir -p $apps/dead $autostart tmp/dead cache home/dead-heroic
  desktop_game $apps/good.desktop "Jogo Bom" && steam_manifest $steam 10 "Jogo Steam"
  ln -s "$w/$apps/dead/x.desktop" $apps/linked.desktop
  ln -s "$w/$apps/dead/x.desktop" $autostart/linked.desktop && autostart_entry $autostart/real.desktop
  mkdir -p "$(dirname $heroic)" && ln -s "$w/home/dead-heroic" $heroic
  touch tmp/visible
  DEAD="$w/$apps/dead $w/tmp/dead $w/home/dead-heroic"
}
case_dead_mount_games() { dead_mounts && CMD=games_list CHECK='any(.[]; .nome == $n) and any(.[]; .nome == "Jogo Steam")'; }
case_dead_mount_scan() {
  dead_mounts && temp_baseline
  CMD=scan_pc CHECK="$added | .startup == 1 and .tempArquivos == \$files + 1"
}
case_dead_mount_sys_info() { dead_mounts && CMD=sys_info CHECK='(.volumes | length) >= 1 and all(.volumes[]; .letra != null)'; }
# The same mounts answering how full they are but no lookup (a FUSE server
# stuck in its handler, a share that lost its server after the first call):
# each lookup there has its own bound, after which the mount is given up.
case_half_dead_mount_games() { case_dead_mount_games && DEAD_ANSWER=statfs; }
case_half_dead_mount_scan() { case_dead_mount_scan && DEAD_ANSWER=statfs; }
case_half_dead_mount_sys_info() { case_dead_mount_sys_info && DEAD_ANSWER=statfs; }
# A mount that answers lookups but no open or read, under the Heroic folder:
# that source waits in its read and is given up, and the games of the
# sources before and after it stay.
case_unreadable_mount_games() {
  mkdir -p home/dead-heroic "$(dirname $heroic)"
  desktop_game $apps/good.desktop "Jogo Bom" && steam_manifest $steam 10 "Jogo Steam"
  ln -s "$w/home/dead-heroic" $heroic
  DEAD="$w/home/dead-heroic" DEAD_ANSWER=lookup
  CMD=games_list CHECK='any(.[]; .nome == $n) and any(.[]; .nome == "Jogo Steam")'
}

# 7. A Lutris database with a view that never ends, or a name of 150 MB:
# the other sources' games stay.
lutris_db() {  # SQL...
  mkdir -p home/.local/share/lutris && python3 -c '
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for statement in sys.argv[2:]:
    db.execute(statement, ("x" * (150 << 20),)) if "?" in statement else db.execute(statement)
db.commit()' home/.local/share/lutris/pga.db "$@"
}
case_lutris_endless_view() {
  lutris_db "CREATE VIEW games AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT 'Jogo ' || i AS name, 1 AS installed FROM n ORDER BY i DESC"
  desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}
case_lutris_150mb_name() {
  lutris_db "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, installed INTEGER)" \
    "INSERT INTO games (name, installed) VALUES ('Jogo Lutris', 1)" \
    "INSERT INTO games (name, installed) VALUES (?, 1)"
  desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK='any(.[]; .nome == $n) and any(.[]; .nome == "Jogo Lutris")'
}

# 8. Sparse files that claim a terabyte each, 20,000 of them where the
# finder and the scan read small text files.
sparse_files() {  # FOLDER PREFIX SUFFIX COUNT
  mkdir -p "$1" && python3 -c '
import os, sys
folder, prefix, suffix, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
for i in range(count):
    with open(os.path.join(folder, "%s%05d%s" % (prefix, i, suffix)), "wb") as f:
        f.truncate(1 << 40)' "$@"
}
case_sparse_launcher_files() {
  sparse_files $steam appmanifest_ .acf 10000 && sparse_files $apps a .desktop 10000
  steam_manifest $steam 10 "Jogo Steam" && desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK='any(.[]; .nome == $n) and any(.[]; .nome == "Jogo Steam")'
}
case_sparse_autostart_entries() {
  sparse_files $autostart a .desktop 20000 && autostart_entry $autostart/real.desktop
  CMD=scan_pc CHECK='.startup == 1'
}

# 9. A 60 MB name in each of the four launcher lists the finder reads.
case_four_60mb_names() {
  local flatpak=home/.var/app/com.heroicgameslauncher.hgl/config
  for list in $heroic home/.config/legendary $flatpak/heroic/legendaryConfig/legendary $flatpak/legendary; do
    mkdir -p $list && python3 -c '
import sys
sys.stdout.write("{\"a\":{\"title\":\"" + "Jogo " * (12 << 20) + "\"}}")' >$list/installed.json
  done
  desktop_game $apps/good.desktop "Jogo Bom"
  CMD=games_list CHECK='any(.[]; .nome == $n) and all(.[]; (.nome | length) <= 256)'
}

# 10. Controls and bidi overrides in the names: what reaches the page reads
# as it would on screen, without them.
case_controls_in_names() {
  desktop_game $apps/a.desktop $'Jogo\e Bom\x7f\u202e\u2066'
  steam_manifest $steam 10 $'\u202eJogo \xc2\x9bSteam\x01'
  CMD=games_list CHECK='any(.[]; .nome == $n) and any(.[]; .nome == "Jogo Steam")'
}

# 11. Numbers JSON cannot hold, as Python writes them: that value is lost,
# not the records after it.
case_heroic_nan_and_huge_numbers() {
  mkdir -p $heroic
  printf '{"a":{"title":"Jogo Um","size":NaN},"b":{"title":"Jogo Dois","size":1e999,"x":-Infinity},"c":{"title":"Jogo Tres","v":Infinity}}' >$heroic/installed.json
  CMD=games_list CHECK='[.[] | select(.plataforma == "Epic")] | length == 3'
}

# 12. An applications folder that is a link to "/": the walk neither leaves
# the disk it starts on nor lists it all.
case_applications_linked_to_root() {
  mkdir -p home/.local/share && ln -s / $apps && desktop_game usr/share/applications/good.desktop "Jogo Bom"
  CMD=games_list CHECK=$has_game
}

# 13. Temp files deeper than PATH_MAX, and hard links that share one space.
case_temp_deeper_than_path_max() {
  temp_baseline && mkdir -p tmp cache && touch tmp/shallow && python3 -c '
import os
os.chdir("tmp")
for _ in range(120):
    os.mkdir("p" * 60)
    os.chdir("p" * 60)
open("deep", "w").close()'
  CMD=scan_pc CHECK="$added | .tempArquivos == \$files + 2"
}
case_temp_hard_links() {
  temp_baseline && mkdir -p tmp cache && head -c $((8 << 20)) /dev/zero >tmp/big
  for i in $(seq 30); do ln tmp/big tmp/link$i; done
  CMD=scan_pc CHECK="$added | .tempArquivos == \$files + 31 and .tempMB <= \$mb + 9"
}

# The answer could not be written: an error, not a silent success.
case_stdout_full() { CMD=live_stats OUT=/dev/full WANT=3 CHECK=; }
case_stdout_closed() { CMD=live_stats OUT=closed WANT=3 CHECK=; }

cases=(
  fifo_application_entry fifo_autostart_entry fifo_system_autostart_entry fifo_libraryfolders
  fifo_appmanifest fifo_heroic_installed entry_linked_to_fifo entry_linked_to_tty
  heroic_lone_surrogate heroic_invalid_byte heroic_100k_games heroic_60mb_of_brackets
  libraryfolders_64mb_of_paths libraryfolders_64mb_of_distinct_paths autostart_junk
  dev_zero_autostart deep_applications_folder_descriptors deep_applications_folder_memory
  symlink_loops dev_zero_links unreadable_subtrees_as_nobody
  unreadable_temp_as_nobody invalid_utf8_names stdout_full stdout_closed
  dead_mount_games dead_mount_scan dead_mount_sys_info half_dead_mount_games half_dead_mount_scan
  half_dead_mount_sys_info unreadable_mount_games lutris_endless_view lutris_150mb_name
  sparse_launcher_files sparse_autostart_entries four_60mb_names controls_in_names
  heroic_nan_and_huge_numbers applications_linked_to_root temp_deeper_than_path_max
  temp_hard_links
)
[ $# -gt 0 ] && cases=("$@")

passed=0
failed=0
start=$SECONDS
for c in "${cases[@]}"; do
  w=$scratch/$c
  mkdir -p "$w"
  CMD= CHECK= WANT=0 OUT=$w/answer AS_NOBODY= FDS= TTY= NAME="Jogo Bom" DEAD= DEAD_ANSWER=
  cd "$w" && "case_$c"
  fixture=$?
  cd "$scratch" || exit 1
  [ "$fixture" -eq 0 ] || { echo "FAIL $c: fixture"; failed=$((failed + 1)); continue; }
  [ "$OUT" = "$w/answer" ] || : >"$w/answer"
  runner=()
  # Unreadable folders are only unreadable to a user other than root.
  [ -n "$AS_NOBODY" ] && [ "$(id -u)" = 0 ] &&
    runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  [ -n "$FDS" ] && runner=(prlimit --nofile="$FDS" -- "${runner[@]}")
  if [ -n "$DEAD" ]; then
    if [ "$(id -u)" != 0 ] || ! unshare --mount true 2>/dev/null || [ ! -c /dev/fuse ]; then
      printf 'skip %-36s no root, mount namespace or /dev/fuse here\n' "$c"
      rm -rf "$w"
      continue
    fi
    # shellcheck disable=SC2206  # the mount points hold no white space
    runner=(unshare --mount --propagation private -- python3 "$here/tests/hostile/dead_fuse.py"
      ${DEAD_ANSWER:+--answer "$DEAD_ANSWER"} $DEAD -- "${runner[@]}")
  fi
  read -r status secs kb < <(cd "$w" && measure "$OUT" "$w/err" env -i PATH=/usr/bin:/bin \
    HOME="$w/home" TMPDIR="$w/tmp" XDG_CACHE_HOME="$w/cache" XDG_CONFIG_HOME="$w/home/.config" \
    XDG_DATA_HOME="$w/home/.local/share" XDG_CONFIG_DIRS="$w/etc/xdg" XDG_DATA_DIRS="$w/usr/share" \
    "${runner[@]}" "$probe" "$CMD")
  why=
  if [ "$status" = 124 ]; then
    why="no answer within $limit_s s"
  elif [ "$status" != "$WANT" ]; then
    why="exit $status, expected $WANT ($(head -c 200 "$w/err"))"
  elif [ "$kb" -gt "$limit_kb" ]; then
    why="max RSS $((kb / 1024)) MB over $((limit_kb / 1024)) MB"
  elif [ "$WANT" != 0 ] && ! [ -s "$w/err" ]; then
    why="exit $status without saying why on stderr"
  elif [ -n "$CHECK" ] && ! jq -e --arg n "$NAME" "$CHECK" "$w/answer" >/dev/null 2>&1; then
    why="answer fails: $CHECK ($(head -c 200 "$w/answer"))"
  fi
  if [ -z "$why" ]; then
    passed=$((passed + 1))
    printf 'ok   %-36s %5s s %6s MB\n' "$c" "$secs" "$((kb / 1024))"
  else
    failed=$((failed + 1))
    printf 'FAIL %-36s %5s s %6s MB: %s\n' "$c" "$secs" "$((kb / 1024))" "$why"
  fi
  rm -rf "$w" 2>/dev/null || { chmod -R u+rwX "$w"; rm -rf "$w"; }
done
echo "hostile-probes: $passed passed, $failed failed ($((SECONDS - start)) s)"
[ "$failed" -eq 0 ]
