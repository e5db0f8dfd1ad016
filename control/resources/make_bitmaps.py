#!/usr/bin/env python3
"""Draws the control's three bitmaps and writes them as Windows BMP files.

    make_bitmaps.py OUTPUT_DIR

  logo.bmp     146 x 87, 256 colours: the suite's logo on the panel (203)
  mark.bmp     20 x 20, 256 colours: the small mark beside the name (204)
  toolbox.bmp  16 x 15, 16 colours: the toolbox picture (bitmap 1)

The pictures are simple shapes drawn here, so the build holds no image of
unknown origin. Output is deterministic: the same script gives the same bytes.
"""
import struct
import sys
from pathlib import Path

WHITE = (255, 255, 255)
NAVY = (24, 52, 110)
TEAL = (0, 128, 128)
SKY = (120, 180, 230)
SILVER = (192, 192, 192)
BLACK = (0, 0, 0)


def write_bmp(path, width, height, pixels, palette, bits):
    """pixels[y][x] are palette indexes, y = 0 at the top."""
    colours = 1 << bits
    pal = list(palette) + [BLACK] * (colours - len(palette))
    row_bits = width * bits
    stride = ((row_bits + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up, as BMP stores them
        row = bytearray(stride)
        for x in range(width):
            index = pixels[y][x]
            if bits == 8:
                row[x] = index
            else:  # 4 bits: high nibble first
                shift = 4 if x % 2 == 0 else 0
                row[x // 2] |= index << shift
        rows.append(bytes(row))
    image = b"".join(rows)
    palette_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    offset = 14 + 40 + len(palette_bytes)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(image), 2835, 2835, colours, 0)
    Path(path).write_bytes(header + info + palette_bytes + image)


def canvas(width, height, colour=0):
    return [[colour] * width for _ in range(height)]


def fill_rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = colour


def shield(px, cx, top, half_width, height, colour):
    """A shield: straight sides for the upper half, then narrowing to a point."""
    for dy in range(height):
        if dy < height // 2:
            half = half_width
        else:
            half = half_width * (height - dy) // (height - height // 2)
        fill_rect(px, cx - half, top + dy, cx + half + 1, top + dy + 1, colour)


def logo():
    palette = [WHITE, NAVY, TEAL, SKY, SILVER]
    px = canvas(146, 87)
    fill_rect(px, 0, 0, 146, 87, 0)
    fill_rect(px, 0, 80, 146, 87, 4)           # a silver band at the foot
    shield(px, 36, 8, 24, 64, 1)               # navy shield
    shield(px, 36, 14, 18, 52, 3)              # sky inner field
    fill_rect(px, 24, 24, 49, 30, 1)           # a "T" on the field
    fill_rect(px, 33, 24, 40, 58, 1)
    for i in range(4):                         # four teal bars: the suite's layers
        fill_rect(px, 70, 18 + i * 14, 138 - i * 12, 26 + i * 14, 2)
    return palette, px


def mark():
    palette = [WHITE, NAVY, SKY]
    px = canvas(20, 20)
    shield(px, 9, 1, 8, 18, 1)
    shield(px, 9, 4, 5, 12, 2)
    return palette, px


def toolbox():
    # The standard 16-colour palette order; index 7 is the light grey that
    # toolboxes show as the background.
    palette = [BLACK, (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
               TEAL, SILVER, (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
               (0, 0, 255), (255, 0, 255), (0, 255, 255), WHITE]
    px = canvas(16, 15, 7)
    shield(px, 7, 1, 6, 13, 4)
    fill_rect(px, 4, 4, 11, 6, 15)
    fill_rect(px, 6, 4, 9, 11, 15)
    return palette, px


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bitmaps.py OUTPUT_DIR")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    palette, px = logo()
    write_bmp(out / "logo.bmp", 146, 87, px, palette, 8)
    palette, px = mark()
    write_bmp(out / "mark.bmp", 20, 20, px, palette, 8)
    palette, px = toolbox()
    write_bmp(out / "toolbox.bmp", 16, 15, px, palette, 4)


if __name__ == "__main__":
    main()
