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

TEST(MeshApplyThreadsTest, EscInPassTwoOnWorkersWritesExactlyWhatOneThreadWrites)
{
  // Pass two writes a group of bands side by side once the progress has
  // passed them: Esc at the first cell, inside a band, at a band's start
  // and in a later group leaves the bytes one thread leaves.
  std::mt19937 rng(6);
  CToolBench bench;
  auto probe = MakeFixture(24, 160, 150);
  const MESHGRID grid = MovedGrid(*probe, rng);
  const int cellsX = grid.nCols - 1, total = cellsX * (grid.nRows - 1);
  for (const int escAt : {0, 3, cellsX, 2 * cellsX + 4, 5 * cellsX + 1})
  {
    SCOPED_TRACE(escAt);
    auto one = MakeFixture(24, 160, 150), many = MakeFixture(24, 160, 150);
    const std::vector<BYTE> before = ImageBytes(*one);
    bench.Progress().m_nSteps = 0;
    bench.Progress().m_nEscAt = total + escAt + 1;
    EXPECT_THROW(ApplyMeshGrid(*one, grid, nullptr, nullptr, 1), int);
    bench.Progress().m_nSteps = 0;
    EXPECT_THROW(ApplyMeshGrid(*many, grid, nullptr, nullptr, 2), int);
    EXPECT_EQ(ImageBytes(*many), ImageBytes(*one));
    EXPECT_EQ(escAt == 0, ImageBytes(*one) == before);
  }
}
