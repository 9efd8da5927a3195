/*
 * Splits a 24-bit image by hue. CSpectrumRule turns a pixel into at most two ramp indices and the
 * colour those inks make together, and the preview, the layers and the files take their results
 * from it through a cache. A run sorts the ranges, builds the rule and fills the layers while only
 * reading the source; a second pass with the same rule and cache then takes the inks out of the
 * source, after the last step that can be stopped by Esc. The rest edits the dialog's range list,
 * maps its markers to and from pixels and counts an image's hues.
 */
#include "separation/HueBandSeparate.h"

#include "fileio/ImageFile.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "separation/PixelConvert.h"
#include "separation/SeparationCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

double SpectrumChroma(int s, int l)
{
  // Chroma peaks at mid lightness and falls to 0 at black and white: s = 255 gives about 253 at l
  // = 127 and at l = 128.
  return l < 128 ? s * l / 128.0 : s * (255 - l) / 128.0;
}

void BuildSpectrumRamp(const SpectrumRange& range, RGBQUAD ramp[256])
{
  const int L = range.lightness;
  int v[256];
  for (int i = 0; i < 256; ++i)
  {
    // For L = 100, entry 51 has lightness (25500 + 155 * 51) / 255 = 131.
    v[i] = (255 * L + (255 - L) * i) / 255;
    BYTE bgr[3];
    PageHslToBytes(range.hue % 360, range.saturation, v[i], bgr);
    ramp[i] = {bgr[0], bgr[1], bgr[2], 0};
  }
  // V only grows with i, so the largest i <= t with V(i) <= t is found by
  // walking one index down from t.
  int i = 255;
  for (int t = 255; t >= 0; --t)
  {
    i = std::min(i, t);
    while (i > 0 && v[i] > t)
      --i;
    // For L = 100, entry 131 holds 52, because V(52) is 131 and V(53) is 132. Entries below 100
    // hold 0, so an ink darker than the range can print gets the plain range colour.
    ramp[t].rgbReserved = static_cast<BYTE>(v[i] <= t ? i : 0);
  }
}

void SortSpectrumRanges(SpectrumRange* ranges, int count)
{
  // Stable, so ranges equal in both hue and saturation keep the caller's order, and with it their
  // layer and file numbers.
  std::stable_sort(ranges, ranges + count, [](const SpectrumRange& a, const SpectrumRange& b) {
    return a.hue != b.hue ? a.hue < b.hue : a.saturation < b.saturation;
  });
}

// Copies the ranges, so later edits of the caller's list don't affect a rule already built. The
// ramps cover the real ranges only; the extra slots added below have none.
CSpectrumRule::CSpectrumRule(const SpectrumRange* ranges, int count)
    : m_nCount(count), m_aRanges(ranges, ranges + count), m_ramps(static_cast<size_t>(count))
{
  for (int i = 0; i < count; ++i)
  {
    m_ramps[static_cast<size_t>(i)].resize(256);
    BuildSpectrumRamp(m_aRanges[static_cast<size_t>(i)], m_ramps[static_cast<size_t>(i)].data());
  }
  // The wrap-around slots: the first two ranges once more, a turn further.
  for (int k = 0; k < 2; ++k)
  {
    // With a single range, both slots repeat it.
    SpectrumRange wrap = m_aRanges[static_cast<size_t>(std::min(k, count - 1))];
    wrap.hue += 360;
    m_aRanges.push_back(wrap);
  }
}

int CSpectrumRule::Shares(int h, int s, int l, SPECTRUMSHARE out[2]) const
{
  const int darkness = 255 - l;
  // A lone range has no neighbour to share with, so its ink falls off with the distance in the
  // chroma plane and, squared, with the difference in saturation. An identical colour gives f = 1
  // and its whole darkness; opposite hues of chroma 200 lie 400 apart, which makes b negative and
  // yields no ink.
  if (m_nCount == 1)
  {
    const SpectrumRange& r = m_aRanges[0];
    if (!r.enabled)
      return 0;
    constexpr double rad = std::numbers::pi / 180.0;
    const double cp = SpectrumChroma(s, l), cr = SpectrumChroma(r.saturation, r.lightness);
    const double dx = cp * std::cos(h * rad) - cr * std::cos(r.hue * rad);
    const double dy = cp * std::sin(h * rad) - cr * std::sin(r.hue * rad);
    const double a = 1.0 - std::abs(s - r.saturation) / 255.0;
    const double b = 1.0 - std::sqrt(dx * dx + dy * dy) / 255.0;
    const double f = a * a * b;
    if (f <= 0)
      return 0;
    out[0] = {0, static_cast<int>(std::lround(f * darkness))};
    return 1;
  }
  // Hues below the first range belong to the gap that crosses 0. With ranges at 30 and 300, hue 10
  // becomes 370 and falls between 300 and the wrapped 390.
  const int hue = h < m_aRanges[0].hue ? h + 360 : h;
  for (int i = 0; i < m_nCount; ++i)
  {
    const int lo = m_aRanges[static_cast<size_t>(i)].hue, hi = m_aRanges[static_cast<size_t>(i) + 1].hue;
    // The interval between two ranges of equal hue is empty and passed over. The first of them
    // takes ink from the hues below, the last from the hue itself and those above.
    if (hue < lo || hue >= hi)
      continue;
    int n = 0;
    if (hue == lo)
    {
      // A disabled range still bounds its neighbours. Its share isn't passed on to them, so that
      // darkness stays in the source.
      if (m_aRanges[static_cast<size_t>(i)].enabled)
        out[n++] = {i, darkness};
      return n;
    }
    // The quotient first, then the product, each truncated: the order shows
    // in the last digit (22 x 15 / 22 is 15, but 15 / 22 x 22 is 14.99...).
    const double d1 = hue - lo, d2 = hi - hue;
    // Leads from the wrap-around slot back to range 0, which has the ramp and the layer.
    const int next = (i + 1) % m_nCount;
    // The nearer range gets more: hue 370 between 300 and 390 gives d1 = 70 and d2 = 20, so range
    // 300 takes two ninths of the darkness and range 30 seven ninths.
    if (m_aRanges[static_cast<size_t>(i)].enabled)
      out[n++] = {i, static_cast<int>(d2 / (d1 + d2) * darkness)};
    if (m_aRanges[static_cast<size_t>(next)].enabled)
      out[n++] = {next, static_cast<int>(d1 / (d1 + d2) * darkness)};
    return n;
  }
  return 0;
}

int CSpectrumRule::Apply(const BYTE* bgr, SPECTRUMSHARE out[2], BYTE combined[3]) const
{
  int hsl[3];
  PageHslFast(bgr, hsl);
  const int n = Shares(hsl[0], hsl[1], hsl[2], out);
  // Starts from white paper, from which each ink takes its distance to white: blue values of 200
  // and 180 leave 255 - 55 - 75 = 125.
  int sum[3] = {255, 255, 255};
  for (int k = 0; k < n; ++k)
  {
    const BYTE index = IndexOf(out[k].range, out[k].ink);
    // From here on the ink field holds a ramp index, which the layers store as the pixel.
    out[k].ink = index;
    const RGBQUAD& e = Ramp(out[k].range)[index];
    sum[0] += e.rgbBlue - 255;
    sum[1] += e.rgbGreen - 255;
    sum[2] += e.rgbRed - 255;
  }
  // Two inks may together pass 255 in a channel: the paper cannot get darker
  // than black, so the channel stops at 0 rather than wrapping.
  for (int c = 0; c < 3; ++c)
    combined[c] = static_cast<BYTE>(std::max(0, sum[c]));
  return n;
}

namespace {

// The combined colours of the colours met last, so that flat areas convert
// each colour once.
class CSpectrumCache
{
public:
  // Keeps only a reference to the rule, so the rule must outlive the cache.
  explicit CSpectrumCache(const CSpectrumRule& rule) : m_rule(rule), m_entries(size_t{1} << kBits) {}
  struct ENTRY
  {
    DWORD colour = 0xFFFFFFFF;
    int count = 0;
    SPECTRUMSHARE share[2] = {};
    BYTE combined[3] = {};
  };
  // The entry returned holds only until another colour falls into the same slot, so use it before
  // the next call.
  const ENTRY& Get(const BYTE* bgr)
  {
    const DWORD v = StoredPixelOf(bgr);
    // The top 14 bits of the product choose one of 16384 slots. The cast keeps the product to 32
    // bits, without which the shift could give an index past the table. Colours that share a slot
    // replace each other, which costs time but doesn't change the result.
    ENTRY& e = m_entries[static_cast<uint32_t>(v * 0x9E3779B1u) >> (32 - kBits)];
    if (e.colour != v)
    {
      e.colour = v;
      e.count = m_rule.Apply(bgr, e.share, e.combined);
    }
    return e;
  }

private:
  static constexpr int kBits = 14;
  const CSpectrumRule& m_rule;
  std::vector<ENTRY> m_entries;
};

// Walks img in blocks of one tile, block row by block row; the progress,
// when given, is stepped at each block row's first row (Esc throws).
template <class Body>
void WalkBlocks(const CTiledImage& img, CTimedProgressCtrl* progress, Body&& body)
{
  const int tileW = SourceBlockWidth(img), tileH = SourceBlockHeight(img);
  for (int y = 0; y < img.m_nHeight; y += tileH)
  {
    if (progress != nullptr)
      StepOrBreak(*progress, y);
    // The last blocks are cut to the image: with tiles 256 high, an image of 600 rows ends in a
    // block of 88.
    const int h = std::min(tileH, img.m_nHeight - y);
    for (int x = 0; x < img.m_nWidth; x += tileW)
      body(x, y, std::min(tileW, img.m_nWidth - x), h);
  }
}

} // namespace

void SpectrumPreview(const SpectrumRange* ranges, int count, const BITMAPINFOHEADER& header, BYTE* bits)
{
  if (count < 1 || count > kSpectrumMaxRanges || header.biBitCount != 24 || bits == nullptr)
    return;
  // Sorts a copy, so that the caller's order and its indices stay as they are while previewing.
  std::vector<SpectrumRange> sorted(ranges, ranges + count);
  SortSpectrumRanges(sorted.data(), count);
  const CSpectrumRule rule(sorted.data(), count);
  CSpectrumCache cache(rule);
  const int stride = DibStride(header), rows = DibRows(header);
  for (int y = 0; y < rows; ++y)
  {
    // Rows are stride bytes apart, padding included, so each row's start is computed rather than
    // carried on from the end of the last one.
    BYTE* p = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < header.biWidth; ++x, p += 3)
      std::memcpy(p, cache.Get(p).combined, 3);
  }
}

namespace {

// The layers of a run over src, the source untouched: Esc throws and nothing
// is kept.
SpectrumLayers MakeSpectrumLayers(CTiledImage& src, const CSpectrumRule& rule, CSpectrumCache& cache)
{
  SpectrumLayers layers;
  const int count = rule.Count();
  for (int i = 0; i < count; ++i)
  {
    const SpectrumRange& range = rule.Range(i);
    if (!range.enabled)
    {
      // An empty slot keeps layer i matched to range i, which the plane offsets below rely on.
      layers.emplace_back();
      continue;
    }
    auto layer = NewSeparatedLayer(src, 8);
    // Takes the fourth bytes along, so the palette carries the index map as well as the colours.
    std::memcpy(layer->m_pPalette, rule.Ramp(i), 256 * sizeof(RGBQUAD));
    MarkGradedLayer(layer.get(), RGB(range.colour[2], range.colour[1], range.colour[0]));
    layers.push_back(std::move(layer));
  }
  std::vector<BYTE> in, out;
  CTimedProgressCtrl progress(src.m_nHeight, "Separate");
  WalkBlocks(src, &progress, [&](int x, int y, int w, int h) {
    const size_t pixels = static_cast<size_t>(w) * h;
    in.resize(pixels * 3 + 1);
    src.GetRect(x, y, w, h, in.data(), 0xFFFFFF);
    // One plane per range, disabled ones included, filled with 255 (white) so that pixels a range
    // doesn't touch stay blank. A pixel of range k lies at k * pixels + at. With 360 ranges, a
    // block of 256 x 256 needs about 23.6 million bytes.
    out.assign(pixels * static_cast<size_t>(count), 255);
    for (int row = 0; row < h; ++row)
    {
      // Stepped on every row as well as every block row, so that Esc is noticed inside a tall
      // block.
      StepOrBreak(progress, y + row);
      const BYTE* p = in.data() + static_cast<size_t>(row) * w * 3;
      for (int col = 0; col < w; ++col, p += 3)
      {
        const auto& e = cache.Get(p);
        const size_t at = static_cast<size_t>(row) * w + col;
        for (int k = 0; k < e.count; ++k)
          out[static_cast<size_t>(e.share[k].range) * pixels + at] = static_cast<BYTE>(e.share[k].ink);
      }
    }
    for (int i = 0; i < count; ++i)
      if (layers[static_cast<size_t>(i)])
        layers[static_cast<size_t>(i)]->PutRect(x, y, w, h, out.data() + static_cast<size_t>(i) * pixels);
  });
  return layers;
}

// The residual into the source, once the run can no longer stop.
void ApplySpectrumResidual(CTiledImage& src, CSpectrumCache& cache)
{
  std::vector<BYTE> in;
  // No progress is passed, so Esc can't interrupt the walk and leave the source half changed.
  WalkBlocks(src, nullptr, [&](int x, int y, int w, int h) {
    const size_t pixels = static_cast<size_t>(w) * h;
    in.resize(pixels * 3 + 1);
    src.GetRect(x, y, w, h, in.data(), 0xFFFFFF);
    BYTE* p = in.data();
    // A channel of 100 whose inks combine to 130 becomes 100 + 255 - 130 = 225; one whose inks
    // took more than it held stops at 255.
    for (size_t i = 0; i < pixels; ++i, p += 3)
      SpectrumResidual(p, cache.Get(p).combined);
    src.PutRect(x, y, w, h, in.data());
  });
}

// One range's PCX file: the layer's rows, palette and record (colour,
// graded, the source's drop and repeat, no masking runs) with the source's
// thumbnail, its corner painted in the range colour.
class CSpectrumFileWriter : public CImageFile
{
public:
  void Write(const std::string& path, CTiledImage& layer, CTiledImage& src)
  {
    PrepareImageSave(&layer);
    // Must come before BeginPcxWrite, so that the file is started with no runs set.
    for (int i = 0; i < 2; ++i)
    {
      m_pMaskRuns[i].reset();
      m_LayerSettings.nMaskRuns[i] = 0;
    }
    // Taken from the source, which still holds the full picture because its residual is applied
    // only after the last file.
    BuildThumbnail(&src, nullptr);
    if (m_pThumbnail && m_nThumbnailBytes > THUMBNAIL_TAIL_SIZE)
    {
      const BYTE* tail = m_pThumbnail.get() + m_nThumbnailBytes - THUMBNAIL_TAIL_SIZE;
      // Both sizes are stored low byte first: bytes 44 and 1 make 300.
      const int cols = tail[4] | tail[5] << 8, rows = tail[8] | tail[9] << 8;
      // Thumbnail rows are padded to 4 bytes: 50 columns take 150 bytes and a stride of 152.
      const int stride = (cols * 3 + 3) / 4 * 4;
      // The patch is 8 x 8 at most, and less when the thumbnail itself is smaller.
      for (int k = 0; k < std::min(8, rows); ++k)
        for (int m = 0; m < std::min(8, cols); ++m)
        {
          BYTE* px = m_pThumbnail.get() + k * stride + 3 * m;
          px[0] = GetBValue(layer.m_crColor);
          px[1] = GetGValue(layer.m_crColor);
          px[2] = GetRValue(layer.m_crColor);
        }
    }
    BeginPcxWrite(path.c_str());
    std::vector<BYTE> row(static_cast<size_t>(layer.m_nWidth) + 8);
    for (int y = 0; y < layer.m_nHeight; ++y)
    {
      layer.ReadRow(row.data(), y);
      WritePcxRow(row.data());
      --m_nRowsLeft;
    }
    EndPcxWrite();
  }
};

} // namespace

SpectrumLayers SeparateSpectrum(CTiledImage& src, SpectrumRange* ranges, int count)
{
  if (count < 1 || count > kSpectrumMaxRanges || src.m_nBits != 24)
    return {};
  // Sorted in the caller's own array, so that returned layer i belongs to ranges[i].
  SortSpectrumRanges(ranges, count);
  const CSpectrumRule rule(ranges, count);
  CSpectrumCache cache(rule);
  SpectrumLayers layers = MakeSpectrumLayers(src, rule, cache);
  // An exception in the step above skips this, which is what leaves the source whole.
  ApplySpectrumResidual(src, cache);
  return layers;
}

std::vector<std::string> SeparateSpectrumToFiles(CTiledImage& src, SpectrumRange* ranges, int count,
                                                 const std::string& folder, const std::string& title)
{
  if (count < 1 || count > kSpectrumMaxRanges || src.m_nBits != 24 || folder.empty())
    return {};
  SortSpectrumRanges(ranges, count);
  const CSpectrumRule rule(ranges, count);
  CSpectrumCache cache(rule);
  SpectrumLayers layers = MakeSpectrumLayers(src, rule, cache);
  std::vector<std::string> written;
  try
  {
    for (int i = 0; i < count; ++i)
      if (layers[static_cast<size_t>(i)])
      {
        // Recorded before the write starts, so that a file that breaks off halfway is removed too.
        written.push_back(SpectrumFileName(folder, title, i));
        CSpectrumFileWriter().Write(written.back(), *layers[static_cast<size_t>(i)], src);
      }
  }
  catch (...)
  {
    // A file that failed takes the others with it: the source stays whole.
    for (const std::string& path : written)
      std::remove(path.c_str());
    // Passed on after the clean-up, so that the caller learns of the failure; it also skips the
    // residual below.
    throw;
  }
  ApplySpectrumResidual(src, cache);
  return written;
}

std::string SpectrumFileName(const std::string& folder, const std::string& title, int n)
{
  char name[32];
  // Two digits at least, more when needed: 7 gives "_07.pcx" and 120 gives "_120.pcx".
  std::snprintf(name, sizeof name, "_%02d.pcx", n);
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\')
    path += '/';
  return path + title + name;
}

// --- The range list ----------------------------------------------------

namespace {

// Must follow a change of hue, saturation or lightness: the ramp is built from those, but the
// layer is marked with the stored colour, and the two have to agree.
void Recolour(SpectrumRange& r)
{
  PageHslToBytes(r.hue, r.saturation, r.lightness, r.colour);
}

} // namespace

int CSpectrumRanges::AddRange(COLORREF colour)
{
  if (m_nRangeCount >= kSpectrumMaxRanges)
    return -1;
  int hsl[3];
  PageHslOfColorRef(colour, hsl);
  int at = 0;
  // Relies on the list being in hue order, both to find the place and to meet an equal hue before
  // stopping. After edits that move a hue, call Sort first.
  for (; at < m_nRangeCount; ++at)
  {
    if (m_aRanges[at].hue == hsl[0])
      return -1;
    if (m_aRanges[at].hue > hsl[0])
      break;
  }
  // Copies from the end because source and target overlap: inserting at 1 in a list of 3 moves
  // entry 2 to 3, then 1 to 2.
  std::copy_backward(m_aRanges + at, m_aRanges + m_nRangeCount, m_aRanges + m_nRangeCount + 1);
  SpectrumRange& r = m_aRanges[at];
  r.colour[0] = GetBValue(colour);
  r.colour[1] = GetGValue(colour);
  r.colour[2] = GetRValue(colour);
  r.hue = hsl[0];
  r.saturation = hsl[1];
  r.lightness = hsl[2];
  r.enabled = TRUE;
  ++m_nRangeCount;
  m_nCurrent = at;
  return at;
}

void CSpectrumRanges::DeleteRange(int index)
{
  if (index < 0 || index >= m_nRangeCount)
    return;
  std::copy(m_aRanges + index + 1, m_aRanges + m_nRangeCount, m_aRanges + index);
  --m_nRangeCount;
  // Also 0 when the list has become empty, so check the count before using the current index.
  m_nCurrent = 0;
}

int CSpectrumRanges::Spread(int total, int s)
{
  // Never fewer than the ranges present nor more than 360. An empty list with total 0 skips the
  // loop and so the division by total.
  total = std::clamp(std::max(total, m_nRangeCount), 0, kSpectrumMaxRanges);
  for (int i = 0; i < total; ++i)
  {
    SpectrumRange& r = m_aRanges[i];
    // With 7 ranges the hues are 0, 51, 103 and so on. At most 360 ranges means steps of a degree
    // or more, so no two share a hue, and the last stays below 360.
    r.hue = static_cast<int>(std::lround(360.0 * i / total));
    r.saturation = s;
    r.lightness = 127;
    r.enabled = TRUE;
    Recolour(r);
  }
  m_nRangeCount = total;
  m_nCurrent = 0;
  return total;
}

// The given bytes are kept exactly and the HSL follows from them; SetHsl works the other way
// round. Neither sorts, so index i still names the same range afterwards. i must be a valid index.
void CSpectrumRanges::SetColour(int i, int b, int g, int r)
{
  SpectrumRange& range = m_aRanges[i];
  range.colour[0] = static_cast<BYTE>(b);
  range.colour[1] = static_cast<BYTE>(g);
  range.colour[2] = static_cast<BYTE>(r);
  int hsl[3];
  PageHslOfBytes(range.colour, hsl);
  range.hue = hsl[0];
  range.saturation = hsl[1];
  range.lightness = hsl[2];
}

void CSpectrumRanges::SetHsl(int i, int h, int s, int l)
{
  SpectrumRange& range = m_aRanges[i];
  range.hue = h;
  range.saturation = s;
  range.lightness = l;
  Recolour(range);
}

int SpectrumMarkerX(const RECT& r, int hue)
{
  // Hue 359 falls on the last pixel inside the rectangle, right - 1; in a width of 720, hue 180
  // falls on pixel 360.
  return r.left + (r.right - r.left - 1) * hue / 359;
}

int SpectrumMarkerY(const RECT& r, int saturation)
{
  // Saturation 0 is at the top and 255 on the last row inside.
  return r.top + (r.bottom - r.top - 1) * saturation / 255;
}

int SpectrumHitTest(const CSpectrumRanges& list, const RECT& r, POINT p, int* mode)
{
  for (int i = 0; i < list.m_nRangeCount; ++i)
  {
    const int dx = std::abs(p.x - SpectrumMarkerX(r, list.m_aRanges[i].hue));
    const int dy = std::abs(p.y - SpectrumMarkerY(r, list.m_aRanges[i].saturation));
    // The point is a square reaching 6 pixels each way, the line a strip reaching 26 up and down.
    // Where markers overlap, the lower index wins, even if only its line is hit. On a miss, mode
    // is left unset.
    if (dx <= 6 && dy <= 6)
    {
      *mode = 0;
      return i;
    }
    if (dx <= 6 && dy <= 26)
    {
      *mode = 1;
      return i;
    }
  }
  return -1;
}

void SpectrumDrag(CSpectrumRanges& list, int i, int mode, const RECT& r, POINT p)
{
  // Accepts the -1 of a missed hit test and does nothing.
  if (i < 0 || i >= list.m_nRangeCount)
    return;
  SpectrumRange& range = list.m_aRanges[i];
  // The inverse of SpectrumMarkerX. The max avoids a division by zero in a rectangle one pixel
  // wide, and the clamp holds the value when the cursor leaves the area.
  if (mode == 1)
    range.hue = std::clamp((p.x - r.left) * 359 / std::max(1, r.right - r.left - 1), 0, 359);
  else
    range.saturation = std::clamp((p.y - r.top) * 255 / std::max(1, r.bottom - r.top - 1), 0, 255);
  Recolour(range);
  // The list isn't sorted here, so a marker can be dragged past others while i goes on naming the
  // same range.
  list.m_nCurrent = i;
}

BOOL CountSpectrumHues(CTiledImage& layer, int counts[360])
{
  std::fill(counts, counts + 360, 0);
  if (layer.m_nBits != 24 && layer.m_nBits != 8)
    return FALSE;
  // An 8-bit layer has its hues worked out once per palette entry, so each pixel needs only a
  // lookup.
  int entryHue[256];
  if (layer.m_nBits == 8)
    for (int k = 0; k < 256; ++k)
    {
      const RGBQUAD& e = layer.m_pPalette[k];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      int hsl[3];
      PageHslFast(bgr, hsl);
      // Near-greys are marked -1 and left out of the count: saturation 5 is skipped, 6 is counted.
      entryHue[k] = hsl[1] > 5 ? hsl[0] : -1;
    }
  const int bpp = layer.m_nBits / 8;
  std::vector<BYTE> in;
  try
  {
    CTimedProgressCtrl progress(layer.m_nHeight, nullptr);
    WalkBlocks(layer, &progress, [&](int x, int y, int w, int h) {
      const size_t pixels = static_cast<size_t>(w) * h;
      in.resize(pixels * bpp + 1);
      layer.GetRect(x, y, w, h, in.data(), bpp == 3 ? 0xFFFFFF : 0xFF);
      const BYTE* p = in.data();
      for (size_t i = 0; i < pixels; ++i, p += bpp)
      {
        int hue = -1;
        if (bpp == 1)
          hue = entryHue[*p];
        else
        {
          int hsl[3];
          PageHslFast(p, hsl);
          hue = hsl[1] > 5 ? hsl[0] : -1;
        }
        if (hue >= 0)
          ++counts[hue];
      }
    });
  }
  catch (int id)
  {
    // Esc stops the count; a half count would mislead, so none is shown.
    if (id != IDS_USER_BREAK)
      throw;
    std::fill(counts, counts + 360, 0);
    return FALSE;
  }
  return TRUE;
}
