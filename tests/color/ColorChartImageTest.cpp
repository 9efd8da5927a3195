#include "color/ColorChart.h"
#include "color/ColorSpace.h"
#include "color/InkDefineTable.h"

#include "tests/color/ShippedInkMix.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cstring>
#include <string>

namespace {

// The shipped ink table and default profiles, as the program has them.
class InkMixTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    ASSERT_TRUE(m_mix.Loaded());
  }

  static tgRGB Lab(double L, int a, int b)
  {
    tgRGB rgb;
    CColorSpace::GetColSpacePoint()->LabToRgb(
      {static_cast<BYTE>(L * 2.55 + 0.5), static_cast<signed char>(a), static_cast<signed char>(b)}, rgb);
    return rgb;
  }

  CShippedInkMix m_mix;
  const CInkDefineTable& m_inks = m_mix.Inks();
};

TEST_F(InkMixTest, ColourSpaceGivesWhitePaperAndDarkInk)
{
  tgRGB white = Lab(100, 0, 0);
  EXPECT_EQ(white.blue, 255);
  EXPECT_EQ(white.green, 255);
  EXPECT_EQ(white.red, 255);
  // Orange (64, 52, 68) is red above blue: the bytes come blue first.
  tgRGB orange = Lab(64, 52, 68);
  EXPECT_GT(orange.red, 200);
  EXPECT_LT(orange.blue, 80);
  tgRGB paper, cyan;
  CColorSpace::GetColSpacePoint()->CmykToRgb({255, 255, 255, 255}, paper);
  CColorSpace::GetColSpacePoint()->CmykToRgb({0, 255, 255, 255}, cyan);
  EXPECT_GT(paper.red, 240);
  EXPECT_LT(cyan.red, 100);
  EXPECT_GT(cyan.blue, 150);
}

TEST_F(InkMixTest, ExamplesOfMixtures)
{
  const short ids[] = {1, 2, 3, 4, 7, 99};
  // One extra ink alone at 100 %: exactly that ink's colour.
  {
    const short values[] = {0, 0, 0, 0, 100};
    BYTE out[3];
    MixInkColorsToRgb(out, values, ids, 5);
    const InkDefineEntry& orange = m_inks.GetKind1Inks()[6];
    ASSERT_EQ(orange.nId, 7);
    tgRGB want;
    CColorSpace::GetColSpacePoint()->LabToRgb(
      {orange.L, static_cast<signed char>(orange.a ^ 0x80), static_cast<signed char>(orange.b ^ 0x80)}, want);
    EXPECT_EQ(out[0], want.blue);
    EXPECT_EQ(out[1], want.green);
    EXPECT_EQ(out[2], want.red);
  }
  // Four channels: the CMYK colour alone.
  BYTE cyan[3];
  {
    const short values[] = {50, 0, 0, 0};
    MixInkColorsToRgb(cyan, values, ids, 4);
    tgRGB want;
    CColorSpace::GetColSpacePoint()->CmykToRgb({static_cast<BYTE>(255 - static_cast<int>(50 * 2.55)), 255, 255, 255},
                                               want);
    EXPECT_EQ(cyan[2], want.red);
  }
  // An id that is no kind-1 ink counts as white: it lightens the mix by its
  // share, halfway towards paper here.
  {
    const short values[] = {50, 0, 0, 0, 0, 50};
    BYTE out[3];
    MixInkColorsToRgb(out, values, ids, 6);
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_GE(out[k], cyan[k]);
      EXPECT_NEAR(out[k], 255 - (255 - cyan[k]) / 2, 1);
    }
  }
  // Nothing at all is paper.
  {
    const short values[] = {0, 0, 0, 0, 0};
    BYTE out[3];
    MixInkColorsToRgb(out, values, ids, 5);
    EXPECT_GT(out[0], 240);
  }
}

TEST_F(InkMixTest, CombinationEntriesSortByIdAndHoldTwenty)
{
  CColorChartImage chart;
  chart.Create(4, 4, 8, 255);
  EXPECT_EQ(chart.m_ColorEntries[7][0], 255);
  EXPECT_EQ(chart.m_nRecordCount, 1);
  // Ids out of order: the amounts follow their ids.
  const short amounts[] = {30, 10, 20, 40};
  const short ids[] = {3, 1, 2, 4};
  SetInkCombinationEntry(amounts, ids, 4, &chart, 7);
  const BYTE* e = chart.m_ColorEntries[7];
  EXPECT_EQ(e[4], 4);
  EXPECT_EQ(e[5], 10);
  EXPECT_EQ(e[6], 20);
  EXPECT_EQ(e[7], 30);
  EXPECT_EQ(e[8], 40);
  EXPECT_EQ(e[3], 0);
  EXPECT_EQ(chart.m_pPalette[7].rgbBlue, e[0]);
  EXPECT_EQ(chart.m_pPalette[7].rgbRed, e[2]);
  EXPECT_EQ(chart.m_Records[7].nNumber1, 7);
  EXPECT_EQ(chart.m_Records[7].nNumber2, 6);
  EXPECT_EQ(chart.m_Records[7].dLevel, 100.0);

  // 25 channels: 20 kept, the next entry untouched.
  short many[25], manyIds[25];
  for (int i = 0; i < 25; ++i)
  {
    many[i] = static_cast<short>(i + 1);
    manyIds[i] = static_cast<short>(25 - i);
  }
  BYTE next[CHART_ENTRY_SIZE];
  std::memcpy(next, chart.m_ColorEntries[9], sizeof next);
  SetInkCombinationEntry(many, manyIds, 25, &chart, 8);
  EXPECT_EQ(chart.m_ColorEntries[8][4], 20);
  EXPECT_EQ(chart.m_ColorEntries[8][5], 20); // id 6 is the lowest of the first 20 (ids 25..6)
  EXPECT_EQ(chart.m_ColorEntries[8][24], 1);
  EXPECT_EQ(std::memcmp(next, chart.m_ColorEntries[9], sizeof next), 0);

  // Entries of the same channel count keep records of their own.
  SetInkCombinationEntry(amounts, ids, 4, &chart, 3);
  EXPECT_EQ(chart.m_Records[7].nNumber1, 7);
  EXPECT_EQ(chart.m_Records[3].nNumber1, 3);
  EXPECT_EQ(chart.m_nRecordCount, 9);
  // Outside the table: nothing.
  SetInkCombinationEntry(amounts, ids, 4, &chart, 256);
  SetInkCombinationEntry(amounts, ids, 4, &chart, -1);
}

TEST(ColorTableMaxLevel, GreatestInkCount)
{
  CHARTINKTABLE table;
  ComputeColorTableMaxLevel(&table);
  EXPECT_EQ(table.aChannels[0], 0);
  table.aEntries[3 * CHART_ENTRY_SIZE + 4] = 6;
  table.aEntries[200 * CHART_ENTRY_SIZE + 4] = 5;
  ComputeColorTableMaxLevel(&table);
  EXPECT_EQ(table.aChannels[0], 6);
  ComputeColorTableMaxLevel(nullptr);
}

} // namespace
