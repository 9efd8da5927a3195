#include "color/ColorChart.h"
#include "fileio/ColorChartFile.h"
#include "imaging/PaintContext.h"
#include "jobs/ColorBar.h"
#include "jobs/InkLabelBar.h"
#include "tests/jobs/JobCommandSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

CColorEntry Entry(int index, std::initializer_list<int> values)
{
  CColorEntry e;
  e.m_nIndex = static_cast<BYTE>(index);
  int i = 0;
  for (int v : values)
    e.m_aValues[static_cast<std::size_t>(i++)] = static_cast<BYTE>(v);
  return e;
}

// An 8-bit image whose palette has `colours` non-white entries ahead of a
// white one.
SharedImage PaletteImage(int colours)
{
  auto image = std::make_shared<CTiledImage>();
  image->AllocateTiles(8, 4, 8, 1, 0, 0);
  for (int i = 0; i < 256; ++i)
    image->m_pPalette[i] = i < colours ? RGBQUAD{static_cast<BYTE>(i), 40, 80, 0} : RGBQUAD{255, 255, 255, 0};
  return image;
}

class ColorBarTest : public JobCommandTest
{
protected:
  // A palette image of w x h cm at x, y with three combinations and a bar
  // setting of 1-cm patches, 0.2-cm gaps, a 1-cm distance, below.
  CPlacedImage* Combined(double x, double y, double w = 20, double h = 10)
  {
    CPlacedImage* p = Add(w, h, "flower.bmp");
    p->m_pImage = PaletteImage(3);
    p->m_dX = x;
    p->m_dY = y;
    m_layout->UpdateViewRect(p);
    return p;
  }
  static JOBCOLORSAMPLE Sample(int position, double distance = 1)
  {
    JOBCOLORSAMPLE s;
    s.bPrint = true;
    s.dWidth = 1;
    s.dHeight = 1;
    s.dGapBlocks = 0.2;
    s.dGapBlockFont = 0.2;
    s.dFontSize = 0.3;
    s.dDistance = distance;
    s.nPosition = position;
    return s;
  }
  static std::vector<CColorEntry> Three()
  {
    return {Entry(0, {255, 0, 0, 0}), Entry(1, {0, 128, 0, 26}), Entry(2, {0, 0, 0, 0})};
  }
  int Bars() const
  {
    int n = 0;
    for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      n += v->m_bIsColorBar ? 1 : 0;
    return n;
  }
};

TEST(ColorCombineRules, TooManyColoursFollowsTheFirstWhiteEntry)
{
  struct Case
  {
    int colours;
    bool tooMany;
  } cases[] = {{3, false}, {20, false}, {21, true}, {256, true}};
  for (const Case& c : cases)
    EXPECT_EQ(HasTooManyColors(PaletteImage(c.colours).get()), c.tooMany ? TRUE : FALSE) << c.colours;
  // Entry 0 counts as a colour even when white.
  SharedImage image = PaletteImage(256);
  image->m_pPalette[0] = RGBQUAD{255, 255, 255, 0};
  EXPECT_TRUE(HasTooManyColors(image.get()));
}

TEST(ColorCombineRules, LabelsNameOnlyTheInksInUse)
{
  struct Case
  {
    CColorEntry entry;
    int inks;
    const char* label;
  } cases[] = {
    {Entry(0, {0, 0, 0, 0, 0}), 5, ""},
    {Entry(0, {255, 0, 0, 0}), 5, "C100.0"},
    {Entry(0, {0, 128, 0, 26}), 4, "M50.2K10.2"},
    {Entry(0, {51, 0, 0, 0, 255}), 5, "C20.0B100.0"},
    {Entry(0, {0, 0, 0, 0, 255}), 4, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorBarLabel(c.entry, c.inks), c.label);
}

TEST(ColorCombineRules, CopyKeepsTheFirstInksOnly)
{
  const std::vector<CColorEntry> list = {Entry(3, {1, 2, 3, 4, 5})};
  EXPECT_EQ(CopyColorReplaceList(list, 2)[0], Entry(3, {1, 2}));
  EXPECT_EQ(CopyColorReplaceList(list, 0)[0], Entry(3, {}));
  EXPECT_EQ(CopyColorReplaceList(list, 5)[0], list[0]);
}

TEST_F(ColorBarTest, CombineRefusesWhatADialogCannotTake)
{
  CPlacedImage* p = Combined(1, 0);
  EXPECT_EQ(m_layout->ColorCombineRefusal(p), nullptr);
  p->m_pImage = PaletteImage(21);
  EXPECT_STREQ(m_layout->ColorCombineRefusal(p), COLOR_COMBINE_TOO_MANY);
  p->m_pImage = std::make_shared<CTiledImage>();
  p->m_pImage->AllocateTiles(4, 4, 24, 1, 0, 0);
  EXPECT_STREQ(m_layout->ColorCombineRefusal(p), COLOR_COMBINE_NOT_8_BIT);
  // A record that has its list already needs no palette.
  p->m_pColorList = Three();
  EXPECT_EQ(m_layout->ColorCombineRefusal(p), nullptr);
  p->m_pszFileName = std::make_shared<std::string>("/x/Sample.ZUS");
  EXPECT_TRUE(CJobLayout::IsFileOfType(p, ".zus"));
  EXPECT_FALSE(CJobLayout::IsFileOfType(p, ".bmp"));
}

TEST_F(ColorBarTest, ThreeCentimetrePatchesMakeA193PixelBar)
{
  CPlacedImage* p = Combined(1, 0);
  p->m_pColorList = Three();
  CJobLayout::SetDefaultChannels(p);
  p->m_nBarPatchWidth = p->m_nBarPatchHeight = 10;
  p->m_nBarPatchGap = p->m_nBarTextGap = 2;
  p->m_nBarFontSize = 3;
  SharedImage bar = DrawColorBar(p, 3);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->m_nWidth, 193);
  EXPECT_EQ(bar->m_nDpi, COLOR_BAR_DPI);
  std::vector<BYTE> row(193);
  bar->ReadRow(row.data(), 0);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[56], 0);
  EXPECT_EQ(row[57], 255); // the gap
  EXPECT_EQ(row[68], 1);
  EXPECT_EQ(row[192], 2);
  // Labels in the label ink under the inked patches, none under the empty one.
  int labelInk[3] = {};
  for (int y = 57 + 11; y < bar->m_nHeight; ++y)
  {
    bar->ReadRow(row.data(), y);
    for (int x = 0; x < 193; ++x)
      if (row[static_cast<std::size_t>(x)] == COLOR_BAR_LABEL_INDEX)
        ++labelInk[x / 68];
  }
  EXPECT_GT(labelInk[0], 0);
  EXPECT_GT(labelInk[1], 0);
  EXPECT_EQ(labelInk[2], 0);
  EXPECT_EQ(bar->m_pPalette[COLOR_BAR_LABEL_INDEX].rgbRed, 0);
  EXPECT_EQ(bar->m_pPalette[255].rgbBlue, 255);

  // On the left or the right the patches run top to bottom.
  for (int position : {2, 3})
  {
    p->m_nBarPosition = position;
    SharedImage turned = DrawColorBar(p, 3);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->m_nHeight, 193) << position;
    EXPECT_EQ(turned->m_nWidth, bar->m_nHeight) << position;
  }
}

// Lengths a damaged job file could carry: a gap that folds the patches back
// before the row, sides beyond 2^16 pixels or beyond int.
TEST_F(ColorBarTest, HostileBarLengthsDrawNoBar)
{
  CPlacedImage* p = Combined(1, 0);
  p->m_pColorList = Three();
  CJobLayout::SetDefaultChannels(p);
  const struct
  {
    int width, height, gap, textGap;
    const char* what;
  } cases[] = {
    {10, 10, -10, 2, "a gap of minus one patch"},
    {10, 10, -3, 2, "a negative gap"},
    {10, 10, 2, -20, "a negative text gap"},
    {10000, 10, 2, 2, "three 10-m patches"},
    {10, 10, 1000000000, 2, "a gap beyond int pixels"},
    {2000000000, 10, 2, 2, "a patch beyond int pixels"},
    {10, 10, 2, 200000, "a text gap beyond 2^16 pixels"},
  };
  for (const auto& c : cases)
  {
    p->m_nBarPatchWidth = c.width;
    p->m_nBarPatchHeight = c.height;
    p->m_nBarPatchGap = c.gap;
    p->m_nBarTextGap = c.textGap;
    p->m_nBarFontSize = 3;
    EXPECT_EQ(DrawColorBar(p, 3), nullptr) << c.what;
    // Making it says so instead of leaving the image silently without a bar.
    const int failures = m_host.m_nFailures;
    m_layout->MakeColorBar(p);
    EXPECT_FALSE(p->m_pColorBarMark) << c.what;
    EXPECT_EQ(m_host.m_nFailures, failures + 1) << c.what;
  }
}

TEST_F(ColorBarTest, BarListHasOneEntryPerCombinationAndTheLabelInk)
{
  CPlacedImage* p = Combined(1, 0);
  p->m_pColorList = Three();
  CJobLayout::SetDefaultChannels(p);
  const std::vector<CColorEntry> list = MakeColorBarList(p);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1], Entry(1, {0, 128, 0, 26}));
  EXPECT_EQ(list[3], Entry(COLOR_BAR_LABEL_INDEX, {0, 0, 0, 255}));
}

TEST_F(ColorBarTest, CombineMakesABarAndANewListOfAnotherLengthRemakesItsList)
{
  CPlacedImage* p = Combined(1, 0);
  m_layout->ApplyColorCombine(p, Three(), Sample(1));
  CPlacedImage* b = p->m_pColorBarMark;
  ASSERT_TRUE(b);
  EXPECT_EQ(p->m_nColorMode, 1);
  EXPECT_EQ(p->m_pChannels[0], 5);
  EXPECT_EQ(b->m_pColorList.size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(*b->m_pszFileName));
  EXPECT_EQ(m_host.m_aUndoCodes.back(), JOB_UNDO_COLOR_COMBINE);

  std::vector<CColorEntry> five = Three();
  five.push_back(Entry(3, {10, 20, 30, 40}));
  five.push_back(Entry(4, {50, 0, 0, 0}));
  m_layout->ApplyColorCombine(p, five, Sample(1));
  b = p->m_pColorBarMark;
  ASSERT_TRUE(b);
  ASSERT_EQ(b->m_pColorList.size(), 6u);
  EXPECT_EQ(b->m_pColorList[3], Entry(3, {10, 20, 30, 40}));
  EXPECT_EQ(b->m_pColorList[5].m_nIndex, COLOR_BAR_LABEL_INDEX);
  EXPECT_EQ(Bars(), 1);
}

TEST_F(ColorBarTest, BarsStandBesideTheirImage)
{
  // Below: a bar d under the image; above at the top: the image moves down.
  CPlacedImage* below = Combined(1, 0);
  m_layout->ApplyColorCombine(below, Three(), Sample(1));
  ASSERT_TRUE(below->m_pColorBarMark);
  EXPECT_NEAR(below->m_pColorBarMark->m_dY, below->m_dY + below->m_dHeight + 1, 1e-9);
  EXPECT_NEAR(below->m_pColorBarMark->m_dX, below->m_dX, 1e-9);

  m_layout = MakeLayout();
  CPlacedImage* above = Combined(1, 0);
  m_layout->ApplyColorCombine(above, Three(), Sample(0));
  CPlacedImage* b = above->m_pColorBarMark;
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->m_dY, 0, 1e-9);
  EXPECT_NEAR(above->m_dY, b->m_dHeight + 1, 1e-9);

  // Left at the margin: the image moves right to make room.
  m_layout = MakeLayout();
  CPlacedImage* left = Combined(1, 0);
  m_layout->ApplyColorCombine(left, Three(), Sample(2));
  b = left->m_pColorBarMark;
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->m_dX, m_layout->m_dLeftMargin, 1e-9);
  EXPECT_NEAR(left->m_dX, b->m_dX + b->m_dWidth + 1, 1e-9);

  // Right beside an image as wide as the printable width: no room, no bar,
  // and its file goes.
  m_layout = MakeLayout();
  CPlacedImage* wide = Combined(1, 0, m_layout->GetPrintableWidth(), 10);
  const auto before = std::distance(std::filesystem::directory_iterator(MarkTempFolder()), {});
  const int failures = m_host.m_nFailures;
  m_layout->ApplyColorCombine(wide, Three(), Sample(3));
  EXPECT_EQ(m_host.m_nFailures, failures + 1); // said, not silent
  EXPECT_FALSE(wide->m_pColorBarMark);
  EXPECT_EQ(Bars(), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(MarkTempFolder()), {}), before);
}

TEST_F(ColorBarTest, ClearingTheSampleClearsAWholeTileSetAndUndoRemovesTheBarFile)
{
  CPlacedImage* a = Combined(1, 0);
  CPlacedImage* c = Combined(30, 0);
  a->m_pTileHead = c->m_pTileHead = a;
  m_layout->ApplyColorCombine(a, Three(), Sample(1));
  EXPECT_FALSE(a->m_pColorBarMark); // tiles get no bar of their own
  EXPECT_EQ(c->m_nBarPatchWidth, 10);
  EXPECT_EQ(c->m_pColorList, a->m_pColorList);
  JOBCOLORSAMPLE off;
  m_layout->ApplyPrintColorSample(a, off);
  EXPECT_EQ(a->m_nBarPatchWidth, 0);
  EXPECT_EQ(c->m_nBarPatchWidth, 0);
  EXPECT_EQ(c->m_nBarPatchHeight, 0);

  CPlacedImage* p = Combined(1, 40);
  const std::string text = Text();
  m_layout->ApplyColorCombine(p, Three(), Sample(1));
  ASSERT_TRUE(p->m_pColorBarMark);
  const std::string file = *p->m_pColorBarMark->m_pszFileName;
  m_layout->OnUndo();
  m_layout->m_undo.Clear();
  EXPECT_EQ(Text(), text);
  EXPECT_EQ(Bars(), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(InkLabelBarRules, TwelveColoursAtFivePerRowAndTheirLabels)
{
  const BYTE channels[21] = {4, 1, 2, 3, 4};
  BYTE entry[CHART_ENTRY_SIZE] = {0, 0, 0, 0, 4, 20, 50, 0, 10};
  EXPECT_EQ(InkBarLabel(1, entry, channels, TRUE), "[01] C20M50Y0K10");
  EXPECT_EQ(InkComposition(entry, channels), "C20M50Y0K10");
  // Channels listed out of order are spelled by ascending id.
  const BYTE swapped[21] = {2, 2, 1};
  BYTE two[CHART_ENTRY_SIZE] = {0, 0, 0, 0, 2, 7, 9};
  EXPECT_EQ(InkComposition(two, swapped), "C9M7");
  // 12 patches of 10 mm with 2-mm gaps in a 58-mm bar: 5 a row.
  EXPECT_EQ(InkBarPerLine(12, 10, 2, 58), 5);
  EXPECT_EQ(InkBarPerLine(12, 10, 2, 1000), 12);
  EXPECT_EQ(InkBarPerLine(12, 10, 2, 1), 1);
}

class InkBarTest : public ColorBarTest
{
protected:
  // A .zus image of `colours` ink colours: colour i has C 20, M 50, K 10 and
  // Y = i.
  std::string InkImage(int colours)
  {
    CColorChartImage image;
    image.AllocateTiles(colours, 2, 8, 1, 0, 0);
    image.m_nDpi = 100;
    std::vector<BYTE> row(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i)
    {
      row[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
      const short amounts[4] = {20, 50, static_cast<short>(i), 10};
      const short ids[4] = {1, 2, 3, 4};
      SetInkCombinationEntry(amounts, ids, 4, &image, i);
    }
    image.WriteRow(row.data(), 0);
    image.WriteRow(row.data(), 1);
    CHARTINKTABLE table;
    table.bPresent = TRUE;
    table.aChannels[0] = 4;
    for (int c = 1; c <= 4; ++c)
      table.aChannels[c] = static_cast<BYTE>(c);
    std::memcpy(table.aEntries, image.m_ColorEntries, sizeof table.aEntries);
    ComputeColorTableMaxLevel(&table);
    const std::string path = File("inks.zus");
    WriteColorChartFile(path.c_str(), &image, table);
    return path;
  }
};

TEST_F(InkBarTest, TwelveInkColoursFillRowsOfFiveInA300DpiInkFile)
{
  const std::string zus = InkImage(12);
  CImageFile source;
  source.ReadZusInfo(zus.c_str());
  const std::vector<int> used = InkImageUsedColors(source.m_InkTable);
  ASSERT_EQ(used.size(), 12u);
  INKLABELBAR bar;
  bar.nPatchWidth = 10;
  bar.nPatchHeight = 10;
  bar.nPatchGap = 2;
  bar.nTextGap = 2;
  bar.nFontSize = 3;
  bar.nBarLength = 58;
  const std::string path = File("bar.zus");
  ASSERT_TRUE(RenderInkLabelBar(path, &bar, source.m_InkTable, used, source.m_InkChannels));
  EXPECT_EQ(bar.nPerLine, 5);
  EXPECT_EQ(bar.nLines, 3);
  EXPECT_EQ(bar.nBarWidth, 58);
  CImageFile written;
  written.ReadZusInfo(path.c_str());
  // Entry 0 is the first colour, 254 prints black.
  EXPECT_EQ(written.m_InkTable[5], 20);
  EXPECT_EQ(written.m_InkTable[254 * CHART_ENTRY_SIZE + 5 + 3], 100);
  CTiledImage loaded;
  loaded.LoadFile(path.c_str());
  EXPECT_EQ(loaded.m_nDpi, INK_BAR_DPI);
  EXPECT_EQ(loaded.m_nWidth, static_cast<int>(58 * 30 / 2.54));
  // The third row holds two patches: colour 11 at the second place, nothing at the third.
  auto px = [](int mm) { return static_cast<int>(std::lround(mm * 30 / 2.54)); };
  const int cell = (bar.nBarHeight + 2) / 3 - 2;
  const int stepX = px(10) + px(2);
  const int rowTop = 2 * (px(cell) + px(2));
  DWORD v = 0;
  loaded.GetPixelRaw(&v, stepX + 3, rowTop + 3);
  EXPECT_EQ(v & 0xFF, 11u);
  loaded.GetPixelRaw(&v, 2 * stepX + 3, rowTop + 3);
  EXPECT_EQ(v & 0xFF, 255u);
}

TEST_F(InkBarTest, PrintColorSampleMakesTheInkBarOfAZusImage)
{
  CPlacedImage* p = Combined(1, 0, 6, 10);
  p->m_pszFileName = std::make_shared<std::string>(InkImage(12));
  m_layout->ApplyPrintColorSample(p, Sample(1));
  CPlacedImage* b = p->m_pColorBarMark;
  ASSERT_TRUE(b);
  EXPECT_EQ(m_host.m_aUndoCodes.back(), JOB_UNDO_INK_COLOR_BAR);
  EXPECT_EQ(b->m_nColorMode, 0);
  EXPECT_EQ(b->m_dResolution, INK_BAR_DPI);
  EXPECT_TRUE(CJobLayout::IsFileOfType(b, ".zus"));
  // 60 mm holds five 10-mm patches with their gaps: 58 mm wide.
  EXPECT_NEAR(b->m_dWidth, static_cast<int>(58 * 30 / 2.54) * 2.54 / 300, 1e-9);
}

TEST_F(ColorBarTest, TwoPlanesComposeAsFadeThenSubtract)
{
  CPlacedImage* p = Combined(1, 0);
  CJobLayout::SetDefaultChannels(p);
  p->m_pColorList = {Entry(0, {255, 0, 0, 0}), Entry(1, {0, 0, 200, 0})};
  // Plane 1 on white (ink at 1), plane 2 a grey ramp (index 0 full ink).
  auto first = std::make_shared<CTiledImage>();
  first->AllocateTiles(6, 2, 8, 1, 0, 0);
  auto second = std::make_shared<CTiledImage>();
  second->AllocateTiles(6, 2, 8, 1, 0, 0);
  for (int i = 0; i < 256; ++i)
  {
    first->m_pPalette[i] = RGBQUAD{255, 255, 255, 0};
    second->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  const BYTE a[6] = {0, 1, 0, 1, 1, 0}, c[6] = {0, 50, 100, 150, 200, 255};
  for (int y = 0; y < 2; ++y)
  {
    first->WriteRow(a, y);
    second->WriteRow(c, y);
  }
  p->m_pCombineImages = {first, second};
  SharedImage composed = ComposeCombineImage(p);
  ASSERT_TRUE(composed);
  ASSERT_EQ(composed->m_nBits, 24);
  // The palettes the planes were drawn with, then given back.
  EXPECT_EQ(second->m_pPalette[7].rgbRed, 7);
  CTiledImage firstInk(*first), secondInk(*second);
  SetPlanePalette(&firstInk, p->m_pColorList[0], 5);
  SetPlanePalette(&secondInk, p->m_pColorList[1], 5);
  std::vector<BYTE> row(18);
  composed->ReadRow(row.data(), 1);
  for (int x = 0; x < 6; ++x)
  {
    const RGBQUAD s1 = firstInk.m_pPalette[a[x]];
    const RGBQUAD s2 = secondInk.m_pPalette[c[x]];
    const BYTE one[3] = {s1.rgbBlue, s1.rgbGreen, s1.rgbRed};
    const BYTE two[3] = {s2.rgbBlue, s2.rgbGreen, s2.rgbRed};
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(row[static_cast<std::size_t>(x * 3 + k)], std::max(0, one[k] - (255 - two[k]))) << x << "," << k;
  }
}

TEST_F(ColorBarTest, ColourCardPagesOfOneCardStandAsOneGroupInKeyOrder)
{
  // Added oldest first; B, C and A are pages 0 1 of one card, X another
  // card's, D of card 0 2.
  const char* names[] = {"/c/card_B01.bmp", "/c/card_X02.bmp", "/c/card_C01.bmp", "/c/CARD_A01.bmp",
                         "/c/card_D02.bmp"};
  std::vector<CPlacedImage*> added;
  for (const char* name : names)
    added.push_back(Add(10, 5, name));
  m_layout->GroupImagesByNameSuffix(5);
  CPlacedImage* b = added[0];
  CPlacedImage* c = added[2];
  CPlacedImage* a = added[3];
  ASSERT_GT(b->m_nGroup, 0);
  EXPECT_EQ(c->m_nGroup, b->m_nGroup);
  EXPECT_EQ(a->m_nGroup, b->m_nGroup);
  // A above B above C, touching.
  EXPECT_NEAR(b->m_dY, a->m_dY + 5, 1e-9);
  EXPECT_NEAR(c->m_dY, b->m_dY + 5, 1e-9);
  EXPECT_EQ(a->m_dX, c->m_dX);
  EXPECT_GT(added[1]->m_nGroup, 0);
  EXPECT_EQ(added[4]->m_nGroup, added[1]->m_nGroup);
  EXPECT_NE(added[1]->m_nGroup, b->m_nGroup);
  // Nothing for none.
  const std::string text = Text();
  m_layout->GroupImagesByNameSuffix(0);
  EXPECT_EQ(Text(), text);
}

// With print marks on each page brings a head and a foot mark; the pages
// alone are grouped, the older image stays out.
TEST_F(ColorBarTest, ColourCardImportWithPrintMarksGroupsThePages)
{
  m_layout->SetMarkTexts("Head", "Foot");
  m_layout->m_bPrintMarksDefault = TRUE;
  m_layout->AddImageFile(WriteImage("older_A01.pcx", 10, 10, 8), FALSE);
  CPlacedImage* older = m_layout->m_pImages;
  m_layout->ImportColorCardImages(
      {WriteImage("card_A01.pcx", 600, 100, 8), WriteImage("card_B01.pcx", 600, 100, 8)});
  std::vector<CPlacedImage*> pages;
  for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    if (!v->IsMark() && v != older)
      pages.push_back(v);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GT(pages[0]->m_nGroup, 0);
  EXPECT_EQ(pages[0]->m_nGroup, pages[1]->m_nGroup);
  EXPECT_EQ(older->m_nGroup, 0);
}

} // namespace
