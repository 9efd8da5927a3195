#pragma once
// Rendering: draws a rectangle of an image, read through a chosen repeat type,
// scaled by nearest neighbour to a rectangle of a device-independent bitmap or
// of another image, and combined with what is there by a blend mode. The
// design view draws every layer this way; previews and thumbnails too.
//
// Blend modes (o = the source's m_nOpacity in percent, s = a source channel,
// for indexed sources the channel of the pixel's palette colour, d = the
// destination's channel; integer divisions):
//   0   copy: s (same depth: the pixel unchanged; indexed into 24-bit: the
//       palette colour)
//   1   fade to white: 255 - (255 - s) x o / 100
//   2   max(0, d - (255 - s) x o / 100)
//   3   max(0, s - (255 - d) x o / 100)
//   4+  opacity blend: (s x o + d x (100 - o)) / 100
// 1-bit and 8-bit destinations take only mode 0 from a source of their own
// depth; a 24-bit destination takes every mode from every source.
//
// Scaling uses exact step tables (BuildScaleSteps), so integral factors repeat
// or skip whole pixels and other ratios spread the remainder evenly. Each
// source row is read and scaled once however many destination rows it feeds;
// skipped rows are never read.
#include "platform/core/Types.h"

#include <exception>
#include <memory>
#include <vector>

class CTiledImage;

// Renders the source rectangle (sx, sy, sw, sh) of src, read with the given
// repeat type, into the rectangle (dx, dy, dw, dh) of a bitmap: biWidth x
// biHeight pixels of biBitCount (1, 8 or 24) bits, rows padded to 4 bytes and
// stored bottom-up, so destination row i of the rectangle is stored row
// dy + dh - 1 - i. Within a row the rectangle starts at byte 3 x dx (24-bit),
// byte dx (8-bit) or bit 7 - (dx mod 8) of byte dx / 8 (1-bit; the other bits
// of those bytes keep their values).
//
// Returns 0, or -1 when nothing was drawn: a size below 1 or an offset below
// 0, a destination rectangle that does not fit, a source rectangle that does
// not lie inside the repeat extent of the type (types 1 and 2 take any), a
// mode the depths do not allow, or a failure on the way (a memory or file
// exception is handed to the error handler first). src's repeat type and flag
// are changed for the call only and are what they were on every way out.
int RenderToDib(CTiledImage* src, const BITMAPINFOHEADER* dst, BYTE* bits, int dx, int dy, int dw, int dh, int sx,
                int sy, int sw, int sh, int repeatType, int mode);
// The same into image rows dy .. dy + dh - 1 of another image (top-down).
int RenderToImage(CTiledImage* src, CTiledImage* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                  int repeatType, int mode);

// The step table for scaling n source pixels to m target pixels:
//   {0, -m, n / m}   m < n, n divisible by m: integral reduction
//   {0, n, m / n}    m >= n, m divisible by n: integral enlargement (1: equal)
//   {-m, m steps}    m < n otherwise: source pixels to advance per target pixel
//   {n, n counts}    m > n otherwise: target pixels per source pixel
// Steps and counts come from ratio n / m (m / n) with a carry starting at 0.5,
// each trunc(ratio + carry), the first one worked out stored last; the steps
// add up to n, the counts to m. Empty for n or m below 1.
std::vector<int> BuildScaleSteps(int n, int m);

// A row routine: combines the scaled source row (count pixels) with the
// destination. For a bitmap, dst is the start of the bitmap row and the
// routine writes from pixel dx on; for an image, dst holds the destination
// row read before the blend (count pixels from dx, modes 2 and above only),
// the result goes through scratch and is written at (dx, y) of image.
using BlendRowProc = void (*)(const BYTE* src, BYTE* dst, BYTE* scratch, int count, const BYTE* table,
                              CTiledImage* image, int dx, int y);

// The blend table of a mode for src (built from its palette or the 256 byte
// values and its opacity) and the row routine that applies it:
//   24-bit source: mode 0 none; mode 1 256 bytes (entry v = the faded v);
//     modes 2+ 65536 bytes (entry s x 256 + d).
//   indexed source (256 or 2 palette entries): mode 0 into its own depth none;
//     mode 0 into 24-bit the palette as {blue, green, red, 0}; mode 1 the same
//     faded; modes 2+ 768 bytes per entry (entry index x 768 + channel x 256 +
//     d, channel 0 blue, 1 green, 2 red).
// A null table with mode 0 at equal depth. *out is null (and so is the table)
// for a mode and depth the destination does not take.
std::unique_ptr<BYTE[]> BuildBlendTable(const CTiledImage& src, WORD dstBits, int mode, BlendRowProc* out,
                                        BOOL toImage);

// Where a failure raised while rendering is reported before the call returns
// -1: the GUI installs a handler that shows the failure's message box. The
// failure keeps its kind (a thrown string id such as a damaged tile's, a
// CFileException with its cause and path, ...), except that memory
// exhaustion always arrives as a CMemoryException. Refused arguments and
// rectangles are not failures of this kind: they only give -1. A handler that
// throws is ignored. Returns the previous handler; nullptr for none
// (headless: the failure is only the -1).
using RenderErrorHandler = void (*)(std::exception_ptr failure);
RenderErrorHandler SetRenderErrorHandler(RenderErrorHandler handler);
