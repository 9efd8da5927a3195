// Band rendering: source windows, colour conversion, ink limit, separation
// into job channels and replication to dots (contract in BandRender.h).
#include "rip/BandRender.h"

#include "rip/PrintSourceCache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// Extents of the item's source in print orientation.
struct ROTATEDEXTENT
{
  int nAcross;
  int nAlong;
};

bool IsQuarterTurn(int rotation)
{
  return rotation == 90 || rotation == 270;
}

ROTATEDEXTENT RotatedExtent(const BANDITEM& item)
{
  int w = item.x1 - item.x0 + 1, h = item.y1 - item.y0 + 1;
  return IsQuarterTurn(item.nRotation) ? ROTATEDEXTENT{h, w} : ROTATEDEXTENT{w, h};
}

// The rotated-source row item row k shows (nearest neighbour; 64-bit, since
// rows x extent passes 2^31 on long prints).
int SourceRowOf(int k, int along, int length)
{
  return static_cast<int>(static_cast<std::int64_t>(k) * along / length);
}

// True when rotated-source rows run from the far end of the source rectangle:
// 180 (rows from the bottom), 270 and mirrored 90 (columns from the right).
bool AlongFromFarEnd(const BANDITEM& item)
{
  switch (item.nRotation)
  {
  case 180:
    return true;
  case 90:
    return item.bMirror != FALSE;
  case 270:
    return item.bMirror == FALSE;
  default:
    return false;
  }
}

// Lays one channel of a converted row across its dots when every pixel has
// at least one: pixel j (its byte at src[j x step]) fills columns bounds[j]
// .. bounds[j + 1] - 1 of out. A run of up to eight dots takes one 8-byte
// store that may reach into the runs after it, which are laid later, left
// to right; only the runs within eight dots of the end are laid byte by
// byte, so nothing is written past bounds[runs].
void SpreadRuns(const BYTE* src, int step, const int* bounds, int runs, BYTE* out)
{
  const int end = bounds[runs];
  int j = 0;
  for (; j < runs && bounds[j] + 8 <= end; ++j, src += step)
  {
    const int a = bounds[j], n = bounds[j + 1] - a;
    if (n <= 8)
    {
      const std::uint64_t v = *src * std::uint64_t{0x0101010101010101};
      std::memcpy(out + a, &v, sizeof v);
    }
    else
      std::memset(out + a, *src, static_cast<std::size_t>(n));
  }
  for (; j < runs; ++j, src += step)
    std::memset(out + bounds[j], *src, static_cast<std::size_t>(bounds[j + 1] - bounds[j]));
}

} // namespace

BANDWINDOW MapBandToSource(const BANDITEM& item, int start, int end)
{
  ROTATEDEXTENT extent = RotatedExtent(item);
  int lr = std::max(1, item.nLength);
  int k0 = std::clamp(start - item.nY, 0, lr - 1);
  int k1 = std::clamp(end - item.nY, 0, lr - 1);
  int s0 = SourceRowOf(k0, extent.nAlong, lr);
  int s1 = SourceRowOf(k1, extent.nAlong, lr);

  bool quarter = IsQuarterTurn(item.nRotation);
  int nearEdge = quarter ? item.x0 : item.y0;
  int farEdge = quarter ? item.x1 : item.y1;
  int a0, a1; // the along range in source coordinates
  if (AlongFromFarEnd(item))
  {
    a0 = farEdge - s1;
    a1 = farEdge - s0;
  }
  else
  {
    a0 = nearEdge + s0;
    a1 = nearEdge + s1;
  }
  BANDWINDOW window;
  if (quarter)
    window = {a0, item.y0, a1, item.y1};
  else
    window = {item.x0, a0, item.x1, a1};
  window.x0 = std::min(item.x1, std::max(0, window.x0));
  window.y0 = std::min(item.y1, std::max(0, window.y0));
  window.x1 = std::min(item.x1, window.x1);
  window.y1 = std::min(item.y1, window.y1);
  return window;
}

void LimitInk(BYTE* pixels, int count, int n, int limit)
{
  for (int i = 0; i < count; ++i, pixels += n)
  {
    int sum = 0;
    for (int c = 0; c < n; ++c)
      sum += pixels[c];
    if (sum > limit)
      for (int c = 0; c < n; ++c)
        pixels[c] = static_cast<BYTE>(pixels[c] * limit / sum);
  }
}

CBandRenderer::CBandRenderer(CPrintSourceCache& cache, const BANDCOLOR& color) : m_cache(cache), m_color(color)
{
}

void CBandRenderer::SetThreads(int threads)
{
  m_nThreads = std::clamp(threads, 1, 64);
}

BOOL CBandRenderer::RenderBand(const std::vector<BANDITEM>& items, int first, int last, int jobLength,
                               const BANDTARGET& target)
{
  if (last >= jobLength)
    last = jobLength - 1;
  for (const BANDITEM& item : items)
  {
    if (item.nLength <= 0 || item.nWidth <= 0 || item.x1 < item.x0 || item.y1 < item.y0)
      continue; // nothing to print, and no file to wait for
    int top = item.nY, bottom = item.nY + item.nLength - 1;
    if (top > last || first > bottom)
      continue;
    int start = std::max(top, first), end = std::min(bottom, last);
    BANDWINDOW window = MapBandToSource(item, start, end);
    const PRINTSOURCE source = item.Source();
    std::unique_ptr<CRawImage> piece = m_cache.GetRows(source, window.x0, window.y0, window.x1, window.y1);
    if (!piece)
      return FALSE;
    if (bottom <= last)
    {
      if (m_release)
        m_release(source);
      else
        m_cache.Release(source);
    }
    if (item.bMirror)
      piece->FlipHorizontal();
    if (item.nRotation != 0)
      piece->Rotate(item.nRotation);
    ConvertAndSeparateRows(*piece, item, window, start, end, target.nLeftOffset + item.nX, start - first, target);
  }
  return TRUE;
}

void CBandRenderer::ConvertAndSeparateRows(const CRawImage& piece, const BANDITEM& item, const BANDWINDOW& window,
                                           int start, int end, int firstColumn, int firstBandRow,
                                           const BANDTARGET& target)
{
  const int m = piece.m_nWidth, rows = piece.m_nHeight;
  if (m <= 0 || rows <= 0 || item.nWidth <= 0 || item.nLength <= 0 || end < start)
    return;

  // Offset of the piece's first row in the rotated source.
  int b;
  if (IsQuarterTurn(item.nRotation))
    b = AlongFromFarEnd(item) ? item.x1 - window.x1 : window.x0 - item.x0;
  else
    b = AlongFromFarEnd(item) ? item.y1 - window.y1 : window.y0 - item.y0;
  const int along = RotatedExtent(item).nAlong;

  // Dot columns the band holds of this item, and the piece pixel of each.
  const int columnBegin = std::max(0, -firstColumn);
  const int columnEnd = std::min(item.nWidth, target.nStride - firstColumn);
  if (columnEnd <= columnBegin)
    return;
  std::vector<int> pixelOf(static_cast<std::size_t>(columnEnd - columnBegin));
  for (int c = columnBegin; c < columnEnd; ++c)
    pixelOf[c - columnBegin] = static_cast<int>(static_cast<std::int64_t>(c) * m / item.nWidth);
  // Enlarged or as it is, every pixel from the first column's to the last
  // column's shows on a run of dots: the channels are laid run by run
  // (bounds: the first column of each run, from columnBegin, and the end),
  // not looked up dot by dot.
  const bool spread = item.nWidth >= m;
  const int firstPixel = pixelOf.front();
  std::vector<int> bounds;
  if (spread)
  {
    bounds.reserve(static_cast<std::size_t>(pixelOf.back() - firstPixel) + 2);
    for (int c = columnBegin; c < columnEnd; ++c)
      if (c == columnBegin || pixelOf[c - columnBegin] != pixelOf[c - columnBegin - 1])
        bounds.push_back(c - columnBegin);
    bounds.push_back(columnEnd - columnBegin);
  }

  // Which job channels this item writes and from which byte of a pixel; the
  // job channels it does not feed are cleared, so the later item wins.
  int channelInk[BAND_MAX_CHANNELS];
  std::fill(std::begin(channelInk), std::end(channelInk), -1);
  for (int i = 0; i < item.nPairs && i < BAND_MAX_ITEM_INKS; ++i)
  {
    int k = item.aPairs[i][0];
    if (k >= 0 && k < target.nChannels && k < BAND_MAX_CHANNELS)
      channelInk[k] = item.aPairs[i][1];
  }

  // Destination rows start..end of the item, in band rows; only rows the
  // band holds are written.
  const int rowBegin = std::max(start, start + (0 - firstBandRow));
  const int rowEnd = std::min(end, start + (target.nRows - 1 - firstBandRow));
  if (rowEnd < rowBegin)
    return;

  auto pieceRowOf = [&](int jobRow) {
    int s = SourceRowOf(jobRow - item.nY, along, item.nLength);
    return std::clamp(s - b, 0, rows - 1);
  };

  // Renders job rows r0..r1: each piece row is converted once per run of
  // rows that show it.
  auto renderRows = [&](int r0, int r1) {
    const int n0 = piece.m_nBytesPerPixel;
    std::vector<BYTE> conversion(static_cast<std::size_t>(m) * std::max(4, n0));
    int r = r0;
    while (r <= r1)
    {
      int p = pieceRowOf(r);
      int runEnd = r;
      while (runEnd < r1 && pieceRowOf(runEnd + 1) == p)
        ++runEnd;

      const BYTE* pixels = piece.m_pBits.get() + static_cast<std::size_t>(p) * m * n0;
      int n = n0;
      if (n == 3 && piece.m_nKind != RAW_KIND_INK && m_color.hRgbToCmyk)
      {
        cmsDoTransform(m_color.hRgbToCmyk, pixels, conversion.data(), static_cast<cmsUInt32Number>(m));
        pixels = conversion.data();
        n = 4;
      }
      else if (n == 4 && piece.m_nKind != RAW_KIND_INK && m_color.hCmykToCmyk)
      {
        cmsDoTransform(m_color.hCmykToCmyk, pixels, conversion.data(), static_cast<cmsUInt32Number>(m));
        pixels = conversion.data();
      }
      if (m_color.bAdjustInk)
      {
        if (pixels != conversion.data())
        {
          std::memcpy(conversion.data(), pixels, static_cast<std::size_t>(m) * n);
          pixels = conversion.data();
        }
        LimitInk(conversion.data(), m, n, m_color.nInkLimit);
      }
      if (m_progress)
        m_progress();

      const int firstRow = firstBandRow + (r - start);
      for (int k = 0; k < target.nChannels && k < BAND_MAX_CHANNELS; ++k)
      {
        if (!target.apChannels[k])
          continue;
        BYTE* row = target.apChannels[k] + static_cast<std::size_t>(firstRow) * target.nStride + firstColumn;
        int ink = channelInk[k];
        if (ink >= 0 && ink < n && spread)
          SpreadRuns(pixels + static_cast<std::size_t>(firstPixel) * n + ink, n, bounds.data(),
                     static_cast<int>(bounds.size()) - 1, row + columnBegin);
        else if (ink >= 0 && ink < n)
          for (int c = columnBegin; c < columnEnd; ++c)
            row[c] = pixels[static_cast<std::size_t>(pixelOf[c - columnBegin]) * n + ink];
        else
          std::memset(row + columnBegin, 0, static_cast<std::size_t>(columnEnd - columnBegin));
        for (int rr = 1; rr <= runEnd - r; ++rr)
          std::memcpy(row + static_cast<std::size_t>(rr) * target.nStride + columnBegin, row + columnBegin,
                      static_cast<std::size_t>(columnEnd - columnBegin));
      }
      r = runEnd + 1;
    }
  };

  const int total = rowEnd - rowBegin + 1;
  const int threads = std::min(m_nThreads, std::max(1, total / 16));
  if (threads <= 1)
  {
    renderRows(rowBegin, rowEnd);
    return;
  }
  // Each thread owns a contiguous run of destination rows and its own
  // scratch; a piece row shown on both sides of a split is converted twice,
  // to the same bytes.
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
  workers.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t)
  {
    int r0 = rowBegin + static_cast<int>(static_cast<std::int64_t>(total) * t / threads);
    int r1 = rowBegin + static_cast<int>(static_cast<std::int64_t>(total) * (t + 1) / threads) - 1;
    auto run = [&, t, r0, r1] {
      try
      {
        renderRows(r0, r1);
      }
      catch (...)
      {
        failures[static_cast<std::size_t>(t)] = std::current_exception();
      }
    };
    try
    {
      workers.emplace_back(run);
    }
    catch (const std::system_error&)
    {
      run(); // no thread to be had: this share on the calling thread
    }
  }
  for (std::thread& worker : workers)
    worker.join();
  for (const std::exception_ptr& failure : failures)
    if (failure)
      std::rethrow_exception(failure);
}
