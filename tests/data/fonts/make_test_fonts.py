#!/usr/bin/python3
"""Builds the text engine's test fonts into this folder (run it again after a
change: the fonts are committed). Needs python3-fonttools.

OrvoTestOutlines.ttf, family "Orvo Test Outlines", 1024 units per em, glyphs
drawn for the cases the glyph reader and the renderer must get right:
  a  a square (64, 0)-(320, 256), advance 384
  b  one contour with a run of five off-curve points
  c  a contour that starts off-curve, and one of off-curve points only
  d  25 contours: a 5 x 5 grid of squares
  e  a zigzag of 600 points whose traced outline is far above 20000 pixels
  f  a composite: the square of a moved by (100, 50)
  z  a damaged glyph: its header claims 30000 contours (FreeType refuses it)
  space  no contours, advance 256
  .notdef  a frame of two contours (what characters the font lacks show)
OrvoTestCff.otf, family "Orvo Test Cff": the square in a CFF-flavoured font,
which the TrueType font layer must not list.
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import TTFont
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent, GlyphCoordinates

HERE = os.path.dirname(os.path.abspath(__file__))
EM = 1024


def simple(contours):
    """contours: lists of (x, y, on)."""
    g = Glyph()
    g.numberOfContours = len(contours)
    coords, flags, ends = [], [], []
    for contour in contours:
        for x, y, on in contour:
            coords.append((x, y))
            flags.append(1 if on else 0)
        ends.append(len(coords) - 1)
    g.coordinates = GlyphCoordinates(coords)
    g.flags = bytearray(flags)
    g.endPtsOfContours = ends
    g.program = None
    from fontTools.ttLib.tables import ttProgram
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    return g


def empty():
    g = Glyph()
    g.numberOfContours = 0
    return g


def square(x0, y0, x1, y1):
    # Clockwise (TrueType's outer direction, y up).
    return [(x0, y0, 1), (x0, y1, 1), (x1, y1, 1), (x1, y0, 1)]


def fixed_dates(fb):
    # The same bytes on every run.
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 3786825600  # 2024-01-01


def build_ttf():
    glyphs = {
        ".notdef": simple([square(50, 0, 450, 700), list(reversed(square(100, 50, 400, 650)))]),
        "space": empty(),
        "a": simple([square(64, 0, 320, 256)]),
        "b": simple([[(500, 0, 1), (100, 0, 0), (0, 400, 0), (200, 800, 0), (800, 800, 0), (1000, 400, 0),
                      (900, 0, 1)]]),
        "c": simple([[(0, 0, 0), (0, 400, 1), (400, 400, 1), (400, 0, 1)],
                     [(600, 200, 0), (800, 400, 0), (1000, 200, 0), (800, 0, 0)]]),
        "d": simple([square(20 + 200 * i, 20 + 200 * j, 120 + 200 * i, 120 + 200 * j)
                     for j in range(5) for i in range(5)]),
        "e": simple([[(p * 3 + (p % 2), 1000 * (p % 2), 1) for p in range(600)]]),
    }
    composite = Glyph()
    composite.numberOfContours = -1
    component = GlyphComponent()
    component.glyphName = "a"
    component.x, component.y = 100, 50
    component.flags = 0x0001 | 0x0002  # word arguments, arguments are x and y
    composite.components = [component]
    glyphs["f"] = composite
    glyphs["z"] = simple([square(0, 0, 300, 300)])
    order = [".notdef", "space", "a", "b", "c", "d", "e", "f", "z"]
    advances = {".notdef": 500, "space": 256, "a": 384, "b": 1024, "c": 1024, "d": 1000, "e": 1800, "f": 484,
                "z": 400}

    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", 0x61: "a", 0x62: "b", 0x63: "c", 0x64: "d", 0x65: "e", 0x66: "f",
                          0x7A: "z"})
    fb.setupGlyf(glyphs)
    for name in order:
        glyphs[name].recalcBounds(fb.font["glyf"])
    fb.setupHorizontalMetrics({n: (advances[n], getattr(glyphs[n], "xMin", 0)) for n in order})
    fb.setupHorizontalHeader(ascent=900, descent=-300)
    fb.setupNameTable({"familyName": "Orvo Test Outlines", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-224, sTypoLineGap=0, usWinAscent=950, usWinDescent=250,
                xAvgCharWidth=500, usWeightClass=400)
    fb.setupPost()
    fixed_dates(fb)
    path = os.path.join(HERE, "OrvoTestOutlines.ttf")
    fb.save(path)
    damage_glyph(path, order.index("z"))


def damage_glyph(path, index):
    """Sets the contour count of glyph index to 30000 in the file's bytes."""
    font = TTFont(path)
    glyf_offset = font.reader.tables["glyf"].offset
    loca_offset = font.reader.tables["loca"].offset
    long_loca = font["head"].indexToLocFormat == 1
    font.close()
    data = bytearray(open(path, "rb").read())
    if long_loca:
        start = int.from_bytes(data[loca_offset + 4 * index:loca_offset + 4 * index + 4], "big")
    else:
        start = 2 * int.from_bytes(data[loca_offset + 2 * index:loca_offset + 2 * index + 2], "big")
    data[glyf_offset + start:glyf_offset + start + 2] = (30000).to_bytes(2, "big")
    open(path, "wb").write(bytes(data))


def build_cff():
    pen = T2CharStringPen(500, None)
    pen.moveTo((64, 0))
    pen.lineTo((64, 256))
    pen.lineTo((320, 256))
    pen.lineTo((320, 0))
    pen.closePath()
    square_cs = pen.getCharString()
    empty_pen = T2CharStringPen(500, None)
    notdef = empty_pen.getCharString()
    fb = FontBuilder(EM, isTTF=False)
    fb.setupGlyphOrder([".notdef", "a"])
    fb.setupCharacterMap({0x61: "a"})
    fb.setupCFF("OrvoTestCff-Regular", {"FullName": "Orvo Test Cff"}, {".notdef": notdef, "a": square_cs}, {})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "a": (384, 64)})
    fb.setupHorizontalHeader(ascent=900, descent=-300)
    fb.setupNameTable({"familyName": "Orvo Test Cff", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-224, usWinAscent=950, usWinDescent=250)
    fb.setupPost()
    fixed_dates(fb)
    fb.save(os.path.join(HERE, "OrvoTestCff.otf"))


if __name__ == "__main__":
    build_ttf()
    build_cff()
