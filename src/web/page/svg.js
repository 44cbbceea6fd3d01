// An SVG drawn by the browser at the size asked, here in the page: a worker
// has no SVG decoder.
'use strict';

var pbm2wm = pbm2wm || {};

pbm2wm.isSvg = function (file) {
  return file.type === 'image/svg+xml' || /\.svg$/i.test(file.name);
};

// Whether the file starts as gzip does (an SVGZ).
pbm2wm.isGzip = async function (file) {
  const start = new Uint8Array(await file.slice(0, 2).arrayBuffer());
  return start[0] === 0x1f && start[1] === 0x8b;
};

// Typed as SVG whatever the file's own type: an image element draws SVG
// only when told it is SVG, and a file named otherwise has another type.
pbm2wm.decodeSvg = async function (file) {
  const image = new Image();
  image.src = URL.createObjectURL(new Blob([file], {type: 'image/svg+xml'}));
  try {
    await image.decode();
  } catch (error) {
    throw new Error('the browser cannot decode this SVG image');
  } finally {
    // Decoded, the image draws without its URL.
    URL.revokeObjectURL(image.src);
  }
  return image;
};

// Its longer side that many pixels (an SVG without a size of its own,
// square), on a canvas the page shows.
pbm2wm.drawSvg = function (image, side) {
  const natural = [image.naturalWidth || side, image.naturalHeight || side];
  const scale = side / Math.max(natural[0], natural[1]);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(natural[0] * scale));
  canvas.height = Math.max(1, Math.round(natural[1] * scale));
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  canvas.className = 'original';
  return canvas;
};

// The drawing's pixels, as the worker takes an image (a canvas has one
// context: this is the one drawSvg drew on).
pbm2wm.svgPixels = function (canvas) {
  const context = canvas.getContext('2d', {willReadFrequently: true});
  return {width: canvas.width, height: canvas.height,
          rgba: context.getImageData(0, 0, canvas.width, canvas.height).data};
};
