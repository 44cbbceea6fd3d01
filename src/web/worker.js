// The page's worker: hands each file's first bytes to the module, which
// names it and reads its size before anything decodes it; has the browser
// decode the images the module sends its way; and has the module turn
// pixels into the bitmap (as the programs do) and read the bitmap back (as
// wm2pbm does). The module's source comes before this script in the
// worker's Blob.
'use strict';

const modulePromise = createPbm2wmModule();
// The images' pixels, by id, oldest first, kept for the next threshold or
// method: at most as many bytes as the largest image the page takes (100
// megapixels of RGBA). Past that the oldest are dropped, and the page
// sends their files again when the settings change.
const images = new Map();
const heldLimit = 100 * 1000 * 1000 * 4;
let heldBytes = 0;
const dropped = new Set();
let settings = {method: 'auto', threshold: 128};
// The module's numbers for the methods.
const methods = {icon: 0, silhouette: 1, photo: 2, auto: 3};
// What to try for a bitmap that lost its picture, by the method that made it.
const advice = {
  blank: {auto: 'try Photo, or Icon with a high threshold', other: 'try Auto, Silhouette or a higher threshold'},
  'all black': {auto: 'try Photo, or Icon with a low threshold', other: 'try Auto or a lower threshold'},
};

// ---- the module ----

// Calls one of the module's functions with bytes copied into its memory,
// and more arguments after their address and length; its status.
function withBytes(module, bytes, call) {
  const address = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, address);
  try {
    return call(address, bytes.length);
  } finally {
    module._free(address);
  }
}

// The last conversion's output, or its message thrown.
function output(module, status) {
  if (status !== 0) throw new Error(module.UTF8ToString(module._web_result_message()));
  const start = module._web_result_bytes();
  return module.HEAPU8.slice(start, start + module._web_result_size());
}

function runModule(module, name, bytes) {
  return output(module, withBytes(module, bytes, (address, length) => module['_web_' + name](address, length)));
}

// A bitmap, read back as PBM for the page to show and save; with its look
// beside the pixels it was made of (look: the module's, from
// web_rgba_to_wm), and what to try where it lost them.
function finish(module, id, wm, look = 0) {
  const pbm = runModule(module, 'wm_to_pbm', wm);
  const width = module._web_result_width() >>> 0;
  const height = module._web_result_height() >>> 0;
  const black = module._web_result_black();
  const bits = pbm.slice(module._web_result_raster() >>> 0);
  const named = ['', 'blank', 'all black'][look];
  return {type: 'result', id, ok: true, wm, pbm, width, height, bits,
          look: named === 'blank' && black > 0 ? 'near-blank' : named,
          advice: named ? advice[named][settings.method === 'auto' ? 'auto' : 'other'] : ''};
}

function keepImage(id, image) {
  dropped.delete(id);
  forgetImage(id);
  for (const [oldest, kept] of images) {
    if (heldBytes + image.rgba.length <= heldLimit) break;
    images.delete(oldest);
    heldBytes -= kept.rgba.length;
    dropped.add(oldest);
  }
  images.set(id, image);
  heldBytes += image.rgba.length;
}

function forgetImage(id) {
  const image = images.get(id);
  if (image === undefined) return;
  images.delete(id);
  heldBytes -= image.rgba.length;
}

function convertImage(module, id) {
  const {width, height, rgba} = images.get(id);
  const status = withBytes(module, rgba, (address) =>
    module._web_rgba_to_wm(address, width, height, methods[settings.method], settings.threshold));
  const wm = output(module, status);
  return finish(module, id, wm, module._web_result_look());
}

// ---- the files ----

async function decode(bytes, name) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
  } catch (error) {
    throw new Error(`the browser cannot decode this ${name}`);
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return {width: canvas.width, height: canvas.height, rgba: context.getImageData(0, 0, canvas.width, canvas.height).data};
}

// The module's routes (web_route).
const routes = {refused: -1, browser: 0, pbm: 1, bitmap: 2, svg: 3};

async function addFile(module, message) {
  const {id} = message;
  if (message.rgba) {
    keepImage(id, {width: message.width, height: message.height, rgba: message.rgba});
    return convertImage(module, id);
  }
  let bytes;
  try {
    bytes = new Uint8Array(await message.read);
  } catch (error) {
    throw new Error(`the file cannot be read (${error.message})`);
  }
  const route = withBytes(module, bytes, (address, length) => module._web_route(address, length));
  if (route === routes.refused) throw new Error(module.UTF8ToString(module._web_result_message()));
  // An SVG whose name did not say so: the page draws it, as it draws any.
  if (route === routes.svg) return {type: 'svg', id};
  // A PBM image or a bitmap has the very pixels of its bitmap, which the
  // page shows as the original too (a browser draws neither).
  if (route === routes.bitmap) return {...finish(module, id, bytes), originalIsBitmap: true};
  if (route === routes.pbm) return {...finish(module, id, runModule(module, 'pbm_to_wm', bytes)), originalIsBitmap: true};
  keepImage(id, await decode(bytes, module.UTF8ToString(module._web_header_name())));
  return convertImage(module, id);
}

function post(result) {
  const transfer = result.ok ? [result.wm.buffer, result.pbm.buffer, result.bits.buffer] : [];
  self.postMessage(result, transfer);
}

// Messages are handled one at a time, in order.
let queue = Promise.resolve();
self.onmessage = (event) => {
  // A file is read as it comes, while those before it convert.
  const message = event.data;
  if (message.file) message.read = message.file.arrayBuffer();
  queue = queue.then(() => handle(message));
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
      forgetImage(message.id);
      dropped.delete(message.id);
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
    // The images dropped: the page sends them again.
    for (const id of dropped) self.postMessage({type: 'send-again', id});
    dropped.clear();
    self.postMessage({type: 'settings-done'});
  } else if (message.type === 'forget') {
    images.clear();
    dropped.clear();
    heldBytes = 0;
  } else if (message.type === 'bytes-in-use') {
    self.postMessage({type: 'bytes-in-use', bytes: module._web_bytes_in_use(), held: heldBytes});
  }
}
