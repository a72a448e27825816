#!/usr/bin/env bash
# Three minutes of the real app polling on its own, sampled every 15 s; the
# first minute is warm-up. The page's script heap is still settling then, so
# the web processes get 16 MB (a leak of over 8 MB a minute); the UI process
# keeps 5 MB. The 30-minute run, with 5 MB for both, is scripts/soak.sh.
exec "$(dirname "$0")/../../scripts/soak.sh" 180 15 60 16
