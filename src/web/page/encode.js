// The bitmap in formats a browser shows and saves: a 1-bit BMP and a PNG,
// from the packed rows the worker reads back (PBM's, 1 black).
'use strict';

var pbm2wm = pbm2wm || {};

// Its palette is white then black, so its rows are the packed rows as PBM
// holds them, bottom row first, each filled to 4 bytes.
pbm2wm.bmp = function (result) {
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
  return bmp;
};

// The PNG is the canvas's own, drawn from the pixels only when asked: a
// canvas for each bitmap would cost the page more than the conversion.
pbm2wm.png = function (result, done) {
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
  canvas.toBlob(done);
};
