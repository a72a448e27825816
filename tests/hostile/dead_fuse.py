#!/usr/bin/env python3
"""Mounts a FUSE file system on each POINT that never answers, or answers
only some requests, then runs COMMAND in its place. Meant to run inside a
mount namespace of its own (unshare --mount), which takes the mounts away
with it: nothing outside ever sees them.

usage: dead_fuse.py [--answer statfs|lookup] POINT... -- COMMAND...

Without --answer, COMMAND holds the only descriptor of each connection and
every request on those mounts waits until COMMAND ends: a hung AppImage
mount, a share whose server is gone. With --answer, a server process answers
the handshake and statfs (so the mount looks alive to whoever asks how full
it is) and, with "lookup", also name lookups and attributes (every name is a
small regular file), while opening and reading anything waits forever: a
server stuck in its handler, or one that lost its network between two
calls. The server ends with COMMAND.

Each mount names its source /dev/kovatune-dead, so it also looks like a
disk volume whose device is gone."""
import ctypes
import os
import select
import signal
import struct
import sys

args = sys.argv[1:]
answer = None
if args[:1] == ["--answer"]:
    answer, args = args[1], args[2:]
    assert answer in ("statfs", "lookup"), answer
split = args.index("--")
points, command = args[:split], args[split + 1:]
libc = ctypes.CDLL(None, use_errno=True)
fds = []
for point in points:
    fd = os.open("/dev/fuse", os.O_RDWR)  # one connection per mount
    os.set_inheritable(fd, answer is None)
    options = f"fd={fd},rootmode=40000,user_id=0,group_id=0,allow_other".encode()
    if libc.mount(b"/dev/kovatune-dead", point.encode(), b"fuse.kovatune-dead", 0, options) != 0:
        sys.exit(f"dead_fuse: mount {point}: {os.strerror(ctypes.get_errno())}")
    fds.append(fd)

LOOKUP, FORGET, GETATTR, STATFS, INIT, INTERRUPT, BATCH_FORGET = 1, 2, 3, 17, 26, 36, 42
# What waits forever once lookups answer: open and read of files and folders.
WAITS = {14, 15, 27, 28, 44}  # OPEN READ OPENDIR READDIR READDIRPLUS
ENOSYS = 38
S_IFDIR, S_IFREG = 0o040000, 0o100000


def attr(ino, mode, size):
    # struct fuse_attr: ino size blocks atime mtime ctime, 3 nsecs, mode
    # nlink uid gid rdev blksize flags
    return struct.pack("<6Q10I", ino, size, 1, 0, 0, 0, 0, 0, 0, mode, 1, 0, 0, 0, 4096, 0)


def serve():
    next_node = 2
    while True:
        ready, _, _ = select.select(fds, [], [])
        for fd in ready:
            try:
                request = os.read(fd, 1 << 17)
            except OSError:
                return
            length, opcode, unique, node = struct.unpack_from("<IIQQ", request)
            body = request[40:length]
            reply = None
            if opcode == INIT:
                _, _, readahead, _ = struct.unpack_from("<4I", body)
                reply = struct.pack("<4I2H2I2HI7I", 7, 31, readahead, 0, 0, 0, 4096, 1, 0, 0, 0,
                                    *[0] * 7)
            elif opcode == STATFS:
                reply = struct.pack("<5Q4I6I", 1 << 20, 1 << 19, 1 << 19, 1000, 500, 4096, 255,
                                    4096, 0, *[0] * 6)
            elif answer == "lookup" and opcode == GETATTR:
                mode = (S_IFDIR | 0o755) if node == 1 else (S_IFREG | 0o644)
                reply = struct.pack("<QII", 1, 0, 0) + attr(node, mode, 4096)
            elif answer == "lookup" and opcode == LOOKUP:
                reply = struct.pack("<4Q2I", next_node, 0, 1, 1, 0, 0) + attr(next_node, S_IFREG | 0o644, 4096)
                next_node += 1
            if reply is not None:
                os.write(fd, struct.pack("<IiQ", 16 + len(reply), 0, unique) + reply)
            elif answer == "lookup" and opcode not in WAITS | {FORGET, INTERRUPT, BATCH_FORGET}:
                # Anything else (statx, xattrs...) is not supported, so the
                # kernel falls back to the calls above.
                os.write(fd, struct.pack("<IiQ", 16, -ENOSYS, unique))


if answer is not None and os.fork() == 0:
    # The server: it goes when COMMAND (the parent, after its exec) goes.
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    if os.getppid() == 1:  # COMMAND was over before the line above
        os._exit(0)
    serve()
    os._exit(0)
os.execvp(command[0], command)
