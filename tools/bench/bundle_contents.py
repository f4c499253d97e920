#!/usr/bin/python3
"""Which packages fill the page's scripts: builds the page with source maps
into a scratch directory and credits each byte of every shipped script to
the package (or our own source folder) it came from.
Usage: tools/bench/bundle_contents.py [--top N]"""

import argparse
import collections
import glob
import json
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BASE64 = {c: i for i, c in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")}


def _vlq_fields(segment):
    fields, value, shift = [], 0, 0
    for char in segment:
        digit = BASE64[char]
        value += (digit & 31) << shift
        if digit & 32:
            shift += 5
        else:
            fields.append(-(value >> 1) if value & 1 else value >> 1)
            value, shift = 0, 0
    return fields


def bytes_by_source(script_path):
    """{source: bytes of the minified script mapped to it}."""
    with open(script_path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    with open(script_path + ".map") as file:
        source_map = json.load(file)
    sources = source_map["sources"]
    totals = collections.Counter()
    source = 0
    for line_text, line_map in zip(lines, source_map["mappings"].split(";")):
        column, previous = 0, None
        for segment in filter(None, line_map.split(",")):
            fields = _vlq_fields(segment)
            column += fields[0]
            if previous is not None:
                totals[previous[1]] += len(line_text[previous[0]:column].encode())
            if len(fields) >= 4:
                source += fields[1]
                previous = (column, sources[source])
            else:
                previous = (column, "(generated)")
        if previous is not None:
            totals[previous[1]] += len(line_text[previous[0]:].encode())
    return totals


def package_of(source):
    parts = source.replace("\\", "/").split("/")
    if "node_modules" in parts:
        rest = parts[len(parts) - parts[::-1].index("node_modules"):]
        return "/".join(rest[:2]) if rest[0].startswith("@") else rest[0]
    if "src" in parts:
        rest = parts[parts.index("src") + 1:]
        return "web/src/" + (rest[0] if len(rest) > 1 else "")
    return source


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--top", type=int, default=12)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="kinetta-bundle-") as out:
        subprocess.run(["npx", "vite", "build", "--sourcemap", "--outDir", out, "--emptyOutDir",
                        "--logLevel", "warn"], cwd=os.path.join(ROOT, "web"), check=True)
        for script in sorted(glob.glob(os.path.join(out, "assets", "*.js"))):
            by_package = collections.Counter()
            for source, size in bytes_by_source(script).items():
                by_package[package_of(source)] += size
            print(f"{os.path.basename(script)}: {os.path.getsize(script) / 1000:.1f} kB")
            for package, size in by_package.most_common(options.top):
                print(f"  {size / 1000:8.1f} kB  {package}")


if __name__ == "__main__":
    main()
