#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draw the KELVANE thermometer icon: res/kelvane.ico and the desktop's
icon files.

The drawing is pixel art, one character per pixel, below: a 16, a 24, a
32, a 48 and a 64 pixel image, each drawn for its size (the smaller ones
leave out the scale's ticks, or some of them, and the bulb's glint shrinks
to a pixel or two). Edit the art and run

    python3 res/make_icon.py [output.ico]

which writes the icon compiled into the programs (next to this script when
no file is named): the 32 and 16 pixel images the program's icon has
always had, then the 48 and 64 pixel ones, all with 16 colours (4 bits a
pixel) and a transparent background. The build runs

    python3 res/make_icon.py --icons DIR

which writes DIR/NxN/kelvane.png for N = 16, 24, 32, 48, 64, 128 and 256,
and DIR/scalable/kelvane.svg: the 128 and 256 pixel files are the 64
pixel art with each pixel drawn as a square of 2 and 4 pixels, and the
SVG draws the same squares, so every size stays crisp.

    python3 res/make_icon.py --check res/kelvane.ico

fails when that file is not what the art below makes.
Standard library only.
"""

import os
import struct
import sys
import zlib

# Standard 16-colour VGA palette in the order Windows expects, so the
# icon renders identically in every 16-colour-aware loader.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0  black
    (0x80, 0x00, 0x00),  # 1  maroon
    (0x00, 0x80, 0x00),  # 2  green
    (0x80, 0x80, 0x00),  # 3  olive
    (0x00, 0x00, 0x80),  # 4  navy
    (0x80, 0x00, 0x80),  # 5  purple
    (0x00, 0x80, 0x80),  # 6  teal
    (0xC0, 0xC0, 0xC0),  # 7  silver
    (0x80, 0x80, 0x80),  # 8  grey
    (0xFF, 0x00, 0x00),  # 9  red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]

# One character per pixel.  None marks a transparent pixel.
PIXEL_CHARS = {
    ".": None,  # transparent background
    "K": 0,     # black outline
    "r": 1,     # maroon: shaded side of the mercury
    "G": 8,     # grey
    "L": 7,     # silver: shaded side of the glass
    "R": 9,     # red mercury
    "W": 15,    # white glass / highlight
}

# 32x32: glass tube with a rounded cap, scale ticks on the right, mercury
# risen about two-thirds of the way, round bulb with a glint.
ART_32 = [
    "................................",
    ".............KKKKKK.............",
    "............KWWWWWLK............",
    "............KWWWWWLK............",
    "............KWWWWWLK.KKKK.......",
    "............KWWWWWLK............",
    "............KWWWWWLK............",
    "............KWWWWWLK.KK.........",
    "............KWRRRrLK............",
    "............KWRRRrLK............",
    "............KWRRRrLK.KKKK.......",
    "............KWRRRrLK............",
    "............KWRRRrLK............",
    "............KWRRRrLK.KK.........",
    "............KWRRRrLK............",
    "............KWRRRrLK............",
    "............KWRRRrLK.KKKK.......",
    "............KWRRRrLK............",
    "............KWRRRrLK............",
    "...........KKWRRRrLKK...........",
    "..........KKRRRRRRRRKK..........",
    "..........KRRRRRRRRRRK..........",
    ".........KRRWWRRRRRRRRK.........",
    ".........KRWWRRRRRRRRRK.........",
    ".........KRWRRRRRRRRRrK.........",
    ".........KRRRRRRRRRRRrK.........",
    ".........KRRRRRRRRRRrrK.........",
    "..........KRRRRRRRRrrK..........",
    "..........KKRRRRRrrrKK..........",
    "...........KKrrrrrrKK...........",
    "............KKKKKKKK............",
    "................................",
]

# 16x16: drawn separately with odd widths so a one-pixel mercury line sits
# centred between glass pixels; ticks are dropped as they would be noise.
ART_16 = [
    "......KKK.......",
    ".....KWWLK......",
    ".....KWWLK......",
    ".....KWWLK......",
    ".....KWWLK......",
    ".....KWRLK......",
    ".....KWRLK......",
    ".....KWRLK......",
    ".....KWRLK......",
    "....KKRRRKK.....",
    "...KRRRRRRRK....",
    "...KRWRRRRRK....",
    "...KRRRRRRrK....",
    "...KRRRRRrrK....",
    "....KrrrrrK.....",
    ".....KKKKK......",
]

# 24x24: the 16 pixel drawing's proportions with room for three ticks.
ART_24 = [
    "..........KKKK..........",
    ".........KKWWKK.........",
    ".........KWWWLK.........",
    ".........KWWWLK.KKK.....",
    ".........KWWWLK.........",
    ".........KWWWLK.........",
    ".........KWWWLK.........",
    ".........KWRRLK.KK......",
    ".........KWRRLK.........",
    ".........KWRRLK.........",
    ".........KWRRLK.........",
    ".........KWRRLK.KKK.....",
    ".........KWRRLK.........",
    ".........KRRRRK.........",
    "........KKRRRRKK........",
    ".......KKWWRRRRKK.......",
    ".......KRWWRRRRRK.......",
    ".......KRWRRRRRRK.......",
    ".......KRRRRRRRrK.......",
    ".......KRRRRRRRrK.......",
    ".......KKRRRRRrKK.......",
    "........KKRRrrKK........",
    ".........KKKKKK.........",
    "........................",
]

# 48x48: seven ticks, a glint of a few pixels, a wider silver shade.
ART_48 = [
    "................................................",
    ".....................KKKKKK.....................",
    "...................KKKWWWWKKK...................",
    "...................KWWWWWWWLK...................",
    "..................KKWWWWWWWLKK..................",
    "..................KWWWWWWWWLLK..KKKKK...........",
    "..................KWWWWWWWWLLK..................",
    "..................KWWWWWWWWLLK..................",
    "..................KWWWWWWWWLLK..KKK.............",
    "..................KWWWWWWWWLLK..................",
    "..................KWWWWWWWWLLK..................",
    "..................KWWWWWWWWLLK..KKKKK...........",
    "..................KWWWWWWWWLLK..................",
    "..................KWWWWWWWWLLK..................",
    "..................KWRRRRRRrLLK..KKK.............",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..KKKKK...........",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..KKK.............",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..KKKKK...........",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..KKK.............",
    "..................KWRRRRRRrLLK..................",
    "..................KWRRRRRRrLLK..................",
    ".................KKRRRRRRRRRRKK.................",
    "................KKRRRRRRRRRRRRKK................",
    "................KRRWWRRRRRRRRRRK................",
    "...............KKRWWWRRRRRRRRRRKK...............",
    "...............KRRWWWRRRRRRRRRRrK...............",
    "..............KKRRWWWRRRRRRRRRRrKK..............",
    "..............KRRRRWRRRRRRRRRRRrrK..............",
    "..............KRRRRRRRRRRRRRRRRrrK..............",
    "..............KRRRRRRRRRRRRRRRRrrK..............",
    "..............KRRRRRRRRRRRRRRRrrrK..............",
    "..............KKRRRRRRRRRRRRRRrrKK..............",
    "...............KRRRRRRRRRRRRRrrrK...............",
    "...............KKRRRRRRRRRRRrrrKK...............",
    "................KRRRRRRRRRRrrrrK................",
    "................KKRRRRRRRrrrrrKK................",
    ".................KKKrrrrrrrrKKK.................",
    "...................KKKrrrrKKK...................",
    ".....................KKKKKK.....................",
    "................................................",
]

# 64x64: ten ticks; its squares also make the 128 and 256 pixel files and
# the scalable one.
ART_64 = [
    "................................................................",
    "................................................................",
    ".............................KKKKKK.............................",
    "...........................KKKWWWWKKK...........................",
    "..........................KKWWWWWWWWKK..........................",
    ".........................KKWWWWWWWWWLKK.........................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK...KKKKKKK...............",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK...KKKK..................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK...KKKKKKK...............",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK...KKKK..................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWWWWWWWWWLLK.........................",
    ".........................KWWRRRRRRrrLLK...KKKKKKK...............",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK...KKKK..................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK...KKKKKKK...............",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK...KKKK..................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK...KKKKKKK...............",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK...KKKK..................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KWWRRRRRRrrLLK.........................",
    ".........................KRRRRRRRRRRRRK.........................",
    "........................KKRRRRRRRRRRRRKK........................",
    ".......................KKRRRRRRRRRRRRRRKK.......................",
    "......................KKRRWWRRRRRRRRRRRRKK......................",
    ".....................KKRRWWWWRRRRRRRRRRRRKK.....................",
    ".....................KRRRWWWWRRRRRRRRRRRRrK.....................",
    "....................KKRRRWWWWRRRRRRRRRRRRrKK....................",
    "....................KRRRRWWWWRRRRRRRRRRRRrrK....................",
    "...................KKRRRRWWWRRRRRRRRRRRRRrrKK...................",
    "...................KRRRRRRWRRRRRRRRRRRRRRrrrK...................",
    "...................KRRRRRRRRRRRRRRRRRRRRRrrrK...................",
    "...................KRRRRRRRRRRRRRRRRRRRRRrrrK...................",
    "...................KRRRRRRRRRRRRRRRRRRRRrrrrK...................",
    "...................KRRRRRRRRRRRRRRRRRRRRrrrrK...................",
    "...................KKRRRRRRRRRRRRRRRRRRrrrrKK...................",
    "....................KRRRRRRRRRRRRRRRRRRrrrrK....................",
    "....................KKRRRRRRRRRRRRRRRRrrrrKK....................",
    ".....................KRRRRRRRRRRRRRRRrrrrrK.....................",
    ".....................KKRRRRRRRRRRRRRrrrrrKK.....................",
    "......................KKRRRRRRRRRRrrrrrrKK......................",
    ".......................KKRRRRRRrrrrrrrrKK.......................",
    "........................KKrrrrrrrrrrrrKK........................",
    ".........................KKKrrrrrrrrKKK.........................",
    "...........................KKKKKKKKKK...........................",
    "................................................................",
    "................................................................",
]


def parse_art(rows, size):
    """Turn ASCII rows into palette indices (None = transparent)."""
    if len(rows) != size:
        raise ValueError(f"{size}x{size} art has {len(rows)} rows")
    pixels = []
    for y, row in enumerate(rows):
        if len(row) != size:
            raise ValueError(f"{size}x{size} art row {y} is {len(row)} wide")
        try:
            pixels.append([PIXEL_CHARS[c] for c in row])
        except KeyError as exc:
            raise ValueError(f"unknown pixel char {exc} in row {y}") from None
    return pixels


def build_dib(pixels):
    """Build the header + palette + XOR bitmap + AND mask for one image."""
    height = len(pixels)
    width = len(pixels[0])
    # DIB rows are padded to 32-bit boundaries.
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4

    xor = bytearray()
    mask = bytearray()
    # DIBs are stored bottom-up.
    for row in reversed(pixels):
        xor_row = bytearray(xor_stride)
        and_row = bytearray(and_stride)
        for x, idx in enumerate(row):
            if idx is None:
                # Mask bit set = transparent; XOR must be 0 so the screen
                # shows through unchanged.
                and_row[x // 8] |= 0x80 >> (x % 8)
                idx = 0
            if x % 2 == 0:
                xor_row[x // 2] |= idx << 4
            else:
                xor_row[x // 2] |= idx
        xor += xor_row
        mask += and_row

    header = struct.pack(
        "<IiiHHIIiiII",
        40,                     # biSize
        width,
        height * 2,             # icon DIBs count XOR + AND heights
        1,                      # biPlanes
        4,                      # biBitCount
        0,                      # BI_RGB
        len(xor) + len(mask),   # biSizeImage
        0, 0,                   # no preferred resolution
        16,                     # biClrUsed
        0,                      # all colours important
    )
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def build_ico(arts):
    """Assemble ICONDIR, ICONDIRENTRYs and image data."""
    images = []
    for size, rows in arts:
        images.append((size, build_dib(parse_art(rows, size))))

    out = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack(
            "<BBBBHHII",
            size % 256,   # 256 would be stored as 0
            size % 256,
            16,           # bColorCount
            0,            # bReserved
            1,            # wPlanes
            4,            # wBitCount
            len(data),
            offset,
        )
        offset += len(data)
    for _, data in images:
        out += data
    return out


# The program's icon: the two images it has always had first, then the
# larger two the window also offers the desktop (_NET_WM_ICON).
ICO_IMAGES = [(32, ART_32), (16, ART_16), (48, ART_48), (64, ART_64)]

# Each icon file's size, from which drawing and by how many times.
PNG_IMAGES = [
    (16, ART_16, 1),
    (24, ART_24, 1),
    (32, ART_32, 1),
    (48, ART_48, 1),
    (64, ART_64, 1),
    (128, ART_64, 2),
    (256, ART_64, 4),
]
# The scalable icon: this drawing's pixels as unit squares.
SVG_ART = ART_64


def build_png(pixels, scale):
    """An RGBA PNG of the pixels, each repeated scale times both ways."""
    rows = []
    for row in pixels:
        line = bytearray()
        for idx in row:
            rgba = (0, 0, 0, 0) if idx is None else PALETTE[idx] + (255,)
            line += bytes(rgba) * scale
        rows += [b"\0" + bytes(line)] * scale  # filter type 0 on every row
    size = len(pixels) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def squares(pixels):
    """The pixels as few rectangles: (x, y, width, height, palette index).

    Each row's runs of one colour, and a run that repeats the one right
    above it (same place, width and colour) lengthens that one instead.
    """
    done = []
    open_runs = {}  # (x, width, colour) -> [x, y, width, height, colour]
    for y, row in enumerate(pixels):
        runs = []
        x = 0
        while x < len(row):
            end = x
            while end < len(row) and row[end] == row[x]:
                end += 1
            if row[x] is not None:
                runs.append((x, end - x, row[x]))
            x = end
        still_open = {}
        for run in runs:
            rect = open_runs.pop(run, None)
            if rect is None:
                rect = [run[0], y, run[1], 0, run[2]]
            rect[3] += 1
            still_open[run] = rect
        done += open_runs.values()
        open_runs = still_open
    done += open_runs.values()
    return sorted(tuple(rect) for rect in done)


def build_svg(pixels):
    size = len(pixels)
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">',
        "<title>KELVANE</title>",
    ]
    for x, y, width, height, idx in squares(pixels):
        colour = "#%02x%02x%02x" % PALETTE[idx]
        lines.append(f'<rect x="{x}" y="{y}" width="{width}" height="{height}" fill="{colour}"/>')
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode()


def write_icons(directory):
    def write(folder, name, data):
        os.makedirs(os.path.join(directory, folder), exist_ok=True)
        with open(os.path.join(directory, folder, name), "wb") as f:
            f.write(data)

    for size, rows, scale in PNG_IMAGES:
        write(f"{size}x{size}", "kelvane.png", build_png(parse_art(rows, size // scale), scale))
    write("scalable", "kelvane.svg", build_svg(parse_art(SVG_ART, len(SVG_ART))))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--icons":
        write_icons(args[1])
        return
    if len(args) == 2 and args[0] == "--check":
        with open(args[1], "rb") as f:
            if f.read() != build_ico(ICO_IMAGES):
                sys.exit(f"{args[1]} differs from the art in {__file__}: "
                         f"run python3 {__file__} {args[1]}")
        return
    if len(args) > 1 or (args and args[0].startswith("-")):
        sys.exit(f"usage: {sys.argv[0]} [output.ico] | --icons DIR | --check ICO")
    path = args[0] if args else os.path.join(here, "kelvane.ico")
    data = build_ico(ICO_IMAGES)
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote {path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
