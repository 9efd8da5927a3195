// The passes spread each block row over threads: their layers are the same
// bytes at any thread count, and Esc between block rows still stops them.
#include "imaging/ColorPickPage.h"
#include "platform/core/StringIds.h"
#include "separation/ChannelSeparation.h"
#include "separation/ColorFilter.h"
#include "separation/OverlapSeparation.h"
#include "separation/SelectColor.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

class SeparationThreadsTest : public SeparationTest
{
protected:
  void SetUp() override
  {
    SeparationTest::SetUp();
    // Three block columns (the last one partial) and two block rows.
    std::mt19937 rng(7);
    // The fixed seed makes the same noise in each run, so a difference between thread counts can
    // be reproduced.
    std::vector<BYTE> bgr(size_t(kW) * kH * 3);
    for (BYTE& b : bgr)
      b = BYTE(rng() >> 5);
    m_src = Make24(kW, kH, bgr);
    // Ties the image size to the tile geometry: should tiles grow, the test stops here instead of
    // passing on too few blocks to share out.
    ASSERT_GT(kW, 2 * m_src->m_nTileWidth);
    ASSERT_GT(kH, m_src->m_nTileHeight * m_src->m_nInterleave);
  }
  void TearDown() override
  {
    // The thread count is set outside the fixture and would otherwise carry over into later tests.
    SetSeparationThreads(0);
    SeparationTest::TearDown();
  }

  // The bytes of every layer a pass makes, at the given thread count.
  std::vector<std::vector<BYTE>> Run(int threads, const std::function<std::vector<CTiledImage*>()>& pass)
  {
    SetSeparationThreads(threads);
    std::vector<std::vector<BYTE>> out;
    // The pointers belong to m_keep, which the next pass refills, so the bytes are copied out at
    // once.
    for (CTiledImage* layer : pass())
      out.push_back(Pixels(*layer));
    return out;
  }

  // Five samples, the last an overlap colour of the first two.
  std::vector<CTiledImage*> Overlap(OverlapPass pass)
  {
    COverlapSamples samples;
    for (COLORREF c : {RGB(200, 30, 30), RGB(30, 30, 200), RGB(30, 160, 60), RGB(20, 20, 20), RGB(120, 30, 120)})
      samples.Pick(c, SEED_PICK_PRESS, FALSE);
    // Components are named by position counted from 0, so the samples must be picked first: 0 and
    // 1 are the red and the blue, 4 the mixed colour.
    samples.AddComponent(0, 4);
    samples.AddComponent(1, 4);
    // The samples end with this function, while m_keep holds the layers until the next pass.
    m_keep = SeparateOverlap(*m_src, samples, OVERLAPOPTIONS{}, pass);
    std::vector<CTiledImage*> out;
    for (auto& l : m_keep)
      out.push_back(l.get());
    return out;
  }

  static constexpr int kW = 1300, kH = 700;
  std::unique_ptr<CTiledImage> m_src;
  std::vector<std::unique_ptr<CTiledImage>> m_keep;
};

TEST_F(SeparationThreadsTest, EveryPassGivesTheSameBytesAtAnyThreadCount)
{
  SelectColorRanges ranges;
  ranges.hueLow = 150, ranges.hueHigh = 260;
  CColorFilter filter;
  filter.SetGrayscale(25);
  filter.SetCurve(kBlackMiddle);
  // Each pass leaves its layers in m_keep and returns plain pointers to them, so Run can treat
  // passes with different results alike.
  const std::function<std::vector<CTiledImage*>()> passes[] = {
    [&] {
      m_keep.clear();
      m_keep.push_back(SeparateSelectColor(*m_src, ranges, FALSE));
      return std::vector<CTiledImage*>{m_keep[0].get()};
    },
    [&] {
      m_keep = SeparateChannelModel(*m_src, kModelCmyk, ModelChannels(kModelCmyk), g_paintContext);
      std::vector<CTiledImage*> out;
      for (auto& l : m_keep)
        out.push_back(l.get());
      return out;
    },
    [&] {
      CColorFilter::Result r = filter.Separate(*m_src);
      m_keep.clear();
      m_keep.push_back(std::move(r.blackPlate));
      m_keep.push_back(std::move(r.colour));
      return std::vector<CTiledImage*>{m_keep[0].get(), m_keep[1].get()};
    },
    [&] { return Overlap(OverlapPass::Graded24); },
    [&] { return Overlap(OverlapPass::ColorBlock24); },
    [&] { return Overlap(OverlapPass::HueBracket24); },
  };
  for (size_t p = 0; p < std::size(passes); ++p)
  {
    // The run on one thread is the reference. It must not be empty, because two empty results
    // would also compare equal.
    const auto alone = Run(1, passes[p]);
    ASSERT_FALSE(alone.empty());
    // One count below and one above the three blocks of a row. The comparison goes through
    // EXPECT_TRUE, so a mismatch does not print layers of 910000 bytes each.
    for (int threads : {2, 5})
      EXPECT_TRUE(Run(threads, passes[p]) == alone) << "pass " << p << " at " << threads << " threads";
  }
}

TEST_F(SeparationThreadsTest, EscInTheSecondBlockRowStopsAThreadedPass)
{
  SetSeparationThreads(4);
  // The break falls in the last of the two block rows, after threads have already worked on the
  // first. It must be thrown on the calling thread: an exception that leaves a std::thread
  // function ends the program and would never reach the handler below.
  CEscAtStep esc(2);
  try
  {
    SeparateChannelModel(*m_src, kModelRgb, ModelChannels(kModelRgb), g_paintContext);
    FAIL() << "no break";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_USER_BREAK);
  }
}

} // namespace
