#include "patterns/StripeBorder.h"

#include "imaging/TiledImage.h"
#include "patterns/StripeLayout.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <bit>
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

// A run of the row through an item's map, from src into out, eight pixels
// at a time: eight equal pixels take one lookup, others eight lookups that
// do not wait for each other's stores.
void MapRun(const BYTE* __restrict src, BYTE* __restrict out, int n, const BYTE* __restrict map)
{
  constexpr std::uint64_t kBytes = 0x0101010101010101ull;
  int i = 0;
  for (; i + 8 <= n; i += 8)
  {
    std::uint64_t v;
    std::memcpy(&v, src + i, 8);
    std::uint64_t o;
    if (v == (v & 0xFF) * kBytes)
      o = map[v & 0xFF] * kBytes;
    else
    {
      o = 0;
      for (int b = 0; b < 8; ++b)
        o |= static_cast<std::uint64_t>(map[(v >> (8 * b)) & 0xFF]) << (8 * b);
    }
    std::memcpy(out + i, &o, 8);
  }
  for (; i < n; ++i)
    out[i] = map[src[i]];
}

// n pixels of value v, in whole words of eight: up to seven bytes past the
// run are written too, which the next run (or the row's slack) takes.
inline void FillRun(BYTE* out, int n, BYTE v)
{
  const std::uint64_t o = v * 0x0101010101010101ull;
  for (int i = 0; i < n; i += 8)
    std::memcpy(out + i, &o, 8);
}

// The positions x = 1 .. W - 1 where the row's value differs from the one
// before, ascending, then W; answers their count without the W. A row of
// few long areas passes eight pixels a step.
int FindValueChanges(const BYTE* row, int W, int* out)
{
  int n = 0;
  int x = 1;
  for (; x + 8 <= W; x += 8)
  {
    std::uint64_t a, b;
    std::memcpy(&a, row + x - 1, 8);
    std::memcpy(&b, row + x, 8);
    std::uint64_t d = a ^ b; // byte i set where row[x + i] != row[x + i - 1]
    while (d != 0)
    {
      const int byte = std::countr_zero(d) / 8;
      out[n++] = x + byte;
      d &= ~(std::uint64_t{0xFF} << (8 * byte));
    }
  }
  for (; x < W; ++x)
    if (row[x] != row[x - 1])
      out[n++] = x;
  out[n] = W;
  return n;
}

struct StripeWalkSetup
{
  const double* px; // item lengths in pixels
  const BYTE* maps; // per item, the 256 values a source value becomes
  unsigned N;
  int W;
  bool symmetric;
  bool reverse;
};

// The run walk along one row: runs of whole pixels taken from the phases s
// (and v, the mirror pattern's), each mapped through its item's map from row
// into out.
struct StripeRowWalk
{
  BYTE* row = nullptr;
  BYTE* out = nullptr;
  int* changes = nullptr; // FindValueChanges of row
  double s = 0, v = 0;
  unsigned k = 0, m = 0;
  int x = 0;
  const int* change = nullptr; // the first change after x

  void Start(double S, double V, int W)
  {
    s = S;
    v = V;
    k = m = ~0u; // one before item 0
    x = 0;
    FindValueChanges(row, W, changes);
    change = changes;
  }

  void Step(const StripeWalkSetup& w)
  {
    while (s < 1)
    {
      if (++k >= w.N)
        k = 0;
      s += w.px[k];
    }
    // The run is the whole part of a phase of at least 1: through an
    // integer, which truncates as std::trunc does and is far quicker,
    // wherever the phase fits one; a longer run ends at the row's end.
    constexpr double kWholeLimit = 4611686018427387904.0; // 2^62
    std::int64_t run;
    unsigned item;
    if (w.symmetric)
    {
      while (v < 1)
      {
        if (++m >= w.N)
          m = 0;
        v += w.px[m];
      }
      const double t = std::min(s, v);
      if (t < kWholeLimit)
      {
        run = static_cast<std::int64_t>(t);
        v -= static_cast<double>(run);
      }
      else
      {
        run = INT64_MAX;
        v -= std::trunc(t);
      }
      item = w.reverse ? std::max(k, m) : std::min(k, m);
    }
    else
    {
      run = s < kWholeLimit ? static_cast<std::int64_t>(s) : INT64_MAX;
      item = k;
    }
    const int b = run < w.W - x ? static_cast<int>(run) : w.W - x;
    s -= b;
    const BYTE* map = w.maps + static_cast<std::size_t>(item) * 256;
    while (*change <= x)
      ++change;
    // A run inside one area of the source takes one value.
    if (*change >= x + b)
      FillRun(out + x, b, map[row[x]]);
    else
      MapRun(row + x, out + x, b, map);
    x += b;
  }
};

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
  // Without stripes the destination starts as a copy of the source. The
  // band of the border pass takes its rows from the source then and writes
  // every pixel, so the copy is made only where the band does not run.
  const bool copy = !HasDesign() && dst->m_nBits == src->m_nBits;
  if (!copy)
  {
    const int r = StripePass(dst, src, firstColor);
    if (r != 0)
      return r;
  }
  return BorderPass(dst, src, firstColor, copy);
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
  // Item widths in pixels, the source row, the output row (with the slack
  // of FillRun), the row's value changes and per item the 256 values a
  // source value becomes.
  CScratch scratch;
  if (!scratch.Take(static_cast<double>(N) * sizeof(double) + 2.0 * (2.0 * W + 8 + (W + 1.0) * sizeof(int)) +
                      static_cast<double>(N) * 256.0 + 32,
                    m_nScratchLimit))
    return IDS_STRIPE_NO_BUFFER;
  double* px = scratch.Carve<double>(N);
  BYTE* rows[2];
  BYTE* outs[2];
  int* changeRows[2];
  for (int i = 0; i < 2; ++i)
  {
    rows[i] = scratch.Carve<BYTE>(static_cast<std::size_t>(W));
    outs[i] = scratch.Carve<BYTE>(static_cast<std::size_t>(W) + 8);
    changeRows[i] = scratch.Carve<int>(static_cast<std::size_t>(W) + 1);
  }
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
  // Two rows at a time: each run depends on the one before through its
  // phase, so the walks of two rows side by side keep the processor busy
  // while each waits for its own phase.
  StripeRowWalk walks[2];
  for (int i = 0; i < 2; ++i)
  {
    walks[i].row = rows[i];
    walks[i].out = outs[i];
    walks[i].changes = changeRows[i];
  }
  const StripeWalkSetup setup{px, maps, N, W, symmetric, reverse};
  for (int y = 0; y < H; y += 2)
  {
    const int count = std::min(2, H - y);
    for (int i = 0; i < count; ++i)
    {
      if (progress.Step(y + i) == VK_ESCAPE)
        return STRIPE_GENERATE_CANCELLED;
      StripeRowWalk& walk = walks[i];
      src->ReadRowRepeat(0, y + i, W, walk.row);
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
      // The walk works on copies: S and V stay the phases of the row's
      // start, so that every row is the one above it moved by d.
      walk.Start(S, V, W);
      S += d;
      if (symmetric)
        V -= d;
    }
    if (count == 2)
      while (walks[0].x < W && walks[1].x < W)
      {
        walks[0].Step(setup);
        walks[1].Step(setup);
      }
    for (int i = 0; i < count; ++i)
    {
      StripeRowWalk& walk = walks[i];
      while (walk.x < W)
        walk.Step(setup);
      if (toBits)
        for (int j = 0; j < W; ++j)
          walk.out[j] = Out(walk.out[j], true, firstColor);
      dst->WriteRowRepeat(0, y + i, W, walk.out);
    }
  }
  return 0;
}

// What the border pass knows of every value: its entry (or -1 for a value
// without one or without a border), its radius and disc table, and the
// output of its border colour.
struct StripeBorderValues
{
  int entry[256];
  int radius[256];
  const int* table[256];
  BYTE color[256];
  BYTE mode[256];
};

namespace {

// Plane columns a .. b - 1 of one square row, whose pixels lie side by side
// from p on (null: no pixel shows them).
struct DstRun
{
  int a;
  int b;
  BYTE* p;
};

// Plane columns a .. b - 1 of a plane row that show the image pixels (mx, my)
// .. (mx + b - a - 1, my); mx -1: no pixel.
struct PlanePiece
{
  int a;
  int b;
  int mx;
  int my;
};
constexpr int kMaxPieces = 8;

// The distinct bordered values among the four pixels around a grid corner,
// in the order (x - 1, y - 1), (x - 1, y), (x, y - 1), (x, y), and the
// largest of their radii; 0 when nothing is to be painted.
inline int KeptValues(const StripeBorderValues& bv, const BYTE four[4], BYTE kept[4], int& Rm)
{
  if (four[0] == four[1] && four[0] == four[2] && four[0] == four[3])
    return 0;
  int nKept = 0;
  Rm = 0;
  for (int i = 0; i < 4; ++i)
  {
    const BYTE c = four[i];
    if (bv.entry[c] < 0 || std::find(kept, kept + nKept, c) != kept + nKept)
      continue;
    kept[nKept++] = c;
    Rm = std::max(Rm, bv.radius[c]);
  }
  return nKept;
}

// One disc row: Inner paints the pixels holding c, Outer the others, Middle
// all of them; a mode from a damaged file paints nothing.
inline void PaintSpan(const BYTE* __restrict s, BYTE* __restrict o, int n, BYTE c, BYTE color, BYTE mode)
{
  switch (mode)
  {
  case 0:
    for (int i = 0; i < n; ++i)
      o[i] = s[i] == c ? color : o[i];
    break;
  case 1: std::memset(o, color, static_cast<std::size_t>(n)); break;
  case 2:
    for (int i = 0; i < n; ++i)
      o[i] = s[i] != c ? color : o[i];
    break;
  default: break;
  }
}

// The discs of the kept values around the grid corner (x, y), value after
// value. srcRow(py) and dstRow(py) point at the plane column x - Rm of plane
// row py, in the source and in the destination.
template <class SrcRow, class DstRow>
void PaintCorner(const StripeBorderValues& bv, int y, const BYTE* kept, int nKept, int Rm, SrcRow srcRow, DstRow dstRow)
{
  for (int i = 0; i < nKept; ++i)
  {
    const BYTE c = kept[i];
    const int R = bv.radius[c];
    const int* t = bv.table[c];
    for (int k = 0; k < R; ++k)
    {
      const int h = t[k];
      for (const int py : {y - 1 - k, y + k})
        PaintSpan(srcRow(py) + Rm - h, dstRow(py) + Rm - h, 2 * h, c, bv.color[c], bv.mode[c]);
    }
  }
}

// The discs of the kept values around the corner (x, y) whose square lies
// inside the image, less what a later corner paints again: the next corner
// along the row (keptRight) and the one below (keptBelow), when their squares
// lie inside the image too. A pixel that one of this corner's values paints
// and the same value paints again there is written there after this corner,
// whatever comes between, so only that write shows; the pixels left are the
// first of each disc row for the corner to the right, and the lower rows
// (discs widen towards the corner) and the ends of the upper rows beyond the
// next disc row for the corner below. srcRow(py) and dstRow(py) point at
// plane column 0 of plane row py.
template <class SrcRow, class DstRow>
void PaintCornerTrimmed(const StripeBorderValues& bv, int x, int y, const BYTE* kept, int nKept,
                        const BYTE* keptRight, int nRight, const BYTE* keptBelow, int nBelow, SrcRow srcRow,
                        DstRow dstRow)
{
  for (int i = 0; i < nKept; ++i)
  {
    const BYTE c = kept[i];
    const int R = bv.radius[c];
    const int* t = bv.table[c];
    const BYTE color = bv.color[c], mode = bv.mode[c];
    const bool right = std::find(keptRight, keptRight + nRight, c) != keptRight + nRight;
    const bool down = std::find(keptBelow, keptBelow + nBelow, c) != keptBelow + nBelow;
    auto span = [&](int py, int a, int b) {
      if (a < b)
        PaintSpan(srcRow(py) + a, dstRow(py) + a, b - a, c, color, mode);
    };
    for (int k = 0; k < R; ++k)
    {
      const int h = t[k], h2 = k + 1 < R ? t[k + 1] : 0;
      const int up = y - 1 - k, low = y + k;
      if (right && down)
      {
        if (h > h2)
          span(up, x - h, x - h + 1);
      }
      else if (right)
      {
        span(up, x - h, x - h + 1);
        span(low, x - h, x - h + 1);
      }
      else if (down)
      {
        span(up, x - h, x - h2);
        span(up, x + h2, x + h);
      }
      else
      {
        span(up, x - h, x + h);
        span(low, x - h, x + h);
      }
    }
  }
}

// Calls corner(x) for every grid corner x = 0 .. W between the rows above
// and below (each W + 2 values from plane column -1) where not all four
// pixels are equal; eight corners of equal pixels are passed over at once.
template <class Corner>
void ForEachMeeting(const BYTE* above, const BYTE* below, int W, Corner corner)
{
  int x = 0;
  for (; x + 9 <= W + 2; x += 8)
  {
    std::uint64_t a, a1, b, b1;
    std::memcpy(&a, above + x, 8);
    std::memcpy(&a1, above + x + 1, 8);
    std::memcpy(&b, below + x, 8);
    std::memcpy(&b1, below + x + 1, 8);
    // Byte i set where corner x + i has a pixel unlike its top left one.
    std::uint64_t d = (a ^ a1) | (a ^ b) | (a ^ b1);
    while (d != 0)
    {
      const int i = std::countr_zero(d) / 8;
      d &= ~(std::uint64_t{0xFF} << (8 * i));
      const BYTE four[4] = {above[x + i], below[x + i], above[x + i + 1], below[x + i + 1]};
      corner(x + i, four);
    }
  }
  for (; x <= W; ++x)
  {
    const BYTE four[4] = {above[x], below[x], above[x + 1], below[x + 1]};
    if (!(four[0] == four[1] && four[0] == four[2] && four[0] == four[3]))
      corner(x, four);
  }
}

// Whether a point at most the largest radius outside the destination maps,
// through its repeat, to a pixel at most that far from an edge: true for
// every repeat without quarter turns, and for the turned ones on a square
// image.
bool RepeatStaysNearEdges(const CTiledImage& img)
{
  const int type = img.m_bRepeat ? img.m_nRepeatType : 0;
  const bool turned = type == 4 || (type >= 6 && type <= 20 && type % 2 == 0);
  return !turned || img.m_nWidth == img.m_nHeight;
}

} // namespace

int CStripeBorderModel::BorderPass(CTiledImage* dst, CTiledImage* src, BYTE firstColor, bool copyFirst)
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
  {
    if (copyFirst)
      dst->CopyPixelsFrom(src, FALSE);
    return 0;
  }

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
  StripeBorderValues bv;
  std::fill(bv.entry, bv.entry + 256, -1);
  std::fill(bv.radius, bv.radius + 256, 0);
  std::fill(bv.table, bv.table + 256, nullptr);
  std::fill(bv.color, bv.color + 256, BYTE{0});
  std::fill(bv.mode, bv.mode + 256, BYTE{0xFF});
  for (std::size_t i = 0; i < m_items.size(); ++i)
  {
    const StripeColorItem& e = m_items[i];
    if (e.nBorderRadius <= 0)
      continue;
    const BYTE c = e.nImageColor;
    bv.entry[c] = static_cast<int>(i);
    bv.radius[c] = e.nBorderRadius;
    bv.table[c] = tables + tableAt[e.nBorderRadius];
    bv.color[c] = Out(e.nBorderColor, toBits, firstColor);
    bv.mode[c] = e.nBorderMode >= 0 && e.nBorderMode <= 2 ? static_cast<BYTE>(e.nBorderMode) : BYTE{0xFF};
  }

  CRepeatOn repeat(src, dst);
  const DWORD fill = m_nFreeColor;
  CTimedProgressCtrl progress(H, "Border  ");
  // The band pass needs the image to be more than twice the discs' width
  // each way and the whole band in memory; otherwise square by square.
  if (!m_bBorderBySquares && dst != src && dst->m_nWidth == W && dst->m_nHeight == H && W > 4 * F && H > 4 * F &&
      RepeatStaysNearEdges(*dst))
  {
    const int r = BorderPassInBand(dst, src, copyFirst ? src : dst, bv, F, progress);
    if (r != IDS_STRIPE_NO_BUFFER)
      return r;
  }
  if (copyFirst)
    dst->CopyPixelsFrom(src, FALSE);

  src->GetRow(-1, -1, W + 2, rows[0], fill);
  for (int y = 0; y <= H; ++y)
  {
    if (progress.Step(y) == VK_ESCAPE)
      return STRIPE_GENERATE_CANCELLED;
    const BYTE* above = rows[y & 1];
    BYTE* below = rows[(y + 1) & 1];
    src->GetRow(-1, y, W + 2, below, fill);
    ForEachMeeting(above, below, W, [&](int x, const BYTE four[4]) {
      BYTE kept[4];
      int Rm = 0;
      const int nKept = KeptValues(bv, four, kept, Rm);
      if (nKept == 0)
        return;
      const int S = 2 * Rm;
      src->GetRect(x - Rm, y - Rm, S, S, srcSq, fill);
      dst->GetRect(x - Rm, y - Rm, S, S, dstSq, fill);
      const int y0 = y - Rm;
      PaintCorner(
        bv, y, kept, nKept, Rm, [&](int py) { return srcSq + static_cast<std::size_t>(py - y0) * S; },
        [&](int py) { return dstSq + static_cast<std::size_t>(py - y0) * S; });
      dst->PutRect(x - Rm, y - Rm, S, S, dstSq);
    });
  }
  return 0;
}

// The border pass over a band of rows in memory, with the same result as the
// square-by-square pass: corners in the same order paint the same pixels, so
// every pixel ends with the colour of its last painter.
//
// The source rows y - F .. y + F - 1 (each from plane column -F, through the
// repeat) hold every square of the corners of row y. The destination's
// pixels each have exactly one home while the pass runs: the top and bottom
// D = 2F rows in their strips, the other rows in the band while they lie in
// y - F .. y + F - 1, and outside the band their first and last D pixels in
// the side store (the middle of such a row is out of every square's reach).
// A corner whose square lies inside the image paints the homes directly; one
// whose square crosses the edge reaches, through the repeat, only pixels at
// most F from an edge (RepeatStaysNearEdges), which the strips and the side
// store hold; it gathers its square, paints it and puts it back cell by cell
// in the order PutRect writes, so that a pixel two cells show takes the last.
// The homes start with the pixels of `from`: the destination, or the source
// when the destination is to start as its copy (every pixel is written back).
// Returns IDS_STRIPE_NO_BUFFER, before touching anything, when the band does
// not fit: the caller then goes square by square.
int CStripeBorderModel::BorderPassInBand(CTiledImage* dst, CTiledImage* src, CTiledImage* from,
                                         const StripeBorderValues& bv, int F, CTimedProgressCtrl& progress)
{
  const int W = src->m_nWidth;
  const int H = src->m_nHeight;
  const int D = 2 * F;
  const int n = 2 * F + 1; // rows in the rings
  const std::size_t w = static_cast<std::size_t>(W);
  const std::size_t srcStride = w + 2 * static_cast<std::size_t>(F);
  const std::size_t S = static_cast<std::size_t>(2 * F);
  const std::size_t sideRows = static_cast<std::size_t>(H - 2 * D);
  CScratch scratch;
  if (!scratch.Take(static_cast<double>(n) * static_cast<double>(srcStride) + static_cast<double>(n) * W +
                      2.0 * D * W + static_cast<double>(sideRows) * 2.0 * D +
                      static_cast<double>(S * S) * (sizeof(BYTE*) + 1) + 2.0 * n * sizeof(BYTE*) +
                      static_cast<double>(S + 4) * sizeof(DstRun) +
                      static_cast<double>(n) * kMaxPieces * (sizeof(PlanePiece) + sizeof(DstRun)) +
                      static_cast<double>(n) * 2 * sizeof(int) + 64,
                    m_nScratchLimit))
    return IDS_STRIPE_NO_BUFFER;
  BYTE** cells = scratch.Carve<BYTE*>(S * S);
  DstRun* runs = scratch.Carve<DstRun>(S + 4);
  // Per source ring slot, the pieces of its plane row (-1: too many); per
  // row y - F + i of the corners of row y, the runs of its homes (-1: not
  // side by side), made at the first corner of row y at the image's edge.
  PlanePiece* pieces = scratch.Carve<PlanePiece>(static_cast<std::size_t>(n) * kMaxPieces);
  int* pieceCount = scratch.Carve<int>(static_cast<std::size_t>(n));
  DstRun* rowRuns = scratch.Carve<DstRun>(static_cast<std::size_t>(n) * kMaxPieces);
  int* rowRunCount = scratch.Carve<int>(static_cast<std::size_t>(n));
  // The rows y - F .. y + F around the corners of row y, source and
  // destination (null outside the image).
  BYTE** srcTab = scratch.Carve<BYTE*>(static_cast<std::size_t>(n));
  BYTE** dstTab = scratch.Carve<BYTE*>(static_cast<std::size_t>(n));
  BYTE* srcRing = scratch.Carve<BYTE>(static_cast<std::size_t>(n) * srcStride);
  BYTE* band = scratch.Carve<BYTE>(static_cast<std::size_t>(n) * w);
  BYTE* top = scratch.Carve<BYTE>(static_cast<std::size_t>(D) * w);
  BYTE* bottom = scratch.Carve<BYTE>(static_cast<std::size_t>(D) * w);
  BYTE* sides = scratch.Carve<BYTE>(sideRows * 2 * D);
  BYTE* square = scratch.Carve<BYTE>(S * S);

  auto slot = [n](int py) { return static_cast<std::size_t>(((py % n) + n) % n); };
  auto srcRow = [&](int py) { return srcRing + slot(py) * srcStride; }; // plane column -F
  auto inBandRows = [&](int py) { return py >= D && py < H - D; };
  // Home of row py (0 .. H - 1) while the corners of row y run: strips, or
  // the band (rows y - F .. y + F - 1).
  auto dstRow = [&](int py) -> BYTE* {
    if (py < D)
      return top + static_cast<std::size_t>(py) * w;
    if (py >= H - D)
      return bottom + static_cast<std::size_t>(py - (H - D)) * w;
    return band + slot(py) * w;
  };
  auto sideRow = [&](int py) { return sides + static_cast<std::size_t>(py - D) * 2 * D; };

  const DWORD fill = m_nFreeColor;
  for (int r = 0; r < D; ++r)
  {
    from->ReadRowSpan(top + static_cast<std::size_t>(r) * w, r, 0, W);
    from->ReadRowSpan(bottom + static_cast<std::size_t>(r) * w, H - D + r, 0, W);
  }
  for (int py = D; py < H - D; ++py)
  {
    from->ReadRowSpan(sideRow(py), py, 0, D);
    from->ReadRowSpan(sideRow(py) + D, py, W - D, D);
  }
  const int dstType = dst->m_nRepeatType;
  // The image alone and the repeats that only move copies: a square smaller
  // than the image shows no pixel twice, so its corner paints the homes.
  const bool moved = dstType == 0 || dstType == 1 || dstType == 2 || dstType == 5 || dstType == 13;
  // Plane row py over the columns -F .. W + F - 1 as pieces that one copy
  // shows side by side: within a copy's columns (-F .. -1, 0 .. W - 1,
  // W .. W + F - 1) either no pixel or pixels running right until the
  // image's right edge. Each piece's end is checked; a piece that fails
  // shrinks to a pixel.
  auto planePieces = [&](int py, PlanePiece* out) -> int {
    int count = 0;
    const int cuts[4] = {-F, 0, W, W + F};
    for (int j = 0; j < 3; ++j)
    {
      const int b = cuts[j + 1];
      for (int a = cuts[j]; a < b;)
      {
        int mx = a, my = py, ex = b - 1, ey = py, len;
        if (dst->MapRepeat(&mx, &my) == 4)
        {
          len = dst->MapRepeat(&ex, &ey) == 4 ? b - a : 1;
          mx = -1;
        }
        else
        {
          len = std::min(b - a, W - mx);
          ex = a + len - 1;
          ey = py;
          if (len > 1 && (dst->MapRepeat(&ex, &ey) == 4 || ex != mx + len - 1 || ey != my))
            len = 1;
        }
        if (count == kMaxPieces)
          return -1;
        out[count++] = {a, a + len, mx, my};
        a += len;
      }
    }
    return count;
  };
  auto enterSource = [&](int py) {
    src->GetRow(-F, py, W + 2 * F, srcRow(py), fill);
    if (moved)
      pieceCount[slot(py)] = planePieces(py, pieces + slot(py) * kMaxPieces);
  };
  for (int py = -F; py <= F; ++py)
    enterSource(py);
  for (int y = 0; y <= H; ++y)
  {
    if (progress.Step(y) == VK_ESCAPE)
      return STRIPE_GENERATE_CANCELLED;
    // Slide the rings: source rows y - F .. y + F, destination rows
    // y - F .. y + F - 1.
    if (y > 0)
    {
      const int leave = y - 1 - F, enter = y - 1 + F;
      if (inBandRows(leave))
      {
        BYTE* row = dstRow(leave);
        std::memcpy(sideRow(leave), row, static_cast<std::size_t>(D));
        std::memcpy(sideRow(leave) + D, row + W - D, static_cast<std::size_t>(D));
        dst->WriteRowSpan(row + D, leave, D, W - 2 * D);
      }
      if (inBandRows(enter))
      {
        BYTE* row = dstRow(enter);
        if (from == src)
          std::memcpy(row + D, srcRow(enter) + F + D, static_cast<std::size_t>(W - 2 * D));
        else
          dst->ReadRowSpan(row + D, enter, D, W - 2 * D);
        std::memcpy(row, sideRow(enter), static_cast<std::size_t>(D));
        std::memcpy(row + W - D, sideRow(enter) + D, static_cast<std::size_t>(D));
      }
      enterSource(y + F);
    }
    for (int i = 0; i < n; ++i)
    {
      const int py = y - F + i;
      srcTab[i] = srcRow(py);
      dstTab[i] = py >= 0 && py < H && py < y + F ? dstRow(py) : nullptr;
    }
    const int yTab = y - F;
    // The pixel (mx, my) of the image, reached through the repeat.
    auto home = [&](int mx, int my) -> BYTE* {
      if (my < D || my >= H - D || (my >= y - F && my < y + F))
        return dstRow(my) + mx;
      if (mx < D)
        return sideRow(my) + mx;
      if (mx >= W - D)
        return sideRow(my) + D + (mx - (W - D));
      return nullptr; // out of reach of every square (see above)
    };
    bool runsMade = false;
    auto makeRowRuns = [&] {
      runsMade = true;
      for (int i = 0; i < n - 1; ++i)
      {
        const int py = y - F + i;
        const int count = pieceCount[slot(py)];
        const PlanePiece* pc = pieces + slot(py) * kMaxPieces;
        DstRun* out = rowRuns + static_cast<std::size_t>(i) * kMaxPieces;
        rowRunCount[i] = count;
        for (int j = 0; j < count; ++j)
        {
          const int len = pc[j].b - pc[j].a;
          BYTE* pa = nullptr;
          if (pc[j].mx >= 0)
          {
            pa = home(pc[j].mx, pc[j].my);
            BYTE* pb = home(pc[j].mx + len - 1, pc[j].my);
            if (!pa || !pb || pb - pa != len - 1)
            {
              rowRunCount[i] = -1;
              break;
            }
          }
          out[j] = {pc[j].a, pc[j].b, pa};
        }
      }
    };
    // Rows y - 1, y and y + 1 from plane column -1.
    const BYTE* above = srcTab[F - 1] + F - 1;
    const BYTE* below = srcTab[F] + F - 1;
    const BYTE* next = srcTab[F + 1] + F - 1;
    auto inside = [&](int cx, int cy, int R) { return cx >= R && cx + R <= W && cy >= R && cy + R <= H; };
    struct Ahead
    {
      int x = -1;
      int n = 0;
      int R = 0;
      BYTE kept[4];
    } ahead;
    ForEachMeeting(above, below, W, [&](int x, const BYTE four[4]) {
      BYTE kept[4];
      int Rm = 0;
      int nKept;
      if (ahead.x == x)
      {
        nKept = ahead.n;
        Rm = ahead.R;
        std::memcpy(kept, ahead.kept, 4);
      }
      else
        nKept = KeptValues(bv, four, kept, Rm);
      if (nKept == 0)
        return;
      const int x0 = x - Rm, y0 = y - Rm;
      auto srcAt = [&](int py) { return srcTab[py - yTab] + (x0 + F); };
      if (inside(x, y, Rm))
      {
        // The next corner along the row and the one below, where their
        // squares lie inside the image too.
        BYTE down[4];
        int nDown = 0, R2 = 0;
        // The corner to the right is the next one visited: its values stay
        // for it.
        BYTE* right = ahead.kept;
        int nRight = 0;
        if (x < W)
        {
          const BYTE four1[4] = {above[x + 1], below[x + 1], above[x + 2], below[x + 2]};
          ahead.x = x + 1;
          ahead.n = KeptValues(bv, four1, ahead.kept, ahead.R);
          nRight = inside(x + 1, y, ahead.R) ? ahead.n : 0;
        }
        if (y < H)
        {
          const BYTE four2[4] = {below[x], next[x], below[x + 1], next[x + 1]};
          nDown = KeptValues(bv, four2, down, R2);
          if (!inside(x, y + 1, R2))
            nDown = 0;
        }
        PaintCornerTrimmed(bv, x, y, kept, nKept, right, nRight, down, nDown,
                           [&](int py) { return srcTab[py - yTab] + F; }, [&](int py) { return dstTab[py - yTab]; });
        return;
      }
      const int side2 = 2 * Rm;
      if (moved)
      {
        // Row by row: the square's row as runs of plane columns whose
        // pixels lie side by side in one home (or nowhere), then the disc
        // rows of the kept values that fall on it, value after value.
        if (!runsMade)
          makeRowRuns();
        for (int r = 0; r < side2; ++r)
        {
          const int py = y0 + r;
          int nRuns = 0;
          const DstRun* rowRun = runs;
          if (rowRunCount[py - yTab] >= 0)
          {
            rowRun = rowRuns + static_cast<std::size_t>(py - yTab) * kMaxPieces;
            nRuns = rowRunCount[py - yTab];
          }
          else
          {
            auto add = [&](int a, BYTE* p) {
              DstRun* last = nRuns > 0 ? &runs[nRuns - 1] : nullptr;
              if (last && last->b == a && (p ? last->p && p == last->p + (a - last->a) : !last->p))
                ++last->b;
              else
                runs[nRuns++] = {a, a + 1, p};
            };
            auto mapped = [&](int px, int& mx, int& my) -> BYTE* {
              mx = px;
              my = py;
              return dst->MapRepeat(&mx, &my) == 4 ? nullptr : home(mx, my);
            };
            const int cuts[4] = {x0, std::clamp(0, x0, x0 + side2), std::clamp(W, x0, x0 + side2), x0 + side2};
            for (int j = 0; j < 3; ++j)
            {
              const int a = cuts[j], b = cuts[j + 1];
              if (a >= b)
                continue;
              if (py >= 0 && py < H && a >= 0 && b <= W)
              {
                runs[nRuns++] = {a, b, dstTab[py - yTab] + a};
                continue;
              }
              // A run in one copy maps end to end; one crossing a seam of the
              // repeat goes pixel by pixel.
              int ma, na, mb, nb;
              BYTE* pa = mapped(a, ma, na);
              BYTE* pb = mapped(b - 1, mb, nb);
              if (dstType == 0)
                runs[nRuns++] = {a, b, nullptr};
              else if (pa && pb && na == nb && mb - ma == b - 1 - a && pb - pa == b - 1 - a)
                runs[nRuns++] = {a, b, pa};
              else
                for (int px = a; px < b; ++px)
                  add(px, mapped(px, ma, na));
            }
          }
          const BYTE* srcPy = srcTab[py - yTab] + F;
          for (int i = 0; i < nKept; ++i)
          {
            const BYTE c = kept[i];
            const int k = py < y ? y - 1 - py : py - y;
            if (k >= bv.radius[c])
              continue;
            const int h = bv.table[c][k];
            for (int j = 0; j < nRuns; ++j)
            {
              const DstRun& run = rowRun[j];
              const int a = std::max(run.a, x - h), b = std::min(run.b, x + h);
              if (run.p && a < b)
                PaintSpan(srcPy + a, run.p + (a - run.a), b - a, c, bv.color[c], bv.mode[c]);
            }
          }
        }
        return;
      }
      for (int r = 0; r < side2; ++r)
      {
        const int py = y0 + r;
        for (int c = 0; c < side2; ++c)
        {
          const int px = x0 + c;
          BYTE* p = nullptr;
          if (px >= 0 && px < W && py >= 0 && py < H)
            p = dstTab[py - yTab] + px;
          else if (dstType != 0)
          {
            int mx = px, my = py;
            if (dst->MapRepeat(&mx, &my) != 4)
              p = home(mx, my);
          }
          const std::size_t i = static_cast<std::size_t>(r) * side2 + c;
          cells[i] = p;
          square[i] = p ? *p : BYTE{0};
        }
      }
      PaintCorner(bv, y, kept, nKept, Rm, srcAt,
                  [&](int py) { return square + static_cast<std::size_t>(py - y0) * side2; });
      for (std::size_t i = 0; i < static_cast<std::size_t>(side2) * side2; ++i)
        if (cells[i])
          *cells[i] = square[i];
    });
  }
  // The band has handed every row on by now (the last left at y = H - F);
  // the strips and the side store go back into the image.
  for (int py = D; py < H - D; ++py)
  {
    dst->WriteRowSpan(sideRow(py), py, 0, D);
    dst->WriteRowSpan(sideRow(py) + D, py, W - D, D);
  }
  for (int r = 0; r < D; ++r)
  {
    dst->WriteRowSpan(top + static_cast<std::size_t>(r) * w, r, 0, W);
    dst->WriteRowSpan(bottom + static_cast<std::size_t>(r) * w, H - D + r, 0, W);
  }
  return 0;
}
