#!/usr/bin/env bash
# Three minutes of the real app polling on its own, sampled every 15 s; the
# first minute is warm-up. The 30-minute run is scripts/soak.sh.
exec "$(dirname "$0")/../../scripts/soak.sh" 180 15 60
