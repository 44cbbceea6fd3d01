// The files of folders dropped on the page, each with its path from the
// folder's own name (icons/apps/mail.png), as choosing a folder gives them.
'use strict';

var pbm2wm = pbm2wm || {};

// Entries (FileSystemEntry) walked depth first, each folder's in the order
// of their names; a file that cannot be read comes with why.
pbm2wm.filesOfEntries = async function (entries) {
  const found = [];
  const asked = (call) => new Promise((resolve, reject) => call(resolve, reject));
  async function walk(entry) {
    const path = entry.fullPath.replace(/^\/+/, '');
    try {
      if (entry.isFile) {
        found.push({file: await asked((resolve, reject) => entry.file(resolve, reject)), path});
        return;
      }
      // A folder gives its entries a batch at a time, then none.
      const reader = entry.createReader();
      const children = [];
      for (;;) {
        const batch = await asked((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        children.push(...batch);
      }
      children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      for (const child of children) await walk(child);
    } catch (error) {
      found.push({file: null, path, error: new Error(`cannot be read (${error.message || error.name})`)});
    }
  }
  for (const entry of entries) await walk(entry);
  return found;
};
