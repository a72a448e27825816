#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks. Safe to run again.
#
#   scripts/setup.sh        what the tests need: both package lists (with
#                           their recommended packages, as the tests were
#                           run with them) and the npm packages of the page
#                           (PowerShell 7 for the script suites comes as a .NET
#                           tool, installed by those suites into the build folder)
#   scripts/setup.sh run    only what building and running the app needs:
#                           scripts/apt-packages.txt without recommended
#                           packages, and the page's npm packages
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-test}
case "$mode" in
  run) lists=(apt-packages.txt) apt_extra=(--no-install-recommends) npm_dirs=("$here/web") ;;
  test) lists=(apt-packages.txt apt-packages-test.txt) apt_extra=() npm_dirs=("$here/web" "$here"/tools/*/) ;;
  *) echo "setup: unknown mode '$mode' (run or test)"; exit 2 ;;
esac

wanted=()
for list in "${lists[@]}"; do
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v '^\s*#' "$here/scripts/$list" | sed '/^\s*$/d')
done
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ! command -v node >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${apt_extra[@]}" "${missing[@]}" >/dev/null
fi

for dir in "${npm_dirs[@]}"; do
  if [ -f "$dir/package.json" ]; then
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      echo "setup: npm ci in ${dir#$here/}"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  fi
done
