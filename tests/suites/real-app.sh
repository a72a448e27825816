#!/usr/bin/env bash
# The real app driven through its page with real pointer and keyboard input.
exec "$(dirname "$0")/../e2e-real/real-app.sh" "$@"
