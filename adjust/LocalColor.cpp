#include "adjust/LocalColor.h"

#include "color/LayerBackup.h"
#include "imaging/AppState.h"
#include "imaging/ByteWords.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;

// acos of a quotient that rounding may have pushed a hair past +-1.
double SafeAcos(double q)
{
  return std::acos(std::clamp(q, -1.0, 1.0));
}

BYTE ClampByte(double v)
{
  return static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
}

std::uint32_t PixelValue(const BYTE* p)
{
  return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

// The end of the run of pixels equal to pixel i among count B, G, R pixels:
// the first later pixel that differs, or count. Pixel j equals pixel j - 1
// exactly when its three bytes equal the three before them, so the row is
// compared with itself three bytes on, 32 bytes a step while the run lasts.
int RunEnd(const BYTE* row, int i, int count)
{
  const std::size_t end = std::size_t(count) * 3;
  std::size_t k = std::size_t(i) * 3 + 3;
  for (; k + 32 <= end; k += 32)
  {
    const BYTE* p = row + k;
    const std::uint64_t d[4] = {LoadWord(p) ^ LoadWord(p - 3), LoadWord(p + 8) ^ LoadWord(p + 5),
                                LoadWord(p + 16) ^ LoadWord(p + 13), LoadWord(p + 24) ^ LoadWord(p + 21)};
    if (d[0] | d[1] | d[2] | d[3])
    {
      int w = 0;
      while (!d[w])
        ++w;
      return int((k + std::size_t(8 * w + FirstSetByte(d[w]))) / 3);
    }
  }
  for (; k + 8 <= end; k += 8)
    if (const std::uint64_t d = LoadWord(row + k) ^ LoadWord(row + k - 3))
      return int((k + std::size_t(FirstSetByte(d))) / 3);
  for (; k < end; ++k)
    if (row[k] != row[k - 3])
      return int(k / 3);
  return count;
}

void FillPixels(BYTE* p, int count, std::uint32_t value)
{
  const BYTE b = BYTE(value), g = BYTE(value >> 8), r = BYTE(value >> 16);
  int i = 0;
  if (count >= 8)
  {
    // Eight pixels are three whole words.
    BYTE eight[24];
    for (int k = 0; k < 24; k += 3)
    {
      eight[k] = b;
      eight[k + 1] = g;
      eight[k + 2] = r;
    }
    for (; i + 8 <= count; i += 8, p += 24)
      std::memcpy(p, eight, sizeof eight);
  }
  for (; i < count; ++i, p += 3)
  {
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
}

} // namespace

CLocalColorRule::CLocalColorRule(const LOCALCOLORPARAMS& params, BOOL whiten)
  : m_params(params), m_bWhiten(whiten)
{
  m_dWindow = params.dWindow * kRadiansPerDegree;
  m_dCosWindow = std::cos(m_dWindow);
  m_abRef[0] = BYTE(params.crReference >> 16);
  m_abRef[1] = BYTE(params.crReference >> 8);
  m_abRef[2] = BYTE(params.crReference);
  for (int i = 0; i < 3; ++i)
    m_ref[i] = m_abRef[i] - 128.0;
  m_dRefLength = std::sqrt(m_ref[0] * m_ref[0] + m_ref[1] * m_ref[1] + m_ref[2] * m_ref[2]);
  const double angles[3] = {params.dAngleR, params.dAngleB, params.dAngleG};
  for (int i = 0; i < 3; ++i)
  {
    m_cos[i] = std::cos(angles[i] * kRadiansPerDegree);
    m_sin[i] = std::sin(angles[i] * kRadiansPerDegree);
  }
}

BOOL CLocalColorRule::Passes(BYTE blue, BYTE green, BYTE red, double* angle) const
{
  const int L = (std::max({blue, green, red}) + std::min({blue, green, red})) / 2;
  if (!(m_params.dLow / 100 <= L / 255.0 && L / 255.0 <= m_params.dHigh / 100))
    return FALSE;
  double a = 0;
  if (blue != m_abRef[0] || green != m_abRef[1] || red != m_abRef[2])
  {
    const double c[3] = {blue - 128.0, green - 128.0, red - 128.0};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (m_dRefLength == 0 || length == 0)
      return FALSE;
    const double q = (c[0] * m_ref[0] + c[1] * m_ref[1] + c[2] * m_ref[2]) / m_dRefLength / length;
    // Far outside the window without the arc cosine; near its edge the
    // exact test decides.
    if (q < m_dCosWindow - 1e-9)
      return FALSE;
    a = SafeAcos(q);
    if (a > m_dWindow)
      return FALSE;
  }
  if (angle)
    *angle = a;
  return TRUE;
}

BOOL CLocalColorRule::Apply(BYTE bgr[3]) const
{
  double angle = 0;
  if (!Passes(bgr[0], bgr[1], bgr[2], &angle))
    return FALSE;
  BYTE out[3];
  if (m_bWhiten)
    out[0] = out[1] = out[2] = 255;
  else
  {
    const double c[3] = {bgr[0] - 128.0, bgr[1] - 128.0, bgr[2] - 128.0};
    double B = c[0], G = c[1], R = c[2];
    if (m_params.dAngleR != 0)
    {
      const double g = G * m_cos[0] - R * m_sin[0];
      R = G * m_sin[0] + R * m_cos[0];
      G = g;
    }
    if (m_params.dAngleB != 0)
    {
      const double r = R * m_cos[1] - B * m_sin[1];
      B = R * m_sin[1] + B * m_cos[1];
      R = r;
    }
    if (m_params.dAngleG != 0)
    {
      const double b = B * m_cos[2] - G * m_sin[2];
      G = B * m_sin[2] + G * m_cos[2];
      B = b;
    }
    const double before = std::max({std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2])});
    const double after = std::max({std::fabs(B), std::fabs(G), std::fabs(R)});
    if (after > 0)
    {
      const double scale = before / after;
      B *= scale;
      G *= scale;
      R *= scale;
    }
    const double turned[3] = {B, G, R};
    int channel[3];
    for (int i = 0; i < 3; ++i)
      channel[i] = std::clamp(128 + int(std::trunc(turned[i])), 0, 255);
    // The colour in the reference's direction gets the whole change, one at
    // the window's edge none; a window of 0 passes only that direction.
    const double ratio = m_dWindow > 0 ? angle / m_dWindow : 0;
    const double U = 1 + (1 - ratio) * m_params.dChange * 0.01;
    const int m = std::max({channel[0], channel[1], channel[2]});
    if (U * m > 255)
    {
      // Capped so that the largest channel is 255: worked out as
      // channel * 255 / m, since (255 / m) * m falls short of 255 for some m.
      for (int i = 0; i < 3; ++i)
        out[i] = ClampByte(std::trunc(channel[i] * 255.0 / m));
    }
    else
      for (int i = 0; i < 3; ++i)
        out[i] = ClampByte(std::trunc(U * channel[i]));
  }
  const BOOL changed = out[0] != bgr[0] || out[1] != bgr[1] || out[2] != bgr[2];
  std::memcpy(bgr, out, 3);
  return changed;
}

std::uint32_t CLocalColorRule::Miss(std::uint32_t colour, std::uint64_t* set)
{
  BYTE px[3] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16)};
  Apply(px);
  const std::uint32_t value = PixelValue(px);
  // The newer colour goes first, the older one to the second place, whose
  // colour drops out.
  set[1] = set[0];
  set[0] = (colour | 1u << 24) | std::uint64_t(value) << 32;
  return value;
}

int CLocalColorRule::MapPixels(BYTE* bgr, int count, int* last)
{
  int first = count, lastChanged = -1;
  // A run of one colour is looked up once and written only when it changes.
  for (int i = 0; i < count;)
  {
    BYTE* p = bgr + std::size_t(i) * 3;
    const int end = RunEnd(bgr, i, count);
    const std::uint32_t colour = PixelValue(p);
    const std::uint32_t value = Lookup(colour);
    if (value != colour)
    {
      FillPixels(p, end - i, value);
      first = std::min(first, i);
      lastChanged = end - 1;
    }
    i = end;
  }
  if (last)
    *last = lastChanged;
  return first;
}

void CLocalColorRule::MapPalette(RGBQUAD* palette, int count) const
{
  for (int i = 0; i < count; ++i)
  {
    BYTE px[3] = {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed};
    Apply(px);
    palette[i].rgbBlue = px[0];
    palette[i].rgbGreen = px[1];
    palette[i].rgbRed = px[2];
  }
}

void LocalColorChange(const LOCALCOLORPARAMS& params, BYTE bgr[3])
{
  CLocalColorRule(params).Apply(bgr);
}

CLocalColorGrid::CLocalColorGrid(const LOCALCOLORPARAMS& params, int width, int height)
  : m_nWidth(width), m_nHeight(height), m_dScale(0), m_dRefB(0), m_dRefR(0), m_bValid(FALSE)
{
  if (width <= 0 || height <= 0)
    return;
  m_dScale = 2 * (params.dWindow * kRadiansPerDegree) / width;
  const double d[3] = {BYTE(params.crReference >> 16) - 127.0, BYTE(params.crReference >> 8) - 127.0,
                       BYTE(params.crReference) - 127.0};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A window of 0 or a reference on the grey point places nothing.
  if (m_dScale <= 0 || length == 0)
    return;
  m_dRefB = SafeAcos(d[0] / length);
  m_dRefR = SafeAcos(d[2] / length);
  m_bValid = TRUE;
}

void CLocalColorGrid::Count(BYTE blue, BYTE green, BYTE red, int* counts) const
{
  if (!m_bValid)
    return;
  const double c[3] = {blue - 127.0, green - 127.0, red - 127.0};
  const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (length == 0)
    return;
  const double fx = (m_dRefB - SafeAcos(c[0] / length)) / m_dScale + m_nWidth / 2;
  const double fy = (m_dRefR - SafeAcos(c[2] / length)) / m_dScale + m_nWidth / 2;
  // Points at index s (a colour at the window's edge) or below the last row
  // have no cell: they are dropped.
  if (!(fx > -1 && fx < m_nWidth && fy > -1 && fy < m_nHeight))
    return;
  ++counts[std::size_t(int(fy)) * std::size_t(m_nWidth) + std::size_t(int(fx))];
}

void LocalColorDistribution(const LOCALCOLORPARAMS& params, CTiledImage* layer, const SELECTIONSTATE* sel,
                            int* counts, int width, int height)
{
  if (!counts || width <= 0 || height <= 0)
    return;
  std::fill(counts, counts + std::size_t(width) * std::size_t(height), 0);
  if (!layer)
    return;
  const CLocalColorRule rule(params);
  const CLocalColorGrid grid(params, width, height);
  auto count = [&](BYTE b, BYTE g, BYTE r) {
    if (rule.Passes(b, g, r))
      grid.Count(b, g, r, counts);
  };
  if (layer->m_nBits == 8)
  {
    if (layer->m_pPalette)
      for (int i = 0; i < 256; ++i)
        count(layer->m_pPalette[i].rgbBlue, layer->m_pPalette[i].rgbGreen, layer->m_pPalette[i].rgbRed);
    return;
  }
  if (layer->m_nBits != 24)
    return;
  RECT area{0, 0, layer->m_nWidth, layer->m_nHeight};
  CTiledImage* mask = sel ? sel->m_pSelectionMask : nullptr;
  if (mask)
  {
    area.left = std::max<LONG>(sel->m_rcSelection.left, 0);
    area.top = std::max<LONG>(sel->m_rcSelection.top, 0);
    area.right = std::min<LONG>(sel->m_rcSelection.right, layer->m_nWidth);
    area.bottom = std::min<LONG>(sel->m_rcSelection.bottom, layer->m_nHeight);
  }
  const int w = area.right - area.left;
  if (w <= 0 || area.bottom <= area.top)
    return;
  std::vector<BYTE> row(std::size_t(w) * 3), maskRow(mask ? std::size_t(w) : 0);
  // One cell look-up per run of equal pixels.
  for (int y = area.top; y < area.bottom; ++y)
  {
    layer->ReadRowRepeat(area.left, y, w, row.data());
    if (mask)
      mask->GetRow(area.left - sel->m_rcSelection.left, y - sel->m_rcSelection.top, w, maskRow.data(), 255);
    for (int x = 0; x < w; ++x)
      if (!mask || maskRow[std::size_t(x)] != 255)
      {
        const BYTE* p = row.data() + std::size_t(x) * 3;
        count(p[0], p[1], p[2]);
      }
  }
}

namespace
{

// Calls piece(tile, bytes, x, n) for each tile's piece of columns from .. to
// - 1 of row y of a 24-bit layer, in order: bytes are pixels x .. x + n - 1
// in the pinned tile.
template <class Piece>
void ForEachPieceOfRow(CTiledImage* layer, int y, int from, int to, Piece&& piece)
{
  for (int x = from; x < to;)
  {
    IMAGETILE* t = layer->TileAt(x, y);
    const int tx = x - t->x;
    const int n = std::min(to - x, t->width - tx);
    CTilePin pin(t);
    const int r = (y - t->y) / layer->m_nInterleave;
    BYTE* bytes = pin.Data() + std::size_t(r) * std::size_t(t->stride) + std::size_t(tx) * 3;
    piece(t, bytes, x, n);
    x += n;
  }
}

// The runs of one colour that OK changes, row after row. The runs of a row
// are found before it changes and written from here; a row whose change is a
// few long runs keeps them afterwards, to be put back from their old colours
// on Esc (far less than a copy of the row), while the runs of any other row
// are dropped once its span is saved in a CLayerBackup. Blocks of a fixed
// size, so growing never moves what is kept.
class CRunLog
{
public:
  struct RUN
  {
    int x, count;
    std::uint32_t before, after; // raw colours: blue low
  };

  std::size_t Size() const { return m_nSize; }
  RUN& operator[](std::size_t i) { return m_blocks[i >> kShift][i & kMask]; }

  void Push(const RUN& run)
  {
    if ((m_nSize >> kShift) == m_blocks.size())
      m_blocks.push_back(std::make_unique_for_overwrite<RUN[]>(kMask + 1));
    (*this)[m_nSize++] = run;
  }

  // Whether the runs from first on, one row's, are worth keeping: at least 16
  // pixels of the row's changed span (span pixels) a run, so they take at most
  // a third of the bytes of a copy of the span.
  bool Suits(std::size_t first, int span) const { return (m_nSize - first) * 16 <= std::size_t(span); }

  // The runs since the last kept row are row y's, kept.
  void KeepRow(int y) { m_rows.push_back(ROW{y, m_nSize}); }
  // Drops the runs from size on.
  void DropFrom(std::size_t size) { m_nSize = size; }

  // Puts the kept rows' old colours back. Runs inside a catch block, where
  // the first failure is the one to report: a run whose tile cannot be read
  // back (a swap read failure) stays as it is and the others are still put
  // back.
  void Restore(CTiledImage* layer) noexcept
  {
    std::size_t i = 0;
    for (const ROW& row : m_rows)
      for (; i < row.end; ++i)
        try
        {
          layer->FillRowSpan((*this)[i].before, row.y, (*this)[i].x, (*this)[i].count);
        }
        catch (...)
        {
        }
  }

private:
  static constexpr int kShift = 16;
  static constexpr std::size_t kMask = (std::size_t(1) << kShift) - 1;
  struct ROW
  {
    int y;
    std::size_t end; // past its last run
  };
  std::vector<std::unique_ptr<RUN[]>> m_blocks;
  std::size_t m_nSize = 0;
  std::vector<ROW> m_rows;
};

} // namespace

void ApplyLocalColor(const LOCALCOLORPARAMS& params, CTiledImage* layer, CTimedProgressCtrl* progress)
{
  if (!layer)
    return;
  if (layer->m_nBits == 8)
  {
    if (!layer->m_pPalette)
      return;
    RGBQUAD palette[256];
    std::memcpy(palette, layer->m_pPalette, sizeof palette);
    CLocalColorRule(params).MapPalette(palette, 256);
    if (std::memcmp(palette, layer->m_pPalette, sizeof palette) != 0)
    {
      std::memcpy(layer->m_pPalette, palette, sizeof palette);
      layer->m_bModified = TRUE;
      // No undo step: an older palette record would give back the palette
      // from before the change.
      AppState().m_undo.ForgetImage(layer);
    }
    return;
  }
  if (layer->m_nBits != 24 || !layer->m_bTilesAllocated)
    return;
  CLocalColorRule rule(params);
  const BOOL wasModified = layer->m_bModified;
  CLayerBackup backup(layer);
  CRunLog log;
  try
  {
    // Each row is worked in place in its tiles: its changed runs are found
    // first, saved (as runs, or as the row's changed span), then written, so
    // only tiles with changed pixels are marked and nothing unchanged is
    // copied.
    for (int y = 0; y < layer->m_nHeight; ++y)
    {
      if (progress)
        StepOrBreak(*progress, y);
      const std::size_t first = log.Size();
      ForEachPieceOfRow(layer, y, 0, layer->m_nWidth, [&](IMAGETILE* t, const BYTE* bytes, int x, int n) {
        // The same piece of the tile's next row comes four rows on; a row
        // touches more tiles than the hardware follows streams.
        if ((y - t->y) / layer->m_nInterleave + 1 < t->rows)
          for (std::size_t i = 0; i < std::size_t(n) * 3; i += 64)
            __builtin_prefetch(bytes + t->stride + i);
        for (int i = 0; i < n;)
        {
          const int end = RunEnd(bytes, i, n);
          const std::uint32_t colour = PixelValue(bytes + std::size_t(i) * 3);
          const std::uint32_t value = rule.Lookup(colour);
          if (value != colour)
            log.Push(CRunLog::RUN{x + i, end - i, colour, value});
          i = end;
        }
      });
      if (log.Size() == first)
        continue;
      const int spanFrom = log[first].x;
      const int spanTo = log[log.Size() - 1].x + log[log.Size() - 1].count;
      const bool keep = log.Suits(first, spanTo - spanFrom);
      if (keep)
        log.KeepRow(y);
      else
        backup.SaveRect(spanFrom, y, spanTo - spanFrom, 1);
      // Runs never cross a tile's edge: each lies in the piece it was found in.
      std::size_t next = first;
      ForEachPieceOfRow(layer, y, spanFrom, spanTo, [&](IMAGETILE* t, BYTE* bytes, int x, int n) {
        if (next == log.Size() || log[next].x >= x + n)
          return;
        const int from = log[next].x;
        int to = from;
        for (; next < log.Size() && log[next].x < x + n; ++next)
        {
          const CRunLog::RUN& run = log[next];
          FillPixels(bytes + std::size_t(run.x - x) * 3, run.count, run.after);
          to = run.x + run.count;
        }
        layer->MarkTileWritten(t);
        layer->UpdatePreview(y, from, to - from, bytes + std::size_t(from - x) * 3);
      });
      if (!keep)
        log.DropFrom(first);
    }
  }
  catch (...)
  {
    // Each step of putting the layer back may itself fail (its tiles are
    // pinned); the other still runs and the original failure is reported.
    log.Restore(layer);
    backup.RestoreAfterFailure();
    layer->m_bModified = wasModified;
    RethrowAsSystemFailure();
  }
  // No undo step: older records of the layer would give back colours from
  // before the change.
  AppState().m_undo.ForgetImage(layer);
}

BOOL LOCALSTRIP::SpanContains(int x, int y) const
{
  const int h = Height();
  return x >= left + h / 2 && x < right - h / 2 && y >= top && y < bottom;
}

int HueStripWindow(const LOCALSTRIP& strip, int x)
{
  const int w = strip.Width(), h = strip.Height();
  if (w <= h)
    return 0;
  return std::min(std::abs((x - (strip.left + h / 2)) * 360 / (w - h) - 180), 180);
}

int LightStripValue(const LOCALSTRIP& strip, int x)
{
  const int w = strip.Width(), h = strip.Height();
  if (w <= h)
    return 0;
  return (x - (strip.left + h / 2)) * 100 / (w - h);
}

int LightStripMarker(const LOCALSTRIP& strip, double percent)
{
  const int w = strip.Width(), h = strip.Height();
  return strip.left + h / 2 + int((w - h) * percent / 100);
}

int LightStripGrab(const LOCALSTRIP& strip, int x, int y, double low, double high)
{
  if (!strip.SpanContains(x, y))
    return -1;
  const int half = strip.Height() / 2;
  auto near = [&](double percent) {
    const int marker = LightStripMarker(strip, percent);
    return x >= marker - half && x < marker + half;
  };
  if (near(low))
    return 2;
  if (near(high))
    return 3;
  return -1;
}

int HueStripColumnHue(int width, int height, int i, int refHue)
{
  if (width <= height)
    return refHue;
  const int hue = (refHue + 180 - (i - height / 2) * 360 / (width - height)) % 360;
  return hue < 0 ? hue + 360 : hue;
}

int HueStripMarkerRight(int width, int height, double window)
{
  return int(height / 2 + (width - height) * (window + 180) / 360);
}

int HueStripMarkerLeft(int width, int height, double window)
{
  return int(height / 2 + (width - height) * (180 - window) / 360);
}
