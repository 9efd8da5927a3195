// Turning by an arbitrary angle: the bounds, the exact quarter-turn paths,
// and the tile-by-tile general path against a per-pixel evaluation of the
// fixed-point rules written out here on their own.
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/RandomPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cmath>
#include <memory>
#include <random>

namespace
{

constexpr double kPi = 3.141592653589793;

class RotateKernelsTest : public TileMemoryTest
{
};

// Tiles of tileW x tileH interleaved by `interleave`; 0 takes the default
// tile size.
std::unique_ptr<CTiledImage> RandomImage(int w, int h, int bits, unsigned seed, int tileW = 0, int tileH = 0,
                                         int interleave = 4)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(w, h, bits, interleave, tileW, tileH);
  FillRandomPixels(*img, seed);
  return img;
}

// One call of the kernels: the source rectangle (inclusive; empty for the
// whole image), the centre, and the destination's tile size (0: default).
struct TURN
{
  double angle;
  BOOL antiAlias;
  RECT rect{0, 0, -1, -1};
  POINT centre{0, 0};
  POINT dstTile{0, 0};
  int dstBits = 0; // 0: the source's
};

RECT SourceRect(const CTiledImage& src, const TURN& t)
{
  return t.rect.right < t.rect.left ? RECT{0, 0, src.m_nWidth - 1, src.m_nHeight - 1} : t.rect;
}

std::unique_ptr<CTiledImage> Turn(CTiledImage* src, const TURN& t)
{
  const RECT r = SourceRect(*src, t);
  RECT b;
  CPaintContext::GetRotatedBounds(&b, t.angle, r.left, r.top, r.right, r.bottom, t.centre.x, t.centre.y);
  auto dst = std::make_unique<CTiledImage>();
  dst->AllocateTiles(b.right - b.left, b.bottom - b.top, t.dstBits ? t.dstBits : src->m_nBits, 4, t.dstTile.x,
                     t.dstTile.y);
  CPaintContext pc;
  if (src->m_nBits == 24)
    pc.RotateImage24(t.angle, r.left, r.top, r.right, r.bottom, t.centre.x, t.centre.y, src, dst.get(),
                     3 * src->m_nWidth, t.antiAlias, -1);
  else
    pc.RotateImage8(t.angle, r.left, r.top, r.right, r.bottom, t.centre.x, t.centre.y, src, dst.get(),
                    src->m_nWidth, t.antiAlias, 255);
  return dst;
}

// Turns the whole image about its top-left pixel as the rotate command does.
std::unique_ptr<CTiledImage> Turn(CTiledImage* src, double angle, BOOL antiAlias)
{
  return Turn(src, TURN{angle, antiAlias});
}

TEST_F(RotateKernelsTest, BoundsOfTurnedRectangles)
{
  struct CASE
  {
    double angle;
    int right, bottom;
    RECT expected;
  } cases[] = {
    {0, 99, 59, {0, 0, 100, 60}},
    {2 * kPi - 0.00005, 99, 59, {0, 0, 100, 60}}, // within the tolerance of a whole turn
    {kPi / 2, 99, 59, {-59, 0, 1, 100}},
    {kPi, 99, 59, {-99, -59, 1, 1}},
    {3 * kPi / 2, 99, 59, {0, -99, 60, 1}},
    {-kPi / 2, 99, 59, {0, -99, 60, 1}}, // normalised first
    {kPi / 4, 0, 0, {0, 0, 1, 1}},
    // 30 degrees on 100 x 60: corners (86, 50), (56, 101), (-29, 51); 59 sin 30
    // is just below 29.5 in doubles.
    {kPi / 6, 99, 59, {-29, 0, 87, 102}},
  };
  for (const CASE& c : cases)
  {
    RECT r;
    CPaintContext::GetRotatedBounds(&r, c.angle, 0, 0, c.right, c.bottom, 0, 0);
    EXPECT_EQ(r.left, c.expected.left) << c.angle;
    EXPECT_EQ(r.top, c.expected.top) << c.angle;
    EXPECT_EQ(r.right, c.expected.right) << c.angle;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.angle;
  }
}

// The quarter turns are exact transposes whatever the anti-alias setting.
TEST_F(RotateKernelsTest, QuarterTurnsAreExactTransposes)
{
  // 3 x 2 "123/456" turned clockwise is "41/52/63".
  auto small = std::make_unique<CTiledImage>();
  small->Create(3, 2, 8, 0xFF);
  for (int k = 0; k < 6; ++k)
    small->SetPixelRaw(k + 1, k % 3, k / 3);
  auto turned = Turn(small.get(), kPi / 2, FALSE);
  ASSERT_EQ(turned->m_nWidth, 2);
  ASSERT_EQ(turned->m_nHeight, 3);
  const DWORD expected[3][2] = {{4, 1}, {5, 2}, {6, 3}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(Raw(*turned, x, y), expected[y][x]) << x << "," << y;

  // Each destination pixel is the source pixel the quarter turns about the
  // centre carry there, background where that is outside the image (the
  // source rectangle only sets the size). The larger layouts span several
  // blocks of rows and columns; the last ones have small odd tiles on both
  // sides, a centre off the corner and a rectangle reaching past the image.
  struct LAYOUT
  {
    int w, h, tileW, tileH, interleave;
    RECT rect;
    POINT centre, dstTile;
  } layouts[] = {
    {3, 2, 0, 0, 4, {0, 0, -1, -1}, {0, 0}, {0, 0}},
    {5, 3, 0, 0, 4, {0, 0, -1, -1}, {0, 0}, {0, 0}},
    {150, 70, 0, 0, 4, {0, 0, -1, -1}, {0, 0}, {0, 0}},
    {157, 131, 9, 5, 3, {0, 0, -1, -1}, {5, 3}, {13, 6}},
    {157, 131, 9, 5, 3, {-6, 4, 170, 140}, {60, -20}, {13, 6}},
  };
  for (int bits : {8, 24})
    for (const LAYOUT& l : layouts)
      for (int quarter = 0; quarter < 4; ++quarter)
        for (BOOL aa : {FALSE, TRUE})
        {
          auto src = RandomImage(l.w, l.h, bits, 11 + quarter, l.tileW, l.tileH, l.interleave);
          const TURN t{quarter * kPi / 2, aa, l.rect, l.centre, l.dstTile};
          auto dst = Turn(src.get(), t);
          const RECT r = SourceRect(*src, t);
          const bool swaps = quarter % 2 == 1;
          ASSERT_EQ(dst->m_nWidth, (swaps ? r.bottom - r.top : r.right - r.left) + 1);
          ASSERT_EQ(dst->m_nHeight, (swaps ? r.right - r.left : r.bottom - r.top) + 1);
          RECT b;
          CPaintContext::GetRotatedBounds(&b, t.angle, r.left, r.top, r.right, r.bottom, t.centre.x, t.centre.y);
          const DWORD background = bits == 24 ? 0xFFFFFF : 255;
          for (int i = 0; i < dst->m_nHeight; ++i)
            for (int j = 0; j < dst->m_nWidth; ++j)
            {
              const int dx = b.left + j - t.centre.x, dy = b.top + i - t.centre.y;
              const POINT rel = quarter == 0 ? POINT{dx, dy}
                                : quarter == 1 ? POINT{dy, -dx}
                                : quarter == 2 ? POINT{-dx, -dy}
                                               : POINT{-dy, dx};
              const int x = t.centre.x + rel.x, y = t.centre.y + rel.y;
              const bool inside = x >= 0 && x < l.w && y >= 0 && y < l.h;
              ASSERT_EQ(Raw(*dst, j, i), inside ? Raw(*src, x, y) : background)
                << bits << " bits " << l.w << "x" << l.h << " quarter " << quarter << " aa " << aa << " at " << j
                << "," << i;
            }
        }
}

// The per-pixel rules, evaluated pixel by pixel from the image itself; a
// source pixel inside the rectangle but outside the image reads as 0.
DWORD Expected(CTiledImage& src, const TURN& t, const RECT& b, int j, int i)
{
  const RECT r = SourceRect(src, t);
  const int bpp = src.m_nBits == 24 ? 3 : 1;
  const DWORD background = bpp == 3 ? 0xFFFFFF : 255;
  const double f = t.antiAlias ? 16 : 8, s = std::sin(t.angle), c = std::cos(t.angle);
  const double x = b.left - t.centre.x + j, y = b.top - t.centre.y + i;
  const int u = static_cast<int>(x * c * f) + static_cast<int>(y * s * f);
  const int v = static_cast<int>(-x * s * f) + static_cast<int>(y * c * f);
  if (!t.antiAlias)
  {
    const int sx = t.centre.x + static_cast<int>(std::floor((u + 4) / 8.0));
    const int sy = t.centre.y + static_cast<int>(std::floor((v + 4) / 8.0));
    return sx >= r.left && sx <= r.right && sy >= r.top && sy <= r.bottom ? Raw(src, sx, sy) : background;
  }
  const int fu = static_cast<int>(std::floor(u / 16.0)), fv = static_cast<int>(std::floor(v / 16.0));
  const int sx = t.centre.x + fu, sy = t.centre.y + fv;
  const int fx = u - 16 * fu, fy = v - 16 * fv;
  if (sx < r.left || sy < r.top || sx + 1 > r.right || sy + 1 > r.bottom)
    return background;
  DWORD out = 0;
  for (int k = 0; k < bpp; ++k)
  {
    auto at = [&](int px, int py) { return static_cast<int>((Raw(src, px, py) >> (8 * k)) & 255); };
    const int upper = fx * at(sx + 1, sy) + (16 - fx) * at(sx, sy);
    const int lower = fx * at(sx + 1, sy + 1) + (16 - fx) * at(sx, sy + 1);
    out |= static_cast<DWORD>((lower * fy + upper * (16 - fy) + (bpp == 3 ? 128 : 16)) >> 8) << (8 * k);
  }
  return out;
}

// Pixels of the turned image that break the rules.
int WrongPixels(CTiledImage& src, const TURN& t)
{
  auto dst = Turn(&src, t);
  const RECT r = SourceRect(src, t);
  RECT b;
  CPaintContext::GetRotatedBounds(&b, t.angle, r.left, r.top, r.right, r.bottom, t.centre.x, t.centre.y);
  int wrong = 0;
  for (int i = 0; i < dst->m_nHeight; ++i)
    for (int j = 0; j < dst->m_nWidth; ++j)
      wrong += Raw(*dst, j, i) != Expected(src, t, b, j, i);
  return wrong;
}

TEST_F(RotateKernelsTest, GeneralPathMatchesPerPixelRulesAcrossTiles)
{
  std::mt19937 rng(54);
  std::uniform_real_distribution<double> angles(0.01, 2 * kPi - 0.01);
  struct LAYER
  {
    int w, h, bits;
  } layers[] = {{1100, 300, 8}, {600, 200, 24}};
  for (const LAYER& l : layers)
  {
    auto src = RandomImage(l.w, l.h, l.bits, rng());
    for (int n = 0; n < 3; ++n)
    {
      const double angle = angles(rng);
      for (BOOL aa : {FALSE, TRUE})
      {
        EXPECT_EQ(WrongPixels(*src, {angle, aa}), 0) << l.bits << " bits, angle " << angle << ", aa " << aa;
        EXPECT_EQ(src->m_pPixelCache, nullptr);
      }
    }
  }
}

// Small odd tiles on both sides put tile columns, tile rows and interleave
// bands under every block; a source rectangle reaching past the image and
// centres off the corner take pixels the image does not have.
TEST_F(RotateKernelsTest, SmallTilesAndRectanglesPastTheImageFollowTheRules)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> angles(0.01, 2 * kPi - 0.01);
  for (int bits : {8, 24})
  {
    auto src = RandomImage(157, 131, bits, rng(), 9, 5, 3);
    for (int n = 0; n < 4; ++n)
    {
      const double angle = n == 0 ? kPi / 4 : angles(rng);
      for (BOOL aa : {FALSE, TRUE})
      {
        const TURN turns[] = {
          {angle, aa, {0, 0, -1, -1}, {0, 0}, {13, 6}},
          {angle, aa, {-7, -4, 160, 133}, {61, 40}, {0, 0}},
          {angle, aa, {20, 11, 90, 70}, {-30, 150}, {11, 7}},
        };
        for (const TURN& t : turns)
          EXPECT_EQ(WrongPixels(*src, t), 0)
            << bits << " bits, angle " << angle << ", aa " << aa << ", rect " << t.rect.left << "," << t.rect.top;
      }
    }
  }
}

// A 1-bit source goes through the 8-bit kernel as the values 0 and 1, not as
// its packed bytes.
TEST_F(RotateKernelsTest, OneBitSourceTurnsAsZerosAndOnes)
{
  auto src = RandomImage(150, 90, 1, 5);
  for (double angle : {0.5, kPi / 2, 3 * kPi / 2, 4.0})
    EXPECT_EQ(WrongPixels(*src, {angle, FALSE, {0, 0, -1, -1}, {0, 0}, {0, 0}, 8}), 0) << angle;
}

// A flat index stays itself under interpolation, and the interpolated frame
// lies inside the nearest-pixel one.
TEST_F(RotateKernelsTest, FlatIndexKeepsItsValueAndBilinearFrameIsInside)
{
  auto src = std::make_unique<CTiledImage>();
  src->Create(40, 30, 8, 200);
  auto nearest = Turn(src.get(), kPi / 6, FALSE);
  auto smooth = Turn(src.get(), kPi / 6, TRUE);
  int covered = 0, smoothCovered = 0, outside = 0;
  for (int i = 0; i < nearest->m_nHeight; ++i)
    for (int j = 0; j < nearest->m_nWidth; ++j)
    {
      const DWORD n = Raw(*nearest, j, i), s = Raw(*smooth, j, i);
      ASSERT_TRUE(n == 200 || n == 255);
      ASSERT_TRUE(s == 200 || s == 255);
      covered += n == 200;
      smoothCovered += s == 200;
      outside += s == 200 && n != 200;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_LT(smoothCovered, covered);
  EXPECT_GT(smoothCovered, 0);
}

TEST_F(RotateKernelsTest, EscStopsEveryPathWithUserBreakAndDetachesTheWindow)
{
  auto src = RandomImage(300, 200, 24, 3);
  for (double angle : {0.0, kPi / 2, kPi, 0.5})
  {
    CCancellingProgress esc(1, 2);
    try
    {
      Turn(src.get(), angle, TRUE);
      ADD_FAILURE() << "not stopped at " << angle;
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    EXPECT_EQ(src->m_pPixelCache, nullptr);
  }
}

} // namespace
