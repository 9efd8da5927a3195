// The lattice passes split into slabs of nodes on several threads must give
// the file one thread gives, byte for byte: ties in the subdivision go to
// the same point, and smoothing sees its neighbours' flags in node order.
#include "color/ColorAdjustLattice.h"

#include "color/ColorAdjustFile.h"
#include "color/TestCard.h"
#include "platform/core/TimedProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Esc at the given step of the lattice build: the cubes of the first rows
// only, so the test stays short under the thread checker.
class CEscAtStep : public CProgressBackend
{
public:
  explicit CEscAtStep(int step) : m_nStep(step) { m_pOld = SetProgressBackend(this); }
  ~CEscAtStep() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl*) override { return ++m_nSteps == m_nStep ? VK_ESCAPE : 0; }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nStep, m_nSteps = 0;
  CProgressBackend* m_pOld;
};

struct Built
{
  CColorAdjustBlocks blocks;
  std::vector<float> distances = std::vector<float>(ADJUST_NODES);
};

// A card scanned with a cast, noise and a dark corner that leaves holes to
// fill, built as making a .caf file builds it, but stopped by Esc after the
// eight cubes of one row.
void BuildFromCard(Built& out, int threads)
{
  SetAdjustLatticeThreads(threads);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(-2, 2);
  std::vector<MEASUREDCOLOR> patches(TESTCARD_COLORS);
  for (int c = 0; c < TESTCARD_COLORS; ++c)
  {
    const int level[3] = {TESTCARD_LEVELS[c / 81], TESTCARD_LEVELS[c / 9 % 9], TESTCARD_LEVELS[c % 9]};
    for (int ch = 0; ch < 3; ++ch)
    {
      const double squeezed = level[ch] < 64 ? 40 + level[ch] * 0.5 : 8 + level[ch] * 0.92;
      patches[static_cast<std::size_t>(c)][static_cast<std::size_t>(ch)] = std::clamp(squeezed + noise(rng), 0.0, 255.0);
    }
  }
  BYTE* first = out.blocks.First();
  BYTE* second = out.blocks.Second();
  {
    CEscAtStep esc(12);
    CTimedProgressCtrl progress(81, nullptr);
    EXPECT_ANY_THROW(BuildAdjustLattice(patches, first, out.distances.data(), &progress));
  }
  MarkMeasuredNodes(first, out.distances.data());
  FillEmptyNodes(first);
  for (int pass = 0; pass < 4; ++pass)
  {
    std::memcpy(second, first, ADJUST_BLOCK_BYTES);
    SmoothLattice(first, second);
  }
  ASSERT_TRUE(BuildBoundaryMap(first, second));
  SetAdjustLatticeThreads(0);
}

TEST(ColorAdjustLatticeThreads, SlabsGiveTheFileOfOneThread)
{
  Built one, several;
  BuildFromCard(one, 1);
  BuildFromCard(several, 5);
  EXPECT_EQ(std::memcmp(one.blocks.First(), several.blocks.First(), ADJUST_BLOCK_BYTES), 0);
  EXPECT_EQ(std::memcmp(one.blocks.Second(), several.blocks.Second(), ADJUST_BLOCK_BYTES), 0);
}

// One smoothing pass done the plain way, node after node, each node asking
// its neighbours' flags in the destination as they are at that moment.
void SmoothInPlaceOrder(BYTE* destination, const BYTE* source)
{
  static constexpr int pairs[13][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {1, -1, 0},
                                       {1, 0, 1},  {1, 0, -1}, {0, 1, 1},  {0, 1, -1}, {1, 1, 1},
                                       {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};
  auto takesPart = [&](int i, int j, int k) { return (destination[4 * AdjustNodeIndex(i, j, k) + 3] & 7) != 0; };
  for (int i = 1; i < ADJUST_SIDE - 1; ++i)
    for (int j = 1; j < ADJUST_SIDE - 1; ++j)
      for (int k = 1; k < ADJUST_SIDE - 1; ++k)
      {
        if (!takesPart(i, j, k))
          continue;
        const std::size_t n = AdjustNodeIndex(i, j, k);
        double sum[3] = {double(source[4 * n]), double(source[4 * n + 1]), double(source[4 * n + 2])};
        int d = 0;
        for (const auto& o : pairs)
        {
          if (!takesPart(i + o[0], j + o[1], k + o[2]) || !takesPart(i - o[0], j - o[1], k - o[2]))
            continue;
          const BYTE* a = source + 4 * AdjustNodeIndex(i + o[0], j + o[1], k + o[2]);
          const BYTE* b = source + 4 * AdjustNodeIndex(i - o[0], j - o[1], k - o[2]);
          for (int c = 0; c < 3; ++c)
            sum[c] += double(a[c]) + double(b[c]);
          ++d;
        }
        for (int c = 0; c < 3; ++c)
          destination[4 * n + c] = static_cast<BYTE>(std::min(static_cast<int>(sum[c] / (2 * d + 1) + 0.5), 255));
        destination[4 * n + 3] = source[4 * n + 3];
      }
}

// Source and destination flags that disagree: a node's neighbours before it
// have taken the source's flag when it asks, those after have not.
TEST(ColorAdjustLatticeThreads, SmoothingWithFlagsThatDisagreeFollowsNodeOrder)
{
  CColorAdjustBlocks source(false), plain(false), one(false), several(false);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(0, 255), flag(0, 9);
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
  {
    BYTE* s = source.First() + 4 * n;
    BYTE* d = one.First() + 4 * n;
    for (int c = 0; c < 3; ++c)
      s[c] = static_cast<BYTE>(byte(rng)), d[c] = static_cast<BYTE>(byte(rng));
    // Mostly taking part, a few nodes switching either way.
    const int f = flag(rng);
    s[3] = static_cast<BYTE>(f == 0 ? 0 : f == 1 ? 8 : 1);
    d[3] = static_cast<BYTE>(f == 2 ? 0 : 1);
  }
  std::memcpy(several.First(), one.First(), ADJUST_BLOCK_BYTES);
  std::memcpy(plain.First(), one.First(), ADJUST_BLOCK_BYTES);
  SmoothInPlaceOrder(plain.First(), source.First());
  SetAdjustLatticeThreads(1);
  SmoothLattice(one.First(), source.First());
  SetAdjustLatticeThreads(4);
  SmoothLattice(several.First(), source.First());
  SetAdjustLatticeThreads(0);
  EXPECT_EQ(std::memcmp(plain.First(), one.First(), ADJUST_BLOCK_BYTES), 0);
  EXPECT_EQ(std::memcmp(plain.First(), several.First(), ADJUST_BLOCK_BYTES), 0);
}

} // namespace
