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

// The most an SVG may load, and draw through its references, as librsvg
// allows: past them a drawing runs for minutes on the page's own thread.
pbm2wm.svgLimits = {elements: 1000000, referenced: 500000};

// Why the page will not draw this SVG text, or '' when it may: too many
// elements, references that would draw too many (each use, pattern,
// marker, clip path, mask, filter or gradient drawn as often as it is
// referenced, through every level), references that go round, or
// foreignObject, which a browser draws as a web page inside the image.
pbm2wm.svgRefusal = function (text) {
  // Read as plain XML, its namespaces renamed: its elements are only
  // counted, and SVG or HTML elements would apply their style attributes,
  // which the page's policy forbids.
  const counted = 'urn:x-pbm2wm-counted:';
  const svg = new DOMParser().parseFromString(
    text.replaceAll('http://www.w3.org/2000/svg', `${counted}svg`).replaceAll('http://www.w3.org/1999/xhtml', `${counted}html`),
    'application/xml');
  const elements = svg.getElementsByTagName('*');
  const limits = pbm2wm.svgLimits;
  const count = (n) => n.toLocaleString('en');
  if (elements.length > limits.elements) {
    return `an SVG image of ${count(elements.length)} elements, more than the ${count(limits.elements)} this page draws`;
  }
  if (svg.getElementsByTagNameNS(`${counted}svg`, 'foreignObject').length > 0) {
    return 'an SVG image holding foreignObject (a web page inside the image), which this page does not draw';
  }
  const byId = new Map();
  for (const element of elements) {
    if (element.id && !byId.has(element.id)) byId.set(element.id, element);
  }
  // A style sheet's url(#…) may apply to every element.
  const everywhere = [];
  for (const sheet of svg.getElementsByTagName('style')) everywhere.push(...pbm2wm.svgUrlTargets(sheet.textContent, byId));
  const drawn = pbm2wm.svgDrawnElements(svg.documentElement, byId, everywhere, elements.length);
  if (drawn === null) return 'an SVG image whose references go round in a circle';
  if (drawn - elements.length > limits.referenced) {
    return 'an SVG image whose references (use, patterns, markers, gradients and the like) would draw more than ' +
           `${count(limits.referenced)} elements, more than this page draws`;
  }
  return '';
};

// The elements a text's url(#id) references name.
pbm2wm.svgUrlTargets = function (text, byId) {
  const targets = [];
  for (const match of text.matchAll(/url\(\s*['"]?#([^'")\s]+)/g)) {
    if (byId.has(match[1])) targets.push(byId.get(match[1]));
  }
  return targets;
};

// How many elements drawing root loads: each element once, and each
// element a reference names once more for each reference, through every
// level; null when references go round. Walked with a stack of its own,
// since a document may nest deeper than the script's calls may.
pbm2wm.svgDrawnElements = function (root, byId, everywhere, elementCount) {
  const references = (element) => {
    const targets = [];
    for (const attribute of element.attributes) {
      if (attribute.localName === 'href' && attribute.value.startsWith('#') && byId.has(attribute.value.slice(1))) {
        targets.push(byId.get(attribute.value.slice(1)));
      }
      targets.push(...pbm2wm.svgUrlTargets(attribute.value, byId));
    }
    return targets;
  };
  const cap = 1e15;
  const drawn = new Map();  // element: its count, or -1 while its own are counted
  const stack = [{element: root, next: [...root.children, ...references(root)], at: 0, sum: 1}];
  drawn.set(root, -1);
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.at < top.next.length) {
      const next = top.next[top.at++];
      const known = drawn.get(next);
      if (known === -1) return null;
      if (known !== undefined) {
        top.sum = Math.min(cap, top.sum + known);
      } else {
        drawn.set(next, -1);
        stack.push({element: next, next: [...next.children, ...references(next)], at: 0, sum: 1});
      }
      continue;
    }
    stack.pop();
    drawn.set(top.element, top.sum);
    if (stack.length > 0) stack[stack.length - 1].sum = Math.min(cap, stack[stack.length - 1].sum + top.sum);
  }
  // The style sheet's references, as if every element made each.
  let sum = drawn.get(root);
  for (const target of everywhere) sum = Math.min(cap, sum + elementCount * drawn.get(target));
  return sum;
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
