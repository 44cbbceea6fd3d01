// The page: takes the files, renders SVGs at the size asked (a worker
// cannot), hands everything to the worker, and shows and saves what comes
// back. The worker's source is a string (pbm2wm-worker.js), started from a
// Blob, since a page opened as a file may start no worker from a file.
'use strict';

(function () {
  const worker = new Worker(URL.createObjectURL(new Blob([pbm2wmWorkerSource], {type: 'text/javascript'})));
  const items = new Map();  // by id: name, what the worker said, the list entry
  let nextId = 1;
  let done = 0;
  let settingsSent = false;
  let settingsPending = false;
  let bytesInUseAnswer = null;

  const $ = (id) => document.getElementById(id);
  const threshold = $('threshold');
  const svgSize = $('svg-size');

  function settings() {
    return {type: 'settings', method: document.querySelector('input[name=method]:checked').value,
            threshold: Number(threshold.value)};
  }

  // The slider sends a value at a time: one reconversion runs, and the
  // newest value waits for it.
  function sendSettings() {
    if (settingsSent) {
      settingsPending = true;
      return;
    }
    settingsSent = true;
    $('progress').textContent = 'Converting again with the new settings';
    worker.postMessage(settings());
  }

  function showProgress() {
    $('progress').textContent = items.size === 0 ? '' : `Converted ${done} of ${items.size} files`;
    const anyBitmap = [...items.values()].some((item) => item.result && item.result.ok);
    $('save-all').disabled = !anyBitmap;
    $('clear').disabled = items.size === 0;
  }

  // The name a bitmap is saved under: the file's without its extension.
  function baseName(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
  }

  function save(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type}));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function button(text, action) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = text;
    element.addEventListener('click', action);
    return element;
  }

  // The bitmap as a 1-bit BMP, which an image element shows: a canvas
  // each would cost the page more than the conversion (a thousand icons).
  // Its palette is white then black, so its rows are the packed rows as
  // PBM holds them (1 black), bottom row first, each filled to 4 bytes.
  function bmpOf(result) {
    const {width, height, bits} = result;
    const stride = (width + 7) >> 3;
    const padded = (stride + 3) & ~3;
    const offset = 14 + 40 + 8;
    const bmp = new Uint8Array(offset + padded * height);
    const view = new DataView(bmp.buffer);
    bmp.set([0x42, 0x4D]);
    view.setUint32(2, bmp.length, true);
    view.setUint32(10, offset, true);
    view.setUint32(14, 40, true);
    view.setInt32(18, width, true);
    view.setInt32(22, height, true);
    view.setUint16(26, 1, true);
    view.setUint16(28, 1, true);
    view.setUint32(34, padded * height, true);
    view.setUint32(46, 2, true);
    bmp.set([255, 255, 255, 0, 0, 0, 0, 0], 54);
    for (let y = 0; y < height; y++) {
      bmp.set(bits.subarray(y * stride, (y + 1) * stride), offset + (height - 1 - y) * padded);
    }
    return URL.createObjectURL(new Blob([bmp], {type: 'image/bmp'}));
  }

  // The bitmap as PNG, drawn from its pixels when asked.
  function savePng(result, name) {
    const canvas = document.createElement('canvas');
    canvas.width = result.width;
    canvas.height = result.height;
    const context = canvas.getContext('2d');
    const image = context.createImageData(Math.max(result.width, 1), Math.max(result.height, 1));
    const stride = (result.width + 7) >> 3;
    for (let y = 0; y < result.height; y++) {
      for (let x = 0; x < result.width; x++) {
        const black = (result.bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
        image.data.fill(black ? 0 : 255, 4 * (y * result.width + x), 4 * (y * result.width + x) + 3);
        image.data[4 * (y * result.width + x) + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
    canvas.toBlob((png) => save(png, name, 'image/png'));
  }

  function showResult(item) {
    const {result, entry} = item;
    entry.textContent = '';
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = item.name;
    if (item.originalFile) {
      item.original.src = URL.createObjectURL(item.originalFile);
      item.originalFile = undefined;
    }
    entry.append(name, item.original);
    if (item.bitmapUrl) URL.revokeObjectURL(item.bitmapUrl);
    item.bitmapUrl = bmpOf(result);
    const bitmap = document.createElement('img');
    bitmap.className = 'bitmap';
    bitmap.alt = `the bitmap, ${result.width} by ${result.height}`;
    const enlarged = document.createElement('img');
    enlarged.className = 'enlarged';
    enlarged.alt = 'the bitmap enlarged';
    // An image of no pixels shows nothing (a BMP 0 wide would show as broken).
    if (result.width > 0 && result.height > 0) bitmap.src = enlarged.src = item.bitmapUrl;
    // Images load as they come into view: a thousand at once would keep
    // the page busy decoding what nobody sees.
    for (const element of [item.original, bitmap, enlarged]) element.loading = 'lazy';
    // The original and the bitmap enlarged alike, with square pixels.
    const scale = Math.max(1, Math.floor(128 / Math.max(result.width, result.height, 1)));
    for (const element of [item.original, enlarged]) {
      element.style.width = `${result.width * scale}px`;
      element.style.height = `${result.height * scale}px`;
    }
    entry.append(bitmap, enlarged);
    if (result.look) {
      const look = document.createElement('span');
      look.className = 'look';
      look.textContent = result.look;
      entry.append(look);
    }
    const base = baseName(item.name);
    entry.append(
      button(`Save ${item.saveName}`, () => save(result.wm, item.saveName, 'application/octet-stream')),
      button('Save as PBM', () => save(result.pbm, `${base}.pbm`, 'image/x-portable-bitmap')),
      button('Save as PNG', () => savePng(result, `${base}.png`)));
  }

  function showMessage(item) {
    item.entry.remove();
    const line = document.createElement('li');
    line.textContent = `${item.name}: ${item.result.message}`;
    $('messages').append(line);
  }

  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'settings-done') {
      settingsSent = false;
      if (settingsPending) {
        settingsPending = false;
        sendSettings();
      } else if (toShow.size === 0) {
        showProgress();
      }
      return;
    }
    if (message.type === 'bytes-in-use') {
      bytesInUseAnswer(message.bytes);
      return;
    }
    const item = items.get(message.id);
    if (item === undefined) return;
    if (item.result === undefined) done++;
    item.result = message;
    // Shown once a frame, all that came since: a page that changed at
    // every result would spend its time laying itself out.
    if (toShow.size === 0) requestAnimationFrame(showArrived);
    toShow.add(item);
  };

  const toShow = new Set();
  function showArrived() {
    for (const item of toShow) {
      if (!items.has(item.id)) continue;
      if (item.result.ok) showResult(item); else showMessage(item);
    }
    toShow.clear();
    if (!settingsSent) showProgress();
  }

  // A name in the zip that no other bitmap has: a second icon.wm is
  // icon-2.wm, never one written over another.
  function uniqueName(name) {
    const taken = new Set([...items.values()].map((item) => item.saveName));
    if (!taken.has(name)) return name;
    const base = baseName(name);
    for (let n = 2; ; n++) {
      if (!taken.has(`${base}-${n}.wm`)) return `${base}-${n}.wm`;
    }
  }

  function isSvg(file) {
    return file.type === 'image/svg+xml' || /\.svg$/i.test(file.name);
  }

  // An SVG drawn by the browser at the size asked, its longer side that many
  // pixels (an SVG without a size of its own, square).
  async function renderSvg(file, item) {
    const image = new Image();
    image.src = URL.createObjectURL(file);
    try {
      await image.decode();
    } catch (error) {
      throw new Error('the browser cannot decode this SVG image');
    }
    const side = Math.min(Math.max(Math.round(Number(svgSize.value)) || 48, 1), 4096);
    const natural = [image.naturalWidth || side, image.naturalHeight || side];
    const scale = side / Math.max(natural[0], natural[1]);
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(natural[0] * scale));
    canvas.height = Math.max(1, Math.round(natural[1] * scale));
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    canvas.className = 'original';
    item.original = canvas;
    return {width: canvas.width, height: canvas.height,
            rgba: context.getImageData(0, 0, canvas.width, canvas.height).data};
  }

  async function sendSvg(item) {
    const pixels = await renderSvg(item.svg, item);
    worker.postMessage({type: 'add', id: item.id, ...pixels}, [pixels.rgba.buffer]);
  }

  async function addFile(file) {
    const id = nextId++;
    const entry = document.createElement('li');
    entry.textContent = `${file.name}: converting`;
    $('results').append(entry);
    const item = {id, name: file.name, saveName: uniqueName(`${baseName(file.name)}.wm`), entry};
    items.set(id, item);
    showProgress();
    try {
      if (isSvg(file)) {
        item.svg = file;
        await sendSvg(item);
        return;
      }
      const bytes = await file.arrayBuffer();
      // The original is shown once the worker has found it of a size the
      // page takes.
      item.original = document.createElement('img');
      item.original.className = 'original';
      item.original.alt = `the original, ${file.name}`;
      item.originalFile = file;
      worker.postMessage({type: 'add', id, bytes}, [bytes]);
    } catch (error) {
      item.result = {ok: false, message: error.message};
      done++;
      showMessage(item);
      showProgress();
    }
  }

  function addFiles(files) {
    for (const file of files) addFile(file);
  }

  $('files').addEventListener('change', (event) => {
    addFiles([...event.target.files]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    addFiles([...event.dataTransfer.files]);
  });
  threshold.addEventListener('input', () => {
    $('threshold-value').textContent = threshold.value;
    sendSettings();
  });
  for (const radio of document.querySelectorAll('input[name=method]')) radio.addEventListener('change', sendSettings);
  // A new size draws every SVG again.
  svgSize.addEventListener('change', () => {
    for (const item of items.values()) {
      if (item.svg && item.result && item.result.ok) sendSvg(item).catch(() => {});
    }
  });

  $('save-all').addEventListener('click', () => {
    const entries = {};
    for (const item of items.values()) {
      if (item.result && item.result.ok) entries[item.saveName] = item.result.wm;
    }
    save(fflate.zipSync(entries, {level: 6}), 'bitmaps.zip', 'application/zip');
  });
  $('clear').addEventListener('click', () => {
    items.clear();
    done = 0;
    $('results').textContent = '';
    $('messages').textContent = '';
    worker.postMessage({type: 'forget'});
    showProgress();
  });

  // For the tests: the bytes the module holds, which a failed conversion
  // must leave as they were.
  window.pbm2wmBytesInUse = () => new Promise((resolve) => {
    bytesInUseAnswer = resolve;
    worker.postMessage({type: 'bytes-in-use'});
  });
})();
