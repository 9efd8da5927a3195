// The mesh stretch's grid and its apply step.
#include "tools/selection/MeshGrid.h"

#include "imaging/AppState.h"
#include "imaging/ShareUnits.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/Processors.h"
#include "platform/core/TimedProgress.h"
#include "tools/selection/Warp.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>

namespace
{
// base + round(k * step) for k = 0..count - 1, k * step accumulated by
// repeated addition as the grid has always been laid.
std::vector<int> Steps(int base, double step, int count)
{
  std::vector<int> out(static_cast<std::size_t>(count));
  double acc = 0;
  for (int k = 0; k < count; ++k)
  {
    out[k] = base + WarpRound(acc);
    acc += step;
  }
  return out;
}
} // namespace

void MESHGRID::Neighbours(int c, int r, POINT* out) const
{
  out[0] = At(c - 1, r - 1);
  out[1] = At(c - 1, r);
  out[2] = At(c - 1, r + 1);
  out[3] = At(c, r + 1);
  out[4] = At(c + 1, r + 1);
  out[5] = At(c + 1, r);
  out[6] = At(c + 1, r - 1);
  out[7] = At(c, r - 1);
}

std::vector<int> MESHGRID::ColumnEdges() const
{
  std::vector<int> xs = Steps(topLeft.x, dCellWidth, nXCells + 1);
  xs.insert(xs.begin(), outerTopLeft.x);
  xs.push_back(outerBottomRight.x);
  return xs;
}

std::vector<int> MESHGRID::RowEdges() const
{
  std::vector<int> ys = Steps(topLeft.y, dCellHeight, nYCells + 1);
  ys.insert(ys.begin(), outerTopLeft.y);
  ys.push_back(outerBottomRight.y);
  return ys;
}

BOOL LayMeshGrid(const CTiledImage& image, POINT tl, POINT br, int xCells, int yCells, MESHGRID& grid)
{
  if (xCells < 1 || yCells < 1)
    return FALSE;
  const double cw = static_cast<double>(br.x - tl.x) / xCells, ch = static_cast<double>(br.y - tl.y) / yCells;
  if (cw < 1.0 || ch < 1.0)
    return FALSE;
  MESHGRID g;
  g.nXCells = xCells;
  g.nYCells = yCells;
  g.nCols = xCells + 3;
  g.nRows = yCells + 3;
  g.dCellWidth = cw;
  g.dCellHeight = ch;
  const std::vector<int> xs = Steps(tl.x, cw, xCells + 2), ys = Steps(tl.y, ch, yCells + 2);
  g.topLeft = tl;
  g.bottomRight = {xs[xCells], ys[yCells]};
  g.outerTopLeft = {tl.x - WarpRound(cw), tl.y - WarpRound(ch)};
  g.outerBottomRight = {xs[xCells + 1], ys[yCells + 1]};
  ClampRectToExtent(image, &g.outerTopLeft, &g.outerBottomRight, TRUE, &g.bClampedRight, &g.bClampedBottom);
  const std::vector<int> cx = g.ColumnEdges(), cy = g.RowEdges();
  g.points.resize(static_cast<std::size_t>(g.nCols) * g.nRows);
  for (int i = 0; i < g.nRows; ++i)
    for (int j = 0; j < g.nCols; ++j)
      g.At(j, i) = {cx[j], cy[i]};
  grid = std::move(g);
  return TRUE;
}

namespace
{
// Pass one takes a thread per this many changed pixels, up to eight.
constexpr std::size_t kPixelsPerThread = 1 << 18;

// Pass two's writes of one band of cells (row i), cells 0 .. upto - 1:
// each row of the band as runs of neighbouring changed cells, then the
// repeated last column and row where the outer rectangle was cut.
void WriteBand(CTiledImage& image, const MESHGRID& grid, const std::vector<int>& xs, const std::vector<int>& ys,
               const std::vector<char>& changed, const BYTE* result, int i, int upto)
{
  const int bpp = image.GetBytesPerPixel();
  const int L = grid.outerTopLeft.x, T = grid.outerTopLeft.y;
  const int R = grid.outerBottomRight.x, B = grid.outerBottomRight.y;
  const int cellsX = grid.nCols - 1, cellsY = grid.nRows - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(std::max(R - L, 0)) * bpp;
  const char* rowChanged = changed.data() + static_cast<std::size_t>(i) * cellsX;
  const int y0 = ys[i], y1 = ys[i + 1];
  for (int j = 0; j < upto;)
  {
    if (!rowChanged[j])
    {
      ++j;
      continue;
    }
    int e = j + 1;
    while (e < upto && rowChanged[e])
      ++e;
    const int x0 = xs[j], x1 = xs[e];
    if (x1 > x0)
      for (int y = y0; y < y1; ++y)
        image.PutRow(x0, y, x1 - x0,
                     const_cast<BYTE*>(result + rowBytes * (y - T) + static_cast<std::size_t>(x0 - L) * bpp));
    j = e;
  }
  BYTE px[3];
  if (grid.bClampedRight && upto == cellsX && rowChanged[cellsX - 1])
    for (int y = y0; y < y1; ++y)
    {
      int x = R - 1, count = 1;
      image.GetRowClipped(&x, y, &count, px);
      if (count == 1)
        image.PutRow(R, y, 1, px);
    }
  if (grid.bClampedBottom && i == cellsY - 1)
    for (int j = 0; j < upto; ++j)
      if (rowChanged[j])
        for (int x = xs[j]; x < xs[j + 1]; ++x)
        {
          int cx = x, count = 1;
          image.GetRowClipped(&cx, B - 1, &count, px);
          if (count == 1)
            image.PutRow(x, B, 1, px);
        }
}
} // namespace

BOOL ApplyMeshGrid(CTiledImage& image, const MESHGRID& grid, const char* caption1, const char* caption2, int threads)
{
  if (image.m_nBits != 8 && image.m_nBits != 24)
    return FALSE;
  const int bpp = image.GetBytesPerPixel();
  const int L = grid.outerTopLeft.x, T = grid.outerTopLeft.y;
  const int R = grid.outerBottomRight.x, B = grid.outerBottomRight.y;
  const int W = std::max(R - L, 0), H = std::max(B - T, 0);
  const std::size_t rowBytes = static_cast<std::size_t>(W) * bpp;
  // From the tile arena, as the source windows (see ArenaBuffer).
  const ArenaBuffer result(AllocTileBytes(std::max<std::size_t>(rowBytes * H, 1)));
  const std::vector<int> xs = grid.ColumnEdges(), ys = grid.RowEdges();
  const int cellsX = grid.nCols - 1, cellsY = grid.nRows - 1;
  const int total = cellsX * cellsY;
  std::vector<char> changed(static_cast<std::size_t>(total), 0);
  std::vector<RECT> windows(static_cast<std::size_t>(cellsY), RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN});
  std::size_t changedPixels = 0;
  for (int i = 0; i < cellsY; ++i)
    for (int j = 0; j < cellsX; ++j)
    {
      const POINT p00 = grid.At(j, i), p10 = grid.At(j + 1, i), p01 = grid.At(j, i + 1), p11 = grid.At(j + 1, i + 1);
      const int x0 = xs[j], x1 = xs[j + 1], y0 = ys[i], y1 = ys[i + 1];
      if (p00.x == x0 && p00.y == y0 && p10.x == x1 && p10.y == y0 && p01.x == x0 && p01.y == y1 && p11.x == x1 &&
          p11.y == y1)
        continue;
      changed[static_cast<std::size_t>(i) * cellsX + j] = 1;
      changedPixels += static_cast<std::size_t>(std::max(x1 - x0, 0)) * std::max(y1 - y0, 0);
      // The band's source window: the boxes of its changed cells, each
      // grown by a pixel.
      RECT& w = windows[i];
      w.left = std::min<LONG>(w.left, std::min({p00.x, p10.x, p01.x, p11.x}) - 1);
      w.right = std::max<LONG>(w.right, std::max({p00.x, p10.x, p01.x, p11.x}) + 1);
      w.top = std::min<LONG>(w.top, std::min({p00.y, p10.y, p01.y, p11.y}) - 1);
      w.bottom = std::max<LONG>(w.bottom, std::max({p00.y, p10.y, p01.y, p11.y}) + 1);
    }
  // The result holds the layer's outer rectangle where the warp may leave
  // pixels: on 8 bits everywhere, since the clean-up reads across cell
  // borders into unchanged cells; on 24 bits only the changed cells split
  // into triangles, as a whole cell's quadrilateral scan writes every pixel
  // of it and unchanged cells are never written back.
  if (bpp == 1)
    for (int y = 0; y < H; ++y)
      image.GetRow(L, T + y, W, result.get() + rowBytes * y, 0);
  else
    for (int i = 0; i < cellsY; ++i)
      for (int j = 0; j < cellsX; ++j)
        if (changed[static_cast<std::size_t>(i) * cellsX + j] &&
            ClassifyQuad(grid.At(j, i), grid.At(j + 1, i), grid.At(j, i + 1), grid.At(j + 1, i + 1)) != 0)
          for (int y = ys[i]; y < ys[i + 1]; ++y)
            image.GetRow(xs[j], y, xs[j + 1] - xs[j],
                         result.get() + rowBytes * (y - T) + static_cast<std::size_t>(xs[j] - L) * bpp, 0);
  const auto warpBand = [&](CBufferSampler& sampler, int i) {
    const RECT& w = windows[i];
    if (w.left > w.right)
      return;
    sampler.Source().Load(w.left, w.top, w.right, w.bottom);
    for (int j = 0; j < cellsX; ++j)
      if (changed[static_cast<std::size_t>(i) * cellsX + j])
        WarpCell(grid.At(j, i), grid.At(j + 1, i), grid.At(j, i + 1), grid.At(j + 1, i + 1), xs[j], ys[i],
                 xs[j + 1] - xs[j], ys[i + 1] - ys[i], sampler);
  };
  if (threads <= 0)
    threads = changedPixels < kPixelsPerThread
                  ? 1
                  : static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(GetUsableProcessorCount()), 8,
                                                            changedPixels / kPixelsPerThread}));
  threads = std::min(threads, cellsY);
  {
    // Bands go to the threads in turn, each with a sampler and window of its
    // own, writing cells of the result no other band writes. This thread
    // steps the progress over each band's cells as the band is taken, in
    // order; Esc stops the others, and as the layer is not written before
    // pass two, nothing is.
    CTimedProgressCtrl progress(total, caption1);
    ShareUnits(
      cellsY, threads, [&] { return CBufferSampler(image, TRUE, result.get(), L, T, W, H); },
      [&](int i, CBufferSampler& sampler) { warpBand(sampler, i); },
      [&](int i) {
        for (int j = 0; j < cellsX; ++j)
          StepOrBreak(progress, i * cellsX + j);
      });
  }
  if (bpp == 1)
    DropStrayPixelsInBuffer(result.get(), W, H);
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(L, T, grid.bClampedRight ? R + 1 : R, grid.bClampedBottom ? B + 1 : B);
  undo.EndStep();
  // A band's cells are written together once the progress has passed all
  // of them; Esc at a cell writes the band's cells before it, as writing
  // cell by cell would. On a layer without a repeat (where different rows
  // never show one pixel), bands go to threads a group at a time: the
  // progress passes the group's cells here first, then the group's bands,
  // up to the cell of an Esc, are written side by side.
  CTimedProgressCtrl progress(total, caption2);
  const int group = image.m_bRepeat || threads <= 1 ? 1 : 2 * threads;
  for (int g0 = 0; g0 < cellsY; g0 += group)
  {
    const int g1 = std::min(g0 + group, cellsY);
    int i = g0, j = 0;
    std::exception_ptr esc;
    try
    {
      for (; i < g1; ++i)
        for (j = 0; j < cellsX; ++j)
          StepOrBreak(progress, i * cellsX + j);
    }
    catch (...)
    {
      esc = std::current_exception();
    }
    // Bands g0 .. i - 1 whole, and band i up to cell j where Esc came.
    const int units = i - g0 + (esc ? 1 : 0);
    if (units == 1)
      WriteBand(image, grid, xs, ys, changed, result.get(), g0, g0 == i ? j : cellsX);
    else if (units > 1)
      ShareUnits(
        units, std::min(threads, units), [] { return 0; },
        [&](int unit, int) { WriteBand(image, grid, xs, ys, changed, result.get(), g0 + unit, g0 + unit == i ? j : cellsX); },
        [](int) {});
    if (esc)
      std::rethrow_exception(esc);
  }
  return TRUE;
}
