// The page: the list of files, each handed to the worker and shown once a
// frame as its answers come, and the page's controls wired up. The
// worker's source is a string (pbm2wm-worker.js), started from a Blob,
// since a page opened as a file may start no worker from a file.
'use strict';

(function () {
  const worker = new Worker(URL.createObjectURL(new Blob([pbm2wmWorkerSource], {type: 'text/javascript'})));
  const settings = pbm2wm.settings(worker);
  const items = new Map();  // by id: name, what the worker said, the list entry
  let nextId = 1;
  let done = 0;
  let bytesInUseAnswer = null;
  // The files the worker dropped the pixels of, sent to it again, and the
  // SVGs drawn again at a new size.
  const sentAgain = new Set();
  // The names the bitmaps are saved under, in lower case.
  const takenNames = new Set();

  const $ = (id) => document.getElementById(id);

  function showProgress() {
    if (sentAgain.size > 0) {
      $('progress').textContent = `Converting again with the new settings: ${sentAgain.size} to go`;
    } else {
      $('progress').textContent = items.size === 0 ? '' : `Converted ${done} of ${items.size} files`;
    }
    const anyBitmap = [...items.values()].some((item) => item.result && item.result.ok);
    $('save-all').disabled = !anyBitmap;
    $('clear').disabled = items.size === 0;
  }

  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'settings-done') {
      if (settings.done() && toShow.size === 0) showProgress();
      return;
    }
    if (message.type === 'bytes-in-use') {
      bytesInUseAnswer(message);
      return;
    }
    const item = items.get(message.id);
    if (item === undefined) return;
    if (message.type === 'send-again') {
      sentAgain.add(item.id);
      if (item.svg) sendSvg(item).catch((error) => fail(item, error)); else sendFile(item);
      return;
    }
    sentAgain.delete(item.id);
    if (message.type === 'svg') {
      item.svg = item.originalFile;
      item.originalFile = undefined;
      sendSvg(item).catch((error) => fail(item, error));
      return;
    }
    if (item.result === undefined) done++;
    item.result = message;
    if (toShow.size === 0) setTimeout(() => requestAnimationFrame(showArrived), Math.max(0, shownAt + 200 - performance.now()));
    toShow.add(item);
  };

  // Shown at most five times a second, all that came since: a page laid out
  // again at each result would take the worker's processor for it.
  const toShow = new Set();
  let shownAt = -Infinity;
  function showArrived() {
    shownAt = performance.now();
    for (const item of toShow) {
      if (!items.has(item.id)) continue;
      if (item.result.ok) pbm2wm.showResult(item); else pbm2wm.showMessage(item);
    }
    toShow.clear();
    if (!settings.running()) showProgress();
  }

  // The SVG drawn at the size the settings hold when it has decoded, once
  // its text has shown it safe to draw.
  async function sendSvg(item) {
    if (!item.svgChecked) {
      const refusal = pbm2wm.svgRefusal(await item.svg.text());
      if (refusal) throw new Error(refusal);
      item.svgChecked = true;
    }
    const image = await pbm2wm.decodeSvg(item.svg);
    item.original = pbm2wm.drawSvg(image, settings.svgSide());
    const pixels = pbm2wm.svgPixels(item.original);
    worker.postMessage({type: 'add', id: item.id, ...pixels}, [pixels.rgba.buffer]);
  }

  // The worker reads the file itself: the page's thread has the list to
  // show.
  function sendFile(item) {
    worker.postMessage({type: 'add', id: item.id, file: item.file});
  }

  // A file, by the path it was chosen or dropped under (a folder's files
  // under the folder's name: icons/apps/mail.png).
  async function addFile({file, path, error}, list) {
    const id = nextId++;
    const entry = document.createElement('li');
    entry.textContent = `${path}: converting`;
    list.append(entry);
    const saveName = pbm2wm.uniqueName(pbm2wm.savePath(path), takenNames);
    takenNames.add(saveName.toLowerCase());
    const item = {id, name: path, file, saveName, entry};
    items.set(id, item);
    if (error) {
      fail(item, error);
      return;
    }
    try {
      // An SVGZ (gzip) goes to the worker, which names it: the browser
      // draws no compressed SVG.
      if (pbm2wm.isSvg(file) && !(await pbm2wm.isGzip(file))) {
        item.svg = file;
        await sendSvg(item);
        return;
      }
      // The original is shown once the worker has found it of a size the
      // page takes.
      item.original = document.createElement('img');
      item.original.className = 'original';
      item.original.alt = `the original, ${file.name}`;
      item.originalFile = file;
      sendFile(item);
    } catch (error) {
      fail(item, error);
    }
  }

  // A file the page could not hand to the worker, with why.
  function fail(item, error) {
    sentAgain.delete(item.id);
    if (item.result === undefined) done++;
    item.result = {ok: false, message: error.message};
    pbm2wm.showMessage(item);
    showProgress();
  }

  // A worker that fails leaves no file waiting for it.
  worker.onerror = (event) => {
    event.preventDefault();
    const why = new Error(`the converter stopped (${event.message || 'its worker failed'})`);
    for (const item of items.values()) {
      if (item.result === undefined) fail(item, why);
    }
  };

  // Files with their paths, and how they came: chosen or dropped.
  function addFiles(files, how) {
    $('chosen').textContent = `${files.length} ${files.length === 1 ? 'file' : 'files'} ${how}`;
    // Their entries laid out once, together.
    const list = document.createDocumentFragment();
    for (const file of files) addFile(file, list);
    $('results').append(list);
    showProgress();
  }

  // Emptied, so that the same files may be chosen again.
  for (const input of [$('files'), $('folder')]) {
    input.addEventListener('change', () => {
      addFiles([...input.files].map((file) => ({file, path: file.webkitRelativePath || file.name})), 'chosen');
      input.value = '';
    });
  }
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    // The dropped folders are walked for their files, which keep their
    // paths; each entry is taken before the first wait, while it may.
    const entries = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    const files = [...event.dataTransfer.files];
    if (entries.some((entry) => entry && entry.isDirectory)) {
      pbm2wm.filesOfEntries(entries.filter(Boolean)).then((found) => addFiles(found, 'dropped'));
    } else {
      addFiles(files.map((file) => ({file, path: file.name})), 'dropped');
    }
  });
  // A new size draws every SVG again.
  settings.onSvgSize(() => {
    for (const item of items.values()) {
      if (!item.svg || !item.result || !item.result.ok) continue;
      sentAgain.add(item.id);
      sendSvg(item).catch((error) => fail(item, error));
    }
    showProgress();
  });

  $('save-all').addEventListener('click', () => pbm2wm.saveAll(items.values()));
  $('clear').addEventListener('click', () => {
    for (const item of items.values()) {
      pbm2wm.forgetUrls(item);
      pbm2wm.unseen(item);
    }
    items.clear();
    takenNames.clear();
    sentAgain.clear();
    done = 0;
    $('results').textContent = '';
    $('messages').textContent = '';
    worker.postMessage({type: 'forget'});
    showProgress();
  });

  // For the tests: the bytes the module holds, which a failed conversion
  // must leave as they were.
  const askBytes = () => new Promise((resolve) => {
    bytesInUseAnswer = resolve;
    worker.postMessage({type: 'bytes-in-use'});
  });
  window.pbm2wmBytesInUse = () => askBytes().then((answer) => answer.bytes);
  // And the bytes of pixels the worker keeps, and the page's object URLs
  // for its files and bitmaps, which Clear must bring to none.
  window.pbm2wmHeld = () => askBytes().then((answer) => ({pixels: answer.held, urls: pbm2wm.liveUrls}));
})();
