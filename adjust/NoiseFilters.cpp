#include "adjust/NoiseFilters.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr int kBackground = 255;

// The source picture copied out, so that every window sees the picture as
// it was before the pass.
std::vector<BYTE> CopyPicture(const BYTE* pixels, int width, int height, int rowBytes)
{
  std::vector<BYTE> src(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(src.data() + size_t(y) * size_t(width), pixels + size_t(y) * size_t(rowBytes), size_t(width));
  return src;
}

// Box statistics of the (2n+1) x (2n+1) windows of one row, clipped to the
// picture: the white pixels, the sum and the pixel count of each window.
// Column totals over the window's rows are kept from row to row, so a row
// costs a few operations per pixel whatever n is.
class CBoxRows
{
public:
  CBoxRows(const std::vector<BYTE>& src, int width, int height, int n)
    : m_src(src), m_w(width), m_h(height), m_n(n), m_colWhite(size_t(width)), m_colSum(size_t(width)),
      white(size_t(width)), sum(size_t(width)), count(size_t(width))
  {
    for (int y = 0; y <= std::min(n, height - 1); ++y)
      AddRow(y, 1);
  }

  // The windows of row y; rows must come in order from 0.
  void Row(int y)
  {
    if (y > 0)
    {
      if (y - m_n - 1 >= 0)
        AddRow(y - m_n - 1, -1);
      if (y + m_n < m_h)
        AddRow(y + m_n, 1);
    }
    const int rows = std::min(y + m_n, m_h - 1) - std::max(y - m_n, 0) + 1;
    int w = 0, s = 0;
    const int right0 = std::min(m_n, m_w - 1);
    for (int x = 0; x <= right0; ++x)
    {
      w += m_colWhite[size_t(x)];
      s += m_colSum[size_t(x)];
    }
    for (int x = 0; x < m_w; ++x)
    {
      if (x > 0)
      {
        if (x + m_n < m_w)
        {
          w += m_colWhite[size_t(x + m_n)];
          s += m_colSum[size_t(x + m_n)];
        }
        if (x - m_n - 1 >= 0)
        {
          w -= m_colWhite[size_t(x - m_n - 1)];
          s -= m_colSum[size_t(x - m_n - 1)];
        }
      }
      white[size_t(x)] = w;
      sum[size_t(x)] = s;
      count[size_t(x)] = rows * (std::min(x + m_n, m_w - 1) - std::max(x - m_n, 0) + 1);
    }
  }

private:
  void AddRow(int y, int sign)
  {
    const BYTE* row = m_src.data() + size_t(y) * size_t(m_w);
    for (int x = 0; x < m_w; ++x)
    {
      m_colWhite[size_t(x)] += sign * (row[x] == kBackground ? 1 : 0);
      m_colSum[size_t(x)] += sign * row[x];
    }
  }

  const std::vector<BYTE>& m_src;
  int m_w, m_h, m_n;
  std::vector<int> m_colWhite, m_colSum;

public:
  std::vector<int> white, sum, count;
};

void StepPreview(CTimedProgressCtrl* progress, int position)
{
  if (progress)
    progress->Step(position); // previews are not cancellable
}

} // namespace

NOISETHRESHOLDS DeleteNoiseThresholds(int mode)
{
  mode = std::clamp(mode, 1, 10);
  const int n = mode <= 3 ? 1 : mode - 3;
  const int area = (2 * n + 1) * (2 * n + 1);
  if (mode <= 3)
    return {n, area - mode - 1, mode + 1};
  return {n, area / 2, area / 2};
}

int BlurThreshold(int mode)
{
  const int n = std::clamp(mode, 1, 10);
  return (2 * n + 1) * (2 * n + 1) / 3;
}

void DeleteNoisePicture(BYTE* pixels, int width, int height, int rowBytes, int mode, BOOL average,
                        CTimedProgressCtrl* progress)
{
  if (!pixels || width <= 0 || height <= 0)
    return;
  const NOISETHRESHOLDS t = DeleteNoiseThresholds(mode);
  const int n = t.n;
  const std::vector<BYTE> src = CopyPicture(pixels, width, height, rowBytes);
  CBoxRows box(src, width, height, n);
  // Without Average: the largest non-background value of every column over
  // the window's rows (-1 for none), then across the window's columns.
  std::vector<int> colMax(average ? 0 : size_t(width));
  for (int y = 0; y < height; ++y)
  {
    StepPreview(progress, y);
    box.Row(y);
    const int r0 = std::max(y - n, 0), r1 = std::min(y + n, height - 1);
    if (!average)
      for (int x = 0; x < width; ++x)
      {
        int m = -1;
        for (int r = r0; r <= r1; ++r)
        {
          const int v = src[size_t(r) * size_t(width) + size_t(x)];
          if (v != kBackground)
            m = std::max(m, v);
        }
        colMax[size_t(x)] = m;
      }
    const BYTE* in = src.data() + size_t(y) * size_t(width);
    BYTE* out = pixels + size_t(y) * size_t(rowBytes);
    for (int x = 0; x < width; ++x)
    {
      const int white = box.white[size_t(x)];
      const int p = in[x];
      int v = p;
      if (white > t.high)
        v = kBackground;
      else if (p == kBackground && white < t.low)
      {
        const int others = box.count[size_t(x)] - white;
        if (others > 0)
        {
          if (average)
            v = (box.sum[size_t(x)] - kBackground * white) / others;
          else
          {
            int m = -1;
            for (int c = std::max(x - n, 0); c <= std::min(x + n, width - 1); ++c)
              m = std::max(m, colMax[size_t(c)]);
            v = m;
          }
        }
      }
      out[x] = BYTE(v);
    }
  }
}

void BlurPicture(BYTE* pixels, int width, int height, int rowBytes, int mode, BOOL outline,
                 CTimedProgressCtrl* progress)
{
  if (!pixels || width <= 0 || height <= 0)
    return;
  const int n = std::clamp(mode, 1, 10);
  const int T = BlurThreshold(n);
  const std::vector<BYTE> src = CopyPicture(pixels, width, height, rowBytes);
  CBoxRows box(src, width, height, n);
  for (int y = 0; y < height; ++y)
  {
    StepPreview(progress, y);
    box.Row(y);
    const BYTE* in = src.data() + size_t(y) * size_t(width);
    BYTE* out = pixels + size_t(y) * size_t(rowBytes);
    for (int x = 0; x < width; ++x)
    {
      const int k = box.white[size_t(x)];
      const int p = in[x];
      int v = p;
      if (p != kBackground || k <= T)
      {
        if (!outline || k > 0)
          v = box.sum[size_t(x)] / box.count[size_t(x)];
      }
      out[x] = BYTE(v);
    }
  }
}

void SeamColorPicture(BYTE* pixels, int width, int height, int rowBytes, int size, BOOL soft,
                      CTimedProgressCtrl* progress)
{
  if (!pixels || width <= 0 || height <= 0 || size <= 0)
    return;
  const size_t W = size_t(width);
  std::vector<BYTE> src = CopyPicture(pixels, width, height, rowBytes);
  std::vector<BYTE> dst(src.size());
  // The rows above, at and below the current one as the values that count
  // (white and 0 both read as 0, so the largest is the one taken), each
  // with a 0 on either side for the picture's edges; and their column
  // maxima, and the largest value of each pixel's neighbourhood. Every
  // step but the fading is a plain byte loop that runs in vectors.
  std::vector<BYTE> rows(3 * (W + 2)), columns(W + 2), neighbours(W);
  BYTE* ring[3] = {rows.data(), rows.data() + W + 2, rows.data() + 2 * (W + 2)};
  auto countable = [&](BYTE* out, int y) {
    if (y < 0 || y >= height)
    {
      std::memset(out, 0, W + 2);
      return;
    }
    const BYTE* in = src.data() + size_t(y) * W;
    out[0] = out[W + 1] = 0;
    for (size_t x = 0; x < W; ++x)
      out[x + 1] = in[x] == kBackground ? 0 : in[x];
  };
  for (int pass = 0; pass < size; ++pass)
  {
    const bool square = pass % 2 == 1;
    const int divisor = std::max(size - pass, 2);
    BYTE faded[256];
    for (int m = 0; m < 256; ++m)
      faded[m] = BYTE(std::min(m + (kBackground - m) / divisor, kBackground));
    countable(ring[0], -1);
    countable(ring[1], 0);
    bool changed = false;
    for (int y = 0; y < height; ++y)
    {
      StepPreview(progress, pass * height + y);
      countable(ring[2], y + 1);
      const BYTE* __restrict up = ring[0];
      const BYTE* __restrict mid = ring[1];
      const BYTE* __restrict down = ring[2];
      BYTE* __restrict column = columns.data();
      column[0] = column[W + 1] = 0;
      for (size_t x = 1; x <= W; ++x)
        column[x] = std::max(std::max(up[x], mid[x]), down[x]);
      // The plus shape is the column at x with the row's neighbours; the
      // square the columns at x - 1, x and x + 1. The pixel's own value
      // takes part too: it matters only when white, and white counts 0.
      BYTE* __restrict largest = neighbours.data();
      if (square)
      {
        // Three neighbouring columns read through their own pointers: as
        // one array the compiler carries the values from step to step and
        // keeps the loop out of vectors.
        const BYTE* left = column;
        const BYTE* centre = column + 1;
        const BYTE* right = column + 2;
        for (size_t x = 0; x < W; ++x)
        {
          const BYTE a = left[x], b = centre[x], c = right[x];
          const BYTE ab = a > b ? a : b;
          largest[x] = ab > c ? ab : c;
        }
      }
      else
        for (size_t x = 0; x < W; ++x)
          largest[x] = std::max(std::max(mid[x], mid[x + 2]), column[x + 1]);
      const BYTE* __restrict in = src.data() + size_t(y) * W;
      BYTE* __restrict out = dst.data() + size_t(y) * W;
      BYTE differs = 0;
      for (size_t x = 0; x < W; ++x)
      {
        const BYTE p = in[x], m = largest[x];
        const BYTE v = p == kBackground && m != 0 ? m : p;
        differs |= BYTE(v ^ p);
        out[x] = v;
      }
      changed = changed || differs != 0;
      if (soft && differs != 0)
      {
        // The pixels that grew, the only ones that differ from the source,
        // fade towards white: found a word at a time, as a pass grows few.
        size_t x = 0;
        for (; x + 8 <= W; x += 8)
        {
          std::uint64_t was, now;
          std::memcpy(&was, in + x, 8);
          std::memcpy(&now, out + x, 8);
          if (was != now)
            for (size_t k = x; k < x + 8; ++k)
              if (out[k] != in[k])
                out[k] = faded[out[k]];
        }
        for (; x < W; ++x)
          if (out[x] != in[x])
            out[x] = faded[out[x]];
      }
      BYTE* oldest = ring[0];
      ring[0] = ring[1];
      ring[1] = ring[2];
      ring[2] = oldest;
    }
    src.swap(dst);
    // After a square pass that changed nothing no white pixel has a value
    // beside it, so no later pass can change anything.
    if (square && !changed)
      break;
  }
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + size_t(y) * size_t(rowBytes), src.data() + size_t(y) * W, W);
}

// --- The tools --------------------------------------------------------------------

CDeleteNoiseTool::CDeleteNoiseTool() : CFilterFrameTool(kCommand)
{
  CreateDialog("CDeleteNoiseDlg");
}

int CDeleteNoiseTool::Margin() const
{
  return DeleteNoiseThresholds(m_settings.nMode).n;
}

void CDeleteNoiseTool::RunFilter(BYTE* pixels, int width, int height, int rowBytes,
                                 CTimedProgressCtrl* progress) const
{
  DeleteNoisePicture(pixels, width, height, rowBytes, m_settings.nMode, m_settings.bAverage, progress);
}

CBlurTool::CBlurTool() : CFilterFrameTool(kCommand)
{
  CreateDialog("CBlurDlg");
}

void CBlurTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int, int, int,
                              int)
{
  if (view != m_pView || !image || image->m_nBits != 8 || image != g_paintContext.GetActiveImage(nullptr))
    return;
  m_pLayer = image;
  if (m_settings.bPreview)
    DrawPreview(view, info, bits);
}

int CBlurTool::Margin() const
{
  return std::clamp(m_settings.nMode, 1, 10);
}

void CBlurTool::RunFilter(BYTE* pixels, int width, int height, int rowBytes, CTimedProgressCtrl* progress) const
{
  BlurPicture(pixels, width, height, rowBytes, m_settings.nMode, m_settings.bOutline, progress);
}

CSeamColorTool::CSeamColorTool() : CFilterFrameTool(kCommand)
{
  CreateDialog("CSeamColorDlg");
}

int CSeamColorTool::Margin() const
{
  return std::clamp(m_settings.nSize, 0, 30);
}

void CSeamColorTool::RunFilter(BYTE* pixels, int width, int height, int rowBytes, CTimedProgressCtrl* progress) const
{
  SeamColorPicture(pixels, width, height, rowBytes, std::clamp(m_settings.nSize, 0, 30), m_settings.bSoft, progress);
}
