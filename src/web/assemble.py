"""Assembles the web page's folder: the page, its style and scripts, the zip
library, and the worker's source as a string in a classic script, so that
the page starts its worker from a Blob (a page opened as a file may start
no worker from another file). The worker's source is the module, which
embeds its WebAssembly, followed by the worker's own script. The zip
library is vendored as fflate's readable CommonJS build for browsers; the
page gets it as a classic script that defines the global fflate.

usage: assemble.py SOURCE_FOLDER MODULE_JS SITE_FOLDER"""
import json
import pathlib
import shutil
import sys

# The page's scripts besides page.js, in src/web/page/; index.html loads
# them before it.
PAGE_SCRIPTS = ("encode", "save", "svg", "folders", "settings", "entry")

source, module, site = (pathlib.Path(argument) for argument in sys.argv[1:4])
site.mkdir(parents=True, exist_ok=True)
for name, target in (("index.html", "index.html"), ("style.css", "pbm2wm.css"), ("page/page.js", "pbm2wm.js"),
                     ("vendor/fflate-LICENSE", "fflate-LICENSE.txt")):
    shutil.copyfile(source / name, site / target)
# The CommonJS module's exports become the global fflate's properties.
(site / "fflate.js").write_text(
    "// fflate (MIT, fflate-LICENSE.txt), its CommonJS build for browsers as a\n"
    "// script that defines the global fflate.\n"
    "var fflate = (function (exports) {\n"
    + (source / "vendor/fflate.cjs").read_text(encoding="utf-8")
    + "\nreturn exports;\n})({});\n", encoding="utf-8")
# The page's other scripts beside it, named for the page: page/save.js is
# pbm2wm-save.js.
for name in PAGE_SCRIPTS:
    shutil.copyfile(source / "page" / (name + ".js"), site / ("pbm2wm-" + name + ".js"))
worker = module.read_text(encoding="utf-8") + "\n" + (source / "worker.js").read_text(encoding="utf-8")
(site / "pbm2wm-worker.js").write_text(
    "// The worker's source: the module, then the worker's own script.\n"
    "var pbm2wmWorkerSource = " + json.dumps(worker) + ";\n", encoding="utf-8")
