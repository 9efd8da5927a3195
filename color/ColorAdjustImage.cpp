#include "color/ColorAdjustImage.h"

#include "color/ColorAdjustFile.h"
#include "color/ColorAdjustLattice.h"
#include "color/LayerBackup.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int LAST = ADJUST_SIDE - 1; // 128
constexpr BYTE IMAGE_USE = 4;         // added to a first-block flag by a pixel

// The nodes a channel value selects: lo alone when even, lo and lo + 1 when
// odd (node n stands for the value 2n).
struct NODESPAN
{
  int lo, count;
};
NODESPAN NodesOf(BYTE v)
{
  return {v / 2, 1 + (v & 1)};
}

// A first-block flag's stored meaning: 0 empty, 1 filled, 2 boundary node, 3
// outer band.
int Stored(const BYTE* first, std::size_t n)
{
  return first[4 * n + 3] & 3;
}

// The node a second-block entry names, or -1 when it is no usable redirect:
// only a boundary node inside the lattice counts, so an entry that holds a
// colour (a node whose ray left the lattice) or crafted coordinates is never
// followed.
long Redirect(const BYTE* first, const BYTE* second, std::size_t n)
{
  const BYTE* e = second + 4 * n;
  if (e[0] > LAST || e[1] > LAST || e[2] > LAST)
    return -1;
  const std::size_t t = AdjustNodeIndex(e[2], e[1], e[0]);
  return Stored(first, t) == 2 ? static_cast<long>(t) : -1;
}

struct NODE
{
  int i, j, k;
};
NODE NodeOf(std::size_t n)
{
  return {static_cast<int>(n / (ADJUST_SIDE * ADJUST_SIDE)), static_cast<int>(n / ADJUST_SIDE % ADJUST_SIDE),
          static_cast<int>(n % ADJUST_SIDE)};
}

int Chebyshev(NODE a, NODE b)
{
  return std::max({std::abs(a.i - b.i), std::abs(a.j - b.j), std::abs(a.k - b.k)});
}

BYTE ChannelOf(double v)
{
  return static_cast<BYTE>(std::min(static_cast<int>(v), 255));
}

// The grey point of a node, as the boundary map aims its rays.
int GreyOf(NODE n, const GREYRANGE& grey)
{
  static const double root3 = std::sqrt(3.0);
  return std::clamp(static_cast<int>(std::lround((n.i + n.j + n.k) / root3)), grey.loLim, grey.hiLim);
}

// Samples the first block's filled nodes trilinearly at p; false when none
// of the eight is filled.
bool SampleFilled(const BYTE* first, const double p[3], double out[3])
{
  int lo[3], hi[3];
  double frac[3];
  for (int c = 0; c < 3; ++c)
  {
    lo[c] = std::clamp(static_cast<int>(p[c]), 0, LAST);
    hi[c] = lo[c] + 1;
    frac[c] = p[c] - lo[c];
    if (hi[c] > LAST)
      hi[c] = lo[c], frac[c] = 0;
  }
  double sum[3] = {}, weights = 0;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d)
      {
        const std::size_t n = AdjustNodeIndex(a ? hi[0] : lo[0], b ? hi[1] : lo[1], d ? hi[2] : lo[2]);
        if (Stored(first, n) == 0)
          continue;
        const double w = (a ? frac[0] : 1 - frac[0]) * (b ? frac[1] : 1 - frac[1]) * (d ? frac[2] : 1 - frac[2]);
        for (int c = 0; c < 3; ++c)
          sum[c] += w * first[4 * n + static_cast<std::size_t>(c)];
        weights += w;
      }
  if (!(weights > 0))
    return false;
  for (int c = 0; c < 3; ++c)
    out[c] = sum[c] / weights + 0.5;
  return true;
}

// The first filled probe of the ray G + t u for t = from, from + step, ..;
// false when the ray leaves the lattice first.
bool MarchRay(const BYTE* first, int g, const double u[3], int from, int step, NODE* found)
{
  for (int t = from;; t += step)
  {
    int q[3];
    for (int c = 0; c < 3; ++c)
    {
      q[c] = ProbeCoordinate(g + t * u[c]);
      if (q[c] < 0 || q[c] > LAST)
        return false;
    }
    if (Stored(first, AdjustNodeIndex(q[0], q[1], q[2])) != 0)
    {
      *found = {q[0], q[1], q[2]};
      return true;
    }
  }
}

// The compressed colour (blue, green, red) of node N whose boundary node T
// has depth dep above 0.
void CompressNode(const BYTE* first, const GREYRANGE& grey, NODE N, NODE T, int dep, BYTE out[3])
{
  const int g = GreyOf(N, grey);
  const NODE G{g, g, g};
  const int D = Chebyshev(N, G), DT = Chebyshev(T, G);
  const BYTE* t = first + 4 * AdjustNodeIndex(T.i, T.j, T.k);
  // A boundary node on the grey axis itself gives the ray no direction.
  if (DT == 0)
  {
    std::copy(t, t + 3, out);
    return;
  }
  const double u[3] = {double(T.i - g) / DT, double(T.j - g) / DT, double(T.k - g) / DT};
  // Distances from the grey axis from the knee up to DT + dep are squeezed
  // into the knee up to DT; nearer ones stay at the knee.
  const double knee = 0.8 * DT, W = 0.19999999999999996 * DT;
  const double r = knee + std::max(0.0, D - knee) * W / (dep + W);
  const double P[3] = {g + r * u[0], g + r * u[1], g + r * u[2]};
  double v[3];
  if (SampleFilled(first, P, v))
  {
    // Trilinear: blue, green, red of the node order i red, j green, k blue
    // are bytes 0, 1, 2 of each node, so v is already in byte order.
    for (int c = 0; c < 3; ++c)
      out[c] = ChannelOf(v[c]);
    return;
  }
  NODE Q1, Q2;
  const int tr = static_cast<int>(r);
  if (MarchRay(first, g, u, tr, -1, &Q1) && MarchRay(first, g, u, tr + 1, 1, &Q2))
  {
    auto dist = [&](NODE q) { return std::hypot(q.i - P[0], q.j - P[1], q.k - P[2]); };
    const double d1 = dist(Q1), d2 = dist(Q2);
    const BYTE* q1 = first + 4 * AdjustNodeIndex(Q1.i, Q1.j, Q1.k);
    const BYTE* q2 = first + 4 * AdjustNodeIndex(Q2.i, Q2.j, Q2.k);
    for (int c = 0; c < 3; ++c)
      out[c] = ChannelOf(q2[c] * d1 / (d1 + d2) + q1[c] * d2 / (d1 + d2) + 0.5);
    return;
  }
  std::copy(t, t + 3, out);
}

// The colours a layer uses, one bit for each of the 2^24 (2 MB): a pixel
// costs one bit here instead of up to eight nodes spread over the lattice's
// 8.6 MB, and each colour's nodes are then marked once, in node order.
class CUsedColors
{
public:
  CUsedColors() : m_bits(std::size_t(1) << 18) {}
  void AddRow(const BYTE* row, std::size_t bytes)
  {
    std::uint32_t last = 0xFFFFFFFF;
    for (std::size_t x = 0; x < bytes; x += 3)
    {
      const std::uint32_t c = row[x] | std::uint32_t(row[x + 1]) << 8 | std::uint32_t(row[x + 2]) << 16;
      if (c != last)
        m_bits[c >> 6] |= std::uint64_t(1) << (c & 63), last = c;
    }
  }
  void MarkNodes(BYTE* first) const
  {
    for (std::size_t w = 0; w < m_bits.size(); ++w)
      for (std::uint64_t bits = m_bits[w]; bits; bits &= bits - 1)
      {
        const std::uint32_t c = static_cast<std::uint32_t>(w << 6) + static_cast<std::uint32_t>(std::countr_zero(bits));
        const BYTE pixel[3] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16)};
        MarkPixelNodes(first, pixel);
      }
  }

private:
  std::vector<std::uint64_t> m_bits;
};

// Designs hold long runs of one colour: a pixel like the one before it needs
// no second look at the lattice.
void MapRow(const BYTE* lattice, BYTE* row, std::size_t bytes)
{
  BYTE last[3] = {}, mapped[3] = {};
  for (std::size_t x = 0; x < bytes; x += 3)
  {
    BYTE* p = row + x;
    if (x == 0 || std::memcmp(p, last, 3) != 0)
    {
      std::memcpy(last, p, 3);
      MapPixelThroughLattice(lattice, p, mapped);
    }
    std::memcpy(p, mapped, 3);
  }
}

} // namespace

void MarkPixelNodes(BYTE* first, const BYTE* pixel)
{
  const NODESPAN r = NodesOf(pixel[2]), g = NodesOf(pixel[1]), b = NodesOf(pixel[0]);
  for (int i = r.lo; i < r.lo + r.count; ++i)
    for (int j = g.lo; j < g.lo + g.count; ++j)
      for (int k = b.lo; k < b.lo + b.count; ++k)
        first[4 * AdjustNodeIndex(i, j, k) + 3] |= IMAGE_USE;
}

void MapPixelThroughLattice(const BYTE* lattice, const BYTE* source, BYTE* destination)
{
  const NODESPAN r = NodesOf(source[2]), g = NodesOf(source[1]), b = NodesOf(source[0]);
  int sum[3] = {};
  for (int i = r.lo; i < r.lo + r.count; ++i)
    for (int j = g.lo; j < g.lo + g.count; ++j)
    {
      const BYTE* node = lattice + 4 * AdjustNodeIndex(i, j, b.lo);
      for (int k = 0; k < b.count; ++k, node += 4)
        sum[0] += node[0], sum[1] += node[1], sum[2] += node[2];
    }
  const double count = r.count * g.count * b.count;
  for (int c = 0; c < 3; ++c)
    destination[c] = ChannelOf(sum[c] / count + 0.5);
}

void SpreadCompressionDepth(const BYTE* first, BYTE* second, int i, int j, int k)
{
  BYTE* depth = second + 4 * AdjustNodeIndex(i, j, k) + 3;
  for (int a = std::max(i - 1, 0); a <= std::min(i + 1, LAST); ++a)
    for (int b = std::max(j - 1, 0); b <= std::min(j + 1, LAST); ++b)
      for (int c = std::max(k - 1, 0); c <= std::min(k + 1, LAST); ++c)
      {
        const std::size_t v = AdjustNodeIndex(a, b, c);
        if (Stored(first, v) != 2)
          continue;
        BYTE& other = second[4 * v + 3];
        const int l = *depth, d = other;
        // Each raise is at least 7 and no depth passes 255, which bounds
        // the recursion.
        if (l - d < -6)
          *depth = static_cast<BYTE>(d - 6);
        else if (l - d > 6)
        {
          other = static_cast<BYTE>(l - 6);
          SpreadCompressionDepth(first, second, a, b, c);
        }
      }
}

bool CompressToGamut(BYTE* first, BYTE* second)
{
  GREYRANGE grey;
  if (!FindGreyRange(first, 3, &grey))
    return false;
  // Depth: how far beyond its boundary node the image's furthest colour
  // outside the filled region lies, in nodes.
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
  {
    if ((first[4 * n + 3] & 7) != IMAGE_USE)
      continue;
    const long t = Redirect(first, second, n);
    if (t < 0)
      continue;
    const int d = Chebyshev(NodeOf(n), NodeOf(static_cast<std::size_t>(t)));
    BYTE& depth = second[4 * static_cast<std::size_t>(t) + 3];
    if (d > depth)
      depth = static_cast<BYTE>(d);
  }
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
    if (Stored(first, n) == 2)
    {
      const NODE N = NodeOf(n);
      SpreadCompressionDepth(first, second, N.i, N.j, N.k);
    }
  // The depths as spread: a copy below overwrites the depth byte of a
  // boundary node without depth, which a node visited later must still read
  // as 0.
  std::vector<BYTE> depths(static_cast<std::size_t>(ADJUST_NODES));
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
    if (Stored(first, n) == 2)
      depths[n] = second[4 * n + 3];
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
  {
    const BYTE flag = first[4 * n + 3];
    if (flag == 0 || (flag & 3) == 1)
      continue;
    const long t = (flag & 3) == 2 ? static_cast<long>(n) : Redirect(first, second, n);
    const int dep = t < 0 ? 0 : depths[static_cast<std::size_t>(t)];
    BYTE* entry = second + 4 * n;
    if (dep == 0)
      std::copy(first + 4 * n, first + 4 * n + 4, entry);
    else
      CompressNode(first, grey, NodeOf(n), NodeOf(static_cast<std::size_t>(t)), dep, entry);
  }
  // Seven passes, alternating, the last into the first block.
  for (int pass = 0; pass < 7; ++pass)
    if (pass % 2 == 0)
      SmoothLattice(first, second);
    else
      SmoothLattice(second, first);
  return true;
}

int AdjustLayerColors(CTiledImage* layer, BYTE* first, BYTE* second)
{
  if (layer->m_nBits == 1 || layer->m_nBits == 8)
  {
    // Indices stay; the palette goes through the lattice as stored.
    ChangeLayerOrRestore(layer, [&](CLayerBackup&) {
      for (int n = 0; n < layer->GetPaletteSize(); ++n)
      {
        BYTE* entry = reinterpret_cast<BYTE*>(&layer->m_pPalette[n]);
        MapPixelThroughLattice(first, entry, entry);
      }
    });
    return 0;
  }
  if (layer->m_nBits != 24)
    return 0;
  if (!second)
    return -1;
  const int W = layer->m_nWidth, H = layer->m_nHeight;
  std::vector<BYTE> row(3 * static_cast<std::size_t>(W));
  // Esc does not stop the correction: the steps only show how far it is.
  CTimedProgressCtrl progress(H > 0x7FFFFFFF / 5 ? 0 : 5 * H, "");
  {
    CUsedColors used;
    for (int y = 0; y < H; ++y)
    {
      progress.Step(2 * y);
      layer->ReadRowRepeat(0, y, W, row.data());
      used.AddRow(row.data(), row.size());
    }
    used.MarkNodes(first);
  }
  if (!CompressToGamut(first, second))
    return -1;
  ChangeLayerOrRestore(layer, [&](CLayerBackup& backup) {
    for (int y = 0; y < H; ++y)
    {
      progress.Step(3 * y + 2 * H);
      layer->ReadRowRepeat(0, y, W, row.data());
      backup.SaveRow(y, row.data());
      MapRow(first, row.data(), row.size());
      layer->WriteRowRepeat(0, y, W, row.data());
    }
  });
  return 0;
}

int AdjustImageColors(CTiledImage* layer, const std::string& path)
{
  const bool trueColor = layer->m_nBits == 24;
  CColorAdjustBlocks blocks(trueColor);
  ReadColorAdjustFile(path, blocks.First(), blocks.Second());
  return AdjustLayerColors(layer, blocks.First(), blocks.Second());
}
