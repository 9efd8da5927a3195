// Edge smoothing of doubled films: the worked one-step cases, pictures that
// have nothing to smooth, and properties over random doubled pictures (the
// passes only add pixels, never complete a block, and a second run adds
// nothing; the column pass is the row pass of the transposed picture).
#include "halftone/BitSmooth.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A doubled picture of w x h blocks.
struct Doubled
{
  Doubled(int width, int height)
      : w(width), h(height), stride((2 * width + 7) / 8), bits(static_cast<size_t>(stride) * 2 * height, 0)
  {
  }
  bool Get(int x, int y) const { return (bits[y * stride + x / 8] >> (7 - x % 8)) & 1; }
  void Set(int x, int y) { bits[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); }
  void SetBlock(int i, int y)
  {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        Set(2 * i + dx, 2 * y + dy);
  }
  bool Block(int i, int y) const
  {
    return Get(2 * i, 2 * y) && Get(2 * i + 1, 2 * y) && Get(2 * i, 2 * y + 1) && Get(2 * i + 1, 2 * y + 1);
  }
  void BlockRun(int y, int from, int to)
  {
    for (int i = from; i <= to; ++i)
      SetBlock(i, y);
  }
  Doubled Transposed() const
  {
    Doubled t(h, w);
    for (int y = 0; y < 2 * h; ++y)
      for (int x = 0; x < 2 * w; ++x)
        if (Get(x, y))
          t.Set(y, x);
    return t;
  }
  int w, h, stride;
  std::vector<BYTE> bits;
};

Doubled RandomPicture(std::mt19937& rng, int w, int h)
{
  // Rectangles, and shapes whose left and right edges wander by a few blocks
  // from row to row: shallow and steep staircases of one-block steps.
  Doubled d(w, h);
  std::uniform_int_distribution<int> xs(0, w - 1), ys(0, h - 1), len(1, 30), drift(-6, 6), coin(0, 3);
  for (int r = 0; r < 4; ++r)
  {
    const int x = xs(rng), y = ys(rng), rw = len(rng), rh = len(rng) / 4 + 1;
    for (int j = y; j < std::min(h, y + rh); ++j)
      d.BlockRun(j, x, std::min(w - 1, x + rw));
  }
  for (int s = 0; s < 3; ++s)
  {
    int left = xs(rng), right = left + len(rng);
    const bool steep = coin(rng) == 0;
    for (int j = ys(rng); j < h; ++j)
    {
      left += steep ? coin(rng) / 3 : drift(rng);
      right += steep ? -(coin(rng) / 3) : drift(rng);
      if (right < left)
        break;
      d.BlockRun(j, std::max(left, 0), std::min(right, w - 1));
    }
  }
  return d;
}

// Wide bands with shallow and steep edges: runs of black and white blocks
// long enough to be passed over a word at a time.
Doubled BandedPicture(int w, int h)
{
  Doubled d(w, h);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i)
      if (((i + y / 3) / 47 + (y + 2 * w - i / 5) / 23) % 3 == 0)
        d.SetBlock(i, y);
  return d;
}

TEST(FilmSmoothTest, OneBlockStepGetsAHalfLengthRampOrNoneWhenTheRunIsShort)
{
  struct Case
  {
    int lowerEnd; // last black block of the lower row
    int filledFrom, filledTo;
  } cases[] = {
      {19, 20, 29}, // (40 - 20) / 2 = 10 pixels beside the step
      {39, 0, -1},  // 30 > 15 and the upper run is only 10 blocks: nothing
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.lowerEnd);
    Doubled d(60, 4);
    d.BlockRun(1, 0, 9);
    d.BlockRun(2, 0, c.lowerEnd);
    Doubled expected = d;
    for (int x = c.filledFrom; x <= c.filledTo; ++x)
      expected.Set(x, 3); // pixel row 2y + 1 of block row y = 1
    CBitSmoothRows(d.bits.data(), d.w, d.h).Run();
    EXPECT_EQ(d.bits, expected.bits);
  }
}

TEST(FilmSmoothTest, LongRunBesideALongStepGetsFifteenPixels)
{
  // Upper run of 20 blocks, lower of 60: the length 40 is capped at 15
  // because the upper run beside it is long enough; the first block row has
  // no row above, so the guard counts as clear.
  Doubled d(80, 2);
  d.BlockRun(0, 0, 19);
  d.BlockRun(1, 0, 59);
  Doubled expected = d;
  for (int x = 40; x < 55; ++x)
    expected.Set(x, 1);
  CBitSmoothRows(d.bits.data(), d.w, d.h).Run();
  EXPECT_EQ(d.bits, expected.bits);
}

TEST(FilmSmoothTest, BlankAndBlackPicturesAreUnchanged)
{
  for (BYTE fill : {BYTE{0}, BYTE{0xFF}})
  {
    Doubled d(37, 23); // a width that leaves padding bits in each row
    std::fill(d.bits.begin(), d.bits.end(), fill);
    const std::vector<BYTE> before = d.bits;
    SmoothBits(d.bits.data(), d.w, d.h);
    EXPECT_EQ(d.bits, before) << int(fill);
  }
}

TEST(FilmSmoothTest, PassesOnlyAddPixelsNeverCompleteABlockAndDoNotRepeat)
{
  std::mt19937 rng(47);
  for (int round = 0; round < 30; ++round)
  {
    Doubled d = RandomPicture(rng, 70, 50);
    const Doubled before = d;
    CBitSmoothRows(d.bits.data(), d.w, d.h).Run();
    Doubled rowsOnce = d;
    CBitSmoothRows(d.bits.data(), d.w, d.h).Run();
    EXPECT_EQ(d.bits, rowsOnce.bits) << "a second row pass adds nothing, round " << round;
    CBitSmoothColumns(d.bits.data(), d.w, d.h).Run();
    Doubled both = d;
    CBitSmoothColumns(d.bits.data(), d.w, d.h).Run();
    EXPECT_EQ(d.bits, both.bits) << "a second column pass adds nothing, round " << round;
    int added = 0;
    for (size_t k = 0; k < d.bits.size(); ++k)
    {
      ASSERT_EQ(d.bits[k] & before.bits[k], before.bits[k]) << "a pixel was cleared";
      added += d.bits[k] != before.bits[k];
    }
    for (int y = 0; y < d.h; ++y)
      for (int i = 0; i < d.w; ++i)
        ASSERT_EQ(d.Block(i, y), before.Block(i, y)) << "block " << i << "," << y;
    EXPECT_GT(added, 0) << "random rectangles have steps to smooth";
  }
}

TEST(FilmSmoothTest, ColumnPassIsTheRowPassOfTheTransposedPicture)
{
  std::mt19937 rng(4711);
  for (int round = 0; round < 12; ++round)
  {
    const Doubled d = round == 10 ? BandedPicture(333, 71) : round == 11 ? BandedPicture(70, 290) : RandomPicture(rng, 45, 61);
    Doubled columns = d;
    CBitSmoothColumns(columns.bits.data(), columns.w, columns.h).Run();
    Doubled rows = d.Transposed();
    CBitSmoothRows(rows.bits.data(), rows.w, rows.h).Run();
    EXPECT_EQ(columns.bits, rows.Transposed().bits) << round;
  }
}

TEST(FilmSmoothTest, TransposedColumnPassWithScratchEqualsBothPasses)
{
  std::mt19937 rng(2026);
  // Sizes below, at and beyond the 128 x 16 pixel pieces the transpose takes
  // at once, with ragged ends.
  for (auto [w, h] : {std::pair{45, 61}, std::pair{64, 32}, std::pair{13, 90}, std::pair{300, 150},
                      std::pair{193, 264}, std::pair{128, 8}})
  {
    const Doubled d = w >= 128 && h >= 100 ? BandedPicture(w, h) : RandomPicture(rng, w, h);
    Doubled plain = d, fast = d;
    SmoothBits(plain.bits.data(), w, h);
    // Whatever the scratch held before does not matter.
    std::vector<BYTE> scratch(static_cast<size_t>((2 * h + 7) / 8) * 2 * w, 0xA5);
    SmoothBitsWithScratch(fast.bits.data(), scratch.data(), w, h, {nullptr, 1});
    EXPECT_EQ(fast.bits, plain.bits) << w << " x " << h;
  }
}

TEST(FilmSmoothTest, BandsOnThreadsGiveThePixelsOfOneWalk)
{
  // Bands of every size down to two block lines, on one thread and on
  // several, with the buffers kept from picture to picture; and every band
  // walked again after the one above it, as when the band above changes
  // what a band reads.
  std::mt19937 rng(77);
  CSmoothBuffers buffers;
  for (int round = 0; round < 8; ++round)
  {
    const int w = round % 2 ? 150 : 61, h = round % 3 ? 97 : 40;
    const Doubled d = round == 7 ? BandedPicture(w, h) : RandomPicture(rng, w, h);
    Doubled plain = d;
    SmoothBits(plain.bits.data(), w, h);
    std::vector<BYTE> scratch(static_cast<size_t>((2 * h + 7) / 8) * 2 * w);
    for (const SMOOTHTHREADS how : {SMOOTHTHREADS{&buffers, 4, 2}, SMOOTHTHREADS{&buffers, 3, 5},
                                    SMOOTHTHREADS{&buffers, 1, 7}, SMOOTHTHREADS{nullptr, 4, 0},
                                    SMOOTHTHREADS{&buffers, 4, 2, true}, SMOOTHTHREADS{nullptr, 2, 3, true}})
    {
      Doubled banded = d;
      const int redone = SmoothBitsWithScratch(banded.bits.data(), scratch.data(), w, h, how);
      EXPECT_EQ(banded.bits, plain.bits) << round << " " << how.threads << " " << how.bandLines;
      EXPECT_TRUE(!how.redoEveryBand || redone > 0);
    }
  }
}

} // namespace
