"""Sizes of the page as shipped in web/dist: the entry script and style sheet
that index.html loads and every other script, minified and compressed."""

import glob
import gzip
import os
import re
import subprocess

BROTLI = """
const zlib = require('zlib'), fs = require('fs');
const data = fs.readFileSync(0);
const packed = zlib.brotliCompressSync(data, { params: {
  [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } });
process.stdout.write(String(packed.length));
"""


def _brotli_size(data):
    done = subprocess.run(["node", "-e", BROTLI], input=data, capture_output=True, check=True)
    return int(done.stdout)


def _sizes(path):
    with open(path, "rb") as file:
        data = file.read()
    return {"file": os.path.basename(path), "minified": len(data),
            "gzip": len(gzip.compress(data, 9)), "brotli": _brotli_size(data)}


def shipped_sizes(dist):
    """{'main script': sizes, 'chunk <name>': sizes for every other script,
    largest first, 'style sheet': sizes}."""
    with open(os.path.join(dist, "index.html")) as file:
        index = file.read()
    script = re.search(r'<script type="module"[^>]* src="/([^"]+)"', index)
    sheet = re.search(r'<link rel="stylesheet"[^>]* href="/([^"]+)"', index)
    if not script or not sheet:
        raise SystemExit(f"cannot find the shipped files in {dist}: build the page first")
    entry = os.path.join(dist, script.group(1))
    chunks = sorted((path for path in glob.glob(os.path.join(dist, "assets", "*.js"))
                     if not os.path.samefile(path, entry)), key=os.path.getsize, reverse=True)
    sizes = {"main script": _sizes(entry)}
    for path in chunks:
        name = re.sub(r"-[A-Za-z0-9_-]{8}\.js$", "", os.path.basename(path))  # without the content hash
        sizes[f"chunk {name}"] = _sizes(path)
    sizes["style sheet"] = _sizes(os.path.join(dist, sheet.group(1)))
    return sizes
