// The page's worker: reads each file's size from its header, decodes the
// images, makes the 1-bit image, and hands it to the module, which writes
// the bitmap as pbm2wm does and reads it back as wm2pbm does. The module's
// source comes before this script in the worker's Blob.
'use strict';

// Larger images are refused before they are decoded: a 30000 by 30000 PNG
// is 3.6 GB of pixels once decoded.
const MAX_SIDE = 16384;
const MAX_PIXELS = 100 * 1000 * 1000;

const modulePromise = createPbm2wmModule();
// Every image's pixels, by id, kept for the next threshold or method.
const images = new Map();
let settings = {method: 'icon', threshold: 128};

// ---- the 1-bit image ----

// The grey of a pixel put on white, 0 (black) to 255 (white): each colour
// first mixed with white by its alpha, c * a / 255 + 255 * (1 - a / 255),
// then weighed as grey = 0.299 R + 0.587 G + 0.114 B. The page states it.
function greyOnWhite(rgba, i) {
  const a = rgba[i + 3] / 255;
  const white = 255 * (1 - a);
  return 0.299 * (rgba[i] * a + white) + 0.587 * (rgba[i + 1] * a + white) + 0.114 * (rgba[i + 2] * a + white);
}

// The grey that the method compares with the threshold, for every pixel:
// icon and photo the colours on white, silhouette the pixel's opacity alone
// (an opaque pixel is black, 255 - alpha).
function greys(image, method) {
  const count = image.width * image.height;
  const grey = new Float32Array(count);
  for (let p = 0; p < count; p++) {
    grey[p] = method === 'silhouette' ? 255 - image.rgba[4 * p + 3] : greyOnWhite(image.rgba, 4 * p);
  }
  return grey;
}

// 1 (black) where the grey is below the threshold; for a photo, with
// Floyd-Steinberg's error diffusion, left to right, each row in turn.
function oneBit(image, method, threshold) {
  const {width, height} = image;
  const grey = greys(image, method);
  const black = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = y * width + x;
      black[p] = grey[p] < threshold ? 1 : 0;
      if (method !== 'photo') continue;
      const error = grey[p] - (black[p] ? 0 : 255);
      if (x + 1 < width) grey[p + 1] += error * 7 / 16;
      if (y + 1 < height) {
        if (x > 0) grey[p + width - 1] += error * 3 / 16;
        grey[p + width] += error * 5 / 16;
        if (x + 1 < width) grey[p + width + 1] += error * 1 / 16;
      }
    }
  }
  return black;
}

// Raw PBM (P4) of a 1-bit image, the input pbm2wm reads.
function rawPbm(black, width, height) {
  const header = new TextEncoder().encode(`P4\n${width} ${height}\n`);
  const stride = (width + 7) >> 3;
  const pbm = new Uint8Array(header.length + stride * height);
  pbm.set(header);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (black[y * width + x]) pbm[header.length + y * stride + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return pbm;
}

// ---- the module ----

// Runs one of the module's conversions on bytes; its output, or throws its
// message.
function runModule(module, name, bytes) {
  const address = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, address);
  const status = module['_web_' + name](address, bytes.length);
  module._free(address);
  if (status !== 0) throw new Error(module.UTF8ToString(module._web_result_message()));
  const start = module._web_result_bytes();
  return module.HEAPU8.slice(start, start + module._web_result_size());
}

// The canonical raw PBM that wm2pbm writes: its size and its packed rows.
function readRawPbm(pbm) {
  const text = new TextDecoder('latin1').decode(pbm.subarray(0, Math.min(pbm.length, 40)));
  const header = /^P4\n(\d+) (\d+)\n/.exec(text);
  return {width: Number(header[1]), height: Number(header[2]), bits: pbm.slice(header[0].length)};
}

// A bitmap from the module, read back by wm2pbm's reader for the page to
// show and to save as PBM.
function finish(module, id, wm, blackCount) {
  const pbm = runModule(module, 'wm_to_pbm', wm);
  const {width, height, bits} = readRawPbm(pbm);
  if (blackCount === undefined) {
    blackCount = 0;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) blackCount += (bits[y * ((width + 7) >> 3) + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
  }
  const pixels = width * height;
  const look = pixels > 0 && blackCount === 0 ? 'blank' : pixels > 0 && blackCount === pixels ? 'all black' : '';
  return {type: 'result', id, ok: true, wm, pbm, width, height, bits, look};
}

function convertImage(module, id) {
  const image = images.get(id);
  const black = oneBit(image, settings.method, settings.threshold);
  let count = 0;
  for (const value of black) count += value;
  return finish(module, id, runModule(module, 'pbm_to_wm', rawPbm(black, image.width, image.height)), count);
}

// ---- what a file is, and its size, from its first bytes ----

function startsWith(bytes, signature, at = 0) {
  return signature.every((value, i) => bytes[at + i] === value);
}
const text = (bytes, at, length) => String.fromCharCode(...bytes.subarray(at, at + length));
const u16be = (b, i) => (b[i] << 8) | b[i + 1];
const u32be = (b, i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
const u16le = (b, i) => b[i] | (b[i + 1] << 8);
const i32le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);

// The kind of file and its width and height (undefined where the header is
// cut: the decoder then says what is wrong).
function sniff(b) {
  if (startsWith(b, [0xF1, 0x00, 0x40, 0xBB])) {
    // Signed; the module reports a negative size.
    return {kind: 'bitmap', width: b.length >= 14 ? u32be(b, 4) | 0 : undefined, height: b.length >= 14 ? u32be(b, 8) | 0 : undefined};
  }
  if (b[0] === 0x50 && (b[1] === 0x31 || b[1] === 0x34)) {
    // The width and height, past blanks and comments.
    const header = /^P[14](?:\s|#[^\r\n]*[\r\n])+(\d+)(?:\s|#[^\r\n]*[\r\n])+(\d+)/.exec(text(b, 0, 1024));
    return {kind: 'pbm', width: header ? Number(header[1]) : undefined, height: header ? Number(header[2]) : undefined};
  }
  if (startsWith(b, [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A])) {
    return {kind: 'PNG', width: b.length >= 24 ? u32be(b, 16) : undefined, height: b.length >= 24 ? u32be(b, 20) : undefined};
  }
  if (text(b, 0, 4) === 'GIF8') return {kind: 'GIF', width: b.length >= 10 ? u16le(b, 6) : undefined, height: b.length >= 10 ? u16le(b, 8) : undefined};
  if (startsWith(b, [0xFF, 0xD8, 0xFF])) return jpegSize(b);
  if (text(b, 0, 4) === 'RIFF' && text(b, 8, 4) === 'WEBP') return webpSize(b);
  if (text(b, 0, 2) === 'BM') {
    return {kind: 'BMP', width: b.length >= 26 ? Math.abs(i32le(b, 18)) : undefined, height: b.length >= 26 ? Math.abs(i32le(b, 22)) : undefined};
  }
  if (startsWith(b, [0, 0, 1, 0]) || startsWith(b, [0, 0, 2, 0])) return icoSize(b);
  return {kind: 'unknown'};
}

// JPEG: the first frame header (SOFn) among the markers.
function jpegSize(b) {
  let i = 2;
  while (i + 9 < b.length) {
    if (b[i] !== 0xFF) break;
    const marker = b[i + 1];
    if (marker === 0xFF) { i++; continue; }
    if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
      return {kind: 'JPEG', width: u16be(b, i + 7), height: u16be(b, i + 5)};
    }
    i += 2 + u16be(b, i + 2);
  }
  return {kind: 'JPEG'};
}

// WebP: lossy (VP8), lossless (VP8L) or extended (VP8X).
function webpSize(b) {
  const chunk = text(b, 12, 4);
  if (chunk === 'VP8 ' && b.length >= 30) return {kind: 'WebP', width: u16le(b, 26) & 0x3FFF, height: u16le(b, 28) & 0x3FFF};
  if (chunk === 'VP8L' && b.length >= 25) {
    const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
    return {kind: 'WebP', width: (bits & 0x3FFF) + 1, height: ((bits >>> 14) & 0x3FFF) + 1};
  }
  if (chunk === 'VP8X' && b.length >= 30) {
    return {kind: 'WebP', width: 1 + (b[24] | (b[25] << 8) | (b[26] << 16)), height: 1 + (b[27] | (b[28] << 8) | (b[29] << 16))};
  }
  return {kind: 'WebP'};
}

// ICO and CUR: the largest entry the directory lists (0 stands for 256),
// or, for an entry that holds a PNG, that PNG's own size.
function icoSize(b) {
  const count = u16le(b, 4);
  let width = 0;
  let height = 0;
  for (let e = 0; e < count && 6 + 16 * e + 16 <= b.length; e++) {
    const entry = 6 + 16 * e;
    let w = b[entry] || 256;
    let h = b[entry + 1] || 256;
    const offset = i32le(b, entry + 12) >>> 0;
    if (offset + 24 <= b.length && startsWith(b, [0x89, 0x50, 0x4E, 0x47], offset)) {
      w = u32be(b, offset + 16);
      h = u32be(b, offset + 20);
    }
    width = Math.max(width, w);
    height = Math.max(height, h);
  }
  return count > 0 ? {kind: 'ICO', width, height} : {kind: 'unknown'};
}

// ---- the files ----

function tooLarge(width, height) {
  return width >= 0 && height >= 0 && (width > MAX_SIDE || height > MAX_SIDE || width * height > MAX_PIXELS);
}
const bound = `at most ${MAX_SIDE} pixels a side and ${MAX_PIXELS / 1e6} megapixels`;

async function decode(bytes, kind) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
  } catch (error) {
    throw new Error(`the browser cannot decode this ${kind} image`);
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return {width: canvas.width, height: canvas.height, rgba: context.getImageData(0, 0, canvas.width, canvas.height).data};
}

async function addFile(module, message) {
  const {id} = message;
  if (message.rgba) {
    images.set(id, {width: message.width, height: message.height, rgba: message.rgba});
    return convertImage(module, id);
  }
  const bytes = new Uint8Array(message.bytes);
  const {kind, width, height} = sniff(bytes);
  if (kind === 'unknown') {
    throw new Error('not an image this page reads (PNG, JPEG, GIF, WebP, BMP, ICO, SVG, PBM or a CMU window manager bitmap)');
  }
  if (width !== undefined && tooLarge(width, height)) {
    throw new Error(`${width} by ${height} pixels is larger than this page converts (${bound})`);
  }
  if (kind === 'bitmap') return finish(module, id, bytes);
  if (kind === 'pbm') return finish(module, id, runModule(module, 'pbm_to_wm', bytes));
  const image = await decode(bytes, kind);
  if (tooLarge(image.width, image.height)) {
    throw new Error(`${image.width} by ${image.height} pixels is larger than this page converts (${bound})`);
  }
  images.set(id, image);
  return convertImage(module, id);
}

function post(result) {
  const transfer = result.ok ? [result.wm.buffer, result.pbm.buffer, result.bits.buffer] : [];
  self.postMessage(result, transfer);
}

// Messages are handled one at a time, in order.
let queue = Promise.resolve();
self.onmessage = (event) => {
  queue = queue.then(() => handle(event.data));
};

async function handle(message) {
  let module;
  try {
    module = await modulePromise;
  } catch (error) {
    if (message.type === 'add') post({type: 'result', id: message.id, ok: false, message: `the converter did not start: ${error.message}`});
    return;
  }
  if (message.type === 'add') {
    try {
      post(await addFile(module, message));
    } catch (error) {
      post({type: 'result', id: message.id, ok: false, message: error.message});
    }
  } else if (message.type === 'settings') {
    settings = {method: message.method, threshold: message.threshold};
    for (const id of images.keys()) {
      try {
        post(convertImage(module, id));
      } catch (error) {
        post({type: 'result', id, ok: false, message: error.message});
      }
    }
    self.postMessage({type: 'settings-done'});
  } else if (message.type === 'forget') {
    images.clear();
  } else if (message.type === 'bytes-in-use') {
    self.postMessage({type: 'bytes-in-use', bytes: module._web_bytes_in_use()});
  }
}
