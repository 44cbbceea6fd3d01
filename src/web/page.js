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

  // The bitmap's pixels on a canvas, black on white.
  function drawBitmap(canvas, result) {
    canvas.width = result.width;
    canvas.height = result.height;
    if (result.width === 0 || result.height === 0) return;
    const context = canvas.getContext('2d');
    const image = context.createImageData(result.width, result.height);
    const stride = (result.width + 7) >> 3;
    for (let y = 0; y < result.height; y++) {
      for (let x = 0; x < result.width; x++) {
        const black = (result.bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
        const p = 4 * (y * result.width + x);
        image.data.fill(black ? 0 : 255, p, p + 3);
        image.data[p + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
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
    const bitmap = document.createElement('canvas');
    bitmap.className = 'bitmap';
    bitmap.setAttribute('role', 'img');
    bitmap.setAttribute('aria-label', `the bitmap, ${result.width} by ${result.height}`);
    drawBitmap(bitmap, result);
    const enlarged = document.createElement('canvas');
    enlarged.className = 'enlarged';
    enlarged.setAttribute('role', 'img');
    enlarged.setAttribute('aria-label', 'the bitmap enlarged');
    drawBitmap(enlarged, result);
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
      button('Save as PNG', () => bitmap.toBlob((png) => save(png, `${base}.png`, 'image/png'))));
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
      } else {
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
    const first = item.result === undefined;
    item.result = message;
    if (first) done++;
    if (message.ok) showResult(item); else showMessage(item);
    if (!settingsSent) showProgress();
  };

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
    return file.type === 'image/svg+xml' || /\.svgz?$/i.test(file.name);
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

  async function addFile(file) {
    const id = nextId++;
    const entry = document.createElement('li');
    entry.textContent = `${file.name}: converting`;
    $('results').append(entry);
    const item = {name: file.name, saveName: uniqueName(`${baseName(file.name)}.wm`), entry};
    items.set(id, item);
    showProgress();
    try {
      if (isSvg(file)) {
        const pixels = await renderSvg(file, item);
        worker.postMessage({type: 'add', id, ...pixels}, [pixels.rgba.buffer]);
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
