"""Images for the README's recipes, and checks of what the recipes made.

    pictures.py make FOLDER       the inputs: icons (PNG, SVG, SVGZ, ICO), a
                                  grey ramp (JPEG, large JPEG, SVG),
                                  documents, a folder of icons
                                  (FOLDER/theme)
    pictures.py glyph WM          the icon's glyph black, the rest white
    pictures.py silhouette WM     every opaque pixel of an icon black
    pictures.py outline WM        the glyph's outline black (each of its
                                  pixels beside one outside it or the
                                  edge), the rest white
    pictures.py ramp WM [WIDTH]   a dithered ramp: black grows band by band
                                  (and the bitmap is WIDTH pixels wide)
    pictures.py page WM N         page N of a document (a bar in band N)
    pictures.py same WM PNG       the PNG shows the bitmap's very pixels
    pictures.py white WM          every pixel white

A check prints what it saw and exits 1 when it fails. Bitmaps are read
here with a decoder of their own, not with the programs under test.
"""
import gzip
import os
import struct
import sys

from PIL import Image, ImageDraw

SIZE = 48
BANDS = 8
BAND_WIDTH = 32
# The large ramp, for a photo scaled down: its bands' width.
LARGE_BAND_WIDTH = 160
# A document's pages: page N has a black bar in band N of PAGE_BANDS
# across its height.
PAGE_BANDS = 12
DOCUMENTS = {'document': 11, 'report': 2}

# The glyph of draw_glyph as an SVG of half the size, so that a renderer
# asked for SIZE pixels scales it.
# The theme's SVG draws it at SIZE, its own size.
GLYPH_SVG = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n'
             '<rect x="4" y="4" width="16" height="4" fill="#2e3436"/>\n'
             '<rect x="10" y="4" width="4" height="16" fill="#2e3436"/>\n</svg>\n')
THEME_SVG = GLYPH_SVG.replace('width="24" height="24"', 'width="%d" height="%d"' % (SIZE, SIZE))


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
    # JPEG blocks wide, so that the JPEG keeps them uniform; and the same
    # five times as large, a photo for a converter to scale down.
    for name, width in (('ramp', BAND_WIDTH), ('ramp-large', LARGE_BAND_WIDTH)):
        ramp = Image.new('L', (BANDS * width, 2 * width))
        for band in range(BANDS):
            grey = round(255 * (BANDS - 1 - band) / (BANDS - 1))
            ImageDraw.Draw(ramp).rectangle([band * width, 0, (band + 1) * width - 1, 2 * width - 1], fill=grey)
        ramp.save('%s/%s.jpg' % (folder, name), quality=95)
    # The same ramp as an SVG, for a renderer to draw at 256 x 64.
    with open('%s/ramp.svg' % folder, 'w') as svg:
        svg.write('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="32">\n')
        for band in range(BANDS):
            grey = round(255 * (BANDS - 1 - band) / (BANDS - 1))
            svg.write('<rect x="%d" y="0" width="16" height="32" fill="rgb(%d,%d,%d)"/>\n'
                      % (band * 16, grey, grey, grey))
        svg.write('</svg>\n')
    # The dark glyph as an SVG on transparency, and compressed.
    with open('%s/dark.svg' % folder, 'w') as svg:
        svg.write(GLYPH_SVG)
    with gzip.GzipFile('%s/dark.svgz' % folder, 'wb', mtime=0) as svgz:
        svgz.write(GLYPH_SVG.encode())
    # An ICO file of four entries, the dark glyph the one of SIZE alone: the
    # others (16, 32 and 96 pixels) a square, so that a converter that takes
    # another entry shows it.
    entries = {}
    for side in (16, 32, 2 * SIZE):
        square = Image.new('RGBA', (side, side), (0, 0, 0, 0))
        ImageDraw.Draw(square).rectangle([side // 4, side // 4, 3 * side // 4 - 1, 3 * side // 4 - 1], fill=(46, 52, 54, 255))
        entries[side] = square
    entries[SIZE] = Image.new('RGBA', (SIZE, SIZE), (0, 0, 0, 0))
    draw_glyph(entries[SIZE], (46, 52, 54, 255))
    sides = sorted(entries)
    entries[sides[-1]].save('%s/icon.ico' % folder, sizes=[(side, side) for side in sides],
                            append_images=[entries[side] for side in sides[:-1]])
    # Documents of 2 x 2 inches, of different page counts (one past nine,
    # where a renderer's page numbers grow a digit).
    for name, pages in DOCUMENTS.items():
        with open('%s/%s.ps' % (folder, name), 'w') as document:
            document.write('%!PS\n<< /PageSize [144 144] >> setpagedevice\n')
            for page in range(1, pages + 1):
                top = 144 - 144 * page // PAGE_BANDS
                document.write('0 %d 144 %d rectfill showpage\n' % (top, 144 // PAGE_BANDS))
    make_theme(folder)


def make_theme(folder):
    """A folder of icons as a theme holds them, with what goes wrong in
    one: a link to another icon, names with a blank and a quote, a file
    that is no image, a light glyph (blank by the icon method, its
    outline by auto), a dark
    glyph on a darker, opaque ground (all black, rightly: not named), an
    icon of one colour, two files whose bitmaps would share a name
    (glyph.gif, glyph.jpg), an extension in capitals, a file of another
    kind."""
    theme = folder + '/theme'
    for sub in ('scalable/actions', '48x48/apps', 'misc'):
        os.makedirs('%s/%s' % (theme, sub))
    with open(theme + '/scalable/actions/dark.svg', 'w') as svg:
        svg.write(THEME_SVG)
    with gzip.GzipFile(theme + '/scalable/actions/packed icon.svgz', 'wb', mtime=0) as svgz:
        svgz.write(THEME_SVG.encode())
    apps = theme + '/48x48/apps/'
    for name, colour, ground in (("it's dark.png", (46, 52, 54, 255), (0, 0, 0, 0)),
                                 ('light.png', (250, 230, 80, 255), (0, 0, 0, 0)),
                                 ('night.png', (60, 60, 60, 255), (20, 20, 20, 255))):
        icon = Image.new('RGBA', (SIZE, SIZE), ground)
        draw_glyph(icon, colour)
        icon.save(apps + name)
    Image.new('RGBA', (SIZE, SIZE), (0, 0, 0, 0)).save(apps + 'empty.png')
    os.symlink("it's dark.png", apps + 'link.png')
    with open(apps + 'broken.png', 'w') as broken:
        broken.write('not an image\n')
    glyph = Image.new('1', (SIZE, SIZE), 1)
    draw_glyph(glyph, 0)
    glyph.save(theme + '/misc/glyph.gif')
    glyph.convert('L').save(theme + '/misc/glyph.jpg', quality=100)
    glyph.convert('L').save(theme + '/misc/photo.JPEG', 'JPEG', quality=100)
    with open(theme + '/misc/tiny.pbm', 'wb') as pbm:
        pbm.write(b'P4\n2 1\n\x80')
    with open(theme + '/misc/notes.txt', 'w') as notes:
        notes.write('not an icon\n')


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
        # A glyph scaled up by a resampling filter may lose a few pixels
        # at its corners: the third argument allows that many.
        allowed = int(arguments[2]) if len(arguments) > 2 else 0
        check(len(pixels) == SIZE and len(pixels[0]) == SIZE, 'a %d x %d bitmap' % (SIZE, SIZE))
        wrong = differences(pixels, glyph_mask())
        check(wrong <= allowed, '%d of %d pixels differ from the glyph in black on white (%d allowed)'
              % (wrong, SIZE * SIZE, allowed))
    elif command == 'outline':
        mask = glyph_mask()
        inside = lambda x, y: 0 <= x < SIZE and 0 <= y < SIZE and mask[y][x]
        outline = [[mask[y][x] and not all(inside(x + dx, y + dy) and 0 < x < SIZE - 1 and 0 < y < SIZE - 1
                                           for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                    for x in range(SIZE)] for y in range(SIZE)]
        check(len(pixels) == SIZE and len(pixels[0]) == SIZE, 'a %d x %d bitmap' % (SIZE, SIZE))
        wrong = differences(pixels, outline)
        check(wrong == 0, '%d of %d pixels differ from the glyph\'s outline in black on white' % (wrong, SIZE * SIZE))
    elif command == 'ramp':
        width = len(pixels[0])
        if len(arguments) > 2:
            check(width == int(arguments[2]), 'a bitmap %s pixels wide: %d' % (arguments[2], width))
        band_width = width // BANDS
        fractions = [sum(sum(row[band * band_width:(band + 1) * band_width]) for row in pixels)
                     / (band_width * len(pixels)) for band in range(BANDS)]
        shown = ' '.join('%.2f' % f for f in fractions)
        check(all(a < b for a, b in zip(fractions, fractions[1:])), 'black grows band by band: ' + shown)
        check(fractions[0] < 0.25 and fractions[-1] > 0.75, 'lightest under a quarter, darkest over three quarters')
    elif command == 'page':
        page = int(arguments[2])
        band = len(pixels) // PAGE_BANDS
        blacks = [sum(map(sum, pixels[b * band:(b + 1) * band])) / (len(pixels[0]) * band) for b in range(PAGE_BANDS)]
        shown = ' '.join('%.2f' % f for f in blacks)
        check(blacks[page - 1] > 0.9 and all(f < 0.1 for b, f in enumerate(blacks) if b != page - 1),
              'page %d: black in band %d alone: %s' % (page, page, shown))
    elif command == 'white':
        check(not any(map(any, pixels)), 'every pixel white')
    elif command == 'same':
        picture = Image.open(arguments[2]).convert('L')
        check(picture.size == (len(pixels[0]), len(pixels)), 'the PNG is %d x %d' % picture.size)
        shown = [[picture.getpixel((x, y)) < 128 for x in range(picture.size[0])] for y in range(picture.size[1])]
        wrong = differences(shown, pixels)
        check(wrong == 0, '%d pixels of the PNG differ from the bitmap' % wrong)
    else:
        sys.exit('unknown command ' + command)


main(sys.argv[1:])
