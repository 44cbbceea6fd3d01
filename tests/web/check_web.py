"""The web page in a real browser: Debian's Chromium, headless, driven by
chromium-driver through Selenium, on images made here. It checks the bytes
the page saves against the native programs' on the 1-bit image computed
here from the same pixels by the page's stated formula.

    check_web.py PAGE BUILD [--quick] [--picture PNG]

PAGE is the page's index.html (the build's, or a package's as installed),
BUILD the native build folder with pbm2wm, wm2pbm, rgba_to_wm and img2wm
(whose rows are skipped where it is absent). --quick converts one icon and
one bitmap only (a package's page); --picture saves a screenshot of the
page with a few files in it.
"""
import argparse
import gzip
import io
import json
import os
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

failures = []
passes = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what)
    (passes if condition else failures).append(what)


# ---- the expected bitmaps, by the page's stated formula ----

def grey_on_white(r, g, b, a):
    """Each colour put on white by its alpha, then weighed."""
    a /= 255
    white = 255 * (1 - a)
    return 0.299 * (r * a + white) + 0.587 * (g * a + white) + 0.114 * (b * a + white)


def one_bit(image, method, threshold=128):
    """Rows of 1 (black) and 0 for icon or silhouette (no dithering)."""
    rgba = image.convert('RGBA')
    rows = []
    for y in range(rgba.height):
        row = []
        for x in range(rgba.width):
            r, g, b, a = rgba.getpixel((x, y))
            grey = 255 - a if method == 'silhouette' else grey_on_white(r, g, b, a)
            row.append(1 if grey < threshold else 0)
        rows.append(row)
    return rows


def raw_pbm(rows):
    width = len(rows[0]) if rows else 0
    data = bytearray(b'P4\n%d %d\n' % (width, len(rows)))
    for row in rows:
        packed = bytearray((width + 7) // 8)
        for x, black in enumerate(row):
            packed[x // 8] |= black << (7 - x % 8)
        data += packed
    return bytes(data)


def native(build, program, data):
    return subprocess.run([str(build / program)], input=data, stdout=subprocess.PIPE, check=True).stdout


def core(build, image, method, threshold=128):
    """The bitmap the native core makes of the image's RGBA."""
    rgba = image.convert('RGBA')
    return subprocess.run([str(build / 'rgba_to_wm'), method, str(threshold), str(rgba.width), str(rgba.height)],
                          input=rgba.tobytes(), stdout=subprocess.PIPE, check=True).stdout


def read_wm(data):
    """Rows of 1 (black) and 0, read here: magic, width, height, depth, then
    rows of whole bytes with white as 1."""
    magic, width, height, depth = struct.unpack('>IiiH', data[:14])
    assert magic == 0xF10040BB and depth == 1 and len(data) == 14 + (width + 7) // 8 * height
    stride = (width + 7) // 8
    return [[1 - ((data[14 + y * stride + x // 8] >> (7 - x % 8)) & 1) for x in range(width)] for y in range(height)]


# ---- the inputs ----

def binary_like(rng, width, height):
    """Random colours, each opaque or fully transparent."""
    image = Image.new('RGBA', (width, height))
    image.putdata([tuple(rng.randrange(256) for _ in range(3)) + (255 if rng.random() < 0.7 else 0,)
                   for _ in range(width * height)])
    return image


def png_bytes(image):
    data = io.BytesIO()
    image.save(data, 'PNG')
    return data.getvalue()


def dib_bytes(image):
    """An icon's DIB entry: its header (of twice the height, for the mask),
    BGRA rows from the bottom, then the mask rows (1: transparent)."""
    width, height = image.size
    pixels = image.load()
    colour = b''.join(bytes((b, g, r, a)) for y in reversed(range(height)) for r, g, b, a in
                      (pixels[x, y] for x in range(width)))
    mask = b''
    for y in reversed(range(height)):
        row = bytearray((width + 31) // 32 * 4)
        for x in range(width):
            row[x // 8] |= (pixels[x, y][3] == 0) << (7 - x % 8)
        mask += row
    return struct.pack('<IiiHHIIiiII', 40, width, 2 * height, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0) + colour + mask


def ico(entries):
    """An ICO file of (image, entry bytes) in this order."""
    directory, data = b'', b''
    offset = 6 + 16 * len(entries)
    for image, entry in entries:
        directory += struct.pack('<BBBBHHII', image.width % 256, image.height % 256, 0, 0, 1, 32, len(entry), offset + len(data))
        data += entry
    return struct.pack('<HHH', 0, 1, len(entries)) + directory + data


def make_inputs(folder, build):
    """The files, and for each good one what the page must save from it."""
    files = {}
    # A dark glyph on transparent black, with half-transparent and light
    # pixels whose greys stay clear of the threshold both ways.
    icon = Image.new('RGBA', (21, 17), (0, 0, 0, 0))
    for y in range(17):
        for x in range(21):
            if 3 <= x <= 17 and 2 <= y <= 4 or 9 <= x <= 11 and y >= 2:
                icon.putpixel((x, y), (40, 30, 90, 255))
            elif (x + y) % 5 == 0:
                icon.putpixel((x, y), (40, 30, 90, 200))   # grey 86: black; opaque enough
            elif (x + y) % 7 == 0:
                icon.putpixel((x, y), (40, 30, 90, 40))    # grey 221: white; too clear
            elif (x * y) % 11 == 1:
                icon.putpixel((x, y), (230, 230, 230, 255))  # light: white, but opaque
    icon.save(folder / 'icon.png')
    files['icon.png'] = icon
    # A palette image whose entry 0 is transparent black.
    palette = Image.new('P', (13, 9), 0)
    palette.putpalette([0, 0, 0, 120, 0, 0, 250, 220, 0] + [0] * 759)
    for y in range(9):
        for x in range(13):
            palette.putpixel((x, y), (x + 2 * y) % 3)
    palette.save(folder / 'palette.png', transparency=0)
    files['palette.png'] = Image.open(folder / 'palette.png')
    # Shapes on the pixel grid, at the page's default size.
    (folder / 'shapes.svg').write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48" '
        'shape-rendering="crispEdges"><rect x="8" y="4" width="16" height="24" fill="#000"/>'
        '<rect x="30" y="30" width="10" height="12" fill="#224"/></svg>')
    svg_rows = [[1 if 8 <= x < 24 and 4 <= y < 28 or 30 <= x < 40 and 30 <= y < 42 else 0
                 for x in range(48)] for y in range(48)]
    files['shapes.svg'] = svg_rows
    # Eight bands of grey, white to black, for the photo method.
    ramp = Image.new('L', (8 * 16, 32))
    for x in range(ramp.width):
        for y in range(ramp.height):
            ramp.putpixel((x, y), 255 - (x // 16) * 255 // 7)
    ramp.save(folder / 'ramp.jpg', quality=95)
    # A plain PBM, and a bitmap made by the native program.
    rng = random.Random(41)
    pbm_rows = [[rng.randint(0, 1) for _ in range(19)] for _ in range(7)]
    plain = b'P1\n# made by the test\n19 7\n' + b'\n'.join(b' '.join(b'%d' % v for v in row) for row in pbm_rows) + b'\n'
    (folder / 'plain.pbm').write_bytes(plain)
    files['plain.pbm'] = plain
    wm_rows = [[rng.randint(0, 1) for _ in range(29)] for _ in range(11)]
    (folder / 'made.wm').write_bytes(native(build, 'pbm2wm', raw_pbm(wm_rows)))
    # Alpha 0 or 255 alone, in colour: the page's bits equal the core's in
    # every method. A GIF's transparency is of that kind too.
    binary = Image.new('RGBA', (37, 23))
    for y in range(23):
        for x in range(37):
            colour = tuple(rng.randrange(256) for _ in range(3))
            binary.putpixel((x, y), colour + ((255 if rng.random() < 0.7 else 0),))
    binary.save(folder / 'binary.png')
    files['binary.png'] = binary
    gif = Image.new('P', (19, 11), 0)
    gif.putpalette([0, 0, 0, 40, 40, 160, 200, 200, 90, 250, 250, 250] + [0] * 756)
    for y in range(11):
        for x in range(19):
            gif.putpixel((x, y), (x * y + x) % 4)
    gif.save(folder / 'transparent.gif', transparency=0)
    files['transparent.gif'] = Image.open(folder / 'transparent.gif')
    # Every alpha, in colour: the browser's canvas keeps alpha exactly but
    # rounds colours premultiplied by it, so the page equals the core where
    # a grey is clear of the threshold (icon) and everywhere for a silhouette.
    alphas = Image.new('RGBA', (64, 16))
    for y in range(16):
        for x in range(64):
            alphas.putpixel((x, y), tuple(rng.randrange(256) for _ in range(3)) + ((x + 64 * y) % 256,))
    alphas.save(folder / 'alphas.png')
    files['alphas.png'] = alphas
    # Opaque colour in a 24-bit BMP; two icons, each with a DIB entry and a
    # PNG entry, the largest (the one converted) not first in the directory.
    opaque = Image.new('RGB', (27, 14))
    opaque.putdata([tuple(rng.randrange(256) for _ in range(3)) for _ in range(27 * 14)])
    opaque.save(folder / 'opaque.bmp')
    files['opaque.bmp'] = opaque
    entries = [binary_like(rng, 16, 16), binary_like(rng, 32, 21), binary_like(rng, 12, 12), binary_like(rng, 40, 26)]
    (folder / 'dib.ico').write_bytes(ico([(entries[0], png_bytes(entries[0])), (entries[1], dib_bytes(entries[1]))]))
    (folder / 'png.ico').write_bytes(ico([(entries[2], dib_bytes(entries[2])), (entries[3], png_bytes(entries[3]))]))
    files['dib.ico'], files['png.ico'] = entries[1], entries[3]
    # Headers a size reader must walk: a GIF whose screen is 1 by 1 and
    # whose frame is 12000 by 12000; a JPEG whose frame header follows a
    # stray byte and fill bytes; an OS/2 BMP (a 12-byte header of 16-bit
    # sizes), 4 by 4.
    (folder / 'frame-outgrows.gif').write_bytes(
        b'GIF89a' + struct.pack('<HHBBB', 1, 1, 0x80, 0, 0) + b'\0\0\0\xff\xff\xff' +
        b'\x2c' + struct.pack('<HHHHB', 0, 0, 12000, 12000, 0) + b'\x02\x02\x44\x01\x00\x3b')
    (folder / 'fill-byte.jpg').write_bytes(
        b'\xff\xd8\xff\xe0' + struct.pack('>H', 16) + b'JFIF\0\x01\x01\0\0\x01\0\x01\0\0' + b'\x00\xff\xff\xc0' +
        struct.pack('>HBHHB', 11, 8, 12000, 12000, 1) + b'\x01\x11\x00' + b'\xff\xd9')
    os2 = [[1, 0, 0, 1], [0, 1, 1, 0], [0, 1, 1, 0], [1, 0, 0, 1]]
    rows = b''.join(b''.join(b'\x10\x20\x30' if black else b'\xf0\xf0\xf0' for black in row) for row in reversed(os2))
    (folder / 'os2.bmp').write_bytes(b'BM' + struct.pack('<IHHI', 26 + len(rows), 0, 0, 26) +
                                     struct.pack('<IHHHH', 12, 4, 4, 1, 24) + rows)
    files['os2.bmp'] = os2
    # A TIFF, which browsers do not read, and a JPEG whose scan comes before
    # any frame header: each refused with what it is.
    (folder / 'scan.tif').write_bytes(b'II*\0' + struct.pack('<I', 8) + b'\0' * 16)
    (folder / 'scan-first.jpg').write_bytes(b'\xff\xd8\xff\xda' + struct.pack('>H', 8) + b'\x01\x01\x00\x00\x3f\x00' +
                                            b'\xff\xd9')
    # An SVG whose name does not say so.
    (folder / 'drawing.img').write_text((folder / 'shapes.svg').read_text())
    # Twice as wide as high: its longer side is drawn at the size asked.
    (folder / 'wide.svg').write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="24" viewBox="0 0 48 24" '
        'shape-rendering="crispEdges"><rect x="0" y="0" width="24" height="24" fill="#000"/></svg>')
    (folder / 'shapes.svgz').write_bytes(gzip.compress((folder / 'shapes.svg').read_bytes(), mtime=0))
    # An all-black bitmap, and an image of no pixels.
    (folder / 'black.wm').write_bytes(native(build, 'pbm2wm', raw_pbm([[1] * 13 for _ in range(5)])))
    (folder / 'empty.pbm').write_bytes(b'P1\n0 0\n')
    # Black at alpha 127, grey 127.99 on white: black at 128 whatever the
    # method, and not a pixel opaque. A pale image with a dash of black,
    # under 1% of its pixels.
    Image.new('RGBA', (8, 8), (0, 0, 0, 127)).save(folder / 'shade.png')
    dash = Image.new('RGB', (20, 20), (220, 220, 220))
    for x in range(3):
        dash.putpixel((x, 10), (0, 0, 0))
    dash.save(folder / 'dash.png')
    # Text named .png; a bitmap and a PNG cut short; a PNG whose header says 30000
    # by 30000 (3.6 GB of pixels once decoded).
    (folder / 'notes.png').write_text('not an image\n')
    (folder / 'cut.wm').write_bytes((folder / 'made.wm').read_bytes()[:30])
    (folder / 'cut.png').write_bytes((folder / 'icon.png').read_bytes()[:60])
    ihdr = struct.pack('>IIBBBBB', 30000, 30000, 8, 6, 0, 0, 0)
    chunk = lambda kind, body: struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    (folder / 'huge.png').write_bytes(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b'\0' * 64)) +
                                      chunk(b'IEND', b''))
    return files


# ---- the browser ----

def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', '--window-size=1200,900',
                 '--user-data-dir=' + str(downloads.parent / 'profile')):
        options.add_argument(flag)
    options.add_experimental_option('prefs', {
        'download.default_directory': str(downloads), 'download.prompt_for_download': False,
        'profile.default_content_setting_values.automatic_downloads': 1})
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': str(downloads)})
    return driver


def wait_for(what, condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
        except (NoSuchElementException, StaleElementReferenceException):
            value = None  # the page is replacing what was looked at
        if value:
            return value
        time.sleep(0.05)
    raise SystemExit('timed out waiting for ' + what)


def add_files(driver, folder, names, seconds=60):
    before = len(driver.find_elements(By.CSS_SELECTOR, '#results > li, #messages > li'))
    driver.find_element(By.ID, 'files').send_keys('\n'.join(str(folder / name) for name in names))
    wait_for('the files to convert', lambda: converted(driver, before + len(names)), seconds)


def converted(driver, total):
    text = driver.find_element(By.ID, 'progress').text
    return text == 'Converted %d of %d files' % (total, total)


def download(driver, downloads, button):
    for old in downloads.iterdir():
        old.unlink()
    # In the middle of the view, where entries coming into view and taking
    # their own height do not move it from under the pointer.
    driver.execute_script('arguments[0].scrollIntoView({block: "center"})', button)
    time.sleep(0.05)
    button.click()
    done = wait_for('the download', lambda: [p for p in downloads.iterdir() if not p.name.endswith('.crdownload')])
    time.sleep(0.1)
    return done[0].name, done[0].read_bytes()


def save_button(driver, name, label):
    return driver.find_element(By.XPATH, '//li[span[@class="name" and text()="%s"]]/button[text()="%s"]' % (name, label))


def look_of(driver, name, mark='look'):
    marks = driver.find_elements(By.XPATH, '//li[span[@class="name" and text()="%s"]]/span[@class="%s"]' % (name, mark))
    return marks[0].text if marks else ''


def advice_of(driver, name):
    return look_of(driver, name, 'advice')


def choose_method(driver, method):
    driver.find_element(By.CSS_SELECTOR, 'input[name=method][value=%s]' % method).click()
    total = len(driver.find_elements(By.CSS_SELECTOR, '#results > li, #messages > li'))
    wait_for('the files to convert again', lambda: converted(driver, total))


def band_fractions(rows, bands, band_width):
    return [sum(row[x] for row in rows for x in range(b * band_width, (b + 1) * band_width)) / (band_width * len(rows))
            for b in range(bands)]


# ---- the checks ----

def check_full(driver, folder, downloads, build, files):
    add_files(driver, folder, ['icon.png', 'palette.png', 'shapes.svg', 'ramp.jpg', 'plain.pbm', 'made.wm', 'notes.png'])
    check(driver.find_element(By.ID, 'chosen').text == '7 files chosen', 'the chooser names how many files were chosen')
    messages = [li.text for li in driver.find_elements(By.CSS_SELECTOR, '#messages > li')]
    check(len(messages) == 1 and messages[0].startswith('notes.png: not an image this page reads'),
          'the text named .png has its one-line message: %s' % messages)
    slider, why = driver.find_element(By.ID, 'threshold'), driver.find_element(By.ID, 'threshold-auto')
    check(driver.find_element(By.CSS_SELECTOR, 'input[name=method]:checked').get_attribute('value') == 'auto'
          and not slider.is_enabled() and why.is_displayed() and 'chooses each image' in why.text,
          'auto is the method at first, the threshold disabled under it, saying why')
    _, data = download(driver, downloads, save_button(driver, 'icon.png', 'Save icon.wm'))
    check(data == core(build, files['icon.png'], 'auto'), 'icon.png by default: the core\'s auto bitmap')

    for name in ('icon.png', 'palette.png'):
        for method in ('icon', 'silhouette'):
            choose_method(driver, method)
            expected = native(build, 'pbm2wm', raw_pbm(one_bit(files[name], method)))
            saved, data = download(driver, downloads, save_button(driver, name, 'Save %s' % name.replace('.png', '.wm')))
            check(saved == name.replace('.png', '.wm') and data == expected,
                  '%s, %s: the saved bitmap is the native pbm2wm\'s of the stated formula' % (name, method))
            check(shown_bitmap(driver, name) == read_wm(data), '%s, %s: the bitmap shown is the one saved' % (name, method))
    choose_method(driver, 'icon')
    _, data = download(driver, downloads, save_button(driver, 'shapes.svg', 'Save shapes.wm'))
    check(read_wm(data) == files['shapes.svg'], 'the SVG\'s crisp shapes, black where they are and nowhere else')

    # Drawn again at another size: every coordinate is even, so the shapes
    # stay on the pixel grid at half the size.
    check_svg_size_typed(driver)
    size = driver.find_element(By.ID, 'svg-size')
    size.send_keys(Keys.CONTROL, 'a')
    size.send_keys('24', Keys.TAB)
    wait_for('the SVG drawn again', lambda: driver.find_element(
        By.XPATH, '//li[span[@class="name" and text()="shapes.svg"]]/img[@class="bitmap"]').get_attribute('alt').endswith('24 by 24'))
    _, data = download(driver, downloads, save_button(driver, 'shapes.svg', 'Save shapes.wm'))
    check(read_wm(data) == [row[::2] for row in files['shapes.svg'][::2]], 'the SVG drawn again at 24 pixels, its shapes halved')

    _, data = download(driver, downloads, save_button(driver, 'plain.pbm', 'Save plain.wm'))
    check(data == native(build, 'pbm2wm', files['plain.pbm']), 'a plain PBM opened: the native pbm2wm\'s bitmap')
    _, data = download(driver, downloads, save_button(driver, 'made.wm', 'Save as PBM'))
    check(data == native(build, 'wm2pbm', (folder / 'made.wm').read_bytes()), 'a bitmap opened, saved as PBM: the native wm2pbm\'s')
    saved, data = download(driver, downloads, save_button(driver, 'made.wm', 'Save as PNG'))
    png = Image.open(io.BytesIO(data)).convert('L')
    png_rows = [[1 if png.getpixel((x, y)) < 128 else 0 for x in range(png.width)] for y in range(png.height)]
    check(saved == 'made.png' and png_rows == read_wm((folder / 'made.wm').read_bytes()),
          'a bitmap opened, saved as PNG: its very pixels')

    # A PBM image's and a bitmap's original is their bitmap's pixels (a
    # browser draws neither).
    for name in ('plain.pbm', 'made.wm'):
        images = driver.find_elements(By.XPATH, '//li[span[@class="name" and text()="%s"]]/img' % name)
        driver.execute_script('arguments[0].scrollIntoView()', images[0])
        wait_for('the pictures drawn', lambda: images[1].get_attribute('src'))
        check(len(images) == 3 and images[0].get_attribute('src') == images[1].get_attribute('src') != '',
              '%s: the original shown is its bitmap\'s pixels' % name)

    choose_method(driver, 'photo')
    _, data = download(driver, downloads, save_button(driver, 'ramp.jpg', 'Save ramp.wm'))
    fractions = band_fractions(read_wm(data), 8, 16)
    print('     the dithered ramp\'s black fraction per band: ' + ' '.join('%.2f' % f for f in fractions))
    check(all(abs(f - b / 7) < 0.1 for b, f in enumerate(fractions)) and fractions == sorted(fractions),
          'the dithered ramp: each band\'s black near its grey, darker bands darker')
    choose_method(driver, 'silhouette')
    check(look_of(driver, 'ramp.jpg') == '', 'an opaque image\'s silhouette is not marked all black: its black is its own')
    choose_method(driver, 'icon')
    check(slider.is_enabled() and not why.is_displayed(), 'under the icon method the threshold is enabled, the why hidden')

    # From the keyboard alone: every control labelled, the threshold moved
    # by its keys.
    unlabelled = driver.execute_script(
        'return [...document.querySelectorAll("input")].filter(i => i.labels.length === 0).map(i => i.outerHTML)')
    check(not unlabelled, 'every control has a label: %s' % unlabelled)
    slider = driver.find_element(By.ID, 'threshold')
    slider.send_keys(Keys.HOME)
    wait_for('the files to convert again', lambda: converted(driver, 7))
    check(slider.get_attribute('value') == '1' and look_of(driver, 'icon.png') == 'blank',
          'the threshold moved to 1 from the keyboard: the icon is marked blank')
    slider.send_keys(Keys.END)
    for _ in range(127):
        slider.send_keys(Keys.ARROW_LEFT)
    wait_for('the files to convert again', lambda: converted(driver, 7) and look_of(driver, 'icon.png') == '')
    check(slider.get_attribute('value') == '128', 'the threshold back to 128 by its arrow key')

    _, data = download(driver, downloads, driver.find_element(By.ID, 'save-all'))
    archive = zipfile.ZipFile(io.BytesIO(data))
    names = sorted(archive.namelist())
    check(names == sorted(['icon.wm', 'palette.wm', 'shapes.wm', 'ramp.wm', 'plain.wm', 'made.wm']),
          'the zip holds every good file\'s bitmap and nothing for the bad one: %s' % names)
    check(archive.read('icon.wm') == native(build, 'pbm2wm', raw_pbm(one_bit(files['icon.png'], 'icon'))),
          'the zip\'s bitmap is the one saved alone')

    add_files(driver, folder, ['huge.png', 'cut.wm', 'cut.png', 'icon.png', 'shapes.svgz'])
    messages = [li.text for li in driver.find_elements(By.CSS_SELECTOR, '#messages > li')]
    check(any(m.startswith('huge.png: 30000 by 30000 pixels is larger than this page converts') for m in messages),
          'the very large image is refused before it is decoded: %s' % messages[-2:])
    # 29 pixels wide: 4 bytes a row, so 16 bytes after the header hold 4 rows.
    check('cut.wm: image data ends early, in row 5 of 11' in messages,
          'the cut bitmap\'s message is the library\'s, in the page\'s words')
    check('cut.png: the browser cannot decode this PNG image' in messages, 'a cut PNG: the browser cannot decode it, said')
    check(any(m.startswith('shapes.svgz: a gzip-compressed file (a compressed document, or an .svgz image)') for m in messages),
          'an SVGZ is named as compressed, not taken for an SVG: %s' % messages[-1:])
    check(len(driver.find_elements(By.XPATH, '//li[span[@class="name" and text()="icon.png"]]/button[text()="Save icon-2.wm"]')) == 1,
          'the next file converts, under a name of its own')

    check_names(driver, folder, downloads)
    check_svg_guard(driver, folder)
    check_previews(driver, folder)
    check_folders(driver, folder, downloads)
    check_core(driver, folder, downloads, build, files)
    check_img2wm(driver, folder, downloads, build, files)
    check_headers(driver, folder, downloads, files)

    # A failed conversion leaves nothing behind in the module. The bytes in
    # use count whole chunks, and the same requests may take a chunk up to
    # 8 bytes larger where they land in another place; one block left by
    # each of twenty failures would be 20 chunks of at least 16 bytes.
    in_use = lambda: driver.execute_async_script('window.pbm2wmBytesInUse().then(arguments[0])')
    add_files(driver, folder, ['cut.wm'])
    before = in_use()
    add_files(driver, folder, ['cut.wm'] * 20)
    after = in_use()
    check(abs(after - before) <= 32, 'twenty failed conversions leave the module\'s memory as it was (%d, %d bytes)' % (before, after))

    check_memory(driver, folder)


def check_svg_size_typed(driver):
    """A size out of range is refused where it is typed, and the field shows
    the size in use again when it is left; a new size is work in progress
    until the SVGs are drawn again."""
    size = driver.find_element(By.ID, 'svg-size')
    message = driver.find_element(By.ID, 'svg-size-message')
    bitmap = driver.find_element(By.XPATH, '//li[span[@class="name" and text()="shapes.svg"]]/img[@class="bitmap"]')
    for typed in ('0', '-3', '100000', '2.5', ''):
        size.send_keys(Keys.CONTROL, 'a')
        size.send_keys(typed or Keys.DELETE)
        said = message.text
        invalid = size.get_attribute('aria-invalid')
        size.send_keys(Keys.TAB)
        check(said == 'An SVG size is a whole number of pixels from 1 to 4096: the SVGs stay at 48' and invalid == 'true'
              and message.is_displayed() and size.get_attribute('value') == '48' and bitmap.get_attribute('alt').endswith('48 by 48'),
              'the SVG size %r: refused where typed (%r, invalid %s), 48 shown and used' % (typed, said, invalid))
    progress = driver.execute_script(
        'const size = document.getElementById("svg-size"); size.value = "36";'
        'size.dispatchEvent(new Event("input")); size.dispatchEvent(new Event("change"));'
        'return [document.getElementById("progress").textContent, document.getElementById("svg-size-message").textContent];')
    check(progress[0].startswith('Converting again') and progress[1] == '',
          'a new SVG size: the progress line says the SVGs are being drawn again, and the message goes: %s' % progress)
    wait_for('the SVG drawn again', lambda: driver.find_element(
        By.XPATH, '//li[span[@class="name" and text()="shapes.svg"]]/img[@class="bitmap"]').get_attribute('alt').endswith('36 by 36'))


def check_previews(driver, folder):
    """Previews within the column at a whole scale, a large one shown at its
    full size on a click or Enter, and back."""
    big = Image.new('RGB', (3840, 2400), (255, 255, 255))
    big.paste((0, 0, 0), (0, 0, 1920, 1200))
    big.save(folder / 'wallpaper.png')
    add_files(driver, folder, ['wallpaper.png'])
    path = '//li[span[@class="name" and text()="%s"]]/*[contains(@class, "%s")]'
    size = lambda element: tuple(round(v) for v in driver.execute_script(
        'return [arguments[0].clientWidth, arguments[0].clientHeight];', element))
    shown = {kind: size(driver.find_element(By.XPATH, path % ('wallpaper.png', kind))) for kind in ('original', 'bitmap', 'enlarged')}
    check(shown == {'original': (128, 80), 'bitmap': (128, 80), 'enlarged': (128, 80)},
          'a 3840 by 2400 image: each preview a thirtieth, 128 by 80: %s' % shown)
    icon = {kind: size(driver.find_element(By.XPATH, path % ('icon.png', kind))) for kind in ('original', 'bitmap', 'enlarged')}
    check(icon == {'original': (126, 102), 'bitmap': (21, 17), 'enlarged': (126, 102)},
          'a 21 by 17 icon: the bitmap at its size, the others 6 times: %s' % icon)
    entry = driver.find_element(By.XPATH, '//li[span[@class="name" and text()="wallpaper.png"]]')
    check(entry.size['height'] < 200, 'the large image\'s entry is %d pixels high' % entry.size['height'])
    enlarged = driver.find_element(By.XPATH, path % ('wallpaper.png', 'enlarged'))
    enlarged.click()
    full = size(enlarged)
    enlarged.send_keys(Keys.ENTER)
    check(full == (3840, 2400) and size(enlarged) == (128, 80),
          'a click shows it at its full size (%s), Enter fits it again (%s)' % (full, size(enlarged)))


def check_folders(driver, folder, downloads):
    """A folder chosen keeps its paths in the zip, distinct without regard to
    case; a dropped folder's entries are walked to the same paths."""
    for path in ('tree/apps/mail.png', 'tree/status/mail.png', 'tree/status/Mail.PNG'):
        (folder / path).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(folder / 'icon.png', folder / path)
    before = len(driver.find_elements(By.CSS_SELECTOR, '#results > li, #messages > li'))
    driver.find_element(By.ID, 'folder').send_keys(str(folder / 'tree'))
    wait_for('the folder to convert', lambda: converted(driver, before + 3))
    check(driver.find_element(By.ID, 'chosen').text == '3 files chosen', 'the chooser names how many files came: %s'
          % driver.find_element(By.ID, 'chosen').text)
    _, data = download(driver, downloads, driver.find_element(By.ID, 'save-all'))
    entries = sorted(name.lower() for name in zipfile.ZipFile(io.BytesIO(data)).namelist() if name.startswith('tree/'))
    check(entries == ['tree/apps/mail.wm', 'tree/status/mail-2.wm', 'tree/status/mail.wm'],
          'a folder\'s bitmaps keep its paths in the zip: %s' % entries)
    walked = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const file = (path) => ({isFile: true, isDirectory: false, fullPath: '/' + path,
                                 file: (ok) => setTimeout(() => ok(new File(['x'], path.split('/').pop())))});
        const gone = (path) => ({isFile: true, isDirectory: false, fullPath: '/' + path,
                                 file: (ok, fail) => fail(new DOMException('it is gone', 'NotFoundError'))});
        // A folder gives two entries a call.
        const folder = (path, children) => ({isFile: false, isDirectory: true, fullPath: '/' + path, name: path.split('/').pop(),
          createReader() { let at = 0; return {readEntries(ok) { const batch = children.slice(at, at += 2); setTimeout(() => ok(batch)); }}; }});
        const named = (entry) => Object.assign(entry, {name: entry.fullPath.split('/').pop()});
        const drop = folder('drop', [named(file('drop/b.png')), folder('drop/sub', [named(file('drop/sub/c.png'))]),
                                     named(gone('drop/z.png')), named(file('drop/a.png'))]);
        pbm2wm.filesOfEntries([drop, named(file('d.png'))]).then((found) =>
          done(found.map((f) => [f.path, f.file ? f.file.name : f.error.message])));""")
    check(walked == [['drop/a.png', 'a.png'], ['drop/b.png', 'b.png'], ['drop/sub/c.png', 'c.png'],
                     ['drop/z.png', 'cannot be read (it is gone)'], ['d.png', 'd.png']],
          'a dropped folder walked in the order of its names, batch after batch, a file it cannot read named: %s' % walked)


def hostile_svgs(folder):
    """SVGs a guard must refuse before drawing, each by name with the start
    of its message, and a few that draw many references within the limits."""
    head = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="48" height="48">'
    def nested(name, level, *, top=None):
        """Nine levels, each referring ten times to the one below (10**9)."""
        body = ''.join(level(k) for k in range(1, 10))
        (folder / name).write_text(head + '<defs><rect id="l0" width="1" height="1"/>' + body + '</defs>' +
                                   (top or '<use href="#l9"/>') + '</svg>')
    many = 'more than 500,000 elements, more than this page draws'
    nested('nested-use.svg', lambda k: '<g id="l%d">%s</g>' % (k, '<use xlink:href="#l%d"/>' % (k - 1) * 10))
    nested('nested-pattern.svg', lambda k: '<pattern id="l%d" width="1" height="1">%s</pattern>' %
           (k, '<rect width="1" height="1" fill="url(#l%d)"/>' % (k - 1) * 10), top='<rect width="9" height="9" fill="url(#l9)"/>')
    nested('nested-marker.svg', lambda k: '<marker id="l%d">%s</marker>' %
           (k, '<path d="M0 0L1 1" marker-mid="url(\'#l%d\')"/>' % (k - 1) * 10), top='<path d="M0 0L9 9" marker-end="url(#l9)"/>')
    nested('nested-mask.svg', lambda k: '<mask id="l%d">%s</mask>' %
           (k, '<rect width="1" height="1" style="mask: url(#l%d)"/>' % (k - 1) * 10), top='<rect width="9" height="9" mask="url(#l9)"/>')
    nested('nested-filter.svg', lambda k: '<filter id="l%d">%s</filter>' %
           (k, '<feImage href="#l%d"/>' % (k - 1) * 10), top='<rect width="9" height="9" filter="url(#l9)"/>')
    # A style sheet's reference applies to each element it matches.
    (folder / 'sheet.svg').write_text(head + '<style>rect { clip-path: url(#c) }</style><defs><clipPath id="c">' +
                                      '<circle r="1"/>' * 600 + '</clipPath></defs>' + '<rect width="1" height="1"/>' * 1000 + '</svg>')
    (folder / 'circle.svg').write_text(head + '<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g></svg>')
    (folder / 'foreign.svg').write_text(head + '<foreignObject width="48" height="48"><p xmlns="http://www.w3.org/1999/xhtml">'
                                        'hi</p></foreignObject></svg>')
    (folder / 'crowded.svg').write_text(head + '<g/>' * 1000001 + '</svg>')
    refused = {'nested-use.svg': many, 'nested-pattern.svg': many, 'nested-marker.svg': many, 'nested-mask.svg': many,
               'nested-filter.svg': many, 'sheet.svg': many, 'circle.svg': 'an SVG image whose references go round',
               'foreign.svg': 'an SVG image holding foreignObject',
               'crowded.svg': 'an SVG image of 1,000,002 elements, more than the 1,000,000 this page draws'}
    # Three levels of ten, and a gradient's chain of references: drawn.
    (folder / 'thousand-uses.svg').write_text(
        head + '<defs><linearGradient id="g0"><stop offset="0" stop-color="#000"/></linearGradient>' +
        ''.join('<linearGradient id="g%d" href="#g%d"/>' % (k, k - 1) for k in range(1, 50)) +
        '<rect id="l0" width="48" height="48" fill="url(#g49)"/>' +
        ''.join('<g id="l%d">%s</g>' % (k, '<use href="#l%d"/>' % (k - 1) * 10) for k in range(1, 4)) + '</defs><use href="#l3"/></svg>')
    return refused


def check_svg_guard(driver, folder):
    refused = hostile_svgs(folder)
    # The nested uses and an image dropped together: the image is not kept
    # waiting behind the drawing.
    start = time.monotonic()
    add_files(driver, folder, ['nested-use.svg', 'palette.png'], seconds=30)
    seconds = time.monotonic() - start
    check(seconds < 10 and len(driver.find_elements(By.XPATH, '//li[span[@class="name" and text()="palette.png"]]/button')) > 0,
          'an SVG of a billion references beside a PNG: the PNG converts, the SVG is answered in %.1f s' % seconds)
    add_files(driver, folder, [name for name in refused if name != 'nested-use.svg'] + ['thousand-uses.svg'], seconds=60)
    messages = [li.text for li in driver.find_elements(By.CSS_SELECTOR, '#messages > li')]
    for name, why in refused.items():
        check(any(m.startswith(name + ': ') and why in m for m in messages),
              '%s is refused before it is drawn: %s' % (name, [m for m in messages if m.startswith(name)]))
    check(len(driver.find_elements(By.XPATH, '//li[span[@class="name" and text()="thousand-uses.svg"]]/button')) > 0,
          'an SVG drawing a thousand uses and a chain of fifty gradients is drawn')


def shown_bitmap(driver, name):
    """The pixels of the bitmap the page shows for a file, 1 black."""
    image = driver.find_element(By.XPATH, '//li[span[@class="name" and text()="%s"]]/img[@class="bitmap"]' % name)
    driver.execute_script('arguments[0].scrollIntoView()', image)
    wait_for('the bitmap shown', lambda: driver.execute_script('return arguments[0].complete && arguments[0].naturalWidth > 0', image))
    return driver.execute_script(
        'const image = arguments[0], canvas = document.createElement("canvas");'
        'canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;'
        'const context = canvas.getContext("2d"); context.drawImage(image, 0, 0);'
        'const data = context.getImageData(0, 0, canvas.width, canvas.height).data;'
        'return Array.from({length: canvas.height}, (_, y) => Array.from({length: canvas.width},'
        '  (_, x) => data[4 * (y * canvas.width + x)] < 128 ? 1 : 0));', image)


def check_names(driver, folder, downloads):
    """Names that a zip or a disk would take for folders, markup, another
    file's, or a device's: shown as they are, saved under names any system
    creates, each distinct whatever the case of its letters."""
    names = {'..\\..\\evil.png': '.._.._evil.wm', 'Icon.png': 'Icon-3.wm', '<b>x.png': '_b_x.wm', 'con.png': '_con.wm',
             'C:drive.png': 'C_drive.wm', '.png': '.png.wm', 'icon.svg.png': 'icon.svg.wm'}
    for name in names:
        (folder / name).write_bytes((folder / 'icon.png').read_bytes())
    (folder / '<i>notes.png').write_bytes((folder / 'notes.png').read_bytes())
    add_files(driver, folder, list(names) + ['<i>notes.png'])
    messages = driver.find_elements(By.CSS_SELECTOR, '#messages > li')
    check(messages[-1].text.startswith('<i>notes.png: not an image this page reads')
          and not driver.find_elements(By.CSS_SELECTOR, '#messages > li *'),
          'a message line shows the name as it is, not read as markup: %s' % messages[-1].text)
    _, data = download(driver, downloads, save_button(driver, 'icon.svg.png', 'Save icon.svg.wm'))
    _, icon = download(driver, downloads, save_button(driver, 'icon.png', 'Save icon.wm'))
    check(data == icon, 'a PNG named icon.svg.png is a PNG, not an SVG')
    shown = [span.text for span in driver.find_elements(By.CSS_SELECTOR, '#results span.name')]
    check(all(name in shown for name in names) and not driver.find_elements(By.CSS_SELECTOR, '#results span.name *'),
          'each name shown as it is, none read as markup: %s' % shown[-len(names):])
    for name, saved_name in names.items():
        buttons = driver.find_elements(By.XPATH, '//li[span[@class="name"]]/button[text()="Save %s"]' % saved_name)
        check(len(buttons) == 1, '%r is saved as %s' % (name, saved_name))
    _, data = download(driver, downloads, driver.find_element(By.ID, 'save-all'))
    entries = zipfile.ZipFile(io.BytesIO(data)).namelist()
    saved_names = [button.text[len('Save '):] for button in driver.find_elements(By.XPATH, '//li/button[starts-with(text(), "Save ") and not(starts-with(text(), "Save as"))]')]
    check(sorted(entries) == sorted(saved_names), 'the zip holds each bitmap under the name its button saves it as: %s, %s'
          % (entries, saved_names))
    check(all(saved_name in entries for saved_name in names.values()), 'the zip holds each under its saved name: %s' % entries)
    check(len({entry.lower() for entry in entries}) == len(entries),
          'no two of the zip\'s entries are one name on a disk that ignores case: %s' % entries)
    check(not [e for e in entries if any(c in e for c in '\\/:<>"|?*') or e.endswith(('.', ' '))],
          'no entry holds a folder or a character Windows refuses: %s' % entries)
    saved, _ = download(driver, downloads, save_button(driver, 'Icon.png', 'Save as PBM'))
    check(saved == 'Icon-3.pbm', 'the PBM is saved under the bitmap\'s own name: %s' % saved)


def check_memory(driver, folder):
    """Two large images whose pixels together pass what the worker keeps
    (the largest image the page takes, 400 MB): it keeps one, converts the
    other again from its file when the threshold moves, and Clear leaves no
    pixels and no object URL."""
    names = ['large-0.png', 'large-1.png']
    choose_method(driver, 'icon')
    for n, name in enumerate(names):
        Image.new('L', (7200, 7200), 100 + n).save(folder / name, compress_level=1)
    add_files(driver, folder, names, seconds=300)
    held = lambda: driver.execute_async_script('window.pbm2wmHeld().then(arguments[0])')
    kept = held()['pixels']
    check(kept == 7200 * 7200 * 4, 'the worker keeps the pixels of one of the two, the older images\' dropped: %d bytes' % kept)
    check(all(look_of(driver, name) == '' for name in names), 'each dark image, opaque, is not marked all black at 128')
    total = len(driver.find_elements(By.CSS_SELECTOR, '#results > li, #messages > li'))
    driver.find_element(By.ID, 'threshold').send_keys(Keys.HOME)
    wait_for('the files to convert again', lambda: converted(driver, total)
             and all(look_of(driver, name) == 'blank' for name in names), seconds=300)
    kept = held()['pixels']
    check(7200 * 7200 * 4 <= kept <= 400 * 1000 * 1000,
          'converted again at the threshold 1, each blank, the pixels of one kept with the small images\' (%d bytes)' % kept)
    driver.find_element(By.ID, 'clear').click()
    left = held()
    check(left == {'pixels': 0, 'urls': 0}, 'Clear leaves no pixels in the worker and no object URL: %s' % left)


def check_worker_fails(driver, page, folder):
    """A worker that fails leaves no file at "converting": each is marked
    failed with why. (The page's worker is kept as it is made, stopped, and
    then given the error a failing worker gives.)"""
    driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source':
        'window.madeWorkers = []; const PageWorker = Worker;'
        'window.Worker = function (url, options) { const w = new PageWorker(url, options); madeWorkers.push(w); return w; };'})
    driver.get(page.as_uri())
    driver.execute_script('madeWorkers[0].terminate()')
    driver.find_element(By.ID, 'files').send_keys('\n'.join(str(folder / name) for name in ('icon.png', 'made.wm')))
    wait_for('the files waiting', lambda: len(driver.find_elements(By.CSS_SELECTOR, '#results > li')) == 2)
    driver.execute_script('madeWorkers[0].dispatchEvent(new ErrorEvent("error", {message: "out of memory", cancelable: true}))')
    wait_for('the files marked failed', lambda: converted(driver, 2))
    messages = [li.text for li in driver.find_elements(By.CSS_SELECTOR, '#messages > li')]
    check(messages == ['icon.png: the converter stopped (out of memory)', 'made.wm: the converter stopped (out of memory)'],
          'a worker that fails: each waiting file marked failed, with why: %s' % messages)


def check_core(driver, folder, downloads, build, files):
    """The page's bitmaps against the native core's on the same pixels."""
    add_files(driver, folder, ['binary.png', 'transparent.gif', 'alphas.png'])
    for method in ('icon', 'silhouette', 'photo', 'auto'):
        choose_method(driver, method)
        for name in ('binary.png', 'transparent.gif'):
            wm = name.rsplit('.', 1)[0] + '.wm'
            _, data = download(driver, downloads, save_button(driver, name, 'Save %s' % wm))
            check(data == core(build, files[name], method), '%s, %s: the page\'s bitmap is the core\'s, bit for bit' % (name, method))
        if method in ('photo', 'auto'):
            continue
        _, data = download(driver, downloads, save_button(driver, 'alphas.png', 'Save alphas.wm'))
        page, native_rows = read_wm(data), read_wm(core(build, files['alphas.png'], method))
        rgba = files['alphas.png']
        clear = [(x, y) for y in range(rgba.height) for x in range(rgba.width)
                 if method == 'silhouette' or abs(grey_on_white(*rgba.getpixel((x, y))) - 128) > 1]
        differ = [(x, y) for x, y in clear if page[y][x] != native_rows[y][x]]
        check(len(clear) > 900 and not differ, 'alphas.png, %s: the page\'s bits are the core\'s on the %d pixels whose grey is clear '
              'of the threshold (differing: %s)' % (method, len(clear), differ[:5]))
    choose_method(driver, 'icon')


def img2wm(build, folder, name, *options):
    return subprocess.run([str(build / 'img2wm'), *options, str(folder / name)], stdout=subprocess.PIPE, check=True).stdout


def check_img2wm(driver, folder, downloads, build, files):
    """The page's bitmaps against img2wm's of the same files (its own
    decoder, the same core)."""
    if not (build / 'img2wm').exists():
        print('skip the page against img2wm: no img2wm in %s (built where GdkPixbuf is found)' % build)
        return
    # Lossless, alpha 0 or 255 alone: every bit the same, and the core's on
    # the pixels made here.
    lossless = ['binary.png', 'palette.png', 'transparent.gif', 'opaque.bmp', 'dib.ico', 'png.ico']
    add_files(driver, folder, ['opaque.bmp', 'dib.ico', 'png.ico'])
    for method in ('icon', 'silhouette', 'photo', 'auto'):
        choose_method(driver, method)
        for name in lossless:
            wm = name.rsplit('.', 1)[0] + '.wm'
            _, data = download(driver, downloads, save_button(driver, name, 'Save %s' % wm))
            ours = img2wm(build, folder, name, '--method', method)
            check(data == ours == core(build, files[name], method),
                  '%s, %s: the page\'s bitmap is img2wm\'s, bit for bit, and the core\'s of its pixels' % (name, method))
        # A JPEG: two decoders may round a few pixels apart, and dithering
        # spreads a difference along its row (Debian's Chromium and
        # GdkPixbuf differ on none).
        _, data = download(driver, downloads, save_button(driver, 'ramp.jpg', 'Save ramp.wm'))
        page, ours = read_wm(data), read_wm(img2wm(build, folder, 'ramp.jpg', '--method', method))
        differ = sum(a != b for page_row, our_row in zip(page, ours) for a, b in zip(page_row, our_row))
        check(all(len(rows) == 32 and all(len(row) == 128 for row in rows) for rows in (page, ours)) and differ <= 0.02 * 128 * 32,
              'ramp.jpg, %s: the page\'s bits and img2wm\'s differ on %d of %d pixels (at most 2%%)' % (method, differ, 128 * 32))
    choose_method(driver, 'icon')
    # An SVG at the page's size field's value and img2wm's --size: the crisp
    # shapes, as the page draws them; img2wm's default size is the page's.
    side = int(driver.find_element(By.ID, 'svg-size').get_attribute('value'))
    _, data = download(driver, downloads, save_button(driver, 'shapes.svg', 'Save shapes.wm'))
    step = 48 // side
    shapes = [row[::step] for row in files['shapes.svg'][::step]]
    ours = read_wm(img2wm(build, folder, 'shapes.svg', '--method', 'icon', '--size', str(side)))
    check(read_wm(data) == shapes and ours == shapes,
          'shapes.svg at %d pixels: the page\'s and img2wm\'s, the shapes where they are' % side)
    check(read_wm(img2wm(build, folder, 'shapes.svg', '--method', 'icon')) == files['shapes.svg'],
          'shapes.svg, img2wm without --size: drawn at 48, as the page\'s default')


def check_headers(driver, folder, downloads, files):
    """Sizes read from headers the page once misread, each beside a good file."""
    start = time.monotonic()
    add_files(driver, folder, ['frame-outgrows.gif', 'fill-byte.jpg', 'os2.bmp', 'black.wm', 'empty.pbm', 'drawing.img',
                               'scan.tif', 'scan-first.jpg', 'wide.svg', 'shade.png', 'dash.png'])
    print('     the files settled in %.1f s' % (time.monotonic() - start))
    messages = [li.text for li in driver.find_elements(By.CSS_SELECTOR, '#messages > li')]
    larger = 'pixels is larger than this page converts (at most 16384 pixels a side and 100 megapixels)'
    check('frame-outgrows.gif: 12000 by 12000 ' + larger in messages,
          'a GIF whose frame outgrows its 1 by 1 screen is refused by its frame\'s size, before it is decoded: %s'
          % [m for m in messages if m.startswith('frame-outgrows.gif')])
    check('fill-byte.jpg: 12000 by 12000 ' + larger in messages,
          'a JPEG whose frame header follows a stray byte and fill bytes is refused by its size, before it is decoded: %s'
          % [m for m in messages if m.startswith('fill-byte.jpg')])
    check('scan.tif: a TIFF image, not an image this page reads (PNG, JPEG, GIF, WebP, BMP, ICO, SVG, PBM or a CMU window '
          'manager bitmap)' in messages, 'a TIFF is named as what it is, and refused')
    check('scan-first.jpg: the JPEG image cannot be read: its JPEG markers cannot be walked' in messages,
          'a JPEG whose markers cannot be walked is refused with why, never handed to the browser')
    _, data = download(driver, downloads, save_button(driver, 'os2.bmp', 'Save os2.wm'))
    check(read_wm(data) == [[1, 0, 0, 1], [0, 1, 1, 0], [0, 1, 1, 0], [1, 0, 0, 1]],
          'an OS/2 BMP of 4 by 4 pixels converts, its pixels where they are')
    check(look_of(driver, 'black.wm') == '', 'an all-black bitmap opened is not marked: it is its own source, as in img2wm')
    for method in ('icon', 'auto'):
        choose_method(driver, method)
        try_this = {'icon': 'try Auto or a lower threshold', 'auto': 'try Photo, or Icon with a low threshold'}[method]
        check(look_of(driver, 'shade.png') == 'all black' and advice_of(driver, 'shade.png') == try_this,
              '%s: a translucent black all black is marked so, with what to try: %s' % (method, advice_of(driver, 'shade.png')))
        try_this = {'icon': 'try Auto, Silhouette or a higher threshold', 'auto': 'try Photo, or Icon with a high threshold'}[method]
        check(look_of(driver, 'dash.png') == 'near-blank' and advice_of(driver, 'dash.png') == try_this,
              '%s: a pale image with a dash of black is marked near-blank, with what to try' % method)
    choose_method(driver, 'icon')
    _, data = download(driver, downloads, save_button(driver, 'empty.pbm', 'Save empty.wm'))
    check(read_wm(data) == [] and look_of(driver, 'empty.pbm') == '', 'an image of no pixels converts, and is marked neither way')
    png = save_button(driver, 'empty.pbm', 'Save as PNG')
    check(not png.is_enabled() and 'has none' in png.get_attribute('title'),
          'an image of no pixels cannot be saved as a PNG, which holds at least one, and the button says why')
    # Drawn at the size the field holds (24 since check_full set it).
    side = int(driver.find_element(By.ID, 'svg-size').get_attribute('value'))
    _, data = download(driver, downloads, save_button(driver, 'drawing.img', 'Save drawing.wm'))
    step = 48 // side
    check(read_wm(data) == [row[::step] for row in files['shapes.svg'][::step]],
          'an SVG named .img is drawn as an SVG, at the size asked')
    _, data = download(driver, downloads, save_button(driver, 'wide.svg', 'Save wide.wm'))
    check(read_wm(data) == [[1] * (side // 2) + [0] * (side // 2)] * (side // 2),
          'an SVG twice as wide as high: its longer side drawn at %d, its left half black' % side)


def check_quick(driver, folder, downloads, build, files):
    add_files(driver, folder, ['icon.png', 'made.wm'])
    choose_method(driver, 'icon')
    _, data = download(driver, downloads, save_button(driver, 'icon.png', 'Save icon.wm'))
    check(data == native(build, 'pbm2wm', raw_pbm(one_bit(files['icon.png'], 'icon'))), 'the icon\'s bitmap')
    _, data = download(driver, downloads, save_button(driver, 'made.wm', 'Save as PBM'))
    check(data == native(build, 'wm2pbm', (folder / 'made.wm').read_bytes()), 'the bitmap back as PBM')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page', type=pathlib.Path)
    parser.add_argument('build', type=pathlib.Path)
    parser.add_argument('--quick', action='store_true')
    parser.add_argument('--picture', type=pathlib.Path)
    arguments = parser.parse_args()
    page = arguments.page.resolve()
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch) / 'images'
        downloads = pathlib.Path(scratch) / 'downloads'
        folder.mkdir()
        downloads.mkdir()
        files = make_inputs(folder, arguments.build.resolve())
        driver = start_browser(downloads)
        try:
            driver.get_log('performance')  # the browser's own start page, before ours
            driver.get(page.as_uri())
            if arguments.picture:
                add_files(driver, folder, ['icon.png', 'palette.png', 'shapes.svg', 'ramp.jpg'])
                driver.set_window_size(1000, 1250)
                driver.save_screenshot(str(arguments.picture))
                return 0
            (check_quick if arguments.quick else check_full)(driver, folder, downloads, arguments.build.resolve(), files)
            # The network log and the page's own performance entries.
            folder_url = page.parent.as_uri() + '/'
            requests = driver.execute_script('return performance.getEntriesByType("resource").map(e => e.name)')
            for entry in driver.get_log('performance'):
                event = json.loads(entry['message'])['message']
                if event['method'] == 'Network.requestWillBeSent':
                    requests.append(event['params']['request']['url'])
            outside = [r for r in requests if not r.startswith((folder_url, 'blob:', 'data:'))]
            check(any(r.endswith('/fflate.js') for r in requests) and not outside,
                  'every request stays in the page\'s folder (%d; outside: %s)' % (len(requests), outside))
            errors = [entry['message'] for entry in driver.get_log('browser') if entry['level'] == 'SEVERE']
            check(not errors, 'no error on the console: %s' % errors)
            if not arguments.quick:
                check_worker_fails(driver, page, folder)
        finally:
            driver.quit()
    print('%d passed, %d failed' % (len(passes), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
