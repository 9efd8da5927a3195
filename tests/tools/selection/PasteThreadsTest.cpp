// The turned floating pair built on threads, a unit of whole output tiles
// each: the bytes of one thread at every depth and thread count, the
// progress stepped as often, and Esc in it stopping every thread with no
// floating pair. The outputs span several tiles each way.
#include "platform/core/StringIds.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/PasteImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

struct PASTERUN
{
  std::vector<BYTE> image, mask;
  int width = 0, height = 0, steps = 0;
};

PASTERUN TurnWith(int threads, CToolBench& bench, CTiledImage& src, CTiledImage& mask, double sx, double sy,
             double degrees)
{
  const int old = SetPasteThreads(threads);
  bench.Progress().m_nSteps = 0;
  std::unique_ptr<CTiledImage> image, newMask;
  TransformPasteSource(&src, &mask, sx, sy, degrees * std::numbers::pi / 180, &image, &newMask);
  SetPasteThreads(old);
  PASTERUN run;
  if (!image || !newMask)
    return run;
  run.image = ImageBytes(*image);
  run.mask = ImageBytes(*newMask);
  run.width = image->m_nWidth;
  run.height = image->m_nHeight;
  run.steps = bench.Progress().m_nSteps;
  return run;
}

// A w x h source of random pixels with a mask of one value, or (value -1)
// of runs of every length of pasted, keyed and left-out pixels.
void MakeSource(int bits, int w, int h, int value, std::mt19937& random, CTiledImage& src, CTiledImage& mask)
{
  src.Create(w, h, static_cast<WORD>(bits), 0xFFFFFF);
  mask.Create(w, h, 8, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(w) * (bits == 24 ? 3 : 1)), shape(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y)
  {
    for (BYTE& v : row)
      v = static_cast<BYTE>(bits == 1 ? random() & 1 : random());
    for (std::size_t k = 0; k < shape.size();)
    {
      const std::size_t n = std::min<std::size_t>(shape.size() - k, 1 + random() % 60);
      const BYTE v = random() % 3 == 0 ? PASTE_OUTSIDE : random() % 2 == 0 ? PASTE_KEYED : 0;
      std::fill_n(shape.begin() + static_cast<std::ptrdiff_t>(k), n, value >= 0 ? static_cast<BYTE>(value) : v);
      k += n;
    }
    src.WriteRow(row.data(), y);
    mask.WriteRow(shape.data(), y);
  }
}
} // namespace

TEST(PasteTransformThreadsTest, ThreadsGiveTheBytesAndStepsOfOneThread)
{
  struct CASE
  {
    int bits, w, h;
    double degrees, sx, sy;
    int maskValue;
  };
  // Outputs of several image and mask tiles across and down (24-bit tiles
  // are 576 wide, bands 576 rows; 8-bit 1024 and 1024; 1-bit 2880 wide),
  // turned every way, scaled and not, masks of one value and of runs.
  const CASE cases[] = {
      {24, 1300, 300, 30, 1, 1, 0},       {24, 700, 650, -75, 0.8, 1.3, -1}, {24, 600, 900, 135, 1, 1, PASTE_KEYED},
      {8, 1300, 400, -120, 0.7, 1.6, -1}, {8, 1250, 300, 90, 1, 1, 0},       {8, 500, 1200, 179, 1.5, 1, -1},
      {1, 3000, 20, 0.6, 1, 1, -1},       {1, 1200, 500, 45, 1, 1, 0},
  };
  CToolBench bench;
  std::mt19937 random(5656);
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.bits) + "-bit at " + std::to_string(c.degrees) + " degrees, mask " +
                 std::to_string(c.maskValue));
    CTiledImage src, mask;
    MakeSource(c.bits, c.w, c.h, c.maskValue, random, src, mask);
    const PASTERUN one = TurnWith(1, bench, src, mask, c.sx, c.sy, c.degrees);
    ASSERT_FALSE(one.image.empty());
    for (int threads : {3, 8})
    {
      const PASTERUN many = TurnWith(threads, bench, src, mask, c.sx, c.sy, c.degrees);
      EXPECT_EQ(many.width, one.width);
      EXPECT_EQ(many.height, one.height);
      EXPECT_EQ(many.steps, one.steps) << threads << " threads";
      EXPECT_TRUE(many.mask == one.mask) << threads << " threads";
      EXPECT_TRUE(many.image == one.image) << threads << " threads";
    }
  }
}

// The mask is checked for one value in bands of rows on threads: a single
// left-out pixel in the last band still makes the turned mask read it (at
// scale 2 it covers several output pixels).
TEST(PasteTransformThreadsTest, AMaskOfOneValueButForAPixelInTheLastRowIsReadPixelByPixel)
{
  CToolBench bench;
  std::mt19937 random(7);
  CTiledImage src, mask;
  MakeSource(8, 600, 700, 0, random, src, mask);
  auto outside = [&](int threads) {
    const int old = SetPasteThreads(threads);
    std::unique_ptr<CTiledImage> image, newMask;
    TransformPasteSource(&src, &mask, 2, 2, std::numbers::pi / 6, &image, &newMask);
    SetPasteThreads(old);
    const std::vector<BYTE> bytes = ImageBytes(*newMask);
    return std::count(bytes.begin(), bytes.end(), PASTE_OUTSIDE);
  };
  const auto plain = outside(8);
  mask.SetPixelRaw(PASTE_OUTSIDE, 599, 699);
  EXPECT_GE(outside(8), plain + 3);
  EXPECT_EQ(outside(1), outside(8));
}

TEST(PasteTransformThreadsTest, EscInTheProgressStopsEveryThreadAndLeavesNoFloatingPair)
{
  CToolBench bench;
  std::mt19937 random(56);
  CTiledImage src, mask;
  MakeSource(24, 1300, 700, -1, random, src, mask);
  const int old = SetPasteThreads(4);
  // In the mask pass (16 tiles of 1024 x 256 for the 1476 x 1256 output)
  // and in the image pass.
  for (int k : {2, 20})
  {
    SCOPED_TRACE(k);
    bench.Progress().m_nSteps = 0;
    bench.Progress().m_nEscAt = k;
    std::unique_ptr<CTiledImage> image, newMask;
    int thrown = 0;
    try
    {
      TransformPasteSource(&src, &mask, 1, 1, std::numbers::pi / 6, &image, &newMask);
    }
    catch (int id)
    {
      thrown = id;
    }
    EXPECT_EQ(thrown, IDS_USER_BREAK);
    EXPECT_EQ(bench.Progress().m_nSteps, k);
    EXPECT_FALSE(image || newMask);
  }
  bench.Progress().m_nEscAt = 0;
  SetPasteThreads(old);
}
