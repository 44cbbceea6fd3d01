"""The web page's speed, in headless Chromium (as make test-web drives it):

    web_bench.py BUILD [RUNS]

- the page converting 1,000 icons of 48 by 48 (PNGs made here), from the
  files chosen to "Converted 1000 of 1000", in a fresh page each run, and
  after each its worker alone on the same files, as a ratio;
- the WebAssembly writer's throughput on one large raw PBM (16384 by 16384,
  34 MB), called in a worker as the page calls it (the bytes copied in and
  the bitmap copied out included), against the native pbm2wm's on the same
  bytes from a file, as a ratio.

Each figure is the median of RUNS runs (5), with the lowest and highest.
It measures and reports; nothing here asserts a time.
"""
import pathlib
import random
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'tests' / 'web'))
import check_web  # noqa: E402  (the browser as the test starts it)

WIDTH = HEIGHT = 16384

# Appended to the worker's source: times the module's conversion of a raw
# PBM it makes, in place of the page's messages.
WRITER_BENCH = """
self.onmessage = async (event) => {
  const module = await modulePromise;
  const {width, height, runs} = event.data;
  const header = new TextEncoder().encode(`P4\\n${width} ${height}\\n`);
  const pbm = new Uint8Array(header.length + ((width + 7) >> 3) * height);
  pbm.set(header);
  for (let i = header.length; i < pbm.length; i++) pbm[i] = (i * 2654435761) >>> 24;
  const times = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    const wm = runModule(module, 'pbm_to_wm', pbm);
    times.push((performance.now() - start) / 1000);
    if (wm.length !== 14 + ((width + 7) >> 3) * height) throw new Error('a bitmap of ' + wm.length + ' bytes');
  }
  self.postMessage({bytes: pbm.length, times});
};
"""

# The page's worker, started as the page starts it, given each icon's File
# as the page gives it (chosen in an input of the bench's own): seconds to
# the last answer.
WORKER_BENCH = """
const done = arguments[arguments.length - 1];
const files = [...document.getElementById('bench-files').files];
const worker = new Worker(URL.createObjectURL(new Blob([pbm2wmWorkerSource], {type: 'text/javascript'})));
let answers = 0;
const start = performance.now();
worker.onmessage = (event) => {
  if (event.data.type !== 'result') return;
  if (!event.data.ok) { done(event.data.message); worker.terminate(); return; }
  if (++answers === files.length) { done((performance.now() - start) / 1000); worker.terminate(); }
};
files.forEach((file, id) => worker.postMessage({type: 'add', id, file}));
"""


def spread(values, unit):
    values = sorted(values)
    return '%.3g %s (lowest %.3g, highest %.3g)' % (statistics.median(values), unit, values[0], values[-1])


def make_icons(folder, count):
    rng = random.Random(8)
    paths = []
    for n in range(count):
        icon = Image.new('RGBA', (48, 48), (0, 0, 0, 0))
        draw = ImageDraw.Draw(icon)
        for _ in range(6):
            x, y = rng.randrange(40), rng.randrange(40)
            draw.rectangle([x, y, x + rng.randrange(4, 20), y + rng.randrange(4, 20)],
                           fill=(rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice([128, 255])))
        path = folder / ('icon%04d.png' % n)
        icon.save(path)
        paths.append(str(path))
    return paths


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    page = (build / 'web' / 'site' / 'index.html').as_uri()
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        (scratch / 'icons').mkdir()
        (scratch / 'downloads').mkdir()
        icons = make_icons(scratch / 'icons', 1000)
        driver = check_web.start_browser(scratch / 'downloads')
        try:
            # Timed in the page: from the files' change event to the count's
            # last change (the driver's handing over of 1,000 paths is not
            # the page's time). Then, in the same load, its worker alone on
            # the same files, from the first to its 1,000th answer.
            seconds, alone = [], []
            for _ in range(runs):
                driver.get(page)
                driver.execute_script(
                    'document.getElementById("files").addEventListener("change", () => { window.benchStart = performance.now(); },'
                    ' {capture: true});'
                    'new MutationObserver(() => { window.benchEnd = performance.now(); })'
                    '.observe(document.getElementById("progress"), {childList: true, characterData: true, subtree: true});')
                driver.find_element(check_web.By.ID, 'files').send_keys('\n'.join(icons))
                check_web.wait_for('1,000 icons', lambda: check_web.converted(driver, 1000), 600)
                seconds.append(driver.execute_script('return (window.benchEnd - window.benchStart) / 1000'))
                driver.get(page)
                driver.execute_script('const input = document.createElement("input"); input.type = "file"; input.multiple = true;'
                                      'input.id = "bench-files"; document.body.append(input);')
                driver.find_element(check_web.By.ID, 'bench-files').send_keys('\n'.join(icons))
                alone.append(driver.execute_async_script(WORKER_BENCH))
                if isinstance(alone[-1], str):
                    sys.exit('the worker alone: ' + alone[-1])
            print('The page, 1,000 icons of 48 by 48: ' + spread(seconds, 's') +
                  '; %.0f icons a second' % (1000 / statistics.median(seconds)))
            print('Its worker alone, the same icons: ' + spread(alone, 's') +
                  '; the page / the worker %.2f' % (statistics.median(seconds) / statistics.median(alone)))

            driver.get(page)
            result = driver.execute_async_script(
                'const done = arguments[arguments.length - 1];'
                'const worker = new Worker(URL.createObjectURL(new Blob([pbm2wmWorkerSource + arguments[0]])));'
                'worker.onmessage = (event) => done(event.data);'
                'worker.onerror = (event) => done({error: event.message});'
                'worker.postMessage({width: arguments[1], height: arguments[2], runs: arguments[3]});',
                WRITER_BENCH, WIDTH, HEIGHT, runs)
            if 'error' in result:
                sys.exit('the writer in the browser: ' + result['error'])
        finally:
            driver.quit()
        megabytes = result['bytes'] / 1e6
        web = [megabytes / t for t in result['times']]

        pbm = scratch / 'large.pbm'
        with open(pbm, 'wb') as out:
            out.write(b'P4\n%d %d\n' % (WIDTH, HEIGHT))
            out.write(random.Random(8).randbytes((WIDTH + 7) // 8 * HEIGHT))
        native = []
        for _ in range(runs):
            with open(pbm, 'rb') as source, open('/dev/null', 'wb') as sink:
                start = time.monotonic()
                subprocess.run([str(build / 'pbm2wm')], stdin=source, stdout=sink, check=True)
                native.append(megabytes / (time.monotonic() - start))
    print('The writer on %d by %d raw PBM (%.0f MB): WebAssembly %s, native pbm2wm %s; native / WebAssembly %.2f'
          % (WIDTH, HEIGHT, megabytes, spread(web, 'MB/s'), spread(native, 'MB/s'),
             statistics.median(native) / statistics.median(web)))


if __name__ == '__main__':
    main()
