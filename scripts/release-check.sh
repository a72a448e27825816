#!/usr/bin/env bash
# The whole release check, outside CI (about a quarter of an hour on a quiet
# 2-core machine, more than the test command can pay for): the Windows suite
# (tests/suites/windows-wine.sh), then scripts/release.sh with the Debian
# package, a second build of the Windows program from nothing in another
# folder compared byte for byte with the first, signing and its failures, and
# every window check on the released executable. The test command runs the
# same suite with the shorter check (one release build, the window's own
# session only).
exec env KOVATUNE_RELEASE_CHECK=full "$(dirname "$0")/../tests/suites/windows-wine.sh" "$@"
