// The items of a print job: millimetres and dots, copies, size adjustment,
// rotation scales, test bars and the ink channel set.
#include "rip/PrintItems.h"

#include "color/ColorData.h"
#include "color/InkDefineTable.h"
#include "fileio/ImageFile.h"
#include "jobs/PlacedImage.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/rip/PrintJobSetup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Inks 11 and 12 are second ids of cyan and magenta, as an ink table may
// carry; ink 8 is known to the table but not to the printer.
const char kInkTable[] =
  "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE\n"
  "[DEFINE]\n"
  "C\t1\t1\n"
  "M\t2\t1\n"
  "Y\t3\t1\n"
  "K\t4\t1\n"
  "LC\t5\t1\n"
  "LM\t6\t1\n"
  "OR\t7\t1\n"
  "B\t8\t1\n"
  "C\t11\t1\n"
  "M\t12\t1\n"
  "Y\t13\t1\n"
  "[/OPTION]\n";

// A job whose AddSourceRef calls are counted.
class CCountingItems : public CPrintJobItems
{
public:
  using CPrintJobItems::CPrintJobItems;
  std::vector<std::string> m_refs;

protected:
  void AddSourceRef(const PRINTSOURCE& source) override { m_refs.push_back(source.strFile); }
};

class PrintItemsTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    std::ofstream(m_files.File("InkDefine.dat"), std::ios::binary) << kInkTable;
    ASSERT_TRUE(m_inks.Load(m_files.File("InkDefine.dat")));
    m_items.m_pInkTable = &m_inks;
    // Printer channels C M Y K LC LM OR: cyan and magenta print with light
    // partners.
    const char* names[] = {"C", "M", "Y", "K", "LC", "LM", "OR"};
    m_data.m_pPrinter = std::make_unique<CPrinterDevice>("PrintItemsPrinter", 7);
    for (int c = 0; c < 7; ++c)
      m_data.m_pPrinter->m_astrInkName[c] = names[c];
    m_data.m_pPrinter->m_nHorResolution = 720;
    m_data.m_pPrinter->m_nVerResolution = 360;
    m_data.m_aChannels.resize(7);
    m_data.m_aChannels[0].nLightInk = 4;
    m_data.m_aChannels[1].nLightInk = 5;
  }
  void TearDown() override { FreePlacedImageList(m_pList); }

  // Appends a placed image, lengths in centimetres as the layout keeps them.
  CPlacedImage* Place(const std::string& file, double x, double y, double w, double h, int angle = 0,
                      int srcWidth = 100, int srcHeight = 50)
  {
    return printjobtest::AppendPlacedImage(m_pList, file, x, y, w, h, srcWidth, srcHeight, angle);
  }

  // A .zus of the given inks.
  std::string Zus(const std::string& name, const std::vector<BYTE>& inks)
  {
    CTiledImage image;
    image.Create(4, 4, 8, 0);
    CImageFile file;
    file.m_InkChannels[0] = static_cast<BYTE>(inks.size());
    for (std::size_t i = 0; i < inks.size(); ++i)
      file.m_InkChannels[1 + i] = inks[i];
    const std::string path = m_files.File(name);
    file.SaveZus(path.c_str(), &image, 32773);
    return path;
  }

  void Build(int barFlags = 0, double strip = 4.0, double distance = 4.0, int tint = 100, BOOL noAdjust = TRUE)
  {
    m_items.BuildItems(m_pList, strip, tint, barFlags, distance, noAdjust);
  }

  TempDir m_files;
  CInkDefineTable m_inks;
  CColorData m_data;
  CCountingItems m_items{m_data};
  CPlacedImage* m_pList = nullptr;
};

std::vector<int> JobInks(const CPrintJobItems& items)
{
  std::vector<int> inks;
  for (const PRINTJOBCHANNEL& c : items.m_aJobChannels)
    inks.push_back(c.nInk);
  return inks;
}

} // namespace

TEST(PrintItemsDots, TruncateTowardZero)
{
  EXPECT_EQ(MillimetresToDots(25.4, 720), 720);
  EXPECT_EQ(MillimetresToDots(10.0, 360), 141);  // 141.73
  EXPECT_EQ(MillimetresToDots(-10.0, 360), -141);
  EXPECT_EQ(MillimetresToDots(1e300, 720), INT_MAX);
}

// Lengths that stand for whole counts (an image's pixels at its own
// resolution) convert to them, although the doubles land a hair below.
TEST(PrintItemsDots, WholeCountsSurviveTheUnitConversions)
{
  const struct
  {
    double mm;
    double dpi;
    int dots;
  } cases[] = {
    {64 * 2.54 / 72 * 10, 360, 320}, // 22.577777... mm: 319.99999999999994
    {64 * 25.4 / 72, 360, 320},
    {7 * 25.4 / 360, 720, 14},
    {-(64 * 2.54 / 72 * 10), 360, -320},
    {22.5, 360, 318}, // 318.897...: still truncated
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.mm);
    EXPECT_EQ(MillimetresToDots(c.mm, c.dpi), c.dots);
  }
  EXPECT_EQ(CentimetresToPixels(64 * 2.54 / 72, 360), 320);
  EXPECT_EQ(TruncateCount(319.9999999), 320);
  EXPECT_EQ(TruncateCount(319.99), 319);
  EXPECT_EQ(TruncateCount(std::nan("")), 0);
  EXPECT_EQ(TruncateCount(-1e300), INT_MIN);
}

// A 64-row image at 72 dpi printed at 360 dpi has 320 rows and 640 dots at
// 720 dpi, wherever it starts.
TEST_F(PrintItemsTest, AnImageOfWholePixelsPrintsEveryRow)
{
  const double length = 64 * 2.54 / 72, width = 64 * 2.54 / 72;
  Place("first.tif", 0.0, 0.0, width, length);
  Place("second.tif", width, length, width, length);
  Build();
  ASSERT_EQ(m_items.m_aItems.size(), 2u);
  for (const CPrintItem& item : m_items.m_aItems)
  {
    EXPECT_EQ(item.m_nLength, 320);
    EXPECT_EQ(item.m_nWidth, 640);
  }
  EXPECT_EQ(m_items.m_aItems[1].m_nY, 320);
  EXPECT_EQ(m_items.m_aItems[1].m_nX, 640);
  EXPECT_EQ(MillimetresToDots(m_items.m_dJobLength, 360), 640);
}

// A PostScript page prints rendered at the print's resolution: the item
// names the record's page at 720 x 360 dpi (turned a quarter, 360 x 720),
// and its source part becomes the same part of the rendered page; tiles side
// by side stay side by side.
TEST_F(PrintItemsTest, PostScriptPagesAreReadAtThePrintsResolution)
{
  struct Case
  {
    int angle, left, right;   // the record's part, 72 dpi pixels of a 100 x 50 page
    PRINTSOURCE source;       // page 2 of doc.ps at
    int x0, y0, x1, y1;       // the part of the rendered page
  } const cases[] = {
      {0, 0, 99, {"doc.ps", 2, 720, 360}, 0, 0, 999, 249},
      {0, 0, 49, {"doc.ps", 2, 720, 360}, 0, 0, 499, 249},
      {0, 50, 99, {"doc.ps", 2, 720, 360}, 500, 0, 999, 249},
      {90, 0, 99, {"doc.ps", 2, 360, 720}, 0, 0, 499, 499},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.left));
    FreePlacedImageList(m_pList);
    CPlacedImage* r = Place("doc.ps", 1.0, 1.0, (c.right - c.left + 1) * 2.54 / 72, 50 * 2.54 / 72, c.angle);
    r->m_dResolution = 72;
    r->m_nPage = 2;
    r->m_nSrcLeft = c.left;
    r->m_nSrcRight = c.right;
    r->m_nSrcBottom = 49;
    r->m_dImportWidth = 100 * 2.54 / 72;
    r->m_dImportHeight = 50 * 2.54 / 72;
    Build();
    ASSERT_EQ(m_items.m_aItems.size(), 1u);
    const CPrintItem& item = m_items.m_aItems[0];
    EXPECT_EQ(item.m_source, c.source);
    EXPECT_EQ(item.m_nSrcLeft, c.x0);
    EXPECT_EQ(item.m_nSrcTop, c.y0);
    EXPECT_EQ(item.m_nSrcRight, c.x1);
    EXPECT_EQ(item.m_nSrcBottom, c.y1);
  }
  // Other files name the file alone.
  FreePlacedImageList(m_pList);
  Place("a.tif", 0, 0, 1, 1);
  Build();
  EXPECT_EQ(m_items.m_aItems[0].m_source, PRINTSOURCE("a.tif"));
}

TEST_F(PrintItemsTest, ItemsAreShiftedToTheJobCornerAndMeetInDots)
{
  // Images side by side whose edges fall between dots: an item's width in
  // dots runs to the dot of its far edge, so the next one starts there,
  // although that width is one dot more than the dots of its own size.
  Place("first.tif", 1.0, 2.0, 0.5, 3.0);
  Place("a.tif", 1.59, 2.0, 1.09, 3.0);
  Place("b.tif", 2.68, 2.5, 1.05, 3.0);
  Build();
  ASSERT_EQ(m_items.m_aItems.size(), 3u);
  const CPrintItem& a = m_items.m_aItems[1];
  const CPrintItem& b = m_items.m_aItems[2];
  EXPECT_NEAR(m_items.m_dLeftPos, 10.0, 1e-9);
  EXPECT_NEAR(m_items.m_dTopPos, 20.0, 1e-9);
  EXPECT_NEAR(a.m_dX, 5.9, 1e-9);
  EXPECT_NEAR(b.m_dY, 5.0, 1e-9);
  EXPECT_EQ(a.m_nX, 167);
  EXPECT_EQ(a.m_nX + a.m_nWidth, b.m_nX);
  EXPECT_EQ(b.m_nX, 476);
  EXPECT_EQ(a.m_nWidth, MillimetresToDots(10.9, 720) + 1);
  EXPECT_EQ(b.m_nY, 70); // 5 mm at 360 dpi
  EXPECT_NEAR(m_items.m_dJobWidth, 27.3, 1e-9);
  EXPECT_NEAR(m_items.m_dJobLength, 35.0, 1e-9);
  EXPECT_EQ(m_items.m_refs, (std::vector<std::string>{"first.tif", "a.tif", "b.tif"}));
}

TEST_F(PrintItemsTest, CopiesRepeatDownTheMediaAndTheLastOneIsWhole)
{
  // The image spans 10.4 mm to 60.9 mm down the media; gap 5: the period is
  // 60 + 5 mm. The job must reach the bottom of the last copy, 125.9 mm;
  // counting whole periods only (copies x 60 + gap) would stop it at 125 mm
  // and lose the last 0.9 mm of the last copy.
  Place("a.tif", 0.0, 1.04, 5.0, 5.05);
  m_items.m_nCopies = 2;
  m_items.m_nGap = 5;
  Build();
  ASSERT_EQ(m_items.m_aItems.size(), 2u);
  EXPECT_NEAR(m_items.m_aItems[1].m_dY - m_items.m_aItems[0].m_dY, 65.0, 1e-9);
  EXPECT_NEAR(m_items.m_dJobLength, 115.5, 1e-9);
  const int jobRows = MillimetresToDots(m_items.m_dJobLength, 360);
  const CPrintItem& last = m_items.m_aItems[1];
  EXPECT_EQ(last.m_nY + last.m_nLength, jobRows);
  EXPECT_EQ(last.m_nLength, m_items.m_aItems[0].m_nLength + 1); // 50.5 mm from a different start dot
  EXPECT_EQ(m_items.m_refs.size(), 2u);
}

TEST_F(PrintItemsTest, CopiesWithoutGapNeverOverlap)
{
  // A layout 60.7 mm long that starts 0.2 mm from the top: whole periods of
  // 60 mm would print each copy 0.7 mm into the next.
  Place("a.tif", 0.0, 0.02, 5.0, 6.07);
  Place("b.tif", 5.0, 0.5, 5.0, 2.0);
  m_items.m_nCopies = 3;
  Build();
  ASSERT_EQ(m_items.m_aItems.size(), 6u);
  for (int k = 1; k < 3; ++k)
  {
    const CPrintItem& above = m_items.m_aItems[static_cast<std::size_t>(2 * (k - 1))];
    const CPrintItem& below = m_items.m_aItems[static_cast<std::size_t>(2 * k)];
    EXPECT_NEAR(below.m_dY - above.m_dY, 61.0, 1e-9);
    EXPECT_GE(below.m_nY, above.m_nY + above.m_nLength);
    EXPECT_EQ(below.m_source.strFile, "a.tif");
  }
  EXPECT_NEAR(m_items.m_dJobLength, 2 * 61.0 + 60.7, 1e-9);
}

TEST_F(PrintItemsTest, SizeAdjustmentScalesPositionsAndSizes)
{
  struct
  {
    double softWidth, trueWidth, softLength, trueLength;
    BOOL noAdjust;
    double widthRatio, lengthRatio;
  } cases[] = {
    {100, 100, 100, 100, FALSE, 1.0, 1.0},
    {100, 102, 100, 100, FALSE, 100.0 / 102, 1.0},
    {100, 100, 98, 100, FALSE, 1.0, 0.98},
    {100, 102, 98, 100, TRUE, 1.0, 1.0}, // the measuring pass ignores it
    // Sizes edited into the profile by hand that no dialog accepts: that
    // direction prints unadjusted rather than with zero or endless sizes.
    {0, 100, 100, 100, FALSE, 1.0, 1.0},
    {100, 0, 100, 100, FALSE, 1.0, 1.0},
    {100, 100, -98, 100, FALSE, 1.0, 1.0},
    {100, 102, 100, std::numeric_limits<double>::quiet_NaN(), FALSE, 100.0 / 102, 1.0},
    {100, std::numeric_limits<double>::infinity(), 98, 100, FALSE, 1.0, 0.98},
  };
  Place("a.tif", 2.0, 3.0, 10.0, 20.0);
  for (const auto& c : cases)
  {
    m_items.m_dSizeAdjustSoftWidth = c.softWidth;
    m_items.m_dSizeAdjustTrueWidth = c.trueWidth;
    m_items.m_dSizeAdjustSoftLength = c.softLength;
    m_items.m_dSizeAdjustTrueLength = c.trueLength;
    Build(0, 4.0, 4.0, 100, c.noAdjust);
    ASSERT_EQ(m_items.m_aItems.size(), 1u);
    const CPrintItem& item = m_items.m_aItems[0];
    EXPECT_NEAR(m_items.m_dLeftPos, 20 * c.widthRatio, 1e-9);
    EXPECT_NEAR(m_items.m_dTopPos, 30 * c.lengthRatio, 1e-9);
    EXPECT_NEAR(item.m_dWidth, 100 * c.widthRatio, 1e-9);
    EXPECT_NEAR(item.m_dLength, 200 * c.lengthRatio, 1e-9);
  }
}

TEST_F(PrintItemsTest, RotationChoosesTheSourceExtentOfEachScale)
{
  // 100 x 50 source pixels on 10 cm x 5 cm (720 x 360 dpi): 2834 dots by
  // 708 rows. Turned by 90 or 270 the source's rows run across the print.
  struct
  {
    int angle;
    double hor, ver;
    int maxRow;
  } cases[] = {
    {0, 2834.0 / 100, 708.0 / 50, 199},
    {180, 2834.0 / 100, 708.0 / 50, 199},
    {90, 2834.0 / 50, 708.0 / 100, 149},
    {270, 2834.0 / 50, 708.0 / 100, 149},
  };
  for (const auto& c : cases)
  {
    FreePlacedImageList(m_pList);
    Place("a.tif", 0, 0, 10.0, 5.0, c.angle);
    Build();
    ASSERT_EQ(m_items.m_aItems.size(), 1u);
    EXPECT_DOUBLE_EQ(m_items.m_aItems[0].m_dHorScale, c.hor) << c.angle;
    EXPECT_DOUBLE_EQ(m_items.m_aItems[0].m_dVerScale, c.ver) << c.angle;
    EXPECT_EQ(m_items.m_aItems[0].m_nRotate, c.angle);
    EXPECT_EQ(m_items.m_nMaxSourceRow, c.maxRow) << c.angle;
  }
}

TEST_F(PrintItemsTest, TestBars)
{
  // A TIFF prints with 4 inks; cyan and magenta add their light partners:
  // N = 6 channels.
  struct
  {
    double left;    // mm from the media's edge
    int flags, tint;
    double strip, distance;
    int keptFlags, barTint;
    int stripDots, distanceDots, leftDots, rightDots;
    double extra; // mm the right bar adds to the job
  } cases[] = {
    {50.0, PRINTBAR_LEFT | PRINTBAR_RIGHT, 100, 4.0, 4.0, 3, 255, 113, 113, 6 * 113 + 113, 6 * 113, 28.0},
    {28.0, PRINTBAR_LEFT, 50, 4.0, 4.0, 1, 127, 113, 113, 6 * 113 + 113, 0, 0.0},     // exactly fits
    {27.995, PRINTBAR_LEFT, 0, 4.0, 4.0, 1, 0, 113, 113, 6 * 113 + 113, 0, 0.0},      // within 0.01 mm
    {27.98, PRINTBAR_LEFT, 100, 4.0, 4.0, 0, 255, 113, 113, 0, 0, 0.0},               // dropped
    {10.0, PRINTBAR_RIGHT, 100, 2.5, 1.7, 2, 255, 70, 48, 0, 6 * 70, 16.0},          // 16.7 whole mm
  };
  for (const auto& c : cases)
  {
    FreePlacedImageList(m_pList);
    Place("a.tif", c.left / 10, 0, 5.0, 1.0);
    Build(c.flags, c.strip, c.distance, c.tint);
    ASSERT_EQ(m_items.GetJobChannelCount(), 6);
    EXPECT_EQ(m_items.m_nBarFlags, c.keptFlags) << c.left;
    EXPECT_EQ(m_items.m_nBarTint, c.barTint);
    EXPECT_EQ(m_items.m_nBarStripDots, c.stripDots);
    EXPECT_EQ(m_items.m_nBarDistanceDots, c.distanceDots);
    EXPECT_EQ(m_items.m_nLeftBarDots, c.leftDots) << c.left;
    EXPECT_EQ(m_items.m_nRightBarDots, c.rightDots);
    EXPECT_NEAR(m_items.m_dJobWidth, 50.0 + c.extra, 1e-9);
    EXPECT_NEAR(m_items.m_dLeftPos, c.left, 1e-9);
  }
}

TEST_F(PrintItemsTest, InkSetTakesEachInkOnceThenTheLightPartners)
{
  Place(Zus("a.ZUS", {3, 7}), 0, 0, 1, 1);
  Place("b.tif", 1, 0, 1, 1);
  Place(Zus("c.zus", {2}), 2, 0, 1, 1);
  Build();
  ASSERT_EQ(m_items.m_aItems.size(), 3u);
  EXPECT_EQ(m_items.m_aItems[0].m_aInks, (std::vector<BYTE>{3, 7}));
  EXPECT_EQ(m_items.m_aItems[1].m_aInks, (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_EQ(m_items.m_aItems[2].m_aInks, (std::vector<BYTE>{2}));
  // Order of first use, then 255 - id for cyan (1) and magenta (2), in that
  // order, printed by LC and LM.
  EXPECT_EQ(JobInks(m_items), (std::vector<int>{3, 7, 1, 2, 4, 254, 253}));
  std::vector<int> printer;
  for (const PRINTJOBCHANNEL& c : m_items.m_aJobChannels)
    printer.push_back(c.nPrinterChannel);
  EXPECT_EQ(printer, (std::vector<int>{2, 6, 0, 1, 3, 4, 5}));

  // Each ink feeds its own channel and its light partner's.
  auto pairs = [](const CPrintItem& item) {
    std::vector<std::pair<int, int>> out;
    for (const PRINTCHANNELPAIR& p : item.m_aPairs)
      out.emplace_back(p.nChannel, p.nInk);
    return out;
  };
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(pairs(m_items.m_aItems[0]), (P{{0, 0}, {1, 1}}));
  EXPECT_EQ(pairs(m_items.m_aItems[1]), (P{{2, 0}, {5, 0}, {3, 1}, {6, 1}, {0, 2}, {4, 3}}));
  EXPECT_EQ(pairs(m_items.m_aItems[2]), (P{{3, 0}, {6, 0}}));
}

TEST_F(PrintItemsTest, InksThePrinterCannotPrintAreRefused)
{
  struct
  {
    std::vector<BYTE> inks;
    int error;
  } cases[] = {
    {{1, 8}, IDS_INK_CONFIGURE_ERROR},   // blue: no printer channel
    {{1, 9}, IDS_INK_CONFIGURE_ERROR},   // not in the ink table
    // 9 inks plus 4 light partners: more than a job's 10 channels.
    {{1, 2, 3, 4, 5, 6, 7, 11, 12}, IDS_TOO_MANY_JOB_CHANNELS},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    FreePlacedImageList(m_pList);
    Place(Zus("i" + std::to_string(n++) + ".zus", c.inks), 0, 0, 1, 1);
    try
    {
      Build();
      ADD_FAILURE() << "no error";
    }
    catch (int error)
    {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(m_items.m_aItems.empty());
    EXPECT_FALSE(m_items.IsRowCovered(0));
  }
  // Exactly 10 channels print.
  FreePlacedImageList(m_pList);
  Place(Zus("ten.zus", {1, 3, 4, 5, 6, 7, 11, 13}), 0, 0, 1, 1);
  Build();
  EXPECT_EQ(m_items.GetJobChannelCount(), 10);
}

TEST_F(PrintItemsTest, RowsCoveredByItems)
{
  Place("a.tif", 0, 0, 1, 1);   // rows 0..140
  Place("b.tif", 0, 2.0, 1, 1); // rows 283..424
  Build();
  struct
  {
    int row;
    BOOL covered;
  } cases[] = {{-1, FALSE}, {0, TRUE}, {140, TRUE}, {141, FALSE}, {282, FALSE}, {283, TRUE}, {424, TRUE}, {425, FALSE}};
  for (const auto& c : cases)
    EXPECT_EQ(m_items.IsRowCovered(c.row), c.covered) << c.row;
}

TEST_F(PrintItemsTest, WithoutADeviceThereAreNoItems)
{
  Place("a.tif", 0, 0, 1, 1);
  Build();
  ASSERT_EQ(m_items.m_aItems.size(), 1u);
  m_data.m_pPrinter.reset();
  Build();
  EXPECT_TRUE(m_items.m_aItems.empty());
}
