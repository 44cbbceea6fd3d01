// A file's entry in the list: its name, the original beside the bitmap
// and the bitmap enlarged, and the buttons that save it; or, for a file
// not converted, a line saying why, in the list of messages.
'use strict';

var pbm2wm = pbm2wm || {};

pbm2wm.showResult = function (item) {
  function button(text, action) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = text;
    element.addEventListener('click', action);
    return element;
  }

  const {result, entry} = item;
  entry.textContent = '';
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = item.name;
  const bitmap = document.createElement('img');
  bitmap.className = 'bitmap';
  bitmap.alt = `the bitmap, ${result.width} by ${result.height}`;
  const enlarged = document.createElement('img');
  enlarged.className = 'enlarged';
  enlarged.alt = 'the bitmap enlarged';
  entry.append(name, item.original, bitmap, enlarged);
  // The original and the bitmap enlarged alike, with square pixels, a
  // whole number of times larger, or smaller to fit; the bitmap itself at
  // its size, or as small as they.
  const side = Math.max(result.width, result.height, 1);
  const box = pbm2wm.previewSide;
  const scale = side > box ? 1 / Math.ceil(side / box) : Math.floor(box / side);
  pbm2wm.previewAt(item.original, result, scale);
  pbm2wm.previewAt(enlarged, result, scale);
  pbm2wm.previewAt(bitmap, result, Math.min(1, scale));
  // The pictures are made once the entry comes into view: for a thousand
  // files at once, most never are.
  pbm2wm.whenSeen(item, () => {
    // The bitmap as a BMP, which an image element shows: a canvas each
    // would cost the page more than the conversion.
    pbm2wm.revokeUrl(item.bitmapUrl);
    item.bitmapUrl = pbm2wm.objectUrl(new Blob([pbm2wm.bmp(result)], {type: 'image/bmp'}));
    if (result.originalIsBitmap) {
      if (result.width > 0 && result.height > 0) item.original.src = item.bitmapUrl;
    } else if (item.originalFile && !item.originalUrl) {
      item.originalUrl = pbm2wm.objectUrl(item.originalFile);
      item.original.src = item.originalUrl;
    }
    // An image of no pixels shows nothing (a BMP 0 wide would show as broken).
    if (result.width > 0 && result.height > 0) bitmap.src = enlarged.src = item.bitmapUrl;
  });
  if (result.look) {
    const look = document.createElement('span');
    look.className = 'look';
    look.textContent = result.look;
    const advice = document.createElement('span');
    advice.className = 'advice';
    advice.textContent = result.advice;
    entry.append(look, advice);
  }
  // The other formats under the bitmap's own name: icon-2.pbm beside
  // icon-2.wm. A download is one file: a folder's path stays in the zip.
  const fileName = item.saveName.slice(item.saveName.lastIndexOf('/') + 1);
  const base = pbm2wm.baseName(fileName);
  const png = button('Save as PNG', () => pbm2wm.savePng(result, `${base}.png`));
  if (result.width === 0 || result.height === 0) {
    png.disabled = true;
    png.title = 'A PNG image has at least one pixel, and this bitmap has none';
  }
  entry.append(
    button(`Save ${item.saveName}`, () => pbm2wm.save(result.wm, fileName, 'application/octet-stream')),
    button('Save as PBM', () => pbm2wm.save(result.pbm, `${base}.pbm`, 'image/x-portable-bitmap')),
    png);
};

pbm2wm.showMessage = function (item) {
  pbm2wm.forgetUrls(item);
  pbm2wm.unseen(item);
  item.entry.remove();
  const line = document.createElement('li');
  line.textContent = `${item.name}: ${item.result.message}`;
  document.getElementById('messages').append(line);
};

// The longest side a preview is shown at, in CSS pixels: larger images are
// shown smaller by a whole factor, smaller ones larger.
pbm2wm.previewSide = 128;

// A preview at a scale, or at its full size (a pixel each pixel) once
// clicked or given Enter or the space bar, and back.
pbm2wm.previewAt = function (element, result, scale) {
  const size = (factor) => {
    element.style.width = `${result.width * factor}px`;
    element.style.height = `${result.height * factor}px`;
  };
  size(scale);
  element.classList.remove('full');
  if (scale === 1) {
    element.removeAttribute('tabindex');
    element.removeAttribute('title');
    element.onclick = element.onkeydown = null;
    return;
  }
  element.tabIndex = 0;
  element.title = 'Click to see it at its full size, and again to fit it';
  let full = false;
  const toggle = () => {
    full = !full;
    size(full ? 1 : scale);
    element.classList.toggle('full', full);
  };
  // Set, not added: the original is the same element at each conversion.
  element.onclick = toggle;
  element.onkeydown = (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    toggle();
  };
};

// Runs an entry's drawing when the entry comes near the view, or at once
// when it has been seen.
pbm2wm.seenObserver = new IntersectionObserver((changes) => {
  for (const change of changes) {
    if (!change.isIntersecting) continue;
    const item = pbm2wm.waitingToBeSeen.get(change.target);
    pbm2wm.unseen(item);
    item.seen = true;
    item.draw();
  }
}, {rootMargin: '400px'});
pbm2wm.waitingToBeSeen = new Map();
pbm2wm.whenSeen = function (item, draw) {
  item.draw = draw;
  if (item.seen) {
    draw();
    return;
  }
  pbm2wm.waitingToBeSeen.set(item.entry, item);
  pbm2wm.seenObserver.observe(item.entry);
};
pbm2wm.unseen = function (item) {
  pbm2wm.waitingToBeSeen.delete(item.entry);
  pbm2wm.seenObserver.unobserve(item.entry);
};
