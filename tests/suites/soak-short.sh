#!/usr/bin/env bash
# Two minutes of the real app polling on its own, sampled every 10 s; the
# first 40 s are warm-up. The page's script heap is still settling then, so
# the web processes get 16 MB (a leak of over 12 MB a minute); the UI process
# keeps 5 MB (80 live_stats and 16 live_slow calls leaking 64 KB each would
# cross it). The 30-minute run, with 5 MB for both, is scripts/soak.sh.
exec "$(dirname "$0")/../../scripts/soak.sh" 120 10 40 16
