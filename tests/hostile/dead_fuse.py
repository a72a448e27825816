#!/usr/bin/env python3
"""Mounts a FUSE file system that never answers on each POINT, then runs
COMMAND in its place holding the only descriptor of the connection, so every
request on those mounts waits until COMMAND ends. Meant to run inside a
mount namespace of its own (unshare --mount), which takes the mounts away
with it: nothing outside ever sees them.

usage: dead_fuse.py POINT... -- COMMAND...
Each mount names its source /dev/kovatune-dead, so it also looks like a
disk volume whose device is gone."""
import ctypes
import os
import sys

split = sys.argv.index("--")
points, command = sys.argv[1:split], sys.argv[split + 1:]
libc = ctypes.CDLL(None, use_errno=True)
for point in points:
    fd = os.open("/dev/fuse", os.O_RDWR)  # one connection per mount
    os.set_inheritable(fd, True)
    options = f"fd={fd},rootmode=40000,user_id=0,group_id=0,allow_other".encode()
    if libc.mount(b"/dev/kovatune-dead", point.encode(), b"fuse.kovatune-dead", 0, options) != 0:
        sys.exit(f"dead_fuse: mount {point}: {os.strerror(ctypes.get_errno())}")
os.execvp(command[0], command)
