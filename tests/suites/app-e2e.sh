#!/usr/bin/env bash
# The real app under Xvfb + openbox: window, embedded page, bridge, refusals.
exec "$(dirname "$0")/../e2e-app/e2e.sh" "$@"
