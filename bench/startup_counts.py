#!/usr/bin/python3
"""Counts what a program asks of the X server before its window is mapped,
from an strace of it (strace -f -xx -s 2000000 -e trace=connect,writev,
sendmsg,read,recvmsg,recvfrom): the round trips (each time the program
sent, then read the server's answer, the connection's own included) and the
requests (InternAtom among them) sent before the first MapWindow.

    startup_counts.py TRACE    prints "startup ROUND_TRIPS REQUESTS ATOMS"
"""
import re
import sys

MAP_WINDOW = 8
INTERN_ATOM = 16


def unescape(text):
    return bytes(int(h, 16) for h in re.findall(r'\\x([0-9a-f]{2})', text))


def main(path):
    x_fd = None
    stream = b''
    waits = 0
    wrote = False
    offset = None  # where the next request starts, once past the set-up
    requests = atoms = 0
    for line in open(path, errors='replace'):
        connect = re.search(r'connect\((\d+), \{sa_family=AF_UNIX, sun_path=@?"([^"]*)"', line)
        if connect and x_fd is None:
            if b'.X11-unix' in unescape(connect.group(2)) or '.X11-unix' in connect.group(2):
                x_fd = connect.group(1)
            continue
        if x_fd is None:
            continue
        read = re.search(r'\b(?:recvmsg|recvfrom|read)\(' + x_fd + r', .*\) = (\d+)$', line)
        if read:
            # The first answer read after a write ends a round trip; answers
            # read in more than one go, with nothing sent between, are one.
            if int(read.group(1)) > 0:
                waits += wrote
                wrote = False
            continue
        write = re.search(r'\b(?:writev|sendmsg)\(' + x_fd + r', .*\) = (\d+)', line)
        if not write:
            continue
        wrote = True
        sent = unescape(''.join(re.findall(r'iov_base="([^"]*)"', line)))
        stream += sent[: int(write.group(1))]
        if offset is None:
            if len(stream) < 12:
                continue
            name = int.from_bytes(stream[6:8], 'little')
            data = int.from_bytes(stream[8:10], 'little')
            offset = 12 + (name + 3) // 4 * 4 + (data + 3) // 4 * 4
        while offset + 4 <= len(stream):
            opcode = stream[offset]
            length = int.from_bytes(stream[offset + 2:offset + 4], 'little')
            if length == 0:  # BIG-REQUESTS: the length follows
                if offset + 8 > len(stream):
                    break
                length = int.from_bytes(stream[offset + 4:offset + 8], 'little')
            if opcode == MAP_WINDOW:
                print('startup', waits, requests, atoms)
                return 0
            requests += 1
            atoms += opcode == INTERN_ATOM

            offset += 4 * length
    print('startup: no MapWindow in the trace', file=sys.stderr)
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
