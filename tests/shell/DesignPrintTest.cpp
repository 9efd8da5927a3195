// Printing a design: page geometry, printed rows, footnote, test card and
// the colour card pages.
#include "imaging/TiledImage.h"
#include "shell/ColorCard.h"
#include "shell/ColorCode.h"
#include "shell/DesignPrint.h"
#include "shell/ViewCompose.h"

#include "tests/shell/TiledFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using DesignPrintTest = TiledFixture;
using ColorCardTest = TiledFixture;

namespace {

// Every byte of the layer holds value: a grey at 24 bits, where a pixel takes three bytes, and a
// palette index at 8 bits. The dpi matters to the tests at actual size, since the page computation
// scales by printer dpi over layer dpi.
std::unique_ptr<CTiledImage> Layer(int w, int h, int bits, int dpi, BYTE value)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  img->m_nDpi = dpi;
  std::vector<BYTE> row(static_cast<size_t>(w) * (bits == 24 ? 3 : 1), value);
  for (int y = 0; y < h; ++y)
    img->WriteRow(row.data(), y);
  return img;
}

// All margins are zero, so the expected numbers below follow from the full width and height of the
// printer page. A test that needs margins or a page range sets them on the returned copy.
PRINTSETTINGS Settings(int zoomMode, double overlap = 0, const char* footnote = "")
{
  PRINTSETTINGS s;
  s.m_nZoomMode = zoomMode;
  s.m_dLeft = s.m_dRight = s.m_dTop = s.m_dBottom = 0;
  s.m_dOverlap = overlap;
  s.m_strFootnote = footnote;
  return s;
}

} // namespace

TEST_F(DesignPrintTest, ActualSizeSplitsAWideDesignIntoColumns)
{
  // 3000 pixels at 300 dpi on a 600 dpi printer with 4800 pixels across.
  auto design = Layer(3000, 1000, 24, 300, 0);
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  DESIGNPAGE p1 = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL), design.get(), 1, 0);
  // 3000 pixels at 300 dpi are 10 inches, or 6000 printer pixels at 600 dpi. One page takes 4800
  // of them, so a second column is needed.
  EXPECT_EQ(p1.iw, 6000);
  EXPECT_EQ(p1.columns, 2);
  EXPECT_EQ(p1.x0, 0);
  DESIGNPAGE p2 = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL), design.get(), 2, 0);
  // Pages count from 1 and columns from 0. The first page used 4800 printer pixels, which are 2400
  // design pixels; the 600 left over print as 1200.
  EXPECT_EQ(p2.column, 1);
  EXPECT_EQ(p2.x0, 2400);
  EXPECT_EQ(p2.x1, 3000);
  EXPECT_EQ(p2.W, 1200); // the last column is narrower
  // Half an inch of overlap: the second page starts 150 pixels earlier.
  DESIGNPAGE o2 = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL, 0.5), design.get(), 2, 0);
  // Half an inch is 300 printer pixels, or 150 design pixels, so the second page starts at 2400 -
  // 150 = 2250.
  EXPECT_EQ(o2.Ox, 300);
  EXPECT_EQ(o2.columns, 2);
  EXPECT_EQ(o2.x0, 2250);
  // The 1000 rows become 2000 printer pixels, well within 6600, so one row of pages is enough and
  // the count equals the columns.
  EXPECT_EQ(DesignPageCount(dev, Settings(PRINTZOOM_ACTUAL), design.get(), 0), 2);
}

TEST_F(DesignPrintTest, AnOverlapAsWideAsThePageIsNotUsed)
{
  auto design = Layer(3000, 1000, 24, 300, 0);
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  // 8 inches of overlap on an 8-inch page would divide by zero.
  for (double overlap : {8.0, 20.0})
  {
    // At 20 inches the step from page to page would even be negative, 4800 - 12000. Both overlaps
    // must give the same layout as no overlap at all.
    DESIGNPAGE p = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL, overlap), design.get(), 2, 0);
    EXPECT_EQ(p.Ox, 0);
    EXPECT_EQ(p.columns, 2);
    EXPECT_TRUE(p.bValid);
  }
  // Margins wider than the page leave nothing to print.
  PRINTSETTINGS wide = Settings(PRINTZOOM_ACTUAL);
  // Together 10 inches, or 6000 printer pixels, on a page of 4800.
  wide.m_dLeft = 5;
  wide.m_dRight = 5;
  EXPECT_FALSE(ComputeDesignPage(dev, wide, design.get(), 1, 0).bValid);
  EXPECT_EQ(DesignPageCount(dev, wide, design.get(), 0), 0);
}

TEST_F(DesignPrintTest, FitToPageScalesTheDesignOntoOnePage)
{
  auto design = Layer(3000, 1000, 24, 300, 0);
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  const DESIGNPAGE p = ComputeDesignPage(dev, Settings(PRINTZOOM_FIT, 0, "x"), design.get(), 1, 0);
  EXPECT_EQ(p.F, 90);
  // The width is the tighter limit: 4800 / 3000 is 1.6, while the height would allow more than 6.
  // The 1000 rows then print as 1600.
  EXPECT_DOUBLE_EQ(p.sx, 1.6);
  EXPECT_EQ(p.W, 4800);
  EXPECT_EQ(p.H, 1600);
  EXPECT_EQ(p.x1, 3000);
  // Labels below the design take their rows from the printable height.
  const DESIGNPAGE l = ComputeDesignPage(dev, Settings(PRINTZOOM_FIT), design.get(), 1, 10);
  EXPECT_TRUE(l.labels.bShown);
  // Integer division, so only whole columns count: 5 here.
  EXPECT_EQ(l.labels.columns, 4800 / 840);
}

TEST_F(DesignPrintTest, RowsOutsideEveryLayerPrintWhite)
{
  // An active layer taller than the visible one: the rows below it reach
  // no layer and must not repeat what the row before showed.
  auto active = Layer(10, 20, 24, 300, 0);
  auto shown = Layer(10, 10, 24, 300, 0);
  std::vector<CTiledImage*> layers = {active.get(), shown.get()};
  PRINTROWS rows;
  rows.layers = &layers;
  // Indexes into layers: only the shorter layer prints, while the page below is computed from the
  // taller active one.
  rows.visible = {1};
  rows.nActive = 0;
  const PRINTDEVICE dev = {10, 20, 300, 300};
  const DESIGNPAGE page = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL), active.get(), 1, 0);
  ASSERT_TRUE(page.bValid);
  RGBQUAD colors[256] = {};
  const int bits = PrintRowBits(rows, colors);
  // Filled with a value that is neither black nor white, so a byte the renderer leaves untouched
  // fails the checks.
  std::vector<BYTE> row(static_cast<size_t>(DibStride(page.W, bits)), 0x55);
  ASSERT_TRUE(RenderPrintRow(rows, page, bits, colors, 5, row.data()));
  EXPECT_EQ(row[0], 0);
  // The buffer still holds the black of row 5. Row 15 lies below the 10 rows of the visible layer,
  // so white here proves that the renderer cleared it.
  ASSERT_TRUE(RenderPrintRow(rows, page, bits, colors, 15, row.data()));
  EXPECT_EQ(row[0], 255);
  // The last byte of ten 24-bit pixels; what follows in the buffer is only row padding.
  EXPECT_EQ(row[29], 255);
}

TEST_F(DesignPrintTest, IndexedRowsStartAtThePaletteEntryNearestWhite)
{
  auto layer = Layer(10, 10, 8, 300, 3);
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{0, 0, 0, 0};
  layer->m_pPalette[3] = RGBQUAD{200, 0, 0, 0};
  // RGBQUAD lists blue, green, red. The palette has no pure white, so blank paper must use this
  // entry; index 0 or 255 would print black.
  layer->m_pPalette[7] = RGBQUAD{250, 250, 240, 0};
  EXPECT_EQ(NearestWhiteIndex(layer->m_pPalette, 256), 7);
  std::vector<CTiledImage*> layers = {layer.get()};
  PRINTROWS rows;
  rows.layers = &layers;
  rows.visible = {0};
  rows.nActive = 0;
  // A page wider than the layer: the part right of it is blank.
  DESIGNPAGE page;
  page.W = 20;
  page.H = 10;
  page.x0 = 0;
  page.x1 = 20;
  page.y0 = 0;
  page.y1 = 10;
  RGBQUAD colors[256];
  // Must come before RenderPrintRow, which takes the colors array that is still uninitialised
  // here.
  ASSERT_EQ(PrintRowBits(rows, colors), 8);
  std::vector<BYTE> row(20);
  ASSERT_TRUE(RenderPrintRow(rows, page, 8, colors, 0, row.data()));
  EXPECT_EQ(row[0], 3);
  // Position 15 is past the 10 pixels of the layer, so it gets the entry nearest white.
  EXPECT_EQ(row[15], 7);
}

TEST_F(DesignPrintTest, TheFootnoteNamesPageAndPrinter)
{
  EXPECT_EQ(ExpandFootnote("A %p% B %r% C", 1, 3, "Printer"), "A 1 / 3 B Printer C");
  // Only the first %p% is replaced; a second one stays as literal text.
  EXPECT_EQ(ExpandFootnote("%p% %p%", 2, 2, "x"), "2 / 2 %p%");
  // The built footnote keeps its placeholders, which ExpandFootnote fills in later. A colour card
  // names the printer instead of the file and page, so the title is not used.
  EXPECT_EQ(BuildFootnote("Co", PRINT_DESIGN, "design", "Thu\n"), "Co --- FILE: design   PAGE: %p%   TIME: Thu\n");
  EXPECT_EQ(BuildFootnote("Co", PRINT_COLOR_CARD, "design", "Thu\n"), "Co --- PRINTER: %r%  TIME: Thu\n");
}

TEST_F(DesignPrintTest, TheTestCardGrid)
{
  const TESTCARD c = ComputeTestCard({4800, 6600, 600, 600});
  EXPECT_EQ(c.cw, 186);
  EXPECT_EQ(c.gx, 12);
  EXPECT_EQ(c.G, 4080);
  EXPECT_EQ(c.x0, 360);
  const std::vector<RGBQUAD> colours = TestCardColors();
  ASSERT_EQ(colours.size(), 748u);
  // Turns the blue-first RGBQUAD into red, green, blue for the comparisons.
  auto rgb = [&](size_t i) { return std::vector<int>{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue}; };
  EXPECT_EQ(rgb(20), (std::vector<int>{0, 64, 64}));
  // A black entry is put in here, and the ramp goes on after it: blue steps from 64 to 96 between
  // entries 20 and 22.
  EXPECT_EQ(rgb(21), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(22), (std::vector<int>{0, 64, 96})); // colour 21 moved on
  EXPECT_EQ(rgb(726), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(730), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(732), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(rgb(739), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(747), (std::vector<int>{0, 0, 0}));
}

TEST_F(ColorCardTest, SeriesAndPageCodes)
{
  const COLORCARDCODES p1 = ColorCardCodes(1, 21);
  EXPECT_EQ(p1.strTitle, "Y1XX --- Y2XX");
  EXPECT_EQ(p1.rows[2][0], "Y111");
  EXPECT_EQ(p1.rows[2][8], "Y119");
  // The last digit may not be smaller than the one before it, so Y191 to Y198 do not exist and
  // only Y199 fills this row.
  EXPECT_EQ(p1.rows[10][7], "");
  EXPECT_EQ(p1.rows[10][8], "Y199");
  EXPECT_EQ(p1.rows[13][0], "Y211");
  // With 101 pages the series advance by 0.2, two to a page: page 3 starts at 1 + 4 * 0.2 = 1.8,
  // and page 100 at 1 + 198 * 0.2 = 40.6.
  EXPECT_EQ(ColorCardCodes(3, 101).strTitle, "Y1XX.8 --- Y2XX.0");
  EXPECT_EQ(ColorCardCodes(100, 101).strTitle, "Y40XX.6 --- Y40XX.8");
  const COLORCARDCODES z = ColorCardCodes(21, 21);
  EXPECT_EQ(z.strTitle, "Z100 --- Z925");
  EXPECT_EQ(z.nRows, 28);
  // On the Z page the column gives the first digit, 1 to 9, and rows 2 to 27 give the last two, 00
  // to 25.
  EXPECT_EQ(z.rows[2][0], "Z100");
  EXPECT_EQ(z.rows[2][8], "Z900");
  EXPECT_EQ(z.rows[27][0], "Z125");
  EXPECT_EQ(z.rows[27][8], "Z925");
  // Every generated code is a valid one.
  BYTE out[3];
  for (int page : {1, 7, 20, 21})
    for (const auto& row : ColorCardCodes(page, 21).rows)
      for (const std::string& code : row)
      {
        if (!code.empty())
        {
          EXPECT_EQ(ColorCodeToRgb(code.c_str(), out), 0) << code;
        }
      }
}

TEST_F(ColorCardTest, PageGeometry)
{
  PRINTSETTINGS s = Settings(PRINTZOOM_FIT);
  const COLORCARDGEOMETRY g = ComputeColorCardGeometry({1000, 2200, 100, 100}, s, false);
  EXPECT_EQ(g.c, 112);
  EXPECT_EQ(g.s, 100);
  // Nine swatches span eight steps and one swatch width. The 4 pixels left of 1000 are split
  // evenly, 2 on each side.
  EXPECT_EQ(8 * g.c + g.s, 996);
  EXPECT_EQ(g.Lp, 2);
  EXPECT_EQ(g.r, 100);
  EXPECT_EQ(g.h, 50);
  // The Z page has 28 rows instead of 22, so 2800 / 28 gives the same 100 as 2200 / 22.
  EXPECT_EQ(ComputeColorCardGeometry({1000, 2800, 100, 100}, s, true).r, 100);
}

TEST_F(ColorCardTest, DrawnIntoAnIndexedLayerEachSwatchTakesAnEntry)
{
  auto layer = Layer(1000, 2200, 8, 100, 0);
  PRINTSETTINGS s = Settings(PRINTZOOM_FIT);
  s.m_nFromPage = 1;
  s.m_nMaxPage = 21;
  DrawColorCardIntoLayer(layer.get(), s);
  auto rgb = [&](int i) {
    const RGBQUAD& q = layer->m_pPalette[i];
    return std::vector<int>{q.rgbRed, q.rgbGreen, q.rgbBlue};
  };
  EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(1), (std::vector<int>{255, 255, 255}));
  BYTE y111[3];
  ColorCodeToRgb("Y111", y111);
  // ColorCodeToRgb writes blue, green, red, hence the reversed order.
  EXPECT_EQ(rgb(2), (std::vector<int>{y111[2], y111[1], y111[0]}));
  // 90 swatches: entries 2 to 91; the swatch of Y111 sits at the grid's
  // first cell of row 2.
  std::set<DWORD> used;
  const COLORCARDGEOMETRY g = ComputeColorCardGeometry({1000, 2200, 100, 100}, s, false);
  DWORD v;
  layer->GetPixelRaw(&v, g.Lp + 5, g.Tp + 2 * g.r + 5);
  EXPECT_EQ(v, 2u);
  for (int k = 2; k < 22; ++k)
    for (int j = 0; j < 9; ++j)
    {
      layer->GetPixelRaw(&v, g.Lp + j * g.c + g.s / 2, g.Tp + k * g.r + 1);
      used.insert(v);
    }
  // The set is sorted, so this is the highest entry met. Each series has 9 + 8 + ... + 1 = 45
  // codes, two series make 90, and numbering from 2 ends at 91.
  EXPECT_EQ(*used.rbegin(), 91u);
  EXPECT_TRUE(used.count(1)); // the empty cells stay white
}

TEST(ColorCodeTest, WorkedExamples)
{
  // The Y numbers fit 5100 + 500 * series + 100 for each full 0.2 + the last two digits: Y1234.7
  // gives 5100 + 6000 + 300 + 34 = 11434. The Z numbers fit 31500 + 10 * the last two digits + the
  // first: Z512 gives 31500 + 120 + 5 = 31625.
  struct Case
  {
    const char* code;
    int number;
    int b, g, r;
  } cases[] = {
    {"Y1234", 11134, 135, 215, 163}, {"Y1234.7", 11434, 135, 215, 159}, {"y1234.7", 11434, 135, 215, 159},
    {"Y111", 5611, 235, 235, 255},   {"Y199.9", -2, 0, 4, 71},          {"Z512", 31625, 162, 165, 160},
    {"z100", 31501, 255, 255, 255},  {"Z901", 31519, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    // -2 marks a case whose parsed number is not compared, only its colour.
    if (c.number != -2)
    {
      EXPECT_EQ(ParseColorCode(c.code), c.number) << c.code;
    }
    BYTE out[3];
    ASSERT_EQ(ColorCodeToRgb(c.code, out), 0) << c.code;
    EXPECT_EQ(out[0], c.b) << c.code;
    EXPECT_EQ(out[1], c.g) << c.code;
    EXPECT_EQ(out[2], c.r) << c.code;
  }
  // Among them are falling or zero final digits, a series of 0, a Z code past 25, an unknown
  // letter and no text. Y134.-2 would mean series 0.8, below the first.
  for (const char* bad : {"Y1243", "Y110", "Y4100", "Y099", "Z126", "Z1000", "Y134.-2", "Q111", ""})
  {
    // Preset so that the check below sees whether a refused code wrote to the output.
    BYTE out[3] = {1, 2, 3};
    EXPECT_EQ(ColorCodeToRgb(bad, out), -1) << bad;
    EXPECT_EQ(out[0], 1);
  }
  // A negative decimal counts back from the series: 2 - 0.2 is 1.8.
  EXPECT_EQ(ParseColorCode("Y234.-2"), ParseColorCode("Y134.8"));
}
