#!/usr/bin/env python3
"""Draw the program's bitmaps procedurally and write them under resources/art.

Usage: python3 tools/gen_art.py [NAME ...]   (default: every picture)

Every picture is drawn in code, pixel by pixel, with exact colours and no
smoothing, so the output only depends on this file: run it twice and the files
are byte for byte the same. Transparent areas are the key colour magenta
(0xFF00FF). Pictures are written as 24-bit bottom-up .bmp files.

To add a picture, write a function that returns a Canvas and list it in
PICTURES with its resource type, id and file; then add the printed manifest
line to resources/manifest.txt.
"""

import math
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")

KEY = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
SALMON = (250, 128, 114)
BLUE = (0, 0, 255)
GREEN = (0, 160, 0)


class Canvas:
    """An RGB picture, top row first, with the drawing steps the pictures use."""

    def __init__(self, width, height, fill=KEY):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def fill_rect(self, left, top, right, bottom, colour):
        """Fills [left, right) x [top, bottom)."""
        for y in range(top, bottom):
            for x in range(left, right):
                self.set(x, y, colour)

    def frame_rect(self, left, top, right, bottom, colour):
        """A one-pixel outline just inside [left, right) x [top, bottom)."""
        for x in range(left, right):
            self.set(x, top, colour)
            self.set(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.set(left, y, colour)
            self.set(right - 1, y, colour)

    def disc(self, cx, cy, radius, colour):
        """Pixel centres within radius of (cx, cy)."""
        for y in range(self.height):
            for x in range(self.width):
                if math.hypot(x - cx, y - cy) <= radius:
                    self.set(x, y, colour)

    def ring(self, cx, cy, radius, colour, width=1.0):
        """Pixel centres whose distance lies in (radius - width, radius]."""
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x - cx, y - cy)
                if radius - width < d <= radius:
                    self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, step=1):
        """A line of pixels from (x0, y0) to (x1, y1), both ends drawn; with
        step 2 every other pixel (a dotted line)."""
        n = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(0, n + 1, step):
            t = i / n if n else 0.0
            self.set(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), colour)

    def polygon(self, points, colour):
        """Fills the pixels whose centres lie inside the polygon (even-odd)."""
        for y in range(self.height):
            py = y + 0.0
            crossings = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= py < by) or (by <= py < ay):
                    crossings.append(ax + (py - ay) * (bx - ax) / (by - ay))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(math.ceil(left), math.floor(right) + 1):
                    self.set(x, y, colour)

    def outline(self, points, colour):
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            self.line(ax, ay, bx, by, colour)

    def paste(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                self.set(left + x, top + y, other.get(x, y))


def bmp_bytes(canvas):
    """A 24-bit bottom-up .bmp: file header, 40-byte info header, rows padded
    to four bytes, each pixel blue, green, red."""
    row_size = (canvas.width * 3 + 3) & ~3
    image_size = row_size * canvas.height
    offset = 14 + 40
    out = bytearray()
    out += struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0,
                       image_size, 3780, 3780, 0, 0)
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for (r, g, b) in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        out += row
    return bytes(out)


# ---------------------------------------------------------------------------
# Bitmap 119: the site-symbol strip, 23 cells of 11 x 11 in one row.

CELL = 11
C = 5  # centre pixel of a cell


def aircraft(cell, span, colour=BLACK):
    """A plane seen from above, nose up: fuselage, wings and tail plane,
    span pixels from wing tip to wing tip (odd)."""
    half = span // 2
    top = C - half
    bottom = C + half
    cell.line(C, top, C, bottom, colour)                      # fuselage
    wing_y = C - half // 3
    cell.line(C - half, wing_y + 1, C + half, wing_y + 1, colour)   # wings, swept a little
    cell.line(C - half + 1, wing_y, C + half - 1, wing_y, colour)
    tail = max(1, half // 2)
    cell.line(C - tail, bottom, C + tail, bottom, colour)     # tail plane


def symbol_cell(index):
    c = Canvas(CELL, CELL)
    if index == 0:      # ring
        c.ring(C, C, 4, BLACK)
    elif index == 1:    # salmon disc in a ring with a centre dot
        c.disc(C, C, 5, SALMON)
        c.ring(C, C, 5, BLACK)
        c.set(C, C, BLACK)
    elif index == 2:    # the same with a centre square
        c.disc(C, C, 5, SALMON)
        c.ring(C, C, 5, BLACK)
        c.fill_rect(C - 1, C - 1, C + 2, C + 2, BLACK)
    elif index == 3:    # salmon square with a border
        c.fill_rect(1, 1, 10, 10, SALMON)
        c.frame_rect(1, 1, 10, 10, BLACK)
    elif index == 4:    # ring round a disc
        c.ring(C, C, 5, BLACK)
        c.disc(C, C, 2, BLACK)
    elif index == 5:    # ring round a dot
        c.ring(C, C, 5, BLACK)
        c.set(C, C, BLACK)
    elif index == 6:    # square outline
        c.frame_rect(1, 1, 10, 10, BLACK)
    elif index == 7:    # small disc
        c.disc(C, C, 2.3, BLACK)
    elif index == 8:    # small ring
        c.ring(C, C, 2.5, BLACK)
    elif index == 9:    # large aircraft
        aircraft(c, 11)
    elif index == 10:   # medium aircraft
        aircraft(c, 9)
    elif index == 11:   # small aircraft
        aircraft(c, 7)
    elif index == 12:   # three squares in a triangle
        for left, top in ((4, 1), (1, 7), (7, 7)):
            c.fill_rect(left, top, left + 3, top + 3, BLACK)
    elif index == 13:   # small blue ring
        c.ring(C, C, 2.5, BLUE)
    elif index == 14:   # small blue disc
        c.disc(C, C, 2.3, BLUE)
    elif index == 15:   # green triangle with a border
        corners = [(C, 1), (9, 9), (1, 9)]
        c.polygon(corners, GREEN)
        c.outline(corners, BLACK)
    elif index == 16:   # cross
        c.line(C, 1, C, 9, BLACK)
        c.line(1, C, 9, C, BLACK)
    elif index == 17:   # dotted cross
        c.line(C, 1, C, 9, BLACK, step=2)
        c.line(1, C, 9, C, BLACK, step=2)
    elif index == 18:   # blue cross
        c.line(C, 1, C, 9, BLUE)
        c.line(1, C, 9, C, BLUE)
    elif index == 19:   # square with a notched corner
        c.fill_rect(1, 1, 10, 10, BLACK)
        c.fill_rect(7, 1, 10, 4, KEY)
    elif index == 20:   # barred asterisk
        c.line(C, 1, C, 9, BLACK)
        c.line(2, 2, 8, 8, BLACK)
        c.line(8, 2, 2, 8, BLACK)
        c.line(1, C, 9, C, BLACK)
        c.line(1, C + 1, 9, C + 1, BLACK)
    elif index == 21:   # wreck: a hull line crossed by a mast and two short masts
        c.line(1, C, 9, C, BLACK)
        c.line(C, 2, C, 8, BLACK)
        c.line(3, C - 1, 3, C + 1, BLACK)
        c.line(7, C - 1, 7, C + 1, BLACK)
    elif index == 22:   # small square
        c.fill_rect(C - 1, C - 1, C + 2, C + 2, BLACK)
    else:
        raise ValueError("no symbol cell %d" % index)
    return c


SYMBOL_CELLS = 23


def make_symbols119():
    strip = Canvas(CELL * SYMBOL_CELLS, CELL)
    for i in range(SYMBOL_CELLS):
        cell = symbol_cell(i)
        assert any(p != KEY for row in cell.pixels for p in row), i
        strip.paste(cell, i * CELL, 0)
    return strip


# ---------------------------------------------------------------------------

# name: (resource type, id, file below resources/, maker)
PICTURES = {
    "symbols119": ("BITMAP", 119, "art/symbols119.bmp", make_symbols119),
}


def main(argv):
    names = argv[1:] or list(PICTURES)
    for name in names:
        if name not in PICTURES:
            sys.exit("unknown picture %r; known: %s" % (name, ", ".join(PICTURES)))
    for name in names:
        rtype, rid, rel, maker = PICTURES[name]
        canvas = maker()
        path = os.path.join(RESOURCES, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(bmp_bytes(canvas))
        print("%s %d %s  (%d x %d)" % (rtype, rid, rel, canvas.width, canvas.height))


if __name__ == "__main__":
    main(sys.argv)
