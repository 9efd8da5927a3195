// The mesh apply's first pass on worker threads: the same bytes as on one
// thread, and Esc or a failure on a worker ending the pass cleanly.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/MeshGrid.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
MESHGRID MovedGrid(CTiledImage& image, std::mt19937& rng)
{
  MESHGRID grid;
  EXPECT_TRUE(LayMeshGrid(image, {12, 10}, {image.m_nWidth - 12, image.m_nHeight - 10}, 5, 7, grid));
  std::uniform_int_distribution<int> d(-6, 6);
  for (int r = 1; r <= grid.nRows - 2; ++r)
    for (int c = 1; c <= grid.nCols - 2; ++c)
      if ((r + c) % 3 != 0) // some cells keep their points
        grid.At(c, r) = {grid.At(c, r).x + d(rng), grid.At(c, r).y + d(rng)};
  return grid;
}
} // namespace

TEST(MeshApplyThreadsTest, WorkersGiveTheBytesOfOneThreadAtEveryCount)
{
  std::mt19937 rng(3);
  for (const int bits : {24, 8})
  {
    SCOPED_TRACE(bits);
    CToolBench bench;
    auto one = MakeFixture(bits, 160, 150);
    const std::vector<BYTE> before = ImageBytes(*one);
    const MESHGRID grid = MovedGrid(*one, rng);
    ASSERT_TRUE(ApplyMeshGrid(*one, grid, nullptr, nullptr, 1));
    ASSERT_NE(ImageBytes(*one), before);
    for (const int threads : {2, 3, 8})
    {
      auto many = MakeFixture(bits, 160, 150);
      ASSERT_TRUE(ApplyMeshGrid(*many, grid, nullptr, nullptr, threads));
      EXPECT_EQ(ImageBytes(*many), ImageBytes(*one)) << threads << " threads";
    }
  }
}

TEST(MeshApplyThreadsTest, EscInPassOneStopsTheWorkersAndWritesNothing)
{
  std::mt19937 rng(4);
  CToolBench bench;
  auto layer = MakeFixture(24, 160, 150);
  const std::vector<BYTE> before = ImageBytes(*layer);
  const MESHGRID grid = MovedGrid(*layer, rng);
  const int undos = bench.App().m_undo.GetUndoCount();
  for (const int escAt : {1, 20, 60})
  {
    bench.Progress().m_nSteps = 0;
    bench.Progress().m_nEscAt = escAt;
    EXPECT_THROW(ApplyMeshGrid(*layer, grid, nullptr, nullptr, 4), int);
    EXPECT_EQ(ImageBytes(*layer), before);
    EXPECT_EQ(bench.App().m_undo.GetUndoCount(), undos);
  }
}
