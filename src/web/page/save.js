// Saving: a download of bytes under a name, the object URLs of what the
// page shows, the names a bitmap is saved under, and the zip of all the
// bitmaps.
'use strict';

var pbm2wm = pbm2wm || {};

pbm2wm.save = function (bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
};

// The object URLs of the files and bitmaps shown, counted: each is revoked
// when its entry goes, or its bitmap is replaced.
pbm2wm.liveUrls = 0;
pbm2wm.objectUrl = function (blob) {
  pbm2wm.liveUrls++;
  return URL.createObjectURL(blob);
};
pbm2wm.revokeUrl = function (url) {
  if (!url) return;
  URL.revokeObjectURL(url);
  pbm2wm.liveUrls--;
};
pbm2wm.forgetUrls = function (item) {
  pbm2wm.revokeUrl(item.bitmapUrl);
  pbm2wm.revokeUrl(item.originalUrl);
  item.bitmapUrl = item.originalUrl = undefined;
};

// The name a bitmap is saved under: the file's without its extension.
pbm2wm.baseName = function (name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

// A name that any system can create, as one entry of a zip: no folder in
// it (a name may hold \ where / separates folders), and nothing Windows
// refuses (its reserved characters and control characters, a dot or a
// blank at the end, a device's name), each such character _.
pbm2wm.safeName = function (name) {
  let safe = name.replace(/[\u0000-\u001f\u007f<>:"/\\|?*]/g, '_');
  safe = safe.replace(/[. ]+$/, (end) => '_'.repeat(end.length));
  if (/^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i.test(safe)) safe = `_${safe}`;
  return safe || '_';
};

// The name a file's bitmap is saved under, in the zip: each part of its
// path made safe, its extension .wm.
pbm2wm.savePath = function (path) {
  const parts = path.split('/');
  parts.push(`${pbm2wm.baseName(parts.pop())}.wm`);
  return parts.map(pbm2wm.safeName).join('/');
};

// A name in the zip that none of those taken has (the set of their lower
// case: a disk that ignores case would write Icon.wm over icon.wm): a
// second icon.wm is icon-2.wm.
pbm2wm.uniqueName = function (name, taken) {
  if (!taken.has(name.toLowerCase())) return name;
  const base = name.slice(0, -'.wm'.length);
  for (let n = 2; ; n++) {
    if (!taken.has(`${base}-${n}.wm`.toLowerCase())) return `${base}-${n}.wm`;
  }
};

pbm2wm.savePng = function (result, name) {
  pbm2wm.png(result, (png) => pbm2wm.save(png, name, 'image/png'));
};

// Every bitmap converted, each under its own name.
pbm2wm.saveAll = function (items) {
  const entries = {};
  for (const item of items) {
    if (item.result && item.result.ok) entries[item.saveName] = item.result.wm;
  }
  pbm2wm.save(fflate.zipSync(entries, {level: 6}), 'bitmaps.zip', 'application/zip');
};
