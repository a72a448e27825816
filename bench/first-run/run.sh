#!/usr/bin/env bash
# Clone → first window, as a new user gets there: clones this repository's
# committed HEAD into a scratch folder, runs scripts/run.sh there without a
# display, and prints the seconds until the window "Kovatune · Identificador"
# maps, with the processor time that setup and build took on the way. On a
# fresh machine that includes the apt and npm downloads; where the Debian
# packages are installed already it is npm, the page and the build.
#
#   bench/first-run/run.sh [FOLDER]     (default: a new folder under /tmp)
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dest=${1:-$(mktemp -d)/kovatune}
log=$dest.log
command -v xdotool >/dev/null || { echo "first-run: xdotool is missing"; exit 1; }
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

start=$(date +%s%N)
git clone -q "$here" "$dest" || exit 1
cloned=$(date +%s%N)
(cd "$dest" && exec env -u DISPLAY bash scripts/run.sh) >"$log" 2>&1 &
runner=$!

display= wid=
while kill -0 "$runner" 2>/dev/null; do
  [ -n "$display" ] || display=$(sed -n 's/.*starting a virtual one (Xvfb \(:[0-9]*\).*/\1/p' "$log" | head -1)
  if [ -n "$display" ]; then
    # The processor time of setup and build, before the app adds its own.
    [ -n "${cpu_ticks:-}" ] || cpu_ticks=$(awk '{print $16 + $17}' /proc/"$runner"/stat)
    wid=$(DISPLAY=$display xdotool search --onlyvisible --name '^Kovatune · Identificador$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
  fi
  sleep 0.2
done
mapped=$(date +%s%N)
[ -n "$wid" ] || { echo "first-run: no window; the log says:"; tail -20 "$log"; exit 1; }

ms() { echo $((($2 - $1) / 1000000)); }
printf 'clone: %d ms\n' "$(ms "$start" "$cloned")"
printf 'run.sh until the window maps: %d ms\n' "$(ms "$cloned" "$mapped")"
printf 'clone -> window: %d ms\n' "$(ms "$start" "$mapped")"
printf 'processor time of setup and build: %d s\n' $((cpu_ticks / $(getconf CLK_TCK)))
echo "build targets: $(grep -c '^\[[0-9]*/' "$log")"

# Close the app; run.sh then ends its Xvfb and openbox.
app=$(DISPLAY=$display xdotool getwindowpid "$wid")
kill "$app"
wait "$runner"
echo "run.sh log: $log"
