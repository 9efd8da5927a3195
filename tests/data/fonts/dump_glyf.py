#!/usr/bin/python3
"""Prints what python3-fonttools reads of a TrueType face, for the font
layer's tests to compare with:
  M <unitsPerEm> <usWinAscent> <usWinDescent> <head xMin> <head xMax>
  G <code point> <advance> <contours>      for each code point asked
  C <points> <x> <y> <on> ...               for each contour (composites flattened)
Usage: dump_glyf.py <font> <face index> all | <code point>...
("all": every code point of the face's Unicode map)."""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True)
glyf = font["glyf"]
hmtx = font["hmtx"]
head = font["head"]
os2 = font["OS/2"]
cmap = font.getBestCmap()
print("M", head.unitsPerEm, os2.usWinAscent, os2.usWinDescent, head.xMin, head.xMax)
points = sorted(cmap) if sys.argv[3] == "all" else [int(a) for a in sys.argv[3:]]
for cp in points:
    name = cmap.get(cp, ".notdef")
    glyph = glyf[name]
    coords, ends, flags = glyph.getCoordinates(glyf)
    ends = list(ends)
    print("G", cp, hmtx[name][0], len(ends))
    first = 0
    for end in ends:
        fields = []
        for k in range(first, end + 1):
            x, y = coords[k]
            fields += [str(round(x)), str(round(y)), str(flags[k] & 1)]
        print("C", end + 1 - first, " ".join(fields))
        first = end + 1
