/*
 * Paints a chain of equal blocks onto a layer as one undoable step. CommitBlocks saves the area,
 * draws the blocks into a mask of that size and passes it to CompositeMask, once for the fill and
 * once for the outline. CompositeMask mixes in a plain colour or another layer's pixels where the
 * mask is 1 and writes them through PutMaskedRuns. Overlapping stamps set the same mask pixel, so
 * a translucent chain is mixed once per pixel rather than once per stamp. The two strip functions
 * stand apart and have to agree with each other on the cell borders.
 */
#include "tools/shapes/BlockCommit.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "imaging/ToolErrors.h"

#include <algorithm>

namespace
{
// Weighted results are truncated toward zero; every term is non-negative.
inline BYTE Mix(int a, double wa, int b, double wb)
{
  // The callers' weights add up to 1, which keeps the result within a byte. Mixing 201 and 100 at
  // 0.5 each gives 150.5, stored as 150.
  return static_cast<BYTE>(static_cast<int>(a * wa + b * wb));
}

// Writes back the runs of row where the mask says 1, so that pixels the block
// leaves alone are never written (a repeat that shows one layer pixel twice
// in a row would otherwise get its old value back over the new one).
void PutMaskedRuns(CTiledImage& layer, int x0, int y, const BYTE* mask, int count, BYTE* row, int bpp)
{
  int k = 0;
  while (k < count)
  {
    if (mask[k] != 1)
    {
      ++k;
      continue;
    }
    // For a mask of 0 1 1 0 1 this writes two spans, two pixels from x0 + 1 and one from x0 + 4.
    // The offset into row is scaled by the bytes per pixel, the one into mask is not.
    const int start = k;
    while (k < count && mask[k] == 1)
      ++k;
    CPaintContext::PutSpanMasked(&layer, x0 + start, y, k - start, row + static_cast<std::size_t>(start) * bpp);
  }
}

// Sets a layer's repeat switch for as long as it lives.
class CRepeatReadThrough
{
public:
  explicit CRepeatReadThrough(CTiledImage* image) : m_pImage(image)
  {
    if (m_pImage)
    {
      m_bSaved = m_pImage->m_bRepeat;
      m_pImage->m_bRepeat = TRUE;
    }
  }
  // Restoring in the destructor covers the early ways out too, including an exception passing
  // through to CommitBlocks.
  ~CRepeatReadThrough()
  {
    if (m_pImage)
      m_pImage->m_bRepeat = m_bSaved;
  }
  CRepeatReadThrough(const CRepeatReadThrough&) = delete;
  CRepeatReadThrough& operator=(const CRepeatReadThrough&) = delete;

private:
  CTiledImage* m_pImage;
  BOOL m_bSaved = FALSE;
};

void CompositeColour(CTiledImage& mask, CTiledImage& layer, const RECT& area, int colour, const BLOCKSOURCE& s)
{
  const int width = mask.m_nWidth;
  const int bpp = layer.m_nBits == 24 ? 3 : 1;
  // Where the target cannot blend, its bytes are palette indices and mixing them would yield
  // unrelated colours, so the colour is written whole whatever the opacity.
  const bool blend = s.bBlendable && s.nOpacity < 100;
  const double w = s.nOpacity * 0.01;
  BYTE paint[3];
  if (bpp == 3)
  {
    // A COLORREF has red in its low byte while the row is stored blue first, hence the reversed
    // order.
    paint[0] = static_cast<BYTE>((colour >> 16) & 0xFF);
    paint[1] = static_cast<BYTE>((colour >> 8) & 0xFF);
    paint[2] = static_cast<BYTE>(colour & 0xFF);
    // The colour is weighted and truncated once, ahead of the loop, and the sum is truncated
    // again. At 50 percent, 201 over 101 gives 100 + 50.5, stored as 150, where Mix would give
    // 151.
    if (blend)
      for (BYTE& c : paint)
        c = static_cast<BYTE>(static_cast<int>(c * w));
  }
  else
    paint[0] = static_cast<BYTE>(blend ? static_cast<int>((colour & 0xFF) * w) : (colour & 0xFF));
  std::vector<BYTE> m(static_cast<std::size_t>(width)), row(static_cast<std::size_t>(width) * bpp);
  for (int r = 0; r < mask.m_nHeight; ++r)
  {
    mask.ReadRowSpan(m.data(), r, 0, width);
    // Rows in which no block paints are neither read nor written.
    if (std::find(m.begin(), m.end(), BYTE{1}) == m.end())
      continue;
    const int y = area.top + r;
    layer.GetRow(area.left, y, width, row.data(), 0xFF);
    for (int k = 0; k < width; ++k)
    {
      if (m[k] != 1)
        continue;
      BYTE* px = row.data() + static_cast<std::size_t>(k) * bpp;
      for (int c = 0; c < bpp; ++c)
        px[c] = blend ? static_cast<BYTE>(static_cast<int>(px[c] * (1 - w) + paint[c])) : paint[c];
    }
    PutMaskedRuns(layer, area.left, y, m.data(), width, row.data(), bpp);
  }
}

void CompositeLayer(CTiledImage& mask, CTiledImage& layer, const RECT& area, const BLOCKSOURCE& s)
{
  CTiledImage& src = *s.pLayer;
  const int width = mask.m_nWidth;
  const int tb = layer.m_nBits == 24 ? 3 : 1, sb = src.m_nBits == 24 ? 3 : 1;
  if (tb == 1 && sb == 1 && layer.m_nBits != src.m_nBits)
    return; // an index of one depth means nothing in the other
  const bool blend = s.bBlendable && s.nOpacity != 100;
  const double w = s.bBlendable ? s.nOpacity * 0.01 : 1.0;
  const CRepeatReadThrough through(&src);
  // Three bytes per pixel are reserved in both buffers so that either depth fits.
  std::vector<BYTE> m(static_cast<std::size_t>(width)), row(static_cast<std::size_t>(width) * 3),
    in(static_cast<std::size_t>(width) * 3);
  for (int r = 0; r < mask.m_nHeight; ++r)
  {
    mask.ReadRowSpan(m.data(), r, 0, width);
    if (std::find(m.begin(), m.end(), BYTE{1}) == m.end())
      continue;
    const int y = area.top + r;
    // The offset leads from target to source: with dx = 10, target column 100 takes its pixel from
    // source column 110.
    src.GetRow(area.left + s.dx, y + s.dy, width, in.data(), 0xFF);
    if (tb == sb)
    {
      layer.GetRow(area.left, y, width, row.data(), 0xFF);
      for (int k = 0; k < width; ++k)
      {
        if (m[k] != 1)
          continue;
        BYTE* t = row.data() + static_cast<std::size_t>(k) * tb;
        const BYTE* p = in.data() + static_cast<std::size_t>(k) * tb;
        if (blend)
          for (int c = 0; c < tb; ++c)
            t[c] = Mix(p[c], w, t[c], 1 - w);
        else if (tb == 3)
          std::copy(p, p + 3, t);
        else if (s.abPass[p[0]])
          t[0] = p[0];
      }
      PutMaskedRuns(layer, area.left, y, m.data(), width, row.data(), tb);
      continue;
    }
    // Differing depths: the target row is read clipped, and mask, source and
    // target stay on the same image column.
    int x = area.left, count = width;
    layer.GetRowClipped(&x, y, &count, row.data());
    if (count <= 0)
      continue;
    // If clipping moves x from -5 to 0, skip is 5 and row[0] belongs with m[5] and in[5]. Without
    // it the texture would slide sideways at the layer's edge.
    const int skip = x - area.left;
    for (int k = 0; k < count; ++k)
    {
      const int i = skip + k;
      if (m[i] != 1)
        continue;
      BYTE* t = row.data() + static_cast<std::size_t>(k) * tb;
      if (tb == 3)
      {
        const BYTE index = in[i];
        if (!s.abPass[index])
        {
          // Clearing the mask entry makes PutMaskedRuns leave out this pixel, so a filtered index
          // never touches the layer.
          m[i] = 0;
          continue;
        }
        const RGBQUAD& q = src.m_pPalette[index];
        const BYTE p[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
        for (int c = 0; c < 3; ++c)
          t[c] = blend ? Mix(p[c], w, t[c], 1 - w) : p[c];
      }
      else
      {
        // A 24-bit source has no index to look up in the pass table; each pixel is reduced to the
        // third HSL component instead.
        const BYTE* p = in.data() + static_cast<std::size_t>(i) * 3;
        int hsl[3];
        RgbToHsl(static_cast<COLORREF>(p[0] | p[1] << 8 | p[2] << 16), hsl);
        t[0] = blend ? Mix(hsl[2], w, t[0], 1 - w) : static_cast<BYTE>(hsl[2]);
      }
    }
    PutMaskedRuns(layer, x, y, m.data() + skip, count, row.data(), tb);
  }
}

// Switches the document's selection off for the mask drawing and back on.
class CRegionOff
{
public:
  // SetRegionValid hands back the earlier state, so switching off and remembering happen in one
  // call.
  CRegionOff() : m_bSaved(g_paintContext.SetRegionValid(FALSE)) {}
  ~CRegionOff() { g_paintContext.SetRegionValid(m_bSaved); }
  CRegionOff(const CRegionOff&) = delete;
  CRegionOff& operator=(const CRegionOff&) = delete;

private:
  BOOL m_bSaved;
};
} // namespace

void BuildBlockFilter(int mode, const std::vector<int>& colours, BYTE pass[256])
{
  const bool with = mode == 0;
  // With colours 3 and 7, mode 0 starts from all zeros and sets those two to 1, while mode 1
  // starts from all ones and clears them. Numbers outside 0 to 255 are skipped, as they would
  // write past the table.
  std::fill(pass, pass + 256, BYTE{colours.empty() || !with ? BYTE{1} : BYTE{0}});
  if (colours.empty())
    return;
  for (int c : colours)
    if (c >= 0 && c < 256)
      pass[c] = with ? 1 : 0;
}

void CompositeMask(CTiledImage& mask, CTiledImage& layer, const RECT& area, int colour, const BLOCKSOURCE& source)
{
  if (source.pLayer)
    CompositeLayer(mask, layer, area, source);
  else
    CompositeColour(mask, layer, area, colour, source);
}

void DrawBlockIntoMask(CTiledImage& mask, POINT corner, const BLOCKSHAPE& shape, int inset, int value)
{
  // The corner is the bottom-right one. With w = 30, a corner at x = 100 and inset 2, the block
  // covers columns 72 to 97.
  const int x = static_cast<int>(corner.x), y = static_cast<int>(corner.y), i = inset;
  if (shape.bEllipse)
    g_paintContext.FillEllipse(&mask, value, x - shape.w + i, y - shape.h + i, x - i, y - i);
  else
    g_paintContext.FillRect(&mask, value, x - shape.w + i, y - shape.h + i, x - i, y - i);
}

RECT CommitBlocks(const POINT* stamps, int count, const BLOCKSHAPE& shape, CTiledImage& layer,
                  const BLOCKSOURCE& source)
{
  RECT area = {0, 0, 0, 0};
  if (count <= 0)
    return area;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // This call also fills in area, which sizes the mask and anchors every later coordinate, so it
  // has to come first.
  undo.SavePolygonAreaEx(stamps, count, shape.w, shape.h, 0, 0, &area);
  undo.EndStep();
  const CAppState& app = AppState();
  const bool rgb = layer.m_nBits == 24;
  try
  {
    CTiledImage mask;
    const int aw = static_cast<int>(area.right - area.left), ah = static_cast<int>(area.bottom - area.top);
    mask.Create(aw, ah, 8, 0);
    const auto local = [&](POINT p) { return POINT{p.x - area.left, p.y - area.top}; };
    if (shape.bFill)
    {
      // With an outline the fill stops short of the ring, so a translucent ring is not mixed over
      // fill colour.
      const int inset = shape.bOutline ? shape.nPen : 0;
      {
        // The inner scope ends before CompositeMask runs, because the layer itself must be painted
        // with the selection back in force.
        const CRegionOff off;
        for (int k = 0; k < count; ++k)
          DrawBlockIntoMask(mask, local(stamps[k]), shape, inset, 1);
      }
      CompositeMask(mask, layer, area, rgb ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex, source);
    }
    if (shape.bOutline)
    {
      // The fill's ones have to go first, or the fill would be painted again in the background
      // colour.
      for (int r = 0; r < ah; ++r)
        mask.FillRowSpan(0, r, 0, aw);
      {
        // A drag adds no stamps while the outline is on: the ring is the
        // first block's.
        const CRegionOff off;
        DrawBlockIntoMask(mask, local(stamps[0]), shape, 0, 1);
        // Zeroing the inner block leaves a border nPen wide: a 30 by 30 block with pen 2 loses its
        // inner 26 by 26.
        DrawBlockIntoMask(mask, local(stamps[0]), shape, shape.nPen, 0);
      }
      CompositeMask(mask, layer, area, rgb ? static_cast<int>(app.m_crBackColor) : app.m_nBackIndex, source);
    }
  }
  catch (...)
  {
    // The mask is gone by now; the step was closed before any pixel changed.
    ReportCaughtException();
  }
  return area;
}

// Three cells over 100 pixels start at 0, 33 and 66 and return right ends of 34, 67 and 101. The
// product is taken in 64 bits so that it cannot overflow, and a count of 0 is treated as 1 to
// avoid dividing by zero.
void BlockStripCell(int k, int count, int width, int* left, int* right)
{
  const long long n = std::max(count, 1);
  *left = static_cast<int>(k * static_cast<long long>(width) / n);
  *right = static_cast<int>((k + 1) * static_cast<long long>(width) / n) + 1;
}

// Inverts BlockStripCell's rounding. For 3 cells over 100 pixels, x = 32 gives 98 / 100 = 0 and x
// = 33 gives 101 / 100 = 1, matching the border at 33.
int BlockStripHit(int x, int width, int count)
{
  if (count <= 0 || width <= 0 || x < 0 || x >= width)
    return -1;
  // The cell whose [left, right - 1) holds x: left(k) <= x < left(k + 1).
  return static_cast<int>(((x + 1) * static_cast<long long>(count) - 1) / width);
}
