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
  // The bitmap as a BMP, which an image element shows: a canvas each
  // would cost the page more than the conversion (a thousand icons).
  pbm2wm.revokeUrl(item.bitmapUrl);
  item.bitmapUrl = pbm2wm.objectUrl(new Blob([pbm2wm.bmp(result)], {type: 'image/bmp'}));
  if (item.originalFile) {
    if (result.originalIsBitmap) {
      if (result.width > 0 && result.height > 0) item.original.src = item.bitmapUrl;
    } else {
      item.originalUrl = pbm2wm.objectUrl(item.originalFile);
      item.original.src = item.originalUrl;
    }
    item.originalFile = undefined;
  }
  entry.append(name, item.original);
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
    const advice = document.createElement('span');
    advice.className = 'advice';
    advice.textContent = result.advice;
    entry.append(look, advice);
  }
  // The other formats under the bitmap's own name: icon-2.pbm beside
  // icon-2.wm.
  const base = pbm2wm.baseName(item.saveName);
  const png = button('Save as PNG', () => pbm2wm.savePng(result, `${base}.png`));
  if (result.width === 0 || result.height === 0) {
    png.disabled = true;
    png.title = 'A PNG image has at least one pixel, and this bitmap has none';
  }
  entry.append(
    button(`Save ${item.saveName}`, () => pbm2wm.save(result.wm, item.saveName, 'application/octet-stream')),
    button('Save as PBM', () => pbm2wm.save(result.pbm, `${base}.pbm`, 'image/x-portable-bitmap')),
    png);
};

pbm2wm.showMessage = function (item) {
  pbm2wm.forgetUrls(item);
  item.entry.remove();
  const line = document.createElement('li');
  line.textContent = `${item.name}: ${item.result.message}`;
  document.getElementById('messages').append(line);
};
