// The builders of the threshold matrix: growing dots filled level by level,
// on square and hexagonal lattices, rotated parallelogram tiles, sand and
// pattern pictures.
#include "halftone/Screening.h"

#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <set>
#include <utility>

namespace {

// The two factors differ by about 3e-10 per degree. Merging them could move a corner or a centre
// whose exact coordinate lies next to a rounding boundary.
constexpr double kDegreesToRadians = 0.017453292222;   // tile corners
constexpr double kDegreesToRadiansDots = 0.0174532925; // dot directions

int RoundHalfAway(double v)
{
  // The cast drops the fraction towards zero, so half is added away from zero: -2.5 gives -3 and
  // 2.5 gives 3. Adding 0.5 alone would turn -2.5 into -2.
  return static_cast<int>(v < 0.0 ? v - 0.5 : v + 0.5);
}

int Mod(int v, int m)
{
  // The remainder takes the sign of v, so a negative one is lifted by m: Mod(-1, 300) is 299. The
  // divisor m must be positive.
  const int r = v % m;
  return r < 0 ? r + m : r;
}

auto AnyOffset = [](const DOTOFFSET&) { return true; };

// Places a dot at a point of the plane: the centre is the rounded point,
// the offsets are sorted around the exact one.
void PlaceDisc(CGrowingDot& dot, double x, double y, int radius, bool halfAway)
{
  // Points left of or above the origin need halfAway: -16.08 becomes -16, while adding 0.5 and
  // truncating would give -15.
  dot.m_nCx = halfAway ? RoundHalfAway(x) : static_cast<int>(x + 0.5);
  dot.m_nCy = halfAway ? RoundHalfAway(y) : static_cast<int>(y + 0.5);
  // The disc gets what rounding took away: x = 10.7 gives centre 11 and remainder -0.3, so pixels
  // are still ranked by distance from the true centre.
  dot.BuildDisc(radius, x - dot.m_nCx, y - dot.m_nCy);
}

// A 16-bit linear congruential generator giving 0..32767, reseeded per level.
class CSandRandom
{
public:
  void Seed(unsigned seed) { m_nState = seed; }
  int Next()
  {
    // The unsigned product wraps modulo 2^32, which the generator relies on; a signed state would
    // overflow.
    m_nState = m_nState * 214013u + 2531011u;
    // Bits 16 to 30 are used because the low bits of such a generator repeat after short periods.
    return static_cast<int>((m_nState >> 16) & 0x7FFF);
  }

private:
  unsigned m_nState = 1;
};

} // namespace

// --- Sand -----------------------------------------------------------------------------------

void CScreening::BuildSand(int mode)
{
  const int size = mode == 1 ? 1000 : 300;
  // 254 marks a free cell. The levels written stop at 253, so a filled cell cannot be mistaken for
  // a free one.
  AllocateMatrix(size, size, 254);
  CGrowingDot grain;
  grain.BuildSandDisc(static_cast<int>(std::sqrt(static_cast<double>(m_nSandSizeMax))) / 2 + 2);
  grain.m_nQuota = 0; // finished: the first step starts a grain
  const long long area = static_cast<long long>(size) * size;
  // The number of grain sizes, both ends included. It is a divisor below, so the maximum must not
  // be less than the minimum.
  const int spread = m_nSandSizeMax - m_nSandSizeMin + 1;
  // Random grains find the last free cells of a level slowly but surely;
  // a generator that kept missing them would otherwise spin for ever.
  const long long idleLimit = 64 * area + 4096;
  CSandRandom random;
  CTimedProgressCtrl progress(255, nullptr);
  long long filled = 0;
  for (int k = 0; k <= 253; ++k)
  {
    StepOrBreak(progress, k);
    // With a fixed seed each level gets its own repeatable sequence, m_nSeed + k; otherwise the
    // clock makes every run differ.
    random.Seed(m_bFixedSeed ? m_nSeed + static_cast<unsigned>(k)
                             : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The target is cumulative, so rounding does not add up and a level that ended short is made
    // up by the next. With 90000 cells, level 0 ends at 352 and level 253 at 89647; the last 353
    // cells keep 254.
    const long long target = area * (k + 1) / 255;
    long long idle = 0;
    while (filled < target)
    {
      // The grain outlives the level loop, so one begun at level k may finish at k + 1 with its
      // remaining pixels darker or lighter by one step.
      if (!grain.CanGrow())
      {
        // Three separate statements fix the order of the draws; swapping them would change the
        // picture a fixed seed gives.
        const int r1 = random.Next();
        const int r2 = random.Next();
        const int r3 = random.Next();
        grain.m_nCx = (size + r1) % size;
        grain.m_nCy = (size + r2) % size;
        // Sizes 10 to 14 give spread 5; a draw of 7 makes (7 + 5) % 5 = 2 and so a grain of 12.
        grain.m_nQuota = m_nSandSizeMin + (r3 + spread) % spread;
        grain.Restart();
      }
      const DOTOFFSET& o = grain.Take();
      // Offsets past an edge come back in at the opposite one, so grains continue across the seam
      // when the matrix is repeated.
      BYTE& cell = m_matrix[static_cast<size_t>(Mod(grain.m_nCy + o.dy, size)) * size + Mod(grain.m_nCx + o.dx, size)];
      if (cell == 254)
      {
        cell = static_cast<BYTE>(k);
        ++filled;
        // Only misses in a row count towards the limit; one filled cell starts the count again.
        idle = 0;
      }
      else if (++idle > idleLimit)
      {
        // The break leaves this level only. The next one starts with a fresh idle count and a new
        // seed.
        ++m_nShortLevels;
        break;
      }
    }
  }
}

// --- Unrotated lattices ---------------------------------------------------------------------

void CScreening::GrowAllLevels(CGrowingDot* dots, int count, BYTE unset, int firstDot, int lastLevel, int divisor)
{
  // The growth writes straight into the matrix, so the matrix must be allocated and filled with
  // unset before this call.
  CDotGrowth growth(m_matrix.data(), m_nMatrixWidth, dots, count, unset);
  growth.SetFirstDot(firstDot);
  const int w = m_nMatrixWidth;
  const int h = m_nMatrixHeight;
  // The wrap is a generic parameter because the two cases pass different lambda types. Targets are
  // cumulative: divisor 255 with last level 253 leaves about 1/255 of the area at the unset value.
  auto run = [&](long long area, auto wrap) {
    for (int k = 0; k <= lastLevel; ++k)
      growth.Level(k, area * (k + 1) / divisor, wrap, AnyOffset);
  };
  // A set tile decides both area and wrapping, since only its own cells count, not the whole
  // bounding matrix. An unrotated builder therefore needs the tile to be unset.
  if (m_tile.IsSet())
    run(m_tile.Area(), [this](int& x, int& y) { m_tile.Wrap(x, y); });
  else
    run(static_cast<long long>(w) * h, [w, h](int& x, int& y) {
      x = Mod(x, w);
      y = Mod(y, h);
    });
  m_nShortLevels += growth.ShortLevels();
}

void CScreening::BuildStandard()
{
  // The cell side is forced odd so that a pixel lies exactly in its middle: 2540 / 150 + 1
  // truncates to 17 and stays 17, while 2540 / 100 + 1 truncates to 26 and becomes 27.
  const int a = 2 * (static_cast<int>(m_nDpiOut / m_dLpi + 1) / 2) + 1;
  const int w = 3 * a;
  AllocateMatrix(w, w, 254);
  // The corner of a cell is about 0.71 a from its centre, so the disc must reach beyond that to
  // fill the cell: a = 17 gives 14 against 12.02.
  const int r = 2 + static_cast<int>(0.75 * a);
  const int h = (a - 1) / 2;
  CGrowingDot dots[9];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
    {
      CGrowingDot& dot = dots[j * 3 + i];
      // With a = 17 the centres fall on 8, 25 and 42, whole pixels, hence the zero remainders
      // given to the disc.
      dot.m_nCx = h + i * a;
      dot.m_nCy = h + j * a;
      m_nDotShape == 1 ? dot.BuildEllipse(r) : dot.BuildDisc(r, 0.0, 0.0);
    }
  GrowAllLevels(dots, 9, 254, 0, 253, 255);
}

void CScreening::BuildStandardReversed()
{
  // Clearing the lowest bit makes the side even, so the point midway between dots, a / 2 away, is
  // a whole pixel: 17 becomes 16.
  const int a = static_cast<int>(m_nDpiOut / m_dLpi + 1) & ~1;
  const int w = 3 * a;
  // The dots write 0 to 127 and the holes 254 down to 128, which leaves 255 free as the mark of an
  // unset cell.
  AllocateMatrix(w, w, 255);
  const int r = 2 + static_cast<int>(1.5 * a);
  // Each of the nine lattice points appears once, in scattered instead of row order, and this is
  // the order in which the growth receives the dots.
  static constexpr int kPlaces[9][2] = {{0, 0}, {1, 1}, {2, 1}, {0, 2}, {1, 0}, {2, 2}, {2, 0}, {0, 1}, {1, 2}};
  CGrowingDot dots[9];
  for (int i = 0; i < 9; ++i)
  {
    dots[i].m_nCx = kPlaces[i][0] * a;
    dots[i].m_nCy = kPlaces[i][1] * a;
    m_nDotShape == 1 ? dots[i].BuildEllipse(r) : dots[i].BuildDisc(r, 0.0, 0.0);
  }
  CDotGrowth growth(m_matrix.data(), w, dots, 9, 255);
  auto wrap = [w](int& x, int& y) {
    x = Mod(x, w);
    y = Mod(y, w);
  };
  // The side is even, so the halves are exact and together cover the matrix: side 48 gives 1152
  // cells for dots and 1152 for holes.
  const long long half = static_cast<long long>(w) * w / 2;
  const int reach = a / 2;
  // The diamond reaches half way to the next dot, which keeps the dots in a checkerboard. With
  // reach 8 the nine diamonds cover 1287 different cells, enough for the 1152 wanted.
  auto inDiamond = [reach](const DOTOFFSET& o) { return std::abs(o.dx) + std::abs(o.dy) <= reach; };
  for (int k = 0; k <= 127; ++k)
    growth.Level(k, half * (k + 1) / 128, wrap, inDiamond);
  // The holes grow from the points between the dots, lightest first.
  for (CGrowingDot& dot : dots)
  {
    // The same nine dots serve again for the holes: moved half a cell both ways, they run through
    // their sorted offsets from the start.
    dot.m_nCx = Mod(dot.m_nCx + a / 2, w);
    dot.m_nCy = Mod(dot.m_nCy + a / 2, w);
    dot.Restart();
    dot.m_nQuota = CGrowingDot::UNLIMITED_QUOTA;
  }
  // The hole targets count from zero, the first being 1152 / 127 = 9. Were the 1152 dot cells
  // still counted, the hole levels would have nothing left to fill.
  growth.RestartFilled();
  for (int j = 1; j <= 127; ++j)
    growth.Level(255 - j, half * j / 127, wrap, AnyOffset);
  m_nShortLevels += growth.ShortLevels();
}

void CScreening::BuildNSeries()
{
  const int a = static_cast<int>(m_nDpiOut / m_dLpi + 1) & ~1;
  const double c = 0.866 * a;
  // The matrix is about 4.732 a wide and 2.732 a high. For a = 16 it is 75 by 43.
  const int w = static_cast<int>(3 * a + 2 * c + 0.5 - 1);
  const int h = static_cast<int>(a + 2 * c + 0.5 - 1);
  AllocateMatrix(w, h, 254);
  const int r = static_cast<int>(1.5 * a);
  // Dividing by 4.732 and 2.732 recovers the dot distance from the truncated sides, and the mean
  // of both is taken. For 75 by 43 this is (16.06 + 16.11) / 2 = 16.08, so the satellites fit the
  // real matrix and not the ideal one.
  const double t = ((w + 1) * 0.21132713440405748 + (h + 1) * 0.3660322108345534) / 2;
  const double satellites[6][2] = {{t, 0}, {t / 2, c}, {-t / 2, c}, {-t, 0}, {-t / 2, -c}, {t / 2, -c}};
  CGrowingDot dots[14];
  for (int cluster = 0; cluster < 2; ++cluster)
  {
    // The second cluster sits in the middle of the matrix; the first sits on its corner and
    // reaches over the edges by wrapping.
    const int ox = cluster ? w / 2 : 0;
    const int oy = cluster ? h / 2 : 0;
    CGrowingDot& centre = dots[cluster * 7];
    centre.m_nCx = ox;
    centre.m_nCy = oy;
    centre.BuildDisc(r, 0.0, 0.0);
    for (int s = 0; s < 6; ++s)
      PlaceDisc(dots[cluster * 7 + 1 + s], ox + satellites[s][0], oy + satellites[s][1], r, true);
  }
  GrowAllLevels(dots, 14, 254, 0, 253, 255);
}

void CScreening::BuildBeeNest()
{
  const int l = static_cast<int>(m_nDpiOut / m_dLpi + 0.5);
  const int w = 3 * l;
  // Two rows of dots 0.866 l apart fill the height, so the row after them falls on the first one
  // again: l = 17 gives 51 by 29.
  const int h = static_cast<int>(1.732 * l + 0.5);
  AllocateMatrix(w, h, 254);
  const int r = static_cast<int>(1.5 * l);
  // In units of l: three dots in the upper row and three in the lower one, shifted by half a step.
  // No coordinate is negative, so plain rounding is enough.
  const double places[6][2] = {{0, 0}, {0.5, 0.866}, {1.5, 0.866}, {2.5, 0.866}, {2, 0}, {1, 0}};
  CGrowingDot dots[6];
  for (int i = 0; i < 6; ++i)
    PlaceDisc(dots[i], places[i][0] * l, places[i][1] * l, r, false);
  GrowAllLevels(dots, 6, 254, 0, 253, 255);
}

// --- Rotated tiles --------------------------------------------------------------------------

void CScreening::StartRotated(const POINT corners[4], BYTE unset)
{
  // The tile comes first because the matrix takes its width and height from the tile's bounding
  // box.
  m_tile.Setup(corners);
  AllocateMatrix(m_tile.GetWidth(), m_tile.GetHeight(), unset);
}

void CScreening::BuildRotatedStandard()
{
  const int l = static_cast<int>(m_nDpiOut * 0.707 / m_dLpi + 0.5);
  POINT corners[4];
  // Elliptic dots get a tile of 4 l by 3 l, still with three dots each way, so they stand a third
  // further apart along the first side.
  CScreenTile::RotatedCorners(m_nDotShape == 1 ? 4 * l : 3 * l, 3 * l, m_dAngle * kDegreesToRadians, corners);
  StartRotated(corners, 254);
  const POINT& r0 = corners[0];
  const POINT& r2 = corners[2];
  const double ax = corners[1].x - r0.x + 1, ay = corners[1].y - r0.y;
  const double bx = corners[3].x - r0.x - 1, by = corners[3].y - r0.y;
  // A sixth of the diagonal is half a cell along both sides, the middle of the first cell. The
  // extra third of b moves every dot one row on; the last row lies beyond the tile and is wrapped
  // back.
  const double x0 = r0.x + (r2.x - r0.x + 1) / 6.0 + bx / 3;
  const double y0 = r0.y + (r2.y - r0.y) / 6.0 + by / 3;
  CGrowingDot dots[9];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
    {
      CGrowingDot& dot = dots[k * 3 + i];
      const double x = x0 + i * ax / 3 + k * bx / 3;
      const double y = y0 + i * ay / 3 + k * by / 3;
      dot.m_nCx = static_cast<int>(x + 0.5);
      dot.m_nCy = static_cast<int>(y + 0.5);
      if (m_nDotShape == 1)
        dot.BuildRotatedEllipse(2 * (l + 2), x - dot.m_nCx, y - dot.m_nCy, m_dAngle);
      else
        dot.BuildDisc(l + 2, x - dot.m_nCx, y - dot.m_nCy);
    }
  GrowAllLevels(dots, 9, 254, 0, 253, 255);
}

void CScreening::BuildRotatedStandardReversed()
{
  const int l = static_cast<int>(m_nDpiOut / m_dLpi + 0.5);
  POINT corners[4];
  CScreenTile::RotatedCorners(m_nDotShape == 1 ? 4 * l : 3 * l, 3 * l, m_dAngle * kDegreesToRadiansDots, corners);
  // Only the tile is set up here. The matrix waits because its fill value v depends on the tile's
  // area and the size of the diamonds.
  m_tile.Setup(corners);
  const POINT& r0 = corners[0];
  const POINT& r2 = corners[2];
  const double ax = corners[1].x - r0.x + 1, ay = corners[1].y - r0.y;
  const double bx = corners[3].x - r0.x - 1, by = corners[3].y - r0.y;
  // The holes lie half a cell along both sides from the dots, again a sixth of the diagonal.
  const double holeX = (r2.x - r0.x + 1) / 6.0, holeY = (r2.y - r0.y) / 6.0;
  CGrowingDot dots[18];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      for (int hole = 0; hole < 2; ++hole)
      {
        // Entries 0 to 8 are the dots and 9 to 17 the holes, so each group can be handed to its
        // own growth as a block.
        CGrowingDot& dot = dots[hole * 9 + k * 3 + i];
        const double x = r0.x + i * ax / 3 + k * bx / 3 + (hole ? holeX : 0.0);
        const double y = r0.y + i * ay / 3 + k * by / 3 + (hole ? holeY : 0.0);
        dot.m_nCx = static_cast<int>(x + 0.5);
        dot.m_nCy = static_cast<int>(y + 0.5);
        if (m_nDotShape == 1)
          dot.BuildRotatedEllipse(2 * l, x - dot.m_nCx, y - dot.m_nCy, m_dAngle);
        else
          dot.BuildDisc(l, x - dot.m_nCx, y - dot.m_nCy);
      }

  // The clip diamond around a dot, corners +-hA and +-hB, scan-converted.
  const POINT hA{static_cast<LONG>(ax / 3 / 2), static_cast<LONG>(ay / 3 / 2)};
  const POINT hB{static_cast<LONG>(bx / 3 / 2), static_cast<LONG>(by / 3 / 2)};
  // Listed as A, B, -A, -B, neighbouring entries are the ends of one edge, which the scan below
  // relies on.
  const POINT diamond[4] = {hA, hB, {-hA.x, -hA.y}, {-hB.x, -hB.y}};
  int top = diamond[0].y, bottom = diamond[0].y;
  for (const POINT& p : diamond)
  {
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  std::set<std::pair<int, int>> inside;
  for (int y = top; y <= bottom; ++y)
  {
    float lo = 1e9f, hi = -1e9f;
    for (int e = 0; e < 4; ++e)
    {
      const POINT& p = diamond[e];
      const POINT& q = diamond[(e + 1) % 4];
      // Edges that do not touch this row are skipped. Every row from top to bottom meets at least
      // one, so lo and hi do not keep their start values.
      if ((y < std::min(p.y, q.y)) || (y > std::max(p.y, q.y)))
        continue;
      // A level edge has no slope to divide by; it adds both its ends to the range instead.
      const float x = p.y == q.y ? static_cast<float>(p.x)
                                 : static_cast<float>(p.x) + static_cast<float>(q.x - p.x) *
                                                               static_cast<float>(y - p.y) /
                                                               static_cast<float>(q.y - p.y);
      lo = std::min(lo, p.y == q.y ? static_cast<float>(std::min(p.x, q.x)) : x);
      hi = std::max(hi, p.y == q.y ? static_cast<float>(std::max(p.x, q.x)) : x);
    }
    for (int x = RoundHalfAway(lo); x <= RoundHalfAway(hi); ++x)
      if (std::abs(x) <= 2 * l)
        inside.insert({x, y});
  }
  const long long cells = m_tile.Area();
  // Neighbouring diamonds meet at their corners, where a point would count for two dots: nine
  // times four corners, halved, is 18. With 145 points per diamond e is 1287, and in a tile of
  // 2601 cells v becomes 126.
  const long long e = 9LL * static_cast<long long>(inside.size()) - 18;
  // The dots' share of the tile as a level; a share beyond the tile (a tile
  // too small for its dots) would not fit a byte and is held at 254.
  const int v = cells > 0 ? static_cast<int>(std::clamp(255 * std::max(e, 0LL) / cells, 0LL, 254LL)) : 254;
  AllocateMatrix(m_tile.GetWidth(), m_tile.GetHeight(), static_cast<BYTE>(v));

  CDotGrowth growth(m_matrix.data(), m_nMatrixWidth, dots, 9, static_cast<BYTE>(v));
  auto wrap = [this](int& x, int& y) { m_tile.Wrap(x, y); };
  auto inDiamond = [&inside](const DOTOFFSET& o) { return inside.count({o.dx, o.dy}) != 0; };
  // The last level, v - 1, ends exactly at e cells. When v is 0 the loop does not run, so the
  // division by v is not reached.
  for (int k = 0; k < v; ++k)
    growth.Level(k, e * (k + 1) / v, wrap, inDiamond);
  m_nShortLevels += growth.ShortLevels();

  // The holes take the levels 254 down to v + 1; the closing level v would
  // only write v over v.
  CDotGrowth holes(m_matrix.data(), m_nMatrixWidth, dots + 9, 9, static_cast<BYTE>(v));
  // The second growth has its own count, so its targets run from zero to cells - e. For v = 126 it
  // takes 128 levels, 254 down to 127; for v = 254 none, which also avoids a zero divisor.
  for (int j = 1; j <= 254 - v; ++j)
    holes.Level(255 - j, (cells - e) * j / (254 - v), wrap, AnyOffset);
  m_nShortLevels += holes.ShortLevels();
}

void CScreening::BuildRotatedNSeries()
{
  const double z = m_nDpiOut / m_dLpi;
  const double m = z + 2 * (z + 0.8660254038 * z) - 2;
  const double th = m_dAngle * kDegreesToRadians;
  const double ct = std::cos(th), st = std::sin(th);
  POINT corners[4];
  corners[0] = {0, 0};
  corners[1] = {RoundHalfAway(m * ct), RoundHalfAway(m * st)};
  // For angles from 0 to 90 the sides are measured along the axis where they are longer, so the
  // sine or cosine divided by stays at about 0.7 or more.
  const bool steep = m_dAngle >= 45.0;
  const double l1 = steep ? corners[1].y + 1 : corners[1].x + 1;
  const double s1 = steep ? st : ct;
  // The rounded side divided by 4.732 gives back the dot distance, and the other side is then
  // derived from that instead of from z.
  const double al = l1 / s1 * 0.21132486540379722;
  const double an = al * 2.7320508076 - 1;
  corners[2] = {RoundHalfAway(corners[1].x + an * std::cos(th + 90 * kDegreesToRadians)),
                RoundHalfAway(corners[1].y + an * std::sin(th + 90 * kDegreesToRadians))};
  // Taken as a difference and not rounded on its own, the fourth corner closes an exact
  // parallelogram, so opposite sides match to the pixel.
  corners[3] = {corners[2].x - corners[1].x, corners[2].y - corners[1].y};
  // This side is turned by 90 degrees, so its x extent goes with the sine and its y extent with
  // the cosine. That is why the axes swap while the divisor stays the same.
  const double l2 = steep ? corners[1].x - corners[2].x + 1 : corners[2].y - corners[1].y + 1;
  const double s2 = steep ? st : ct;
  const double at = l2 / s2 * 0.36602540378026893;
  // The two rounded sides give slightly different dot distances; the larger one places the
  // satellites.
  const double rho = std::max(al, at);
  // For angles up to 90 degrees the fourth corner is the leftmost, so the shift brings the
  // smallest x to zero before the tile is set up.
  const LONG shift = corners[3].x;
  for (POINT& p : corners)
    p.x -= shift;
  StartRotated(corners, 254);

  const int r = static_cast<int>(1.5 * z);
  const double centres[2][2] = {
    {static_cast<double>(corners[0].x), static_cast<double>(corners[0].y)},
    {static_cast<double>(static_cast<int>((corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0 + 0.5)),
     static_cast<double>(static_cast<int>((corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0 + 0.5))}};
  CGrowingDot dots[14];
  for (int cluster = 0; cluster < 2; ++cluster)
  {
    CGrowingDot& centre = dots[cluster * 7];
    centre.m_nCx = static_cast<int>(centres[cluster][0]);
    centre.m_nCy = static_cast<int>(centres[cluster][1]);
    centre.BuildDisc(r, 0.0, 0.0);
    for (int s = 0; s < 6; ++s)
    {
      const double phi = (m_dAngle + 60.0 * s) * kDegreesToRadiansDots;
      PlaceDisc(dots[cluster * 7 + 1 + s], centres[cluster][0] + rho * std::cos(phi),
                centres[cluster][1] + rho * std::sin(phi), r, true);
    }
  }
  // Growth begins at index 2, the first cluster's satellite 60 degrees from the screen angle, and
  // not at a cluster centre.
  GrowAllLevels(dots, 14, 254, 2, 253, 255);
}

void CScreening::BuildRotatedBeeNest()
{
  const int l = static_cast<int>(m_nDpiOut / m_dLpi + 0.5);
  POINT corners[4];
  CScreenTile::RotatedCorners(3 * l, static_cast<int>(1.732 * l + 0.5), m_dAngle * kDegreesToRadians, corners);
  // 253 is the unset mark here, so the levels end at 252 and the divisor is 254 in the call below.
  StartRotated(corners, 253);
  CGrowingDot dots[6];
  dots[0].m_nCx = corners[0].x;
  dots[0].m_nCy = corners[0].y;
  dots[0].BuildDisc(l + 2, 0.0, 0.0);
  const double cx = (corners[0].x + corners[1].x + corners[2].x + corners[3].x + 1) / 4.0;
  const double cy = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0;
  PlaceDisc(dots[1], cx, cy, l + 2, false);
  // From the tile's centre these are the neighbours at 0, -60, -120 and -180 degrees, stored at 5,
  // 4, 3 and 2. With the corner dot they form the same six points as the unrotated nest; other
  // neighbours are reached by wrapping.
  for (int i = 0; i < 4; ++i)
  {
    const double phi = (m_dAngle - 60.0 * i) * kDegreesToRadiansDots;
    PlaceDisc(dots[5 - i], cx + l * std::cos(phi), cy + l * std::sin(phi), l + 2, true);
  }
  GrowAllLevels(dots, 6, 253, 0, 252, 254);
}

// --- Pattern --------------------------------------------------------------------------------

void CScreening::BuildPattern()
{
  CTiledImage image;
  image.LoadFile(m_strPatternFile.c_str());
  if (image.m_nBits != 8)
  {
    ShowMessage("Invalid\tPattern File");
    return;
  }
  // The rows are packed without padding, so the width is also passed on as the stride.
  std::vector<BYTE> pixels(static_cast<size_t>(image.m_nWidth) * image.m_nHeight);
  for (int y = 0; y < image.m_nHeight; ++y)
    image.ReadRow(&pixels[static_cast<size_t>(y) * image.m_nWidth], y);
  BuildPatternFromPixels(pixels.data(), image.m_nWidth, image.m_nHeight, image.m_nWidth, image.m_pPalette,
                         image.m_nDpi);
}

BOOL CScreening::BuildPatternFromPixels(const BYTE* pixels, int width, int height, int stride,
                                        const RGBQUAD* palette, int bmpDpi)
{
  // A picture's resolution comes from its file: a tiny one would blow the
  // matrix up, so the size is bounded before anything is allocated.
  constexpr double kMaxSide = 65535.0;
  constexpr double kMaxCells = 64.0 * 1024 * 1024;
  // The picture keeps its printed size: 100 pixels at 300 dpi with ratio 1 become 800 at 2400 dpi.
  // A resolution or side that is not positive gives 0 and fails the check below.
  const double w = bmpDpi > 0 && width > 0 ? m_nDpiOut * m_dRatioX / bmpDpi * width + 0.5 : 0.0;
  const double h = bmpDpi > 0 && height > 0 ? m_nDpiOut * m_dRatioY / bmpDpi * height + 0.5 : 0.0;
  // Written as a negated conjunction, the test also rejects NaN, for which every comparison is
  // false. The casts to int come only after it, when both sides are known to fit.
  if (!(w >= 1.0 && h >= 1.0 && w <= kMaxSide && h <= kMaxSide && std::floor(w) * std::floor(h) <= kMaxCells))
  {
    ShowMessage("Invalid\tPattern File");
    return FALSE;
  }
  const int mw = static_cast<int>(w);
  const int mh = static_cast<int>(h);
  BYTE grey[256];
  for (int i = 0; i < 256; ++i)
    grey[i] = static_cast<BYTE>(0.11 * palette[i].rgbBlue + 0.59 * palette[i].rgbGreen + 0.30 * palette[i].rgbRed + 0.5);
  AllocateMatrix(mw, mh, 254);
  // At equal size the pixels are only mapped to grey, without interpolation.
  if (mw == width && mh == height)
  {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        m_matrix[static_cast<size_t>(y) * mw + x] = grey[pixels[static_cast<size_t>(y) * stride + x]];
  }
  else
  {
    // Bilinear in sixteenths; each source row read with its first pixels
    // appended so that the pattern wraps at its right edge.
    std::vector<int> row0(width + 2), row1(width + 2);
    auto readRow = [&](int y, std::vector<int>& row) {
      for (int x = 0; x < width + 2; ++x)
        row[x] = grey[pixels[static_cast<size_t>(y) * stride + x % width]];
    };
    for (int i = 0; i < mh; ++i)
    {
      // The source row in fixed point with four fraction bits: row 1 of 800 over 100 source rows
      // gives 2, an eighth of a row down.
      const int ys = static_cast<int>(static_cast<double>(i) / mh * height * 16);
      const int fy = ys % 16;
      readRow((ys / 16) % height, row0);
      // The row after the last is the first again, so the pattern also joins at its bottom edge.
      readRow((ys / 16 + 1) % height, row1);
      BYTE* out = &m_matrix[static_cast<size_t>(i) * mw];
      for (int j = 0; j < mw; ++j)
      {
        const int xs = static_cast<int>(static_cast<double>(j) / mw * width * 16);
        const int fx = xs % 16;
        const int c = xs / 16;
        const int p00 = row0[c], p01 = row0[c + 1], p10 = row1[c], p11 = row1[c + 1];
        // The four weights add up to 256, which the shift divides out, so the result cannot exceed
        // 255. With fx = 8, fy = 0 and neighbours 100 and 200 it is 38400 >> 8 = 150.
        out[j] = static_cast<BYTE>((fx * ((16 - fy) * p01 + fy * p11) + (16 - fx) * ((16 - fy) * p00 + fy * p10)) >> 8);
      }
    }
  }
  // White is lowered only after the interpolation, which thus works on the full grey range; the
  // finished matrix holds nothing above 254.
  std::replace(m_matrix.begin(), m_matrix.end(), BYTE{255}, BYTE{254});
  return TRUE;
}
