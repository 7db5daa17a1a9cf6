#!/usr/bin/env python3
"""Draws the main program's own pictures: the splash, the 20x20 toolbar icons, the 24x24
pictures of the reorder buttons and the editors' bitmap buttons, the 16x16 pictures of the popup
menus and their buttons (PNG).

Run from anywhere: python3 data/pictures/make-pictures.py. The PNG files are kept in the
repository; run this again after changing a drawing.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Picture:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.height:
            if len(colour) == 3:
                colour = colour + (255,)
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        r = (width - 1) / 2.0
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            if width <= 1:
                self.put(x, y, colour)
            else:
                self.disc(x, y, r, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.25:
                    self.put(x, y, colour)

    def ring(self, cx, cy, r, colour, width=1.5):
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x - cx, y - cy)
                if abs(d - r) <= width / 2:
                    self.put(x, y, colour)

    def polygon(self, points, colour):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.put(x, y, colour)

    def gradient(self, top, bottom):
        for y in range(self.height):
            t = y / max(1, self.height - 1)
            c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
            for x in range(self.width):
                self.pixels[y][x] = c

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                    + chunk(b"IEND", b""))


# 5x7 capitals and digits for the splash text.
FONT = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    " ": ["00000"] * 7,
}


def text(pic, x, y, words, scale, colour):
    for ch in words:
        glyph = FONT[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == "1":
                    pic.rect(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                             y + row * scale + scale - 1, colour)
        x += 6 * scale
    return x


def splash():
    pic = Picture(480, 300)
    pic.gradient((28, 44, 38), (70, 40, 20))
    # Hills: a few ridges going back in lighter greens.
    for k, colour in enumerate([(60, 92, 64), (48, 78, 54), (36, 62, 44)]):
        base = 190 + k * 30
        pts = [(0, 300)]
        for x in range(0, 481, 8):
            pts.append((x, base - 28 * math.sin(x / (70 + 25 * k) + k) - 12 * math.sin(x / 23.0 + 2 * k)))
        pts.append((480, 300))
        pic.polygon(pts, colour)
    # A fire front: flames along a curve.
    for i in range(26):
        x = 250 + i * 8
        y = 228 - 0.05 * (i - 13) ** 2 * 4
        h = 18 + 10 * math.sin(i * 1.7) ** 2
        pic.polygon([(x - 6, y), (x, y - h), (x + 6, y)], (235, 110, 25))
        pic.polygon([(x - 3, y), (x, y - h * 0.55), (x + 3, y)], (255, 210, 60))
    text(pic, 40, 50, "QUENLOR 6", 6, (245, 240, 225))
    text(pic, 42, 108, "FIRE BEHAVIOUR ON THE LANDSCAPE", 2, (225, 200, 160))
    pic.frame(0, 0, 479, 299, (20, 20, 20))
    pic.save(os.path.join(HERE, "splash62.png"))


PAPER = (250, 250, 245)
INK = (40, 40, 40)
BLUE = (40, 90, 180)
GREEN = (40, 140, 60)
RED = (200, 40, 40)
YELLOW = (235, 190, 50)
GREY = (120, 120, 120)


def page(p):
    p.polygon([(4, 2), (12, 2), (16, 6), (16, 18), (4, 18)], PAPER)
    p.line(4, 2, 12, 2, INK)
    p.line(12, 2, 16, 6, INK)
    p.line(16, 6, 16, 18, INK)
    p.line(16, 18, 4, 18, INK)
    p.line(4, 18, 4, 2, INK)
    p.line(12, 2, 12, 6, INK)
    p.line(12, 6, 16, 6, INK)


def magnifier(p, sign, cx=8, cy=8):
    p.disc(cx, cy, 5, (220, 235, 250))
    p.ring(cx, cy, 5.5, INK, 1.6)
    p.line(cx + 4, cy + 4, cx + 9, cy + 9, INK, 3)
    p.line(cx - 3, cy, cx + 3, cy, BLUE, 2)
    if sign == "+":
        p.line(cx, cy - 3, cx, cy + 3, BLUE, 2)


def arrow_cursor(p, x, y):
    p.polygon([(x, y), (x, y + 9), (x + 2.5, y + 6.5), (x + 4.5, y + 10), (x + 6, y + 9), (x + 4, y + 5.5),
               (x + 7, y + 5.5)], (255, 255, 255))
    p.line(x, y, x, y + 9, INK)
    p.line(x, y, x + 7, y + 5.5, INK)


def icons():
    d = {}

    p = Picture(20, 20); page(p); d["new"] = p

    p = Picture(20, 20)
    p.polygon([(1, 5), (7, 5), (9, 7), (17, 7), (17, 17), (1, 17)], (220, 170, 60))
    p.polygon([(4, 10), (19, 10), (16, 17), (1, 17)], YELLOW)
    p.frame(1, 5, 17, 17, (130, 90, 20))
    d["open"] = p

    p = Picture(20, 20)
    p.rect(2, 2, 17, 17, BLUE)
    p.rect(5, 2, 14, 8, PAPER)
    p.rect(5, 11, 14, 17, (200, 200, 200))
    p.rect(11, 3, 13, 7, BLUE)
    d["save"] = p

    p = Picture(20, 20)
    p.rect(5, 2, 14, 8, PAPER); p.frame(5, 2, 14, 8, INK)
    p.rect(2, 8, 17, 14, GREY); p.frame(2, 8, 17, 14, INK)
    p.rect(5, 12, 14, 18, PAPER); p.frame(5, 12, 14, 18, INK)
    p.put(15, 10, GREEN)
    d["print"] = p

    p = Picture(20, 20); magnifier(p, "+"); d["zoom-in"] = p
    p = Picture(20, 20); magnifier(p, "-"); d["zoom-out"] = p
    p = Picture(20, 20); magnifier(p, "+", 10, 7); arrow_cursor(p, 1, 9); d["pointer-zoom-in"] = p
    p = Picture(20, 20); magnifier(p, "-", 10, 7); arrow_cursor(p, 1, 9); d["pointer-zoom-out"] = p

    p = Picture(20, 20)
    p.line(10, 2, 10, 18, INK, 2); p.line(2, 10, 18, 10, INK, 2)
    for a, b, c in [((10, 0), (6, 5), (14, 5)), ((10, 20), (6, 15), (14, 15)), ((0, 10), (5, 6), (5, 14)),
                    ((20, 10), (15, 6), (15, 14))]:
        p.polygon([a, b, c], INK)
    d["pan"] = p

    p = Picture(20, 20)
    p.polygon([(2, 10), (10, 3), (10, 7), (18, 7), (18, 13), (10, 13), (10, 17)], GREEN)
    d["back"] = p
    p = Picture(20, 20)
    p.polygon([(18, 10), (10, 3), (10, 7), (2, 7), (2, 13), (10, 13), (10, 17)], GREEN)
    d["forward"] = p

    p = Picture(20, 20)
    p.disc(10, 10, 8, BLUE)
    p.rect(9, 8, 11, 15, (255, 255, 255))
    p.rect(9, 4, 11, 6, (255, 255, 255))
    d["identify"] = p

    p = Picture(20, 20)
    for x, y in [(4, 5), (14, 4), (9, 10), (5, 15), (15, 15)]:
        p.disc(x, y, 2, RED)
    d["create-points"] = p

    p = Picture(20, 20)
    pts = [(2, 16), (7, 6), (12, 13), (18, 3)]
    for a, b in zip(pts, pts[1:]):
        p.line(a[0], a[1], b[0], b[1], RED, 2)
    for x, y in pts:
        p.rect(x - 1, y - 1, x + 1, y + 1, INK)
    d["create-lines"] = p

    p = Picture(20, 20)
    poly = [(3, 5), (15, 2), (18, 12), (10, 18), (2, 14)]
    p.polygon(poly, (240, 160, 150))
    for a, b in zip(poly, poly[1:] + poly[:1]):
        p.line(a[0], a[1], b[0], b[1], RED, 1)
    d["create-polygons"] = p

    p = Picture(20, 20)
    p.polygon([(1, 14), (14, 1), (19, 6), (6, 19)], YELLOW)
    for i in range(2, 13, 2):
        x, y = 1 + i, 14 - i
        p.line(x, y, x + (2 if i % 4 else 3), y + (2 if i % 4 else 3), INK)
    p.line(1, 14, 14, 1, INK); p.line(14, 1, 19, 6, INK); p.line(19, 6, 6, 19, INK); p.line(6, 19, 1, 14, INK)
    d["measure"] = p

    p = Picture(20, 20); page(p)
    p.line(9, 8, 6, 11, BLUE, 1); p.line(6, 11, 9, 14, BLUE, 1)
    p.line(11, 8, 14, 11, BLUE, 1); p.line(14, 11, 11, 14, BLUE, 1)
    d["critique-html"] = p

    p = Picture(20, 20); page(p)
    p.rect(4, 10, 16, 15, RED)
    for x in (6, 10, 14):
        p.rect(x - 1, 11, x, 14, (255, 255, 255))
    d["critique-pdf"] = p

    p = Picture(20, 20)
    p.disc(10, 10, 8.5, YELLOW)
    p.ring(10, 10, 8.5, (150, 110, 20), 1)
    p.ring(10, 8, 3, BLUE, 2)
    p.rect(6, 6, 9, 9, YELLOW)
    p.rect(6, 8, 9, 10, YELLOW)
    p.rect(9, 11, 11, 12, BLUE)
    p.rect(9, 14, 11, 15, BLUE)
    d["help"] = p
    return d


def reorder():
    """UP, DOWN, TOP and BOTTOM, each in the states U (up), D (down), F (focused), X (disabled)."""
    d = {}
    states = {"U": (BLUE, (235, 235, 235), None), "D": (BLUE, (200, 200, 200), None),
              "F": (BLUE, (235, 235, 235), INK), "X": ((170, 170, 170), (235, 235, 235), None)}
    for name in ("UP", "DOWN", "TOP", "BOTTOM"):
        for state, (ink, face, focus) in states.items():
            p = Picture(24, 24, face + (255,))
            shift = 1 if state == "D" else 0
            p.frame(0, 0, 23, 23, GREY)
            if focus:
                p.frame(2, 2, 21, 21, focus)
            down = name in ("DOWN", "BOTTOM")
            tip, base = (17, 8) if down else (6, 15)
            p.polygon([(12 + shift, tip + shift), (5 + shift, base + shift), (19 + shift, base + shift)], ink)
            p.rect(10 + shift, min(base, 12) + shift if not down else 5 + shift,
                   13 + shift, (18 + shift) if not down else base + shift, ink)
            if name in ("TOP", "BOTTOM"):
                y = (20 if down else 3) + shift
                p.rect(5 + shift, y, 19 + shift, y + 1, ink)
            d[name + state] = p
    return d


def editor_buttons():
    """The editors' bitmap buttons in their four states: up (U), down (D), focused (F), disabled (X)."""
    base = icons()
    pics = {"NEW": base["new"], "OPEN": base["open"], "SAVE": base["save"], "PRINT": base["print"],
            "EDITORHELP": base["help"]}

    p = Picture(20, 20)
    p.pixels = [row[:] for row in base["save"].pixels]
    p.line(9, 18, 18, 9, (200, 120, 40), 3)
    p.line(8, 19, 9, 18, INK, 2)
    pics["SAVEAS"] = p

    p = Picture(20, 20)
    page(p)
    p.line(5, 11, 9, 15, GREEN, 3)
    p.line(9, 15, 17, 4, GREEN, 3)
    pics["CHECKVALID"] = p

    out = {}
    for name, pic in pics.items():
        for state in "UDFX":
            q = Picture(20, 20)
            for y in range(20):
                for x in range(20):
                    c = pic.pixels[y][x]
                    if state == "D":
                        # pressed: the picture moves one pixel right and down
                        sx, sy = x - 1, y - 1
                        c = pic.pixels[sy][sx] if 0 <= sx < 20 and 0 <= sy < 20 else (0, 0, 0, 0)
                    elif state == "X" and c[3] > 0:
                        grey = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
                        grey = 150 + grey // 3
                        c = (grey, grey, grey, c[3])
                    q.pixels[y][x] = c
            if state == "F":
                q.frame(0, 0, 19, 19, (40, 90, 200))
            out[name + state] = q
    return out


def kmz_pictures():
    """The KMZ exports' 16 x 16 pictures: the landscape placemark's icon and the wind-vector symbol."""
    d = {}
    p = Picture(16, 16, (255, 255, 255, 255))
    p.polygon([(0, 14), (5, 6), (8, 10), (11, 4), (15, 14)], GREEN)
    p.polygon([(9, 14), (11, 9), (13, 14)], RED)
    p.rect(11, 11, 11, 13, YELLOW)
    p.frame(0, 0, 15, 15, INK)
    d["qnl"] = p
    p = Picture(16, 16, (255, 255, 255, 255))
    p.line(2, 13, 12, 3, BLUE, 2)
    p.polygon([(13, 2), (7, 4), (11, 8)], BLUE)
    d["windvector"] = p
    return d


def menu_pictures():
    """The 16 x 16 pictures of the popup menus' items (open, copy, clear, edit, new, blank), the
    open picture also on every button that drops a menu, and the stream editor's Records button."""
    d = {}
    p = Picture(16, 16)
    p.polygon([(0, 3), (5, 3), (7, 5), (14, 5), (14, 14), (0, 14)], (220, 170, 60))
    p.polygon([(3, 8), (16, 8), (13, 14), (0, 14)], YELLOW)
    p.frame(0, 3, 14, 14, (130, 90, 20))
    d["open"] = p

    p = Picture(16, 16)
    for x0, y0 in ((1, 1), (6, 5)):
        p.rect(x0, y0, x0 + 8, y0 + 9, PAPER)
        p.frame(x0, y0, x0 + 8, y0 + 9, INK)
    for y in (8, 10, 12):
        p.line(8, y, 12, y, BLUE)
    d["copy"] = p

    p = Picture(16, 16)
    p.line(3, 3, 12, 12, RED, 3)
    p.line(12, 3, 3, 12, RED, 3)
    d["clear"] = p

    p = Picture(16, 16)
    p.rect(1, 2, 10, 14, PAPER)
    p.frame(1, 2, 10, 14, INK)
    for y in (5, 7, 9):
        p.line(3, y, 8, y, GREY)
    p.line(6, 13, 14, 5, (200, 120, 40), 3)
    p.line(5, 14, 6, 13, INK, 2)
    d["edit"] = p

    p = Picture(16, 16)
    p.polygon([(2, 1), (9, 1), (13, 5), (13, 15), (2, 15)], PAPER)
    p.line(2, 1, 9, 1, INK); p.line(9, 1, 13, 5, INK); p.line(13, 5, 13, 15, INK)
    p.line(13, 15, 2, 15, INK); p.line(2, 15, 2, 1, INK)
    p.line(9, 1, 9, 5, INK); p.line(9, 5, 13, 5, INK)
    p.line(7, 8, 7, 13, GREEN, 2); p.line(4, 10.5, 10, 10.5, GREEN, 2)
    d["new"] = p

    d["blank"] = Picture(16, 16)

    p = Picture(16, 16)
    p.rect(1, 1, 14, 14, PAPER)
    for y in (1, 5, 9, 14):
        p.line(1, y, 14, y, GREY)
    for x in (1, 6, 14):
        p.line(x, 1, x, 14, GREY)
    p.rect(2, 2, 13, 4, (200, 215, 240))
    p.polygon([(8, 10), (14, 10), (11, 15)], INK)
    d["records"] = p
    return d


if __name__ == "__main__":
    splash()
    for name, pic in icons().items():
        pic.save(os.path.join(HERE, "toolbar", name + ".png"))
    os.makedirs(os.path.join(HERE, "reorder"), exist_ok=True)
    for name, pic in reorder().items():
        pic.save(os.path.join(HERE, "reorder", name + ".png"))
    os.makedirs(os.path.join(HERE, "editor"), exist_ok=True)
    for name, pic in editor_buttons().items():
        pic.save(os.path.join(HERE, "editor", name + ".png"))
    os.makedirs(os.path.join(HERE, "kmz"), exist_ok=True)
    for name, pic in kmz_pictures().items():
        pic.save(os.path.join(HERE, "kmz", name + ".png"))
    os.makedirs(os.path.join(HERE, "menu"), exist_ok=True)
    for name, pic in menu_pictures().items():
        pic.save(os.path.join(HERE, "menu", name + ".png"))
