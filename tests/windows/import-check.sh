#!/usr/bin/env bash
# import-check.sh EXE...: refuses an executable that imports a system function
# newer than Windows 10 1507 (tests/windows/newer-than-1507.txt), read from its
# import table with the mingw-w64 objdump. Prints what each imports from the
# list and ends with "import_check: N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$here/newer-than-1507.txt
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || { echo "$objdump is missing (binutils-mingw-w64-x86-64)"; exit 2; }
passed=0
failed=0
for exe in "$@"; do
  # "DLL!Function" for every import, DLL lower-cased.
  imports=$("$objdump" -p "$exe" 2>/dev/null | awk '
    /^\tDLL Name: / { dll = tolower($3); next }
    dll != "" && /^\t[ \t]*[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_]/ { print dll "!" $3 }
    /^$/ { dll = "" }')
  if [ -z "$imports" ]; then
    echo "FAIL $exe: no import table read"
    failed=$((failed + 1))
    continue
  fi
  newer=$(grep -v '^#' "$list" | awk 'NF { print tolower($1) }' |
    grep -Fxf - <(awk -F'!' '{ print tolower($1) "!" tolower($2) }' <<<"$imports"))
  if [ -n "$newer" ]; then
    echo "FAIL $(basename "$exe") imports functions newer than Windows 10 1507:"
    sed 's/^/       /' <<<"$newer"
    failed=$((failed + 1))
  else
    echo "ok   $(basename "$exe"): $(wc -l <<<"$imports") imports, none newer than Windows 10 1507"
    passed=$((passed + 1))
  fi
done
echo "import_check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
