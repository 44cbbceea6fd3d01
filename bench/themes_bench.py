"""The methods on real icon themes, as a user converting a theme meets them:

    themes_bench.py BUILD [--sample N] [--install]       (make bench-methods)

Each theme's icons (GNOME, Adwaita, Papirus and elementary-xfce at 48 by
48, and Papirus's symbolic icons, from Debian's packages; --install has
apt-get install the missing ones) are decoded as img2wm decodes them (an
SVG drawn at 48 pixels) by BUILD/bench/method_probe, which turns each into
bits by the core's methods (icon, silhouette, photo at 128 and auto).
Other candidates are modelled here on the same pixels (a fixed 85%
threshold, Otsu's threshold without the outline, and with the silhouette
in its place). Per theme and method it reports:

- blank: under 1% black where over 5% of the source is opaque (alpha at
  least 128) and not white: the share of the theme's icons, lower is better;
- black: over 95% black where under 90% of the source is opaque, lower is
  better;
- SSIM: the mean structural similarity between the bitmap (0 and 255)
  and the source's grey on white, at the icon's size, 7 by 7 windows, the
  usual constants (0.01 and 0.03 of 255); higher is better.

Every icon of each theme by default (8,854, about a minute and a half on
two shared cores); with --sample N a theme of more than N icons is
sampled, every k-th of its files in name order, so that each run takes
the same ones. It needs numpy (python3-numpy), which --install installs
too. It measures and reports; nothing here asserts.
"""
import argparse
import pathlib
import subprocess
import sys
import time

try:
    import numpy
except ImportError:
    numpy = None

THEMES = [
    # name, Debian package, folder, pattern (symbolic links left out: the
    # same icon under another name)
    ('GNOME 48', 'gnome-icon-theme', '/usr/share/icons/gnome/48x48', '**/*.png'),
    ('Adwaita 48', 'adwaita-icon-theme', '/usr/share/icons/Adwaita/48x48', '**/*.png'),
    ('Papirus 48', 'papirus-icon-theme', '/usr/share/icons/Papirus/48x48', '**/*.svg'),
    ('Papirus symbolic', 'papirus-icon-theme', '/usr/share/icons/Papirus/symbolic', '**/*.svg'),
    ('elementary-xfce 48', 'elementary-xfce-icon-theme', '/usr/share/icons/elementary-xfce', '*/48/*'),
]
CORE = ['icon', 'silhouette', 'photo', 'auto']


def install_missing():
    packages = sorted({package for _, package, folder, _ in THEMES if not pathlib.Path(folder).is_dir()}
                      | (set() if numpy else {'python3-numpy'}))
    if packages:
        subprocess.run(['apt-get', 'install', '-y', '--no-install-recommends'] + packages, check=True)


def theme_files(folder, pattern, sample):
    files = sorted(str(path) for path in pathlib.Path(folder).glob(pattern)
                   if path.is_file() and not path.is_symlink())
    if 0 < sample < len(files):
        step = len(files) / sample
        files = [files[int(i * step)] for i in range(sample)]
    return files


def probe(build, files):
    """Each decoded icon: its RGBA pixels and the core's bitmaps."""
    result = subprocess.run([str(pathlib.Path(build) / 'bench' / 'method_probe')] + CORE,
                            input='\n'.join(files).encode(), stdout=subprocess.PIPE, check=True)
    data, at, icons, failed = result.stdout, 0, [], 0
    while at < len(data):
        end = data.index(b'\n', at)
        name, width, height = data[at:end].decode(errors='replace').split('\t')
        at = end + 1
        if width == '-':
            failed += 1
            continue
        width, height = int(width), int(height)
        rgba = numpy.frombuffer(data, numpy.uint8, width * height * 4, at).reshape(height, width, 4)
        at += width * height * 4
        bitmaps = {}
        for method in CORE:
            bitmaps[method] = numpy.frombuffer(data, numpy.uint8, width * height, at).reshape(height, width).astype(bool)
            at += width * height
        icons.append((rgba, bitmaps))
    return icons, failed


def grey_on_white(rgba):
    """The core's formula: each colour put on white by its alpha, then
    0.299 R + 0.587 G + 0.114 B."""
    a = rgba[..., 3] / 255.0
    white = 255 * (1 - a)
    r, g, b = (rgba[..., i] * a + white for i in range(3))
    return 0.299 * r + 0.587 * g + 0.114 * b


def otsu(values):
    """Otsu's threshold over greys (black below it), the middle of equally
    good splits, 128 for a single grey."""
    histogram = numpy.bincount(numpy.minimum(values.astype(int).ravel(), 255), minlength=256).astype(float)
    below = numpy.cumsum(histogram)[:-1]
    below_sum = numpy.cumsum(histogram * numpy.arange(256))[:-1]
    total, total_sum = histogram.sum(), (histogram * numpy.arange(256)).sum()
    above = total - below
    with numpy.errstate(divide='ignore', invalid='ignore'):
        between = below * above * (below_sum / below - (total_sum - below_sum) / above) ** 2
    between[(below == 0) | (above == 0)] = -1
    if between.max() <= 0:
        return 128
    best = numpy.flatnonzero(between == between.max())
    run = best[:numpy.argmax(numpy.diff(numpy.append(best, -9)) != 1) + 1]
    return (run[0] + run[-1]) // 2 + 1


def candidates(rgba, bitmaps):
    """The modelled candidates beside the core's methods, and which of
    auto's rules the image takes (the model of picture_choose)."""
    grey = grey_on_white(rgba)
    opaque = rgba[..., 3] >= 128
    found = {method: bitmaps[method] for method in CORE if method != 'auto'}
    found['icon 85%'] = grey < 217
    found['otsu of every grey'] = grey < otsu(grey)
    by_opaque = grey < (otsu(grey[opaque]) if opaque.any() else 128)
    found['otsu of opaque greys'] = by_opaque
    found['otsu of opaque greys, else silhouette'] = opaque if vanishes(by_opaque, opaque) else by_opaque
    found['otsu of opaque greys, else outline'] = by_opaque | outline(opaque) if vanishes(by_opaque, opaque) else by_opaque
    found['auto'] = bitmaps['auto']
    rules = set()
    if opaque.all():
        histogram = numpy.bincount(numpy.minimum(grey.astype(int).ravel(), 255), minlength=256)
        if numpy.sort(histogram)[-8:].sum() * 2 < grey.size:
            rules.add('photo')
    else:
        threshold = otsu(grey[opaque]) if opaque.any() else 128
        if threshold < 128:
            rules.add('raised to 128')
        if vanishes(grey < max(threshold, 128), opaque):
            rules.add('outline')
    return found, rules


def vanishes(bitmap, opaque):
    return bitmap.sum() * 100 < bitmap.size and opaque.sum() * 20 > bitmap.size


def outline(opaque):
    """Each opaque pixel beside a transparent one or the image's edge."""
    padded = numpy.pad(opaque, 1)
    inside = padded[:-2, 1:-1] & padded[2:, 1:-1] & padded[1:-1, :-2] & padded[1:-1, 2:]
    return opaque & ~inside


def box_mean(values, side):
    total = numpy.cumsum(numpy.cumsum(numpy.pad(values, ((1, 0), (1, 0))), 0), 1)
    return (total[side:, side:] - total[:-side, side:] - total[side:, :-side] + total[:-side, :-side]) / (side * side)


def ssim(bitmap, grey, side=7):
    x = numpy.where(bitmap, 0.0, 255.0)
    y = grey
    side = min(side, *x.shape)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mx, my = box_mean(x, side), box_mean(y, side)
    vx = box_mean(x * x, side) - mx * mx
    vy = box_mean(y * y, side) - my * my
    cxy = box_mean(x * y, side) - mx * my
    return float((((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))).mean())


def verdicts(bitmap, rgba):
    count = bitmap.size
    black = int(bitmap.sum())
    opaque = rgba[..., 3] >= 128
    not_white = opaque & ~((rgba[..., 0] == 255) & (rgba[..., 1] == 255) & (rgba[..., 2] == 255))
    blank = black * 100 < count and int(not_white.sum()) * 20 > count
    all_black = black * 20 > count * 19 and int(opaque.sum()) * 10 < count * 9
    return blank, all_black


def main():
    global numpy
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('build')
    parser.add_argument('--sample', type=int, default=0)
    parser.add_argument('--install', action='store_true')
    arguments = parser.parse_args()
    if arguments.install:
        install_missing()
    if numpy is None:
        try:
            import numpy
        except ImportError:
            pass
    if numpy is None:
        sys.exit('themes_bench.py: numpy is missing (Debian: apt-get install --no-install-recommends python3-numpy)')
    started = time.monotonic()
    print('| theme | icons | method | blank or near-blank | all black | SSIM |')
    print('|---|---|---|---|---|---|')
    for theme, package, folder, pattern in THEMES:
        if not pathlib.Path(folder).is_dir():
            print(f'| {theme} | not installed ({package}; --install installs it) | | | | |')
            continue
        files = theme_files(folder, pattern, arguments.sample)
        icons, failed = probe(arguments.build, files)
        rows = {}
        taken = {'photo': 0, 'raised to 128': 0, 'outline': 0}
        for rgba, bitmaps in icons:
            grey = grey_on_white(rgba)
            found, rules = candidates(rgba, bitmaps)
            for rule in rules:
                taken[rule] += 1
            for method, bitmap in found.items():
                blank, all_black = verdicts(bitmap, rgba)
                row = rows.setdefault(method, [0, 0, 0.0])
                row[0] += blank
                row[1] += all_black
                row[2] += ssim(bitmap, grey)
        shown = f'{len(icons)}' + (f' ({failed} not decoded)' if failed else '')
        for method, (blank, all_black, similarity) in rows.items():
            n = max(len(icons), 1)
            print(f'| {theme} | {shown} | {method} | {100 * blank / n:.1f}% ({blank}) '
                  f'| {100 * all_black / n:.1f}% ({all_black}) | {similarity / n:.3f} |')
        print(f'| {theme} | | auto\'s rules taken: ' + ', '.join(f'{rule} {n}' for rule, n in taken.items()) + ' | | | |')
        sys.stdout.flush()
    print(f'\n{time.monotonic() - started:.0f} s', file=sys.stderr)


if __name__ == '__main__':
    main()
