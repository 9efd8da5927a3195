#include "imaging/ColorIndexOps.h"

#include "platform/core/StringIds.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

using ColorIndexOpsTest = TileMemoryTest;

std::vector<BYTE> ReadPixels(CTiledImage& img)
{
  std::vector<BYTE> px(static_cast<std::size_t>(img.m_nWidth) * img.m_nHeight);
  for (int y = 0; y < img.m_nHeight; ++y)
    img.ReadRow(px.data() + static_cast<std::size_t>(y) * img.m_nWidth, y);
  return px;
}

void WritePixels(CTiledImage& img, const std::vector<BYTE>& px)
{
  for (int y = 0; y < img.m_nHeight; ++y)
    img.WriteRow(px.data() + static_cast<std::size_t>(y) * img.m_nWidth, y);
}

// An 8-bit image of random indices drawn from `palette`.
void FillRandom(CTiledImage& img, std::mt19937& rng, const std::vector<BYTE>& palette)
{
  std::vector<BYTE> px(static_cast<std::size_t>(img.m_nWidth) * img.m_nHeight);
  for (BYTE& p : px)
    p = palette[rng() % palette.size()];
  WritePixels(img, px);
}

enum class Region
{
  Shrink,
  Grow,
};

void RunRegion(Region op, CTiledImage& img, const std::vector<BYTE>& list, BYTE key, CTimedProgressCtrl* progress,
               int offset = 0)
{
  if (op == Region::Shrink)
    ShrinkColorRegion(&img, list.data(), static_cast<int>(list.size()), key, progress, offset);
  else
    GrowColorRegion(&img, list.data(), static_cast<int>(list.size()), key, progress, offset);
}

// The one-pixel region change worked out pixel by pixel from the original
// pixels; points outside the image show what the repeat puts there, or 255.
std::vector<BYTE> ReferenceRegion(Region op, CTiledImage& img, const std::vector<BYTE>& px,
                                  const std::vector<BYTE>& list, BYTE key)
{
  const int W = img.m_nWidth, H = img.m_nHeight;
  auto at = [&](int x, int y) -> BYTE {
    if (img.MapRepeat(&x, &y) == 4)
      return 0xFF;
    return px[static_cast<std::size_t>(y) * W + x];
  };
  auto listed = [&](BYTE v) { return std::find(list.begin(), list.end(), v) != list.end(); };
  std::vector<BYTE> out = px;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
    {
      BYTE c = at(x, y);
      BYTE around[4] = {at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)};
      BYTE& o = out[static_cast<std::size_t>(y) * W + x];
      if (op == Region::Shrink && c == key)
      {
        for (BYTE n : around)
          if (listed(n))
          {
            o = n;
            break;
          }
      }
      else if (op == Region::Grow && listed(c) && std::find(around, around + 4, key) != around + 4)
        o = key;
    }
  return out;
}

} // namespace

TEST(ColorMaskTest, PacksListedPixelsIntoOneAndTwoBitMasks)
{
  struct Case
  {
    std::vector<BYTE> pixels;
    std::vector<BYTE> list;
    std::vector<BYTE> mask1;
    std::vector<BYTE> mask2;
  } cases[] = {
    {{4, 7, 4}, {7}, {0x40}, {0x30}},
    {{1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, {1}, {0xAA, 0x80}, {0xCC, 0xCC, 0xC0}},
    {{9, 8, 7, 6, 5}, {5, 9, 6}, {0x98}, {0xC3, 0xC0}},
    {{3, 3, 3, 3, 3, 3, 3, 3}, {}, {0x00}, {0x00, 0x00}},
  };
  for (const Case& c : cases)
  {
    const int n = static_cast<int>(c.pixels.size());
    // Exactly the bytes the masks need: writing past them is reported.
    std::vector<BYTE> mask1(c.mask1.size(), 0x5A), mask2(c.mask2.size(), 0x5A);
    PackColorMask1(mask1.data(), c.pixels.data(), n, c.list.data(), static_cast<int>(c.list.size()));
    PackColorMask2(mask2.data(), c.pixels.data(), n, c.list.data(), static_cast<int>(c.list.size()));
    EXPECT_EQ(mask1, c.mask1) << n << " pixels";
    EXPECT_EQ(mask2, c.mask2) << n << " pixels";
  }
}

TEST_F(ColorIndexOpsTest, CoverageRoundsHalfUp)
{
  struct Case
  {
    int width;
    int listedPixels; // from the left of a one-row image
    int percent;
  } cases[] = {
    {8, 1, 13},   // 12.5
    {200, 1, 1},  // 0.5
    {201, 1, 0},  // 0.497
    {3, 1, 33},
    {3, 2, 67},
    {5, 5, 100},
    {5, 0, 0},
  };
  const BYTE list[] = {7};
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.Create(c.width, 1, 8, 0);
    std::vector<BYTE> row(c.width, 0);
    std::fill(row.begin(), row.begin() + c.listedPixels, 7);
    img.WriteRow(row.data(), 0);
    EXPECT_EQ(GetColorCoverage(&img, list, 1), c.percent) << c.listedPixels << " of " << c.width;
  }
}

TEST_F(ColorIndexOpsTest, CoverageCountsEachPixelOnceAndNoPadding)
{
  // Rows of 1001 pixels: each tile row carries padding bytes, which a blank
  // tile fills with 255 like the listed pixels. One pixel in three (334 of
  // 1001) is listed.
  CTiledImage img;
  img.Create(1001, 30, 8, 255);
  std::vector<BYTE> row(1001, 9);
  for (int x = 0; x < 1001; x += 3)
    row[x] = 255;
  for (int y = 0; y < 30; ++y)
    img.WriteRow(row.data(), y);
  const BYTE list[] = {255};
  EXPECT_EQ(GetColorCoverage(&img, list, 1), 33);

  // 1-bit: every other row set; the padding bits after pixel 1001 are set in
  // every row by the fill.
  CTiledImage bits;
  bits.Create(1001, 30, 1, 1);
  std::vector<BYTE> clear(1001, 0);
  for (int y = 1; y < 30; y += 2)
    bits.WriteRow(clear.data(), y);
  EXPECT_EQ(GetColorCoverage(&bits, nullptr, 0), 50);
}

TEST_F(ColorIndexOpsTest, CoverageOfMoreThanTwentyOneMillionPixels)
{
  // 24 million pixels: count x 100 no longer fits 32 bits.
  CTiledImage img;
  img.Create(6000, 4000, 1, 1);
  EXPECT_EQ(GetColorCoverage(&img, nullptr, 0), 100);
  std::vector<BYTE> clear(6000, 0);
  for (int y = 3000; y < 4000; ++y)
    img.WriteRow(clear.data(), y);
  EXPECT_EQ(GetColorCoverage(&img, nullptr, 0), 75);

  // An 8-bit image that was never written counts its blank pixels.
  CTiledImage blank;
  blank.Create(5000, 5000, 8, 255);
  const BYTE white[] = {255};
  EXPECT_EQ(GetColorCoverage(&blank, white, 1), 100);
}

TEST_F(ColorIndexOpsTest, MergeTurnsTheOtherListedColoursIntoTheFirst)
{
  // Two tile columns and several tile rows, every index 5..10 present.
  CTiledImage img;
  img.Create(1100, 300, 8, 0);
  std::mt19937 rng(41);
  FillRandom(img, rng, {5, 6, 7, 8, 9, 10});
  std::vector<BYTE> before = ReadPixels(img);

  const BYTE single[] = {5};
  img.m_bModified = FALSE;
  MergeColors(&img, single, 1);
  EXPECT_EQ(ReadPixels(img), before);
  EXPECT_FALSE(img.m_bModified);

  const BYTE colors[] = {5, 7, 9};
  MergeColors(&img, colors, 3);
  std::vector<BYTE> expected = before;
  for (BYTE& p : expected)
    if (p == 7 || p == 9)
      p = 5;
  EXPECT_EQ(ReadPixels(img), expected);
  EXPECT_TRUE(img.m_bModified);
  for (BYTE p : img.m_pPreview->pBits)
    ASSERT_TRUE(p != 7 && p != 9) << "the preview is remapped with the pixels";
}

TEST_F(ColorIndexOpsTest, ReplaceMapsAllPixelsAtOnceFirstMatchWinning)
{
  CTiledImage img;
  img.Create(1100, 300, 8, 0);
  std::mt19937 rng(43);
  FillRandom(img, rng, {1, 2, 3, 4});
  std::vector<BYTE> before = ReadPixels(img);
  std::vector<BYTE> previewBefore = img.m_pPreview->pBits;

  // 1 and 2 swap rather than both ending as 1; 3 takes its first entry.
  const BYTE from[] = {1, 2, 3, 3};
  const BYTE to[] = {2, 1, 10, 20};
  ReplaceColors(&img, from, to, 4);
  auto map = [](BYTE p) -> BYTE { return p == 1 ? 2 : p == 2 ? 1 : p == 3 ? 10 : p; };
  std::vector<BYTE> expected = before;
  std::transform(expected.begin(), expected.end(), expected.begin(), map);
  EXPECT_EQ(ReadPixels(img), expected);
  std::vector<BYTE> previewExpected = previewBefore;
  std::transform(previewExpected.begin(), previewExpected.end(), previewExpected.begin(), map);
  EXPECT_EQ(img.m_pPreview->pBits, previewExpected);
}

TEST_F(ColorIndexOpsTest, ColourChangesOnBlankTiles)
{
  // Tiles never written read as 255: a change of 255 reaches them, any other
  // change leaves them without memory.
  CTiledImage img;
  img.Create(3000, 3000, 8, 255);
  const std::int64_t memory = g_tileMemory.GetMemoryInUse();
  const BYTE other[] = {5, 7};
  MergeColors(&img, other, 2);
  EXPECT_EQ(g_tileMemory.GetMemoryInUse(), memory);
  EXPECT_FALSE(img.m_bModified);

  const BYTE white[] = {0, 255};
  MergeColors(&img, white, 2);
  BYTE px = 0xEE;
  for (int y : {0, 1, 1500, 2999})
    for (int x : {0, 1024, 2999})
    {
      img.ReadRowSpan(&px, y, x, 1);
      ASSERT_EQ(px, 0) << x << ", " << y;
    }
  EXPECT_EQ(std::count(img.m_pPreview->pBits.begin(), img.m_pPreview->pBits.end(), 0),
            static_cast<long>(img.m_pPreview->pBits.size()));
}

TEST_F(ColorIndexOpsTest, ShrinkTakesTheFirstListedNeighbour)
{
  // Key 3 at (2, 2): left 4 (not listed), right 2, above 1. Right comes
  // before above.
  CTiledImage img;
  img.Create(5, 5, 8, 0);
  std::vector<BYTE> px(25, 0);
  px[2 * 5 + 2] = 3;
  px[2 * 5 + 1] = 4;
  px[2 * 5 + 3] = 2;
  px[1 * 5 + 2] = 1;
  WritePixels(img, px);
  const BYTE list[] = {1, 2};
  ShrinkColorRegion(&img, list, 2, 3, nullptr, 0);
  std::vector<BYTE> expected = px;
  expected[2 * 5 + 2] = 2;
  EXPECT_EQ(ReadPixels(img), expected);
}

// Whole images against the pixel-by-pixel reference: random regions over
// several tiles and interleaved tile rows, with and without a repeat (which
// decides what lies across the edges).
TEST_F(ColorIndexOpsTest, RegionChangesAgreeWithReference)
{
  struct Case
  {
    BOOL repeat;
    int type;
    int dropNum;
    int dropDen;
    std::vector<BYTE> list;
    BYTE key;
  } cases[] = {
    {FALSE, 1, 1, 1, {1, 2}, 3},
    {FALSE, 1, 1, 1, {255, 1}, 3}, // outside the image counts as 255
    {FALSE, 1, 1, 1, {3}, 255},
    {TRUE, 1, 1, 2, {1, 2}, 3},    // half-drop
    {TRUE, 2, 1, 3, {2}, 4},       // brick
    {TRUE, 3, 1, 1, {1, 4}, 3},    // mirrored copies to the right and below
  };
  std::mt19937 rng(47);
  for (Region op : {Region::Shrink, Region::Grow})
    for (const Case& c : cases)
    {
      CTiledImage img;
      img.Create(1030, 70, 8, 0);
      img.m_bRepeat = c.repeat;
      img.m_nRepeatType = c.type;
      img.m_nDropNum = c.dropNum;
      img.m_nDropDen = c.dropDen;
      FillRandom(img, rng, {1, 2, 3, 4, 255});
      std::vector<BYTE> before = ReadPixels(img);
      std::vector<BYTE> expected = ReferenceRegion(op, img, before, c.list, c.key);
      ASSERT_NE(expected, before);
      RunRegion(op, img, c.list, c.key, nullptr);
      ASSERT_EQ(ReadPixels(img), expected) << (op == Region::Shrink ? "shrink" : "grow") << " repeat "
                                           << c.repeat << " type " << c.type << " key " << int(c.key);
    }
}

TEST_F(ColorIndexOpsTest, EscPutsTheImageBackAsItWas)
{
  for (Region op : {Region::Shrink, Region::Grow})
  {
    CTiledImage img;
    img.Create(1030, 300, 8, 0);
    std::mt19937 rng(53);
    FillRandom(img, rng, {1, 2, 3});
    std::vector<BYTE> before = ReadPixels(img);
    std::vector<BYTE> previewBefore = img.m_pPreview->pBits;
    const std::vector<BYTE> list = {1, 2};
    {
      // Esc at row 150, after 149 changed rows were written.
      CCancellingProgress esc(1, 150);
      CTimedProgressCtrl progress(300, nullptr);
      try
      {
        RunRegion(op, img, list, 3, &progress);
        FAIL() << "Esc did not stop the operation";
      }
      catch (int id)
      {
        EXPECT_EQ(id, IDS_USER_BREAK);
      }
    }
    EXPECT_EQ(ReadPixels(img), before);
    EXPECT_EQ(img.m_pPreview->pBits, previewBefore);

    // Without Esc the same call changes the image.
    CTimedProgressCtrl progress(300, nullptr);
    RunRegion(op, img, list, 3, &progress);
    EXPECT_NE(ReadPixels(img), before);
  }
}

TEST_F(ColorIndexOpsTest, RegionChangeStepsTheProgressFromTheOffset)
{
  class CRecordingProgress : public CProgressBackend
  {
  public:
    CRecordingProgress() { m_pOld = SetProgressBackend(this); }
    ~CRecordingProgress() override { SetProgressBackend(m_pOld); }
    void Begin(CTimedProgressCtrl*) override {}
    int Step(CTimedProgressCtrl* p) override
    {
      positions.push_back(p->GetPosition());
      return 0;
    }
    void End(CTimedProgressCtrl*) override {}
    std::vector<int> positions;

  private:
    CProgressBackend* m_pOld;
  } recorder;

  CTiledImage img;
  img.Create(10, 4, 8, 3);
  CTimedProgressCtrl progress(0, nullptr);
  const BYTE list[] = {1};
  GrowColorRegion(&img, list, 1, 3, &progress, 100);
  EXPECT_EQ(recorder.positions, (std::vector<int>{100, 101, 102, 103}));
}
