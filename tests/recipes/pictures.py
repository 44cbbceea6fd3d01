"""Images for the README's recipes, and checks of what the recipes made.

    pictures.py make FOLDER       the inputs: icons, a grey ramp, a document
    pictures.py glyph WM          the icon's glyph black, the rest white
    pictures.py silhouette WM     every opaque pixel of an icon black
    pictures.py ramp WM           a dithered ramp: black grows band by band
    pictures.py page WM N         page N of the document (1: bar at the top)
    pictures.py same WM PNG       the PNG shows the bitmap's very pixels

A check prints what it saw and exits 1 when it fails. Bitmaps are read
here with a decoder of their own, not with the programs under test.
"""
import struct
import sys

from PIL import Image, ImageDraw

SIZE = 48
BANDS = 8
BAND_WIDTH = 32


def read_wm(path):
    """Rows of booleans, True for black: header F1 00 40 BB, width,
    height, depth 1 (big-endian), then rows of whole bytes, white as 1."""
    data = open(path, 'rb').read()
    magic, width, height, depth = struct.unpack('>IiiH', data[:14])
    if magic != 0xF10040BB or depth != 1:
        sys.exit('%s: not a bitmap of depth 1' % path)
    stride = (width + 7) // 8
    if len(data) != 14 + stride * height:
        sys.exit('%s: %d bytes, not %d' % (path, len(data), 14 + stride * height))
    return [[not (data[14 + y * stride + x // 8] >> (7 - x % 8)) & 1 for x in range(width)]
            for y in range(height)]


def draw_glyph(image, fill):
    """A T: a bar across the top and a stem down the middle."""
    draw = ImageDraw.Draw(image)
    draw.rectangle([8, 8, 39, 15], fill=fill)
    draw.rectangle([20, 8, 27, 39], fill=fill)


def glyph_mask():
    mask = Image.new('1', (SIZE, SIZE), 0)
    draw_glyph(mask, 1)
    return [[bool(mask.getpixel((x, y))) for x in range(SIZE)] for y in range(SIZE)]


def make(folder):
    # Symbolic icons: a dark glyph on transparent black, as desktop themes
    # ship them; a dark-coloured glyph; a light glyph, which only a
    # silhouette keeps.
    for name, colour in (('dark', (46, 52, 54, 255)), ('navy', (0, 0, 128, 255)), ('light', (250, 230, 80, 255))):
        icon = Image.new('RGBA', (SIZE, SIZE), (0, 0, 0, 0))
        draw_glyph(icon, colour)
        icon.save('%s/%s.png' % (folder, name))
    # A palette image whose transparent entry (tRNS) is black.
    palette = Image.new('P', (SIZE, SIZE), 0)
    palette.putpalette([0, 0, 0, 40, 40, 40] + [0] * 762)
    draw_glyph(palette, 1)
    palette.save('%s/palette.png' % folder, transparency=0)
    # Eight uniform bands of grey, white to black, each a whole number of
    # JPEG blocks wide, so that the JPEG keeps them uniform.
    ramp = Image.new('L', (BANDS * BAND_WIDTH, 64))
    for band in range(BANDS):
        grey = round(255 * (BANDS - 1 - band) / (BANDS - 1))
        ImageDraw.Draw(ramp).rectangle([band * BAND_WIDTH, 0, (band + 1) * BAND_WIDTH - 1, 63], fill=grey)
    ramp.save('%s/ramp.jpg' % folder, quality=95)
    # Two pages of 2 x 2 inches: a black bar at the top of the first, at the
    # bottom of the second.
    with open('%s/document.ps' % folder, 'w') as document:
        document.write('%!PS\n<< /PageSize [144 144] >> setpagedevice\n'
                       '0 108 144 36 rectfill showpage\n0 0 144 36 rectfill showpage\n')


def differences(got, expected):
    return sum(g != e for got_row, expected_row in zip(got, expected) for g, e in zip(got_row, expected_row))


def check(condition, what):
    print(('ok: ' if condition else 'FAILED: ') + what)
    if not condition:
        sys.exit(1)


def main(arguments):
    command = arguments[0]
    if command == 'make':
        make(arguments[1])
        return
    pixels = read_wm(arguments[1])
    if command in ('glyph', 'silhouette'):
        check(len(pixels) == SIZE and len(pixels[0]) == SIZE, 'a %d x %d bitmap' % (SIZE, SIZE))
        wrong = differences(pixels, glyph_mask())
        check(wrong == 0, '%d of %d pixels differ from the glyph in black on white' % (wrong, SIZE * SIZE))
    elif command == 'ramp':
        fractions = [sum(sum(row[band * BAND_WIDTH:(band + 1) * BAND_WIDTH]) for row in pixels)
                     / (BAND_WIDTH * len(pixels)) for band in range(BANDS)]
        shown = ' '.join('%.2f' % f for f in fractions)
        check(all(a < b for a, b in zip(fractions, fractions[1:])), 'black grows band by band: ' + shown)
        check(fractions[0] < 0.25 and fractions[-1] > 0.75, 'lightest under a quarter, darkest over three quarters')
    elif command == 'page':
        height = len(pixels)
        top = sum(map(sum, pixels[:height // 5])) / (len(pixels[0]) * (height // 5))
        bottom = sum(map(sum, pixels[-(height // 5):])) / (len(pixels[0]) * (height // 5))
        if arguments[2] == '1':
            check(top > 0.9 and bottom < 0.1, 'page 1: black at the top (%.2f), white at the bottom (%.2f)' % (top, bottom))
        else:
            check(top < 0.1 and bottom > 0.9, 'page 2: white at the top (%.2f), black at the bottom (%.2f)' % (top, bottom))
    elif command == 'same':
        picture = Image.open(arguments[2]).convert('L')
        check(picture.size == (len(pixels[0]), len(pixels)), 'the PNG is %d x %d' % picture.size)
        shown = [[picture.getpixel((x, y)) < 128 for x in range(picture.size[0])] for y in range(picture.size[1])]
        wrong = differences(shown, pixels)
        check(wrong == 0, '%d pixels of the PNG differ from the bitmap' % wrong)
    else:
        sys.exit('unknown command ' + command)


main(sys.argv[1:])
