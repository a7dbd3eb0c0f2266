#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The contrast of the text in a screenshot's text fields, as WCAG 2 measures it.

    scripts/contrast.py docs/monitor.png [--field X,Y,W,H ...] [--minimum 4.5]

Without --field it finds the fields itself: each plain area of one colour,
closed in by a frame, between 30 x 14 and 200 x 40 pixels, that has text
in it (a reading, a limit's field). For each field it takes the field's
colour (the commonest inside it) and the glyphs' colour (the one inside it
that contrasts most with the field's: the core of a glyph, not its
antialiased edge), and prints their contrast ratio:

    (L1 + 0.05) / (L2 + 0.05)

where L1 and L2 are the lighter and the darker colour's relative
luminance (WCAG 2.x, sRGB). It exits with status 1 when a field is below
--minimum (4.5:1 is the usual minimum for text), 2 when it finds none.
Plain Python: it reads 8-bit RGB and RGBA PNGs itself.
"""

import argparse
import struct
import sys
import zlib
from collections import Counter, deque


def read_png(path):
    """Width, height and rows of (r, g, b) tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1 : at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 0xFF
        rows.append([tuple(line[x * channels : x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def find_fields(width, height, rows):
    """Plain areas closed in by a frame, of a text field's size, with text in them."""
    seen = [[False] * width for _ in range(height)]
    fields = []
    for y0 in range(height):
        for x0 in range(width):
            if seen[y0][x0]:
                continue
            colour, area, touches_edge = rows[y0][x0], 0, False
            left, top, right, bottom = x0, y0, x0, y0
            queue = deque([(x0, y0)])
            seen[y0][x0] = True
            while queue:
                x, y = queue.popleft()
                area += 1
                left, right, top, bottom = min(left, x), max(right, x), min(top, y), max(bottom, y)
                touches_edge |= x in (0, width - 1) or y in (0, height - 1)
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < width and 0 <= ny < height and not seen[ny][nx]:
                        if rows[ny][nx] == colour:
                            seen[ny][nx] = True
                            queue.append((nx, ny))
            w, h = right - left + 1, bottom - top + 1
            if touches_edge or not (30 <= w <= 200 and 14 <= h <= 40):
                continue
            # Mostly the one colour, with something else (the text) inside.
            if not 0.6 <= area / (w * h) < 1:
                continue
            fields.append((left, top, w, h))
    return sorted(fields, key=lambda f: (f[1], f[0]))


def measure(rows, field):
    x, y, w, h = field
    counts = Counter(rows[j][i] for j in range(y, y + h) for i in range(x, x + w))
    background = counts.most_common(1)[0][0]
    glyph = max(counts, key=lambda c: contrast(c, background))
    return background, glyph, contrast(background, glyph)


def hex_colour(rgb):
    return "#%02X%02X%02X" % rgb


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image")
    parser.add_argument("--field", action="append", default=[], metavar="X,Y,W,H",
                        help="measure this area (inside the field's frame) instead of finding them")
    parser.add_argument("--minimum", type=float, default=4.5)
    args = parser.parse_args()

    width, height, rows = read_png(args.image)
    fields = [tuple(int(v) for v in f.split(",")) for f in args.field]
    fields = fields or find_fields(width, height, rows)
    if not fields:
        print(f"{args.image}: no text field found", file=sys.stderr)
        return 2
    lowest = None
    for field in fields:
        background, glyph, ratio = measure(rows, field)
        print("field at %d,%d, %d x %d: %s on %s, %.2f:1" % (*field, hex_colour(glyph),
                                                             hex_colour(background), ratio))
        lowest = ratio if lowest is None else min(lowest, ratio)
    verdict = "at least" if lowest >= args.minimum else "below"
    print("lowest %.2f:1, %s %.1f:1" % (lowest, verdict, args.minimum))
    return 0 if lowest >= args.minimum else 1


if __name__ == "__main__":
    sys.exit(main())
