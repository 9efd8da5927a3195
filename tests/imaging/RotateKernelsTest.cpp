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

std::unique_ptr<CTiledImage> RandomImage(int w, int h, int bits, unsigned seed)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, static_cast<WORD>(bits), 0xFFFFFF);
  FillRandomPixels(*img, seed);
  return img;
}

// Turns the whole image about its top-left pixel as the rotate command does.
std::unique_ptr<CTiledImage> Turn(CTiledImage* src, double angle, BOOL antiAlias)
{
  RECT b;
  CPaintContext::GetRotatedBounds(&b, angle, 0, 0, src->m_nWidth - 1, src->m_nHeight - 1, 0, 0);
  auto dst = std::make_unique<CTiledImage>();
  dst->Create(b.right - b.left, b.bottom - b.top, src->m_nBits, 0xFFFFFF);
  CPaintContext pc;
  if (src->m_nBits == 24)
    pc.RotateImage24(angle, 0, 0, src->m_nWidth - 1, src->m_nHeight - 1, 0, 0, src, dst.get(), 3 * src->m_nWidth,
                     antiAlias, -1);
  else
    pc.RotateImage8(angle, 0, 0, src->m_nWidth - 1, src->m_nHeight - 1, 0, 0, src, dst.get(), src->m_nWidth,
                    antiAlias, 255);
  return dst;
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

  for (int bits : {8, 24})
    for (POINT size : {POINT{3, 2}, POINT{5, 3}, POINT{150, 70}}) // the last over several column bands
      for (int quarter = 0; quarter < 4; ++quarter)
        for (BOOL aa : {FALSE, TRUE})
        {
          const int w = size.x, h = size.y;
          auto src = RandomImage(w, h, bits, 11 + quarter);
          auto dst = Turn(src.get(), quarter * kPi / 2, aa);
          const bool swaps = quarter % 2 == 1;
          ASSERT_EQ(dst->m_nWidth, swaps ? h : w);
          ASSERT_EQ(dst->m_nHeight, swaps ? w : h);
          for (int i = 0; i < dst->m_nHeight; ++i)
            for (int j = 0; j < dst->m_nWidth; ++j)
            {
              const POINT from = quarter == 0   ? POINT{j, i}
                                 : quarter == 1 ? POINT{i, h - 1 - j}
                                 : quarter == 2 ? POINT{w - 1 - j, h - 1 - i}
                                                : POINT{w - 1 - i, j};
              ASSERT_EQ(Raw(*dst, j, i), Raw(*src, from.x, from.y))
                << bits << " bits " << w << "x" << h << " quarter " << quarter << " aa " << aa << " at " << j << ","
                << i;
            }
        }
}

// The per-pixel rules, evaluated pixel by pixel from the image itself.
DWORD Expected(CTiledImage& src, double angle, BOOL aa, const RECT& b, int j, int i)
{
  const int w = src.m_nWidth, h = src.m_nHeight, bpp = src.m_nBits == 24 ? 3 : 1;
  const DWORD background = bpp == 3 ? 0xFFFFFF : 255;
  const double f = aa ? 16 : 8, s = std::sin(angle), c = std::cos(angle);
  const double x = b.left + j, y = b.top + i;
  const int u = static_cast<int>(x * c * f) + static_cast<int>(y * s * f);
  const int v = static_cast<int>(-x * s * f) + static_cast<int>(y * c * f);
  if (!aa)
  {
    const int sx = static_cast<int>(std::floor((u + 4) / 8.0)), sy = static_cast<int>(std::floor((v + 4) / 8.0));
    return sx >= 0 && sx < w && sy >= 0 && sy < h ? Raw(src, sx, sy) : background;
  }
  const int sx = static_cast<int>(std::floor(u / 16.0)), sy = static_cast<int>(std::floor(v / 16.0));
  const int fx = u - 16 * sx, fy = v - 16 * sy;
  if (sx < 0 || sy < 0 || sx + 1 > w - 1 || sy + 1 > h - 1)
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
        auto dst = Turn(src.get(), angle, aa);
        EXPECT_GT(dst->GetTileCount(), 2);
        RECT b;
        CPaintContext::GetRotatedBounds(&b, angle, 0, 0, l.w - 1, l.h - 1, 0, 0);
        int wrong = 0;
        for (int i = 0; i < dst->m_nHeight; ++i)
          for (int j = 0; j < dst->m_nWidth; ++j)
            wrong += Raw(*dst, j, i) != Expected(*src, angle, aa, b, j, i);
        EXPECT_EQ(wrong, 0) << l.bits << " bits, angle " << angle << ", aa " << aa;
        EXPECT_EQ(src->m_pPixelCache, nullptr);
      }
    }
  }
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
