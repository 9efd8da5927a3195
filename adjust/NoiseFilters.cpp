#include "adjust/NoiseFilters.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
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
  std::vector<BYTE> src = CopyPicture(pixels, width, height, rowBytes);
  std::vector<BYTE> dst(src.size());
  for (int pass = 0; pass < size; ++pass)
  {
    const bool square = pass % 2 == 1;
    const int divisor = std::max(size - pass, 2);
    for (int y = 0; y < height; ++y)
    {
      StepPreview(progress, pass * height + y);
      const BYTE* above = y > 0 ? src.data() + size_t(y - 1) * size_t(width) : nullptr;
      const BYTE* row = src.data() + size_t(y) * size_t(width);
      const BYTE* below = y + 1 < height ? src.data() + size_t(y + 1) * size_t(width) : nullptr;
      BYTE* out = dst.data() + size_t(y) * size_t(width);
      for (int x = 0; x < width; ++x)
      {
        const int p = row[x];
        out[x] = BYTE(p);
        if (p != kBackground)
          continue;
        // Only values above 0 that are not the background count.
        int m = 0;
        auto look = [&m](int v) {
          if (v != kBackground && v > m)
            m = v;
        };
        const bool hasLeft = x > 0, hasRight = x + 1 < width;
        if (hasLeft)
          look(row[x - 1]);
        if (hasRight)
          look(row[x + 1]);
        if (above)
        {
          look(above[x]);
          if (square && hasLeft)
            look(above[x - 1]);
          if (square && hasRight)
            look(above[x + 1]);
        }
        if (below)
        {
          look(below[x]);
          if (square && hasLeft)
            look(below[x - 1]);
          if (square && hasRight)
            look(below[x + 1]);
        }
        if (m == 0)
          continue;
        out[x] = BYTE(soft ? std::min(m + (kBackground - m) / divisor, kBackground) : m);
      }
    }
    src.swap(dst);
  }
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + size_t(y) * size_t(rowBytes), src.data() + size_t(y) * size_t(width), size_t(width));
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
