#pragma once
// Quadrilateral warps and their samplers, shared by the mesh stretch, skew
// correction and distort tools. A destination rectangle (left x0, top y0,
// width w, height h; right and bottom exclusive) is filled row by row from a
// source quadrilateral whose corners P00, P10, P01 and P11 are named by the
// destination corner they map to; each row samples a source segment at
// evenly spaced positions (inverse mapping). Source positions are advanced
// by adding per-row and per-pixel steps, never recomputed, so that the
// pixels chosen are the same as the tools have always chosen.
//
// Only 8-bit (palette index) and 24-bit (B, G, R) layers are resampled; on
// other depths the samplers write nothing.
#include "imaging/TileMemory.h"
#include "platform/core/Types.h"

#include <memory>
#include <vector>

class CTiledImage;

// The repeat extent of a layer: W x H without repeat; with the repeat on by
// type: 0 W x H, 1 and 2 unbounded (drop repeats), 3 and 4 2W x 2H, 5..12
// W x 2H, 13..20 2W x H, above 20 unbounded.
struct WARPEXTENT
{
  int width = 0;
  int height = 0;
  BOOL bBounded = TRUE;
  BOOL bDrop = FALSE; // types 1 and 2: unbounded, but rectangles are limited to W x H
  BOOL IsInside(int x, int y) const { return !bBounded || (x >= 0 && x < width && y >= 0 && y < height); }
};
WARPEXTENT GetWarpExtent(const CTiledImage& image);

// Rounds half away from zero by adding 0.5 to a non-negative value (or
// subtracting it from a negative one) and truncating toward zero, so a value
// a unit in the last place below a half (0.49999999999999994) goes up, where
// RoundHalfAway (platform/core/Rounding.h) keeps it down: the warps keep
// this rounding so that they choose the pixels they always have.
inline int WarpRound(double v)
{
  return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5);
}

// 0 when no corner of the quadrilateral is reflex, else the number of the
// first reflex corner: 1 P00, 2 P01, 3 P11, 4 P10.
int ClassifyQuad(POINT p00, POINT p10, POINT p01, POINT p11);

// The pixel writer of a warp: writes n destination pixels starting at
// (dx, dy) from evenly spaced source positions between (sx, sy) and
// (ex, ey) (end exclusive: step = (E - S) / n).
class CWarpSampler
{
public:
  virtual ~CWarpSampler() = default;
  virtual void SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n) = 0;
};

void WarpQuadToRect(POINT p00, POINT p10, POINT p01, POINT p11, int x0, int y0, int w, int h,
                    CWarpSampler& sampler);
// Type 1 covers the destination corners top-left, top-right, bottom-right;
// 2 bottom-left, bottom-right, top-left; 3 bottom-left, bottom-right,
// top-right; 4 top-left, top-right, bottom-left. a and b are the ends of the
// base edge, c the apex.
void WarpTriangle(int type, POINT a, POINT c, POINT b, int x0, int y0, int w, int h, CWarpSampler& sampler);
// One cell: ClassifyQuad, then WarpQuadToRect or the two triangles split
// along the diagonal through the reflex corner (the second overwrites the
// first along the diagonal).
void WarpCell(POINT p00, POINT p10, POINT p01, POINT p11, int x0, int y0, int w, int h, CWarpSampler& sampler);

// 24-bit pixels in memory: pixel (0, 0) is layer pixel (left, top); rows
// are stride bytes apart.
struct WARPWINDOW
{
  const BYTE* pixels = nullptr;
  std::size_t stride = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

// Bilinear samples of a window: sample k lies at (x, y) advanced k times by
// (stepX, stepY); its 2 x 2 block from (floor x, floor y) is weighted by the
// fractions and the rounded result's B, G and R go to out + 3k. Stops at
// the first sample whose block does not lie wholly inside the window,
// answers how many were written and leaves *x, *y at the position of the
// first one not written.
using WARPBLENDRUN = int (*)(const WARPWINDOW& window, double* x, double* y, double stepX, double stepY, int n,
                             BYTE* out);
struct WARPBLENDBUILD
{
  const char* name;
  WARPBLENDRUN run;
};
// The builds of the blend for the instruction sets this processor runs,
// the plain one first. Each does the same operations in the same order, so
// all give the same bytes; the samplers use the last.
std::vector<WARPBLENDBUILD> WarpBlendBuilds();

// Source pixels of a layer, read a window at a time. Inside the window a
// read costs a pointer computation; outside it, one clipped read.
class CWarpSource
{
public:
  CWarpSource(CTiledImage& image, BOOL nearestOutside);
  // Loads the pixels of the rectangle (inclusive corners) that lie inside
  // the extent.
  void Load(int left, int top, int right, int bottom);
  // The bytes of pixel (x, y). With nearestOutside (or nearest) a pixel
  // outside the extent reads the nearest pixel inside it; else 0.
  const BYTE* Pixel(int x, int y, BOOL nearest = FALSE);
  // The loaded window (24-bit layers); it holds only pixels inside the
  // extent.
  WARPWINDOW Window() const
  {
    return {m_window.get(), static_cast<std::size_t>(m_nWidth) * m_nBpp, m_nLeft, m_nTop, m_nWidth, m_nHeight};
  }
  const WARPEXTENT& Extent() const { return m_extent; }
  int Bpp() const { return m_nBpp; }

private:
  CTiledImage& m_image;
  WARPEXTENT m_extent;
  BOOL m_bNearest;
  int m_nBpp;
  int m_nLeft = 0, m_nTop = 0, m_nWidth = 0, m_nHeight = 0;
  ArenaBuffer m_window;
  std::size_t m_nCapacity = 0;
  BYTE m_scratch[4] = {};
};

// Variants M (mesh stretch; extent test) and K (skew correction; every read
// taken, the nearest pixel inside the extent where the position lies
// outside it). Both write a result buffer whose pixel (0, 0) is layer pixel
// (originX, originY), width x height pixels of the layer's depth.
class CBufferSampler : public CWarpSampler
{
public:
  CBufferSampler(CTiledImage& image, BOOL extentTest, BYTE* buffer, int originX, int originY, int width, int height);
  void SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n) override;
  CWarpSource& Source() { return m_source; }

private:
  // One 24-bit sample read pixel by pixel, where its block leaves the window.
  void SamplePixelByPixel(double x, double y, BYTE* out);

  CWarpSource m_source;
  WARPBLENDRUN m_pBlend;
  BOOL m_bExtentTest;
  BYTE* m_pBuffer;
  int m_nOriginX, m_nOriginY, m_nWidth, m_nHeight;
};

// Variant D (distort): reads a snapshot of a box (row length snapWidth + 1,
// snapHeight + 1 rows, pixel (0, 0) at layer (originX, originY)) and writes
// straight into the layer.
class CSnapshotSampler : public CWarpSampler
{
public:
  CSnapshotSampler(CTiledImage& image, const BYTE* snapshot, int originX, int originY, int snapWidth, int snapHeight);
  void SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n) override;

protected:
  // The n samples of a span into out (n pixels of the layer's depth).
  void Sample(double sx, double sy, double ex, double ey, int n, BYTE* out);

  CTiledImage& m_image;

private:
  WARPBLENDRUN m_pBlend;
  const BYTE* m_pSnap;
  int m_nOriginX, m_nOriginY, m_nSnapWidth, m_nSnapHeight, m_nBpp;
  std::vector<BYTE> m_row;
};

// Variant D into a box of memory instead of the layer, for the rows
// rowFrom .. rowTo - 1 only (spans on other rows are passed over): pixel
// (0, 0) of the box is layer pixel (boxX, boxY), rows are stride bytes
// apart, and each row notes its spans in the order they came, at most
// kMaxSpans (a distort row crosses two quarters, each at most two
// triangles). Samplers of different rows share a box.
struct SNAPSHOTSPANS
{
  static constexpr int kMaxSpans = 4;
  int count = 0;
  int x[kMaxSpans] = {}, n[kMaxSpans] = {};
};
class CSnapshotBoxSampler : public CSnapshotSampler
{
public:
  CSnapshotBoxSampler(CTiledImage& image, const BYTE* snapshot, int originX, int originY, int snapWidth,
                      int snapHeight, BYTE* box, std::size_t stride, int boxX, int boxY, SNAPSHOTSPANS* spans,
                      int rowFrom, int rowTo);
  void SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n) override;

private:
  BYTE* m_pBox;
  std::size_t m_nStride;
  int m_nBoxX, m_nBoxY;
  SNAPSHOTSPANS* m_pSpans;
  int m_nRowFrom, m_nRowTo;
};

// Removes one-pixel interruptions of runs, first along every row, then down
// every column; the first and last pixel of a line never change.
void DropStrayPixelsInBuffer(BYTE* pixels, int width, int height);
// The same rule on a box of the layer: rows top..bottom - 1 over columns
// left..right, then columns left..right - 1 over rows top..bottom.
void DropStrayPixelsInLayerBox(CTiledImage& image, int left, int top, int right, int bottom);

// Whether p lies inside the polygon of the eight neighbours, given in the
// order (c-1, r-1), (c-1, r), (c-1, r+1), (c, r+1), (c+1, r+1), (c+1, r),
// (c+1, r-1), (c, r-1); a vertex or a point on an edge counts as inside.
BOOL PointInNeighbourPolygon(POINT p, const POINT* neighbours);

// Clamps the rectangle into the extent (mesh stretch): left and top below 0
// become 0, a right end at or beyond the extent width becomes width - 1 and
// sets *clampedRight, the same for the bottom. Drop repeats only limit the
// size to W x H (with centre set, both ends give way by half the excess).
void ClampRectToExtent(const CTiledImage& image, POINT* topLeft, POINT* bottomRight, BOOL centre, BOOL* clampedRight,
                       BOOL* clampedBottom);
// Clamps one point into the extent; TRUE when it was inside already.
BOOL ClampPointToExtent(const CTiledImage& image, POINT* p);

// Rectangle skew: every row (ShiftRows) or column (ShiftColumns) of the
// parallelogram is copied by whole pixels so that its slanted side becomes
// the line x = a (y = a). One undo step. The rectangle is left, top, right,
// bottom (inclusive); tl, tr, bl are the parallelogram's corners. FALSE
// (nothing written, no step) when the layer is neither 8- nor 24-bit or the
// slope is undefined (a zero-height "Hor" or zero-width "Ver" rectangle).
BOOL ShiftRows(CTiledImage& image, RECT rect, POINT tl, POINT bl, int a);
BOOL ShiftColumns(CTiledImage& image, RECT rect, POINT tl, POINT tr, int a);
