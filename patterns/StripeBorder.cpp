#include "patterns/StripeBorder.h"

#include "imaging/TiledImage.h"
#include "patterns/StripeLayout.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <new>

namespace {

// One block of scratch memory for a pass, carved into its arrays.
class CScratch
{
public:
  // false when the request passes the limit or the system refuses it.
  bool Take(double bytes, std::size_t limit)
  {
    if (!(bytes >= 0) || bytes > static_cast<double>(limit))
      return false;
    m_p.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(bytes) + 16]);
    m_nUsed = 0;
    return m_p != nullptr;
  }
  template <class T>
  T* Carve(std::size_t count)
  {
    m_nUsed = (m_nUsed + alignof(T) - 1) / alignof(T) * alignof(T);
    T* p = reinterpret_cast<T*>(m_p.get() + m_nUsed);
    m_nUsed += count * sizeof(T);
    return p;
  }

private:
  std::unique_ptr<BYTE[]> m_p;
  std::size_t m_nUsed = 0;
};

// The repeat flags of both images switched on for the border pass and put
// back on every way out.
class CRepeatOn
{
public:
  CRepeatOn(CTiledImage* a, CTiledImage* b) : m_a(a), m_b(b), m_bA(a->m_bRepeat), m_bB(b->m_bRepeat)
  {
    a->m_bRepeat = TRUE;
    b->m_bRepeat = TRUE;
  }
  ~CRepeatOn()
  {
    m_a->m_bRepeat = m_bA;
    m_b->m_bRepeat = m_bB;
  }
  CRepeatOn(const CRepeatOn&) = delete;
  CRepeatOn& operator=(const CRepeatOn&) = delete;

private:
  CTiledImage* m_a;
  CTiledImage* m_b;
  BOOL m_bA;
  BOOL m_bB;
};

// Output value for the destination: 0/1 by the first colour when the
// depths differ.
inline BYTE Out(BYTE v, bool toBits, BYTE first)
{
  return toBits ? static_cast<BYTE>(v == first ? 0 : 1) : v;
}

// A run of the row through an item's map, eight pixels at a time: eight
// equal pixels (the inside of a colour area) take one lookup, others eight
// lookups that do not wait for each other's stores.
void MapRun(BYTE* __restrict p, int n, const BYTE* __restrict map)
{
  constexpr std::uint64_t kBytes = 0x0101010101010101ull;
  int i = 0;
  for (; i + 8 <= n; i += 8)
  {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    std::uint64_t out;
    if (v == (v & 0xFF) * kBytes)
      out = map[v & 0xFF] * kBytes;
    else
    {
      out = 0;
      for (int b = 0; b < 8; ++b)
        out |= static_cast<std::uint64_t>(map[(v >> (8 * b)) & 0xFF]) << (8 * b);
    }
    std::memcpy(p + i, &out, 8);
  }
  for (; i < n; ++i)
    p[i] = map[p[i]];
}

} // namespace

void ScanImageColors(CTiledImage& image, bool used[256])
{
  std::fill(used, used + 256, false);
  if (image.m_nWidth <= 0 || image.m_nHeight <= 0)
    return;
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth));
  // Row by row over the image's own pixels: the padding of the edge tiles
  // lies outside the image and holds no colour of the design.
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    image.ReadRow(row.data(), y);
    for (BYTE v : row)
      used[v] = true;
  }
}

int FindFreeColor(const bool used[256])
{
  if (!used[255])
    return 255;
  for (int v = 0; v < 255; ++v)
    if (!used[v])
      return v;
  return -1;
}

double CStripeBorderModel::PixelsPerUnit() const
{
  return StripeUnitFactor(m_nUnit, m_nResolution);
}

int CStripeBorderModel::Start(CTiledImage& image)
{
  if (image.m_nBits == 24)
    return IDS_STRIPE_TRUE_COLOR;
  std::vector<BYTE> colors;
  if (image.m_nBits == 1)
  {
    colors = {0, 1};
    m_nFreeColor = 2;
  }
  else
  {
    bool used[256];
    ScanImageColors(image, used);
    const int free = FindFreeColor(used);
    if (free < 0)
      return IDS_STRIPE_COLOR_255_USED;
    m_nFreeColor = static_cast<BYTE>(free);
    for (int v = 0; v < 256; ++v)
      if (used[v])
        colors.push_back(static_cast<BYTE>(v));
  }
  m_items.assign(colors.size(), StripeColorItem{});
  for (std::size_t i = 0; i < colors.size(); ++i)
  {
    m_items[i].nImageColor = colors[i];
    m_items[i].nBorderColor = colors[i];
  }
  m_nItems = HasDesign() ? std::max(m_nItems, STRIPE_MIN_ITEMS) : 0;
  m_colors.clear();
  for (BYTE c : colors)
    m_colors.insert(m_colors.end(), m_nItems, c);
  ResetWidths();
  return 0;
}

void CStripeBorderModel::ResetWidths()
{
  if (!HasDesign() || m_nItems == 0)
  {
    m_widths.clear();
    return;
  }
  m_widths.assign(m_nItems, m_record.dObliqueWidth / PixelsPerUnit() / m_nItems);
}

bool CStripeBorderModel::ResizeStripeItems(unsigned n)
{
  if (n < STRIPE_MIN_ITEMS || n > STP_MAX_ITEMS)
    return false;
  std::vector<BYTE> colors(m_items.size() * n);
  const unsigned keep = std::min(n, m_nItems);
  for (std::size_t i = 0; i < m_items.size(); ++i)
  {
    BYTE* to = colors.data() + i * n;
    std::fill(to, to + n, m_items[i].nImageColor);
    std::copy_n(StripeColors(i), keep, to);
  }
  m_colors = std::move(colors);
  m_nItems = n;
  ResetWidths();
  return true;
}

int CStripeBorderModel::Adjust()
{
  double s = 0;
  for (double w : m_widths)
    s += w;
  if (!(s > 0))
  {
    ResetWidths();
    return IDS_STRIPE_SUM_ZERO;
  }
  const double k = m_record.dObliqueWidth / PixelsPerUnit() / s;
  for (double& w : m_widths)
    w *= k;
  return 0;
}

void CStripeBorderModel::SetAll(std::size_t entry, StripeCell cell, unsigned item)
{
  if (entry >= m_items.size())
    return;
  const StripeColorItem from = m_items[entry];
  if (cell == StripeCell::StripeColor && item >= m_nItems)
    return;
  const BYTE color = cell == StripeCell::StripeColor ? StripeColors(entry)[item] : 0;
  for (std::size_t i = 0; i < m_items.size(); ++i)
  {
    switch (cell)
    {
    case StripeCell::StripeColor: StripeColors(i)[item] = color; break;
    case StripeCell::BorderWidth: m_items[i].dBorderWidth = from.dBorderWidth; break;
    case StripeCell::BorderColor: m_items[i].nBorderColor = from.nBorderColor; break;
    case StripeCell::BorderMode: m_items[i].nBorderMode = from.nBorderMode; break;
    }
  }
}

void CStripeBorderModel::ScaleLengths(double factor)
{
  m_dOffset *= factor;
  for (StripeColorItem& e : m_items)
    e.dBorderWidth *= factor;
  for (double& w : m_widths)
    w *= factor;
}

bool CStripeBorderModel::SetResolution(unsigned resolution)
{
  if (resolution == 0)
    return false;
  if (resolution != m_nResolution && m_nUnit != 0)
    ScaleLengths(static_cast<double>(m_nResolution) / resolution);
  m_nResolution = resolution;
  return true;
}

void CStripeBorderModel::SetUnit(int unit)
{
  if (unit == m_nUnit || unit < 0 || unit > 2)
    return;
  ScaleLengths(StripeUnitChangeFactor(m_nUnit, unit, m_nResolution));
  m_nUnit = unit;
}

int CStripeBorderModel::CheckTargetImage(const CTiledImage* image) const
{
  if (!image || image->m_nBits == 24)
    return IDS_STRIPE_TARGET_MISMATCH;
  if (HasDesign() && (m_record.nWidth != image->m_nWidth || m_record.nHeight != image->m_nHeight))
    return IDS_STRIPE_TARGET_MISMATCH;
  return 0;
}

std::vector<BYTE> CStripeBorderModel::ResultColors() const
{
  bool seen[256] = {};
  for (BYTE c : m_colors)
    seen[c] = true;
  for (const StripeColorItem& e : m_items)
    if (e.dBorderWidth > 0)
      seen[e.nBorderColor] = true;
  std::vector<BYTE> out;
  for (int v = 0; v < 256; ++v)
    if (seen[v])
      out.push_back(static_cast<BYTE>(v));
  return out;
}

StripeBorderDesign CStripeBorderModel::ToDesign() const
{
  StripeBorderDesign d;
  d.record = m_record;
  d.dOffset = m_dOffset;
  d.nResolution = m_nResolution;
  d.nUnit = m_nUnit;
  d.nSymmetry = m_nSymmetry;
  for (const StripeColorItem& e : m_items)
    d.entries.push_back({e.nBorderColor, e.nBorderMode, e.dBorderWidth, e.nImageColor});
  if (HasDesign())
  {
    d.widths = m_widths;
    d.colours = m_colors;
  }
  return d;
}

void CStripeBorderModel::TakeDesign(const StripeBorderDesign& design)
{
  m_record = design.record;
  if (!design.bHasBody)
    return;
  m_dOffset = design.dOffset;
  m_nResolution = design.nResolution;
  m_nUnit = design.nUnit;
  m_nSymmetry = design.nSymmetry;
  m_items.clear();
  for (const STRIPECOLORENTRY& e : design.entries)
    m_items.push_back({e.nBorderColor, e.nBorderMode, e.dBorderWidth, e.nImageColor, 0});
  if (HasDesign())
  {
    m_widths = design.widths;
    m_colors = design.colours;
    m_nItems = static_cast<unsigned>(m_widths.size());
  }
  else
  {
    m_widths.clear();
    m_colors.clear();
    m_nItems = 0;
  }
}

int CStripeBorderModel::Generate(CTiledImage* dst, CTiledImage* src, BYTE firstColor)
{
  const int r = StripePass(dst, src, firstColor);
  if (r != 0)
    return r;
  return BorderPass(dst, src, firstColor);
}

int CStripeBorderModel::StripePass(CTiledImage* dst, CTiledImage* src, BYTE firstColor)
{
  const int W = src->m_nWidth;
  const int H = src->m_nHeight;
  const bool toBits = dst->m_nBits != src->m_nBits;
  if (!HasDesign())
  {
    if (!toBits)
    {
      dst->CopyPixelsFrom(src, FALSE);
      return 0;
    }
    CScratch scratch;
    if (!scratch.Take(static_cast<double>(W), m_nScratchLimit))
      return IDS_STRIPE_NO_BUFFER;
    BYTE* row = scratch.Carve<BYTE>(static_cast<std::size_t>(W));
    for (int y = 0; y < H; ++y)
    {
      src->ReadRowRepeat(0, y, W, row);
      for (int x = 0; x < W; ++x)
        row[x] = Out(row[x], true, firstColor);
      dst->WriteRowRepeat(0, y, W, row);
    }
    return 0;
  }

  const unsigned N = m_nItems;
  // Item widths in pixels, one row, and per item the 256 values a source
  // value becomes.
  CScratch scratch;
  if (!scratch.Take(static_cast<double>(N) * sizeof(double) + W + static_cast<double>(N) * 256.0, m_nScratchLimit))
    return IDS_STRIPE_NO_BUFFER;
  double* px = scratch.Carve<double>(N);
  BYTE* row = scratch.Carve<BYTE>(static_cast<std::size_t>(W));
  BYTE* maps = scratch.Carve<BYTE>(static_cast<std::size_t>(N) * 256);

  const double f = PixelsPerUnit();
  const double w = m_record.dObliqueWidth;
  const double theta = m_record.dAngle;
  const double at = std::fabs(theta);
  double P, s0, d;
  if (at >= std::atan(static_cast<double>(H)))
  {
    P = w;
    s0 = f * m_dOffset;
    d = 0;
  }
  else if (at <= std::atan(1.0 / W))
  {
    P = static_cast<double>(W) * w;
    s0 = std::trunc(f * m_dOffset) * W;
    d = W;
  }
  else
  {
    P = w / std::sin(at);
    s0 = f * m_dOffset / std::sin(at);
    d = 1.0 / std::tan(theta);
  }
  double S = (std::trunc(s0 / P) + 1) * P - s0;
  if (m_record.nConstant)
  {
    P = std::trunc(P + 0.5);
    S = std::trunc(S + 0.5);
  }
  double V = S;

  double Q = 0;
  for (unsigned k = 0; k < N && k < m_widths.size(); ++k)
    Q += m_widths[k];
  if (N == 0 || m_widths.size() < N || !(Q > 0) || !(P > 0) || !std::isfinite(P))
    return IDS_STRIPE_SUM_ZERO;
  for (unsigned k = 0; k < N; ++k)
    px[k] = m_widths[k] * P / Q;

  for (unsigned k = 0; k < N; ++k)
  {
    BYTE* map = maps + static_cast<std::size_t>(k) * 256;
    for (int v = 0; v < 256; ++v)
      map[v] = static_cast<BYTE>(v);
    for (std::size_t i = 0; i < m_items.size(); ++i)
      map[m_items[i].nImageColor] = StripeColors(i)[k];
  }

  const bool symmetric = m_nSymmetry != 0;
  const bool reverse = m_nSymmetry == 2;
  CTimedProgressCtrl progress(H, "Stripe  ");
  for (int y = 0; y < H; ++y)
  {
    if (progress.Step(y) == VK_ESCAPE)
      return STRIPE_GENERATE_CANCELLED;
    src->ReadRowRepeat(0, y, W, row);
    // Into (-P, 0].
    S = std::fmod(S, P);
    if (S > 0)
      S -= P;
    if (symmetric)
    {
      V = std::fmod(V, P);
      if (V > 0)
        V -= P;
    }
    // The walk works on copies: S and V stay the phases of the row's start,
    // so that every row is the one above it moved by d.
    double s = S, v = V;
    unsigned k = N - 1, m = N - 1; // one before item 0
    int x = 0;
    while (x < W)
    {
      while (s < 1)
      {
        k = (k + 1) % N;
        s += px[k];
      }
      double run;
      unsigned item;
      if (symmetric)
      {
        while (v < 1)
        {
          m = (m + 1) % N;
          v += px[m];
        }
        run = std::trunc(std::min(s, v));
        item = reverse ? std::max(k, m) : std::min(k, m);
        v -= run;
      }
      else
      {
        run = std::trunc(s);
        item = k;
      }
      const int b = run < static_cast<double>(W - x) ? static_cast<int>(run) : W - x;
      s -= b;
      MapRun(row + x, b, maps + static_cast<std::size_t>(item) * 256);
      x += b;
    }
    if (toBits)
      for (int i = 0; i < W; ++i)
        row[i] = Out(row[i], true, firstColor);
    dst->WriteRowRepeat(0, y, W, row);
    S += d;
    if (symmetric)
      V -= d;
  }
  return 0;
}

int CStripeBorderModel::BorderPass(CTiledImage* dst, CTiledImage* src, BYTE firstColor)
{
  const int W = src->m_nWidth;
  const int H = src->m_nHeight;
  const bool toBits = dst->m_nBits != src->m_nBits;
  const double f = PixelsPerUnit();

  // Radii first: one that does not fit an int ends the pass before any
  // table is built.
  int F = 0;
  std::map<int, std::size_t> tableAt; // radius -> offset of its table
  std::size_t tableInts = 0;
  for (StripeColorItem& e : m_items)
  {
    const double r = f * e.dBorderWidth * (e.nBorderMode == 1 ? 0.5 : 1.0) + 0.5;
    if (!(r < static_cast<double>(INT_MAX)))
      return IDS_STRIPE_NO_BUFFER;
    e.nBorderRadius = r > 0 ? static_cast<int>(r) : 0;
    if (e.nBorderRadius > 0 && tableAt.emplace(e.nBorderRadius, tableInts).second)
      tableInts += static_cast<std::size_t>(e.nBorderRadius);
    F = std::max(F, e.nBorderRadius);
  }
  if (F == 0)
    return 0;

  const double side = 2.0 * F;
  CScratch scratch;
  if (!scratch.Take(static_cast<double>(tableInts) * sizeof(int) + 2.0 * (W + 2.0) + 2.0 * side * side + 16,
                    m_nScratchLimit))
    return IDS_STRIPE_NO_BUFFER;
  int* tables = scratch.Carve<int>(tableInts);
  BYTE* rows[2] = {scratch.Carve<BYTE>(static_cast<std::size_t>(W) + 2),
                   scratch.Carve<BYTE>(static_cast<std::size_t>(W) + 2)};
  const std::size_t squareBytes = static_cast<std::size_t>(2 * F) * static_cast<std::size_t>(2 * F);
  BYTE* srcSq = scratch.Carve<BYTE>(squareBytes);
  BYTE* dstSq = scratch.Carve<BYTE>(squareBytes);

  for (const auto& [R, at] : tableAt)
  {
    int* t = tables + at;
    for (int k = 0; k < R; ++k)
    {
      const double a = static_cast<double>(R) * R - (k + 0.5) * (k + 0.5);
      t[k] = static_cast<int>(std::sqrt(std::max(a, 0.0)) + 0.5);
    }
  }
  // Per value: its entry, -1 for a value without one or without a border.
  int entryOf[256];
  const int* tableOf[256] = {};
  std::fill(entryOf, entryOf + 256, -1);
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].nBorderRadius > 0)
    {
      entryOf[m_items[i].nImageColor] = static_cast<int>(i);
      tableOf[m_items[i].nImageColor] = tables + tableAt[m_items[i].nBorderRadius];
    }

  CRepeatOn repeat(src, dst);
  const DWORD fill = m_nFreeColor;
  CTimedProgressCtrl progress(H, "Border  ");
  src->GetRow(-1, -1, W + 2, rows[0], fill);
  for (int y = 0; y <= H; ++y)
  {
    if (progress.Step(y) == VK_ESCAPE)
      return STRIPE_GENERATE_CANCELLED;
    const BYTE* above = rows[y & 1];
    BYTE* below = rows[(y + 1) & 1];
    src->GetRow(-1, y, W + 2, below, fill);
    for (int x = 0; x <= W; ++x)
    {
      const BYTE four[4] = {above[x], below[x], above[x + 1], below[x + 1]};
      if (four[0] == four[1] && four[0] == four[2] && four[0] == four[3])
        continue;
      BYTE kept[4];
      int nKept = 0;
      int Rm = 0;
      for (int i = 0; i < 4; ++i)
      {
        const BYTE c = four[i];
        if (entryOf[c] < 0 || std::find(kept, kept + nKept, c) != kept + nKept)
          continue;
        kept[nKept++] = c;
        Rm = std::max(Rm, m_items[static_cast<std::size_t>(entryOf[c])].nBorderRadius);
      }
      if (nKept == 0)
        continue;
      const int S = 2 * Rm;
      src->GetRect(x - Rm, y - Rm, S, S, srcSq, fill);
      dst->GetRect(x - Rm, y - Rm, S, S, dstSq, fill);
      for (int i = 0; i < nKept; ++i)
      {
        const BYTE c = kept[i];
        const StripeColorItem& e = m_items[static_cast<std::size_t>(entryOf[c])];
        const BYTE color = Out(e.nBorderColor, toBits, firstColor);
        const bool inside = e.nBorderMode == 0 || e.nBorderMode == 1;
        const bool outside = e.nBorderMode == 1 || e.nBorderMode == 2;
        const int R = e.nBorderRadius;
        const int* t = tableOf[c];
        for (int k = 0; k < R; ++k)
        {
          const int h = t[k];
          for (const int r : {Rm - 1 - k, Rm + k})
          {
            const BYTE* s = srcSq + static_cast<std::size_t>(r) * S;
            BYTE* o = dstSq + static_cast<std::size_t>(r) * S;
            for (int c2 = Rm - h; c2 < Rm + h; ++c2)
              if (s[c2] == c ? inside : outside)
                o[c2] = color;
          }
        }
      }
      dst->PutRect(x - Rm, y - Rm, S, S, dstSq);
    }
  }
  return 0;
}
