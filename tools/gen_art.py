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
import zlib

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
# Bitmaps 171 and 173: the analog clock dials, 67 and 47 pixels, 16 colours.

RED = (255, 0, 0)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
DARK_RED = (128, 0, 0)
YELLOW = (255, 255, 0)
NAVY = (0, 0, 128)

# The dials keep to the sixteen colours of the classic display palette (the
# key included), although the file is written in 24 bits.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def make_dial(size):
    """White dial with a red rim and twelve hour ticks, centred on the pixel
    size // 2 where the hands turn; outside the rim is the key colour."""
    c = Canvas(size, size)
    centre = size // 2
    radius = centre + 0.4
    c.disc(centre, centre, radius, WHITE)
    rim = 3 if size > 60 else 2
    c.ring(centre, centre, radius, RED, width=rim)
    c.ring(centre, centre, radius - rim, DARK_RED, width=0.8)
    outer = radius - rim - 1.5
    for hour in range(12):
        a = math.radians(hour * 30)
        sx, sy = math.sin(a), -math.cos(a)
        length = (6 if size > 60 else 4) if hour % 3 == 0 else (3 if size > 60 else 2)
        inner = outer - length
        c.line(round(centre + sx * inner), round(centre + sy * inner),
               round(centre + sx * outer), round(centre + sy * outer), BLACK)
        if hour % 3 == 0 and size > 60:   # the quarters are two pixels wide
            ox, oy = (1, 0) if hour % 6 == 0 else (0, 1)
            c.line(round(centre + sx * inner) + ox, round(centre + sy * inner) + oy,
                   round(centre + sx * outer) + ox, round(centre + sy * outer) + oy, BLACK)
    c.set(centre, centre, BLACK)
    assert all(p in PALETTE16 for row in c.pixels for p in row)
    return c


def make_dial171():
    return make_dial(67)


def make_dial173():
    return make_dial(47)


# ---------------------------------------------------------------------------
# Bitmap 129: the clock strip, 17 cells of 16 x 16.

STRIP = 16

# 3 x 5 capitals for the AM and PM signs.
GLYPHS = {
    "A": ["010", "101", "111", "101", "101"],
    "M": ["10001", "11011", "10101", "10001", "10001"],
    "P": ["110", "101", "110", "100", "100"],
}


def text_cell(text, colour=NAVY):
    c = Canvas(STRIP, STRIP)
    widths = [len(GLYPHS[ch][0]) for ch in text]
    total = sum(widths) + len(widths) - 1
    x = (STRIP - total) // 2
    top = (STRIP - 5) // 2
    c.fill_rect(x - 2, top - 2, x + total + 2, top + 7, WHITE)
    c.frame_rect(x - 2, top - 2, x + total + 2, top + 7, colour)
    for ch, w in zip(text, widths):
        for dy, row in enumerate(GLYPHS[ch]):
            for dx, bit in enumerate(row):
                if bit == "1":
                    c.set(x + dx, top + dy, colour)
        x += w + 1
    return c


def house_cell():
    c = Canvas(STRIP, STRIP)
    roof = [(8, 1), (15, 8), (1, 8)]
    c.polygon(roof, RED)
    c.outline(roof, DARK_RED)
    c.fill_rect(3, 8, 14, 15, YELLOW)
    c.frame_rect(3, 8, 14, 15, BLACK)
    c.fill_rect(6, 10, 9, 15, DARK_RED)      # door
    c.fill_rect(10, 10, 12, 12, NAVY)        # window
    return c


def computer_cell():
    c = Canvas(STRIP, STRIP)
    c.fill_rect(2, 1, 14, 10, SILVER)
    c.frame_rect(2, 1, 14, 10, BLACK)
    c.fill_rect(4, 3, 12, 8, NAVY)           # screen
    c.fill_rect(7, 10, 9, 12, GREY)          # stand
    c.fill_rect(1, 12, 15, 15, SILVER)       # keyboard
    c.frame_rect(1, 12, 15, 15, BLACK)
    return c


def hourglass_cell(sand_top, sand_bottom, sideways=False):
    c = Canvas(STRIP, STRIP)
    upper = [(3, 2), (12, 2), (8, 8)]
    lower = [(8, 8), (12, 14), (3, 14)]
    if sand_top:
        c.polygon(upper, YELLOW)
    if sand_bottom:
        c.polygon(lower, YELLOW)
    c.outline(upper, BLACK)
    c.outline(lower, BLACK)
    c.line(2, 1, 13, 1, DARK_RED)
    c.line(2, 15, 13, 15, DARK_RED)
    if sideways:
        turned = Canvas(STRIP, STRIP)
        for y in range(STRIP):
            for x in range(STRIP):
                turned.set(STRIP - 1 - y, x, c.get(x, y))
        return turned
    return c


def sun_cell():
    c = Canvas(STRIP, STRIP)
    for k in range(8):
        a = math.radians(k * 45)
        c.line(round(7.5 + 4 * math.cos(a)), round(7.5 + 4 * math.sin(a)),
               round(7.5 + 7 * math.cos(a)), round(7.5 + 7 * math.sin(a)), (255, 128, 0))
    c.disc(7.5, 7.5, 3.6, YELLOW)
    return c


def moon_cell(lit):
    """lit: the share of the disc that is light, from the right (positive)
    or from the left (negative); 0 is new, 1 full."""
    c = Canvas(STRIP, STRIP)
    cx = cy = 7.5
    r = 6.5
    for y in range(STRIP):
        for x in range(STRIP):
            dx, dy = x - cx, y - cy
            if dx * dx + dy * dy > r * r:
                continue
            half = math.sqrt(max(0.0, r * r - dy * dy))
            # The terminator runs from -half to +half as the phase grows.
            edge = half * (1 - 2 * abs(lit))
            light = (dx > edge) if lit > 0 else (dx < -edge) if lit < 0 else False
            c.set(x, y, (255, 255, 192) if light else (64, 64, 64))
    c.ring(cx, cy, r, BLACK, width=0.8)
    return c


def dot_cell(colour):
    c = Canvas(STRIP, STRIP)
    c.disc(7.5, 7.5, 2.6, colour)
    c.ring(7.5, 7.5, 2.6, BLACK, width=0.8)
    return c


def strip_cell(index):
    if index in (0, 15):
        return house_cell()
    if index in (1, 16):
        return computer_cell()
    if index == 2:
        return text_cell("AM")
    if index == 3:
        return text_cell("PM")
    if index == 4:
        return hourglass_cell(True, True)
    if index == 5:
        return hourglass_cell(True, False)
    if index == 6:
        return hourglass_cell(True, False, sideways=True)
    if index == 7:
        return sun_cell()
    if index == 8:
        return moon_cell(0.25)     # crescent
    if index == 9:
        return moon_cell(0)        # new moon
    if index == 10:
        return moon_cell(0.5)      # first quarter
    if index == 11:
        return moon_cell(1)        # full moon
    if index == 12:
        return moon_cell(-0.5)     # last quarter
    if index == 13:
        return dot_cell(GREY)
    if index == 14:
        return dot_cell(WHITE)
    raise ValueError("no strip cell %d" % index)


STRIP_CELLS = 17


def make_strip129():
    strip = Canvas(STRIP * STRIP_CELLS, STRIP)
    for i in range(STRIP_CELLS):
        strip.paste(strip_cell(i), i * STRIP, 0)
    return strip


# ---------------------------------------------------------------------------
# Bitmap 201: the full moon of the lunar information dialog, 80 x 80 on
# black. The dialog blacks out the unlit part row by row around the centre
# (40, 40) with radius 40, so every pixel of the disc is clearly lighter
# than black.

MOON = 80

# Dark plains: centre x, centre y, radius (in pixels of the picture), level.
MARIA = [(30, 26, 10, 150), (46, 22, 7, 160), (52, 36, 9, 145), (40, 45, 6, 165), (23, 44, 7, 155),
         (58, 52, 5, 160), (33, 56, 5, 170)]
# Craters: centre x, centre y, radius.
CRATERS = [(43, 67, 4.5), (18, 30, 3.5), (62, 27, 3.5), (27, 66, 3.0), (64, 43, 3.0)]


def make_moon201():
    c = Canvas(MOON, MOON, fill=BLACK)
    cx = cy = 40.0
    r = 39.0
    for y in range(MOON):
        for x in range(MOON):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if d > r:
                continue
            # A little darker towards the limb, as the real disc looks.
            shade = 1.0 - 0.25 * (d / r) ** 2
            level = 215
            for (mx, my, mr, ml) in MARIA:
                if math.hypot(x - mx, y - my) <= mr:
                    level = ml
            for (kx, ky, kr) in CRATERS:
                k = math.hypot(x - kx, y - ky)
                if k <= kr:
                    # A bright rim round a darker floor.
                    level = 235 if k > kr - 1.0 else 170
            v = max(96, int(level * shade))
            c.set(x, y, (v, v, min(255, v - 8)))
    return c


# ---------------------------------------------------------------------------

# name: (resource type, id, file below resources/, maker)
PICTURES = {
    "symbols119": ("BITMAP", 119, "art/symbols119.bmp", make_symbols119),
    "strip129": ("BITMAP", 129, "art/strip129.bmp", make_strip129),
    "dial171": ("BITMAP", 171, "art/dial171.bmp", make_dial171),
    "dial173": ("BITMAP", 173, "art/dial173.bmp", make_dial173),
    "moon201": ("BITMAP", 201, "art/moon201.bmp", make_moon201),
}


# ---------------------------------------------------------------------------
# Bitmaps 32750, 32751, 32753, 32738: 16 x 16 raised arrow buttons (left,
# right, up, drop-down). The two-pixel bevel frames a keyed face, so a
# button that copies only the inside shows its own face round the arrow.

FACE_LIGHT = (192, 192, 192)
FACE_SHADOW = (128, 128, 128)
ARROW = 16


def raised_arrow(direction):
    c = Canvas(ARROW, ARROW)
    last = ARROW - 1
    # Outer ring light / black, inner ring white / grey; the bottom and
    # right colours own the corners.
    for ring, (top_left, bottom_right) in enumerate(((FACE_LIGHT, BLACK), (WHITE, FACE_SHADOW))):
        lo, hi = ring, last - ring
        c.line(lo, lo, hi, lo, top_left)
        c.line(lo, lo, lo, hi, top_left)
        c.line(lo, hi, hi, hi, bottom_right)
        c.line(hi, lo, hi, hi, bottom_right)
    # A solid triangle of black, four pixels deep, seven wide at its base.
    for k in range(4):
        if direction == "left":
            c.line(6 + k, 7 - k, 6 + k, 7 + k, BLACK)
        elif direction == "right":
            c.line(9 - k, 7 - k, 9 - k, 7 + k, BLACK)
        elif direction == "up":
            c.line(7 - k, 6 + k, 7 + k, 6 + k, BLACK)
        else:  # drop-down
            c.line(7 - k, 9 - k, 7 + k, 9 - k, BLACK)
    return c


PICTURES.update({
    "arrow_left": ("BITMAP", 32750, "art/arrow_left.bmp", lambda: raised_arrow("left")),
    "arrow_right": ("BITMAP", 32751, "art/arrow_right.bmp", lambda: raised_arrow("right")),
    "arrow_up": ("BITMAP", 32753, "art/arrow_up.bmp", lambda: raised_arrow("up")),
    "arrow_combo": ("BITMAP", 32738, "art/arrow_combo.bmp", lambda: raised_arrow("combo")),
})


# ---------------------------------------------------------------------------
# Icons 1 and 128 (the program: 16, 32 and 48 px), 135 (the notification
# area: 16 and 32), 218 (the assistant and About: 32 and 48), and cursor 129
# (a pointing hand, 32 x 32, its finger tip at (6, 0)). Icons are .ico files
# holding 32-bit bitmap entries, which start-up reads without decompressing;
# the cursor is a PNG. The key colour becomes transparent in both.

OCEAN = (36, 96, 196)
LAND = (60, 150, 70)
RIM = (16, 40, 96)
HAND_WHITE = (255, 255, 255)


def png_bytes(canvas):
    """An 8-bit RGBA PNG of the canvas, the key colour fully transparent."""
    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)  # no filter
        for colour in row:
            if colour == KEY:
                raw += bytes((0, 0, 0, 0))
            else:
                raw += bytes(colour) + b"\xff"

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def icon_entry_bytes(canvas):
    """A 32-bit bitmap icon entry of the canvas: its header (the height
    counting the colour and the mask rows), the B, G, R, A rows bottom first,
    the key colour fully transparent, then the mask, set where transparent."""
    w, h = canvas.width, canvas.height
    mask_stride = (w + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(canvas.pixels):
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c == KEY:
                colour += bytes((0, 0, 0, 0))
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                colour += bytes((c[2], c[1], c[0], 255))
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico_bytes(canvases):
    """An .ico container with one bitmap entry per canvas, smallest first."""
    images = [icon_entry_bytes(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for canvas, data in zip(canvases, images):
        side = lambda n: 0 if n >= 256 else n
        out += struct.pack("<BBBBHHII", side(canvas.width), side(canvas.height), 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def globe_clock(size, land=True):
    """A globe lit from the left, night on its right half, with clock hands
    at four o'clock."""
    c = Canvas(size, size)
    centre = (size - 1) / 2.0
    radius = size / 2.0 - 0.5
    scale = size / 32.0
    blobs = [(-5.0, -6.0, 5.0), (-8.0, 3.0, 3.5), (4.0, 5.0, 4.5), (7.0, -5.0, 3.0)]
    for y in range(size):
        for x in range(size):
            dx, dy = x - centre, y - centre
            d = math.hypot(dx, dy)
            if d > radius:
                continue
            colour = OCEAN
            if land:
                for bx, by, br in blobs:
                    if math.hypot(dx - bx * scale, dy - by * scale) <= br * scale:
                        colour = LAND
            # The terminator bends with the globe's curve.
            if dx > 0.35 * radius * math.sqrt(max(0.0, 1.0 - (dy / radius) ** 2)):
                colour = tuple(v * 2 // 5 for v in colour)
            if d > radius - max(1.0, scale):
                colour = RIM
            c.set(x, y, colour)
    # Hands from the centre: the minute hand to 12, the hour hand to 4,
    # drawn as a row of discs so that they keep their width at any slope.
    pen = max(0.5, 1.0 * scale)
    for angle, length in ((0.0, 0.78), (120.0, 0.52)):
        a = math.radians(angle)
        steps = int(radius * length * 2) + 1
        for i in range(steps + 1):
            t = radius * length * i / steps
            c.disc(centre + math.sin(a) * t, centre - math.cos(a) * t, pen, WHITE)
    c.disc(centre, centre, max(0.8, 1.5 * scale), WHITE)
    return c


def assistant_icon(size):
    """The globe with a yellow star at its top-right: the assistant."""
    c = globe_clock(size)
    scale = size / 32.0
    cx, cy, outer, inner = size - 7 * scale, 7 * scale, 6.5 * scale, 2.8 * scale
    points = []
    for i in range(10):
        a = math.radians(i * 36.0)
        r = outer if i % 2 == 0 else inner
        points.append((cx + math.sin(a) * r, cy - math.cos(a) * r))
    c.polygon(points, (250, 210, 40))
    c.outline([(round(x), round(y)) for x, y in points], (120, 80, 0))
    return c


def hand_cursor():
    """A white pointing hand with a black outline; the index finger's tip
    is the pixel (6, 0)."""
    size = 32
    inside = [[False] * size for _ in range(size)]

    def rect(left, top, right, bottom):
        for y in range(top, bottom):
            for x in range(left, right):
                inside[y][x] = True

    def blob(cx, cy, r):
        for y in range(size):
            for x in range(size):
                if math.hypot(x - cx, y - cy) <= r:
                    inside[y][x] = True

    rect(5, 2, 9, 14)        # index finger
    blob(6.5, 1.6, 1.7)      # its tip, through (6, 0)
    rect(9, 8, 12, 14)       # middle finger
    blob(10.0, 8.0, 1.5)
    rect(12, 9, 15, 14)      # ring finger
    blob(13.0, 9.0, 1.5)
    rect(15, 10, 18, 15)     # little finger
    blob(16.0, 10.0, 1.5)
    rect(5, 13, 18, 24)      # palm
    rect(6, 24, 17, 27)      # wrist
    for y in range(12, 20):  # thumb, bent towards the palm
        for x in range(0, 5):
            if x >= (12 - (y - 12) * 1.5) / 2.5 - 2 and y - x >= 9 and y + x <= 25:
                inside[y][x] = True

    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            if not inside[y][x]:
                continue
            edge = any(not (0 <= x + dx < size and 0 <= y + dy < size and inside[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            c.set(x, y, BLACK if edge else HAND_WHITE)
    for x, top, bottom in ((9, 10, 14), (12, 11, 14), (15, 12, 15)):
        c.line(x, top, x, bottom, BLACK)
    return c


# Cursors 103, 107, 132 and 134 of the design view's new objects: the
# standard arrow, its tip the hot spot (0, 0), with a small picture of the
# object below it (a text block with its pointer, a region's blob, a curve, a
# curved arrow).

ARROW_POINTER = [(0, 0), (0, 15), (4, 11), (7, 17), (9, 16), (6, 10), (11, 10)]


def pointer_canvas():
    c = Canvas(32, 32)
    c.polygon(ARROW_POINTER, HAND_WHITE)
    c.outline(ARROW_POINTER, BLACK)
    return c


def cubic(p0, p1, p2, p3, steps=24):
    points = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        points.append((round(u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0]),
                       round(u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1])))
    return points


def text_block_cursor():
    c = pointer_canvas()
    box = (12, 19, 24, 27)
    c.fill_rect(box[0], box[1], box[2], box[3], HAND_WHITE)
    c.frame_rect(box[0], box[1], box[2], box[3], BLACK)
    for y in (21, 23):
        c.line(14, y, 21, y, BLACK)
    c.line(16, 27, 14, 31, BLACK)
    c.line(20, 27, 14, 31, BLACK)
    return c


def region_cursor():
    c = pointer_canvas()
    blob = [(13, 21), (18, 18), (24, 19), (29, 23), (27, 28), (21, 31), (15, 29), (12, 25)]
    c.polygon(blob, (80, 200, 200))
    c.outline(blob, BLACK)
    return c


def curve_cursor():
    c = pointer_canvas()
    points = cubic((11, 29), (14, 16), (22, 31), (28, 19))
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        c.line(ax, ay, bx, by, BLACK)
    return c


def curved_arrow_cursor():
    c = pointer_canvas()
    upper = cubic((11, 27), (14, 17), (20, 27), (25, 19), 12)
    lower = cubic((11, 30), (15, 21), (21, 31), (26, 22), 12)
    for line in (upper, lower):
        for (ax, ay), (bx, by) in zip(line, line[1:]):
            c.line(ax, ay, bx, by, BLACK)
    c.line(11, 27, 11, 30, BLACK)
    head = [(24, 16), (30, 18), (27, 24)]
    c.outline(head, BLACK)
    return c


PICTURES.update({
    "icon_program": ("ICON", 128, "art/program.ico", lambda: ico_bytes([globe_clock(s) for s in (16, 32, 48)])),
    "icon_tray": ("ICON", 135, "art/tray135.ico", lambda: ico_bytes([globe_clock(s, land=False) for s in (16, 32)])),
    "icon_assistant": ("ICON", 218, "art/assistant218.ico", lambda: ico_bytes([assistant_icon(s) for s in (32, 48)])),
    "cursor_hand": ("CURSOR", 129, "art/hand129.png", lambda: png_bytes(hand_cursor())),
    "cursor_text_block": ("CURSOR", 103, "art/textblock103.png", lambda: png_bytes(text_block_cursor())),
    "cursor_region": ("CURSOR", 107, "art/region107.png", lambda: png_bytes(region_cursor())),
    "cursor_curve": ("CURSOR", 132, "art/curve132.png", lambda: png_bytes(curve_cursor())),
    "cursor_curved_arrow": ("CURSOR", 134, "art/curvedarrow134.png", lambda: png_bytes(curved_arrow_cursor())),
    # Installed for the desktop's menus, not compiled in.
    "desktop_16": ("FILE", 0, "art/chronovista-16.png", lambda: png_bytes(globe_clock(16))),
    "desktop_32": ("FILE", 0, "art/chronovista-32.png", lambda: png_bytes(globe_clock(32))),
    "desktop_48": ("FILE", 0, "art/chronovista-48.png", lambda: png_bytes(globe_clock(48))),
})


# ---------------------------------------------------------------------------
# Bitmap 131: the kinds of information links, 16 x 16 each: article, web
# page, map, viewport, message. Bitmap 140: the feature list's state
# glyphs: unused, shown, not shown, user object, not a user object.

def article_cell():
    c = Canvas(STRIP, STRIP)
    page = [(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)]
    c.polygon(page, WHITE)
    c.outline(page, BLACK)
    c.line(10, 1, 10, 4, BLACK)
    c.line(10, 4, 13, 4, BLACK)
    for y in (6, 8, 10, 12):
        c.line(5, y, 11, y, GREY)
    return c


def web_cell():
    c = Canvas(STRIP, STRIP)
    c.disc(7.5, 7.5, 6.5, (96, 160, 255))
    c.ring(7.5, 7.5, 6.5, NAVY, width=0.8)
    c.line(1, 7, 14, 7, NAVY)
    c.line(7, 1, 7, 14, NAVY)
    c.ring(7.5, 7.5, 3.2, NAVY, width=0.6)
    return c


def map_cell():
    c = Canvas(STRIP, STRIP)
    c.fill_rect(1, 3, 15, 14, (120, 180, 255))
    c.polygon([(3, 5), (9, 4), (11, 8), (6, 12), (2, 11)], (60, 160, 70))
    c.frame_rect(1, 3, 15, 14, BLACK)
    c.line(5, 3, 5, 13, GREY)
    c.line(10, 3, 10, 13, GREY)
    c.disc(11.5, 10.5, 1.6, RED)
    return c


def viewport_cell():
    c = Canvas(STRIP, STRIP)
    c.fill_rect(1, 2, 15, 14, WHITE)
    c.frame_rect(1, 2, 15, 14, NAVY)
    c.frame_rect(4, 5, 12, 11, RED)
    c.line(8, 3, 8, 13, GREY)
    c.line(2, 8, 14, 8, GREY)
    return c


def message_cell():
    c = Canvas(STRIP, STRIP)
    c.fill_rect(1, 4, 15, 13, YELLOW)
    c.frame_rect(1, 4, 15, 13, BLACK)
    c.line(1, 4, 8, 9, BLACK)
    c.line(14, 4, 7, 9, BLACK)
    return c


def check_cell(checked):
    c = Canvas(STRIP, STRIP)
    c.fill_rect(3, 3, 13, 13, WHITE)
    c.frame_rect(3, 3, 13, 13, GREY if not checked else BLACK)
    if checked:
        for x0, y0, x1, y1 in ((5, 8, 7, 10), (7, 10, 11, 5)):
            c.line(x0, y0, x1, y1, GREEN)
            c.line(x0, y0 + 1, x1, y1 + 1, GREEN)
    return c


def person_cell(colour):
    c = Canvas(STRIP, STRIP)
    c.disc(7.5, 4.5, 2.6, colour)
    c.polygon([(3, 14), (4, 9), (11, 9), (12, 14)], colour)
    return c


def make_links131():
    strip = Canvas(STRIP * 5, STRIP)
    for i, cell in enumerate([article_cell(), web_cell(), map_cell(), viewport_cell(), message_cell()]):
        strip.paste(cell, i * STRIP, 0)
    return strip


def make_states140():
    strip = Canvas(STRIP * 5, STRIP)
    cells = [Canvas(STRIP, STRIP), check_cell(True), check_cell(False), person_cell(NAVY), person_cell(SILVER)]
    for i, cell in enumerate(cells):
        strip.paste(cell, i * STRIP, 0)
    return strip


PICTURES.update({
    "links131": ("BITMAP", 131, "art/links131.bmp", make_links131),
    "states140": ("BITMAP", 140, "art/states140.bmp", make_states140),
})


def main(argv):
    names = argv[1:] or list(PICTURES)
    for name in names:
        if name not in PICTURES:
            sys.exit("unknown picture %r; known: %s" % (name, ", ".join(PICTURES)))
    for name in names:
        rtype, rid, rel, maker = PICTURES[name]
        made = maker()
        # Makers return a canvas (written as .bmp) or the finished bytes.
        data = made if isinstance(made, bytes) else bmp_bytes(made)
        path = os.path.join(RESOURCES, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if isinstance(made, bytes):
            print("%s %d %s  (%d bytes)" % (rtype, rid, rel, len(data)))
        else:
            print("%s %d %s  (%d x %d)" % (rtype, rid, rel, made.width, made.height))


if __name__ == "__main__":
    main(sys.argv)
