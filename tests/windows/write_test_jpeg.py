#!/usr/bin/env python3
"""A JPEG for the check that img2wm on Windows decodes as on Linux, where
decoders may round a few pixels apart:

    python3 write_test_jpeg.py > photo.jpg
        a 64 x 32 photo-like picture: colour ramps and a disc
    python3 write_test_jpeg.py --pixels photo.jpg > photo.rgba
        its pixels as libjpeg (Linux's decoder) gives them, RGBA
    python3 write_test_jpeg.py --differ A.wm B.wm
        how many pixels two bitmaps of the same size differ on"""
import io
import struct
import sys

from PIL import Image

WIDTH, HEIGHT = 64, 32


def picture():
    image = Image.new('RGB', (WIDTH, HEIGHT))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            inside = (x - 40) ** 2 + (y - 16) ** 2 < 100
            image.putpixel((x, y), (40, 30, 200) if inside else (x * 4, (x * 3 + y * 2) % 256, 255 - y * 6))
    data = io.BytesIO()
    image.save(data, 'JPEG', quality=85)
    return data.getvalue()


def rows(path):
    data = open(path, 'rb').read()
    width, height = struct.unpack('>II', data[4:12])
    stride = (width + 7) // 8
    return width, [data[14 + y * stride:14 + (y + 1) * stride] for y in range(height)]


def differ(first, second):
    if min(len(open(first, 'rb').read()), len(open(second, 'rb').read())) < 14:
        return -1
    (width, a), (other_width, b) = rows(first), rows(second)
    if width != other_width or len(a) != len(b) or a[-1:] == [b''] or b[-1:] == [b'']:
        return -1
    return sum((ra[x // 8] ^ rb[x // 8]) >> (7 - x % 8) & 1 for ra, rb in zip(a, b) for x in range(width))


if len(sys.argv) == 1:
    sys.stdout.buffer.write(picture())
elif sys.argv[1] == '--pixels':
    sys.stdout.buffer.write(Image.open(sys.argv[2]).convert('RGBA').tobytes())
else:
    print(differ(sys.argv[2], sys.argv[3]))
