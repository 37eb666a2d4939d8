#!/usr/bin/env python3
"""Writes the characters the browser build's font must hold: printable ASCII and Latin-1,
plus every other character in the game's scene and configuration texts."""
import pathlib
import sys

assets, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
for path in sorted(assets.rglob("*.json")):
    chars |= {c for c in path.read_text(encoding="utf-8") if ord(c) > 0x7E}
out.parent.mkdir(parents=True, exist_ok=True)
out.write_text("".join(sorted(chars)), encoding="utf-8")
