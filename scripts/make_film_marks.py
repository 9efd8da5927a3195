#!/usr/bin/env python3
"""Draws the 1-bit mark images the film generators stamp beside a film and
writes them as uncompressed TIFF files (1 = ink, white is zero) into
resources/film/: the trade mark _@logo.tif, the register cross _@cross.tif,
the big cross _@bcross.tif and the colour labels _@l1.tif .. _@l20.tif and
_@r1.tif .. _@r20.tif. Run it by hand after changing a drawing:

    python3 scripts/make_film_marks.py resources/film
"""
import os
import struct
import sys

# A 5 x 7 pixel font for the digits and the letters of the trade mark.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}


class Bitmap:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0] * width for _ in range(height)]

    def set(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = 1

    def rect(self, x0, y0, x1, y1):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y)

    def frame(self, thickness):
        w, h, t = self.width, self.height, thickness
        self.rect(0, 0, w, t)
        self.rect(0, h - t, w, h)
        self.rect(0, 0, t, h)
        self.rect(w - t, 0, w, h)

    def ring(self, cx, cy, outer, inner):
        for y in range(self.height):
            for x in range(self.width):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if inner * inner <= d <= outer * outer:
                    self.set(x, y)

    def text(self, s, x, y, scale):
        for ch in s:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale)
            x += 6 * scale

    def turned(self):
        """A quarter turn, so that text runs down the film."""
        t = Bitmap(self.height, self.width)
        for y in range(self.height):
            for x in range(self.width):
                if self.pixels[y][x]:
                    t.set(self.height - 1 - y, x)
        return t


def write_tiff(path, bmp, dpi=600):
    # Little-endian TIFF, one strip, 1 bit, white is zero (1 = ink).
    stride = (bmp.width + 7) // 8
    data = bytearray()
    for row in bmp.pixels:
        packed = bytearray(stride)
        for x, v in enumerate(row):
            if v:
                packed[x // 8] |= 0x80 >> (x % 8)
        data += packed
    entries = [
        (256, 4, 1, bmp.width), (257, 4, 1, bmp.height), (258, 3, 1, 1), (259, 3, 1, 1),
        (262, 3, 1, 0), (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, bmp.height),
        (279, 4, 1, len(data)), (282, 5, 1, 0), (283, 5, 1, 0), (296, 3, 1, 2),
    ]
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    res_offset = ifd_offset + ifd_size
    data_offset = res_offset + 16
    out = bytearray(b"II*\x00" + struct.pack("<I", ifd_offset))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_offset
        elif tag == 282:
            value = res_offset
        elif tag == 283:
            value = res_offset + 8
        if kind == 3:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<IIII", dpi, 1, dpi, 1)
    out += data
    with open(path, "wb") as f:
        f.write(out)


def cross(side, arm, ring_width):
    b = Bitmap(side, side)
    c = side // 2
    b.rect(c - arm // 2, 0, c - arm // 2 + arm, side)
    b.rect(0, c - arm // 2, side, c - arm // 2 + arm)
    b.ring(c, c, side * 3 // 8, side * 3 // 8 - ring_width)
    return b


def label(number, side):
    digits = str(number)
    scale = 10
    b = Bitmap(len(digits) * 6 * scale + 60 + 40, 7 * scale + 60)
    b.frame(8)
    b.text(side, 30, 30, scale)
    b.text(digits, 30 + 6 * scale + 10, 30, scale)
    return b.turned()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/film"
    os.makedirs(folder, exist_ok=True)
    logo = Bitmap(4 * 6 * 12 + 60, 7 * 12 + 60)
    logo.frame(10)
    logo.text("ORVO", 36, 30, 12)
    write_tiff(os.path.join(folder, "_@logo.tif"), logo.turned())
    write_tiff(os.path.join(folder, "_@cross.tif"), cross(200, 4, 4))
    write_tiff(os.path.join(folder, "_@bcross.tif"), cross(400, 12, 12))
    for n in range(1, 21):
        write_tiff(os.path.join(folder, "_@l%d.tif" % n), label(n, "L"))
        write_tiff(os.path.join(folder, "_@r%d.tif" % n), label(n, "R"))


if __name__ == "__main__":
    main()
