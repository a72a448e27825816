#!/usr/bin/env bash
# Serves the built page (preview mode, sample data) on a free local port and
# runs the look-and-layout checks in web/e2e against it with Debian Chromium.
# Screenshots go to web/test-results/screens/.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
web="$here/web"
cd "$web" || exit 1

# Rebuild when the page sources are newer than the last build.
if [ ! -f dist/index.html ] || [ -n "$(find src index.html vite.config.ts -newer dist/index.html -print -quit)" ]; then
  npm run --silent build >/dev/null || { echo "page-e2e: page build failed"; exit 1; }
fi

port=$(node -e "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")
log=$(mktemp)
node node_modules/vite/bin/vite.js preview --host 127.0.0.1 --port "$port" --strictPort --bypass-lock >"$log" 2>&1 &
server=$!
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"; }
trap stop EXIT

for _ in $(seq 100); do
  if node -e "fetch('http://127.0.0.1:$port/').then(r=>process.exit(r.ok?0:1),()=>process.exit(1))"; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then cat "$log"; echo "page-e2e: preview server did not start"; exit 1; fi
  sleep 0.1
done

E2E_URL="http://127.0.0.1:$port/" node --test --test-concurrency=1 e2e/
