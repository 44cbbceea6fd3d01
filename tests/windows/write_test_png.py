#!/usr/bin/env python3
"""Writes a small RGBA PNG to standard output (12 x 7, alpha in steps, so
that partial alpha counts), for the checks that compare img2wm on Windows
with the native program: python3 write_test_png.py > icon.png"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 12, 7


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


rows = b""
for y in range(HEIGHT):
    rows += b"\0" + b"".join(bytes(((x * 13) % 90, (y * 29) % 90, ((x + y) * 11) % 90, 255 - (x * 19 + y * 7) % 200)) for x in range(WIDTH))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
                        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
