// Printing a design: page geometry, printed rows, footnote, test card and
// the colour card pages.
#include "adjust/ColorCode.h"
#include "color/TestCard.h"
#include "imaging/TiledImage.h"
#include "design/ColorCard.h"
#include "design/DesignPrint.h"
#include "design/ViewCompose.h"

#include "tests/support/TiledFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using DesignPrintTest = TiledFixture;
using ColorCardTest = TiledFixture;

namespace {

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
  EXPECT_EQ(p1.iw, 6000);
  EXPECT_EQ(p1.columns, 2);
  EXPECT_EQ(p1.x0, 0);
  DESIGNPAGE p2 = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL), design.get(), 2, 0);
  EXPECT_EQ(p2.column, 1);
  EXPECT_EQ(p2.x0, 2400);
  EXPECT_EQ(p2.x1, 3000);
  EXPECT_EQ(p2.W, 1200); // the last column is narrower
  // Half an inch of overlap: the second page starts 150 pixels earlier.
  DESIGNPAGE o2 = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL, 0.5), design.get(), 2, 0);
  EXPECT_EQ(o2.Ox, 300);
  EXPECT_EQ(o2.columns, 2);
  EXPECT_EQ(o2.x0, 2250);
  EXPECT_EQ(DesignPageCount(dev, Settings(PRINTZOOM_ACTUAL), design.get(), 0), 2);
}

TEST_F(DesignPrintTest, AnOverlapAsWideAsThePageIsNotUsed)
{
  auto design = Layer(3000, 1000, 24, 300, 0);
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  // 8 inches of overlap on an 8-inch page would divide by zero.
  for (double overlap : {8.0, 20.0})
  {
    DESIGNPAGE p = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL, overlap), design.get(), 2, 0);
    EXPECT_EQ(p.Ox, 0);
    EXPECT_EQ(p.columns, 2);
    EXPECT_TRUE(p.bValid);
  }
  // Margins wider than the page leave nothing to print.
  PRINTSETTINGS wide = Settings(PRINTZOOM_ACTUAL);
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
  EXPECT_DOUBLE_EQ(p.sx, 1.6);
  EXPECT_EQ(p.W, 4800);
  EXPECT_EQ(p.H, 1600);
  EXPECT_EQ(p.x1, 3000);
  // Labels below the design take their rows from the printable height.
  const DESIGNPAGE l = ComputeDesignPage(dev, Settings(PRINTZOOM_FIT), design.get(), 1, 10);
  EXPECT_TRUE(l.labels.bShown);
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
  rows.visible = {1};
  rows.nActive = 0;
  const PRINTDEVICE dev = {10, 20, 300, 300};
  const DESIGNPAGE page = ComputeDesignPage(dev, Settings(PRINTZOOM_ACTUAL), active.get(), 1, 0);
  ASSERT_TRUE(page.bValid);
  RGBQUAD colors[256] = {};
  const int bits = PrintRowBits(rows, colors);
  std::vector<BYTE> row(static_cast<size_t>(DibStride(page.W, bits)), 0x55);
  ASSERT_TRUE(RenderPrintRow(rows, page, bits, colors, 5, row.data()));
  EXPECT_EQ(row[0], 0);
  ASSERT_TRUE(RenderPrintRow(rows, page, bits, colors, 15, row.data()));
  EXPECT_EQ(row[0], 255);
  EXPECT_EQ(row[29], 255);
}

TEST_F(DesignPrintTest, IndexedRowsStartAtThePaletteEntryNearestWhite)
{
  auto layer = Layer(10, 10, 8, 300, 3);
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{0, 0, 0, 0};
  layer->m_pPalette[3] = RGBQUAD{200, 0, 0, 0};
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
  ASSERT_EQ(PrintRowBits(rows, colors), 8);
  std::vector<BYTE> row(20);
  ASSERT_TRUE(RenderPrintRow(rows, page, 8, colors, 0, row.data()));
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[15], 7);
}

TEST_F(DesignPrintTest, TheFootnoteNamesPageAndPrinter)
{
  EXPECT_EQ(ExpandFootnote("A %p% B %r% C", 1, 3, "Printer"), "A 1 / 3 B Printer C");
  EXPECT_EQ(ExpandFootnote("%p% %p%", 2, 2, "x"), "2 / 2 %p%");
  EXPECT_EQ(BuildFootnote("Co", PRINT_DESIGN, "design", "Thu\n"), "Co --- FILE: design   PAGE: %p%   TIME: Thu\n");
  EXPECT_EQ(BuildFootnote("Co", PRINT_COLOR_CARD, "design", "Thu\n"), "Co --- PRINTER: %r%  TIME: Thu\n");
}

TEST_F(DesignPrintTest, TheTestCardGrid)
{
  // The page prints the layout of the card drawn into a layer.
  const TESTCARDLAYOUT c = ComputeTestCardLayout(4800, 6600, 600, 600);
  EXPECT_EQ(c.px, 186);
  EXPECT_EQ(c.gx, 12);
  EXPECT_EQ(TESTCARD_COLUMNS * c.px - c.gx, 4080);
  EXPECT_EQ(c.x0, 360);
  const auto& colours = TestCardPositions();
  ASSERT_EQ(colours.size(), 748u);
  auto rgb = [&](size_t i) { return std::vector<int>{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue}; };
  EXPECT_EQ(rgb(20), (std::vector<int>{0, 64, 64}));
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
  EXPECT_EQ(p1.rows[10][7], "");
  EXPECT_EQ(p1.rows[10][8], "Y199");
  EXPECT_EQ(p1.rows[13][0], "Y211");
  EXPECT_EQ(ColorCardCodes(3, 101).strTitle, "Y1XX.8 --- Y2XX.0");
  EXPECT_EQ(ColorCardCodes(100, 101).strTitle, "Y40XX.6 --- Y40XX.8");
  const COLORCARDCODES z = ColorCardCodes(21, 21);
  EXPECT_EQ(z.strTitle, "Z100 --- Z925");
  EXPECT_EQ(z.nRows, 28);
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
  EXPECT_EQ(8 * g.c + g.s, 996);
  EXPECT_EQ(g.Lp, 2);
  EXPECT_EQ(g.r, 100);
  EXPECT_EQ(g.h, 50);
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
  EXPECT_EQ(*used.rbegin(), 91u);
  EXPECT_TRUE(used.count(1)); // the empty cells stay white
}

// --- Colour labels ----------------------------------------------------------------------------

TEST_F(DesignPrintTest, TheLabelCountStartsAsMinusTheSeparatedColours)
{
  auto separated = Layer(4, 4, 8, 300, 0);
  separated->m_nSepType = 1;
  separated->m_nSepColors = 3;
  auto plain = Layer(4, 4, 8, 300, 0);
  plain->m_nSepType = 0;
  auto colour = Layer(4, 4, 24, 300, 0);
  colour->m_nSepType = 1;
  colour->m_nSepColors = 3;
  struct Case
  {
    int visible;
    const CTiledImage* active;
    int expected;
  } cases[] = {
    {1, separated.get(), -3}, {2, separated.get(), 0}, {0, separated.get(), 0},
    {1, plain.get(), 0},      {1, colour.get(), 0},    {1, nullptr, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InitialColorLabelCount(c.visible, c.active), c.expected) << c.visible;
  // A count read from a damaged file stays within the ranges a layer has.
  separated->m_nSepColors = 1000;
  EXPECT_EQ(InitialColorLabelCount(1, separated.get()), -50);
}

TEST_F(DesignPrintTest, LabelsCountThePixelsOfEachSeparatedRange)
{
  // 10 x 10: rows 0-4 index 0, rows 5-7 index 6, rows 8-9 index 255.
  auto layer = Layer(10, 10, 8, 300, 0);
  std::vector<BYTE> row(10);
  for (int y = 5; y < 10; ++y)
  {
    std::fill(row.begin(), row.end(), static_cast<BYTE>(y < 8 ? 6 : 255));
    layer->WriteRow(row.data(), y);
  }
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
  layer->m_nSepType = 1;
  layer->m_nSepColors = 3;
  layer->m_aSepRange[0] = {0, 1};
  layer->m_aSepRange[1] = {5, 3};    // 5..7, colour of index 6
  layer->m_aSepRange[2] = {250, 20}; // reaches past the palette: 250..255
  const std::vector<COLORLABEL> labels = BuildColorLabels(layer.get());
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].nFirst, 0);
  EXPECT_EQ(labels[0].nLast, 0);
  EXPECT_DOUBLE_EQ(labels[0].dPercent, 50.0);
  EXPECT_EQ(labels[1].nFirst, 5);
  EXPECT_EQ(labels[1].nLast, 7);
  EXPECT_EQ(labels[1].color.rgbBlue, 6);
  EXPECT_DOUBLE_EQ(labels[1].dPercent, 30.0);
  EXPECT_EQ(labels[2].nLast, 255);
  EXPECT_EQ(labels[2].color.rgbBlue, 252);
  EXPECT_DOUBLE_EQ(labels[2].dPercent, 20.0);

  const COLORLABELTEXTS one = ColorLabelTexts(labels[0]);
  EXPECT_EQ(one.strIndex, "0");
  EXPECT_EQ(one.strPercent, "50.000");
  EXPECT_EQ(one.strRgb, "R7,G255,B0");
  EXPECT_EQ(ColorLabelTexts(labels[1]).strIndex, "5-7");

  EXPECT_TRUE(BuildColorLabels(Layer(4, 4, 24, 300, 0).get()).empty());
}

TEST_F(DesignPrintTest, TheLabelStripGoesBelowOrBesideTheFittedDesign)
{
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  // 6000 x 6400 dots at actual size: room below. 35 labels of 840 x 240 in
  // lines of 5 take 7 lines, which the fitted design gives up.
  auto squat = Layer(3000, 3200, 24, 300, 0);
  const DESIGNPAGE below = ComputeDesignPage(dev, Settings(PRINTZOOM_FIT), squat.get(), 1, 35);
  ASSERT_TRUE(below.labels.bShown);
  EXPECT_EQ(below.labels.lw, 840);
  EXPECT_EQ(below.labels.lh, 240);
  EXPECT_EQ(below.labels.columns, 5);
  EXPECT_EQ(below.ih, 6600 - 7 * 240);
  EXPECT_EQ(below.labels.x, 0);
  EXPECT_EQ(below.labels.y, 6600 - 120 - 7 * 240);
  // Label 7 is the second of the second line.
  const COLORLABELCELL cell = ColorLabelCell(below.labels, 6);
  EXPECT_EQ(cell.fontHeight, 95);
  const LONG cx = 840, cy = 4800 + 240;
  EXPECT_EQ(cell.swatch.left, cx);
  EXPECT_EQ(cell.swatch.top, cy + 240 - 96);
  EXPECT_EQ(cell.swatch.right, cx + 210);
  EXPECT_EQ(cell.swatch.bottom, cy + 240);
  EXPECT_EQ(cell.index.left, cx + 280);
  EXPECT_EQ(cell.index.right, cx + 560);
  EXPECT_EQ(cell.percent.left, cx + 560);
  EXPECT_EQ(cell.percent.right, cx + 840);
  EXPECT_EQ(cell.rgb.top, cy + 240);
  EXPECT_EQ(cell.rgb.bottom, cy + 240 + 200 - 96);

  // 2000 x 4000 dots: room at the side. 27 labels a column; 30 labels take
  // two columns from the printable width, which the design gives up.
  auto tall = Layer(1000, 2000, 24, 300, 0);
  const DESIGNPAGE side = ComputeDesignPage(dev, Settings(PRINTZOOM_FIT), tall.get(), 1, 30);
  ASSERT_TRUE(side.labels.bShown);
  EXPECT_EQ(side.labels.columns, 2);
  EXPECT_EQ(side.iw, 4800 - 2 * 840);
  EXPECT_EQ(side.labels.x, 4800 - 2 * 840);
  EXPECT_EQ(side.labels.y, 0);
  // Cells fill the lines two by two: the last label ends line 15.
  EXPECT_EQ(ColorLabelCell(side.labels, 29).swatch.left, 4800 - 840);
  EXPECT_EQ(ColorLabelCell(side.labels, 29).swatch.top, 14 * 240 + 240 - 96);

  // Labels that would take the whole page are not drawn, and the design
  // keeps its room.
  const DESIGNPAGE none = ComputeDesignPage(dev, Settings(PRINTZOOM_FIT), squat.get(), 1, 5 * 28);
  EXPECT_FALSE(none.labels.bShown);
  EXPECT_EQ(none.ih, 5120);
}

// --- The design print dialog's values ------------------------------------------------------

namespace {

// 8 x 11 inches at 100 dots per inch.
constexpr PRINTDEVICE kPage = {800, 1100, 100, 100};

CDesignPrintSettings DialogValues(int zoom, double left, double right, double overlap, const PRINTDEVICE& checked)
{
  CDesignPrintSettings d;
  d.nZoomMode = zoom;
  d.dLeft = left;
  d.dRight = right;
  d.dOverlap = overlap;
  d.nPageWidth = checked.X;
  d.nPageHeight = checked.Y;
  d.nPageDpiX = checked.dpx;
  d.nPageDpiY = checked.dpy;
  return d;
}

} // namespace

TEST_F(DesignPrintTest, TheDialogCountsPagesAcross)
{
  // A design 12 inches wide on a page of 8 with 1-inch margins.
  auto design = Layer(1200, 500, 24, 100, 0);
  struct Case
  {
    int zoom;
    double overlap;
    double proportion;
    int pages;
  } cases[] = {
    {PRINTZOOM_ACTUAL, 0, 1, 2},
    {PRINTZOOM_ACTUAL, 0.5, 1, 3}, // ceil((12 - 0.5) / (6 - 0.5))
    {PRINTZOOM_PROPORTION, 0, 0.5, 1},
    {PRINTZOOM_PROPORTION, 0, 2, 4 * 1}, // 24 inches across, 10 down on 11
    {PRINTZOOM_FIT, 0.5, 1, 1},
  };
  for (const Case& c : cases)
  {
    CDesignPrintSettings d = DialogValues(c.zoom, 1, 1, c.overlap, kPage);
    d.dProportion = c.proportion;
    EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), 0));
    EXPECT_EQ(d.nPageCount, c.pages) << c.zoom << " " << c.overlap << " " << c.proportion;
    EXPECT_EQ(d.nFromPage, 1);
    EXPECT_EQ(d.nToPage, c.pages);
    // Every page the dialog offers prints something.
    PRINTSETTINGS s;
    StoreDesignPrintData(d, s);
    for (int page = 1; page <= d.nPageCount; ++page)
    {
      EXPECT_TRUE(ComputeDesignPage(kPage, s, design.get(), page, 0).bValid) << c.zoom << " page " << page;
    }
  }
}

TEST_F(DesignPrintTest, PixelToPixelCountsThePagesItPrints)
{
  // 4000 pixels down at 300 dpi on a 600-dpi page 6600 dots tall: one
  // printer dot per pixel fits one page (a count from the design's printed
  // height would offer a second, empty page).
  auto design = Layer(3000, 4000, 24, 300, 0);
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  CDesignPrintSettings d = DialogValues(PRINTZOOM_PIXEL, 0, 0, 0, dev);
  EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, dev, design.get(), 0));
  EXPECT_EQ(d.nPageCount, 1);
  EXPECT_DOUBLE_EQ(d.dProportion, 0.5); // design dpi over the printer's
}

TEST_F(DesignPrintTest, MarginsThatDoNotFitGiveWay)
{
  auto design = Layer(1200, 500, 24, 100, 0);
  // On the page of the last check a left margin of 9 inches is cleared
  // when its field is left: the right margin has the focus and gives way
  // first, which is not enough, so all three go.
  CDesignPrintSettings d = DialogValues(PRINTZOOM_ACTUAL, 9, 1, 0.5, kPage);
  EXPECT_FALSE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), IDC_PRINT_RIGHT));
  EXPECT_EQ(d.dLeft, 0);
  EXPECT_EQ(d.dRight, 0);
  EXPECT_EQ(d.dOverlap, 0);
  // With the focus in the field itself, that one alone gives way.
  d = DialogValues(PRINTZOOM_ACTUAL, 9, 1, 0.5, kPage);
  EXPECT_FALSE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), IDC_PRINT_LEFT));
  EXPECT_EQ(d.dLeft, 0);
  EXPECT_EQ(d.dRight, 1);
  EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), IDC_PRINT_LEFT));
  // Too tall: the footnote with the focus goes first.
  d = DialogValues(PRINTZOOM_ACTUAL, 0, 0, 0, kPage);
  d.dTop = 5;
  d.dBottom = 5.9;
  d.strFootnote = "x";
  EXPECT_FALSE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), IDC_PRINT_FOOTNOTE));
  EXPECT_EQ(d.strFootnote, "");
  EXPECT_EQ(d.dTop, 5);
  // On a new page everything is cleared at once and the page remembered;
  // the values stand.
  d = DialogValues(PRINTZOOM_ACTUAL, 9, 1, 0.5, PRINTDEVICE{1, 1, 1, 1});
  d.dTop = 0.25;
  EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), IDC_PRINT_LEFT));
  EXPECT_EQ(d.dLeft + d.dRight + d.dTop + d.dOverlap, 0);
  EXPECT_EQ(d.nPageWidth, 800);
  EXPECT_EQ(d.nPageDpiY, 100);
  // Negative values are 0; a typed nonsense scale is 1.
  d = DialogValues(PRINTZOOM_PROPORTION, -1, -2, -0.5, kPage);
  d.dProportion = -3;
  EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), 0));
  EXPECT_EQ(d.dLeft, 0);
  EXPECT_EQ(d.dOverlap, 0);
  EXPECT_EQ(d.dProportion, 1.0);
  // Typed values too large for any page never overflow the dot counts.
  d = DialogValues(PRINTZOOM_PROPORTION, 1e300, 0, 0, kPage);
  d.dProportion = 1e300;
  d.dTop = 1e300;
  EXPECT_FALSE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), 0));
  EXPECT_EQ(d.dLeft, 0); // the width first, the height at the next check
  EXPECT_FALSE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), 0));
  EXPECT_EQ(d.dTop, 0);
  EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), 0));
  EXPECT_LE(d.nPageCount, 9999);
}

TEST_F(DesignPrintTest, ThePageRangeFollowsTheCount)
{
  auto design = Layer(1200, 500, 24, 100, 0);
  struct Case
  {
    int from, to, focus;
    int expectedFrom, expectedTo;
  } cases[] = {
    {1, 9, 0, 1, 2},              // past the count
    {0, 1, 0, 1, 1},              // before the first
    {2, 1, IDC_PRINT_FROM, 1, 1}, // the first page gives way while edited
    {2, 1, IDC_PRINT_TO, 2, 2},   // else the last page does
  };
  for (const Case& c : cases)
  {
    CDesignPrintSettings d = DialogValues(PRINTZOOM_ACTUAL, 1, 1, 0, kPage);
    d.nRangeButton = IDC_RANGE_PAGES;
    d.nFromPage = c.from;
    d.nToPage = c.to;
    UpdateDesignPrintLayout(d, nullptr, kPage, design.get(), c.focus);
    EXPECT_EQ(d.nFromPage, c.expectedFrom) << c.from << "-" << c.to;
    EXPECT_EQ(d.nToPage, c.expectedTo) << c.from << "-" << c.to;
  }
}

TEST_F(DesignPrintTest, TheDialogValuesRoundTripThroughTheRecord)
{
  auto design = Layer(3000, 1000, 8, 300, 0);
  design->m_bRepeat = TRUE;
  design->m_nRepeatType = 1;
  const PRINTDEVICE dev = {4800, 6600, 600, 600};
  PRINTSETTINGS s;
  ResetDesignPrintSettings(s);
  s.m_strFootnote = "Acme --- FILE: a   PAGE: %p%";
  s.m_nColorLabels = -3; // remembered, off
  CDesignPrintSettings d;
  EXPECT_TRUE(UpdateDesignPrintLayout(d, &s, dev, design.get(), 0));
  EXPECT_EQ(d.nZoomMode, PRINTZOOM_FIT);
  EXPECT_EQ(d.dLeft, 0.1);
  EXPECT_FALSE(d.bColorLabel);
  EXPECT_EQ(d.nColors, 3);
  EXPECT_EQ(d.nPageWidth, 4800); // the record's -1 asked for a check
  d.bColorLabel = TRUE;
  d.bRepeat = TRUE;
  d.bPrintToFile = TRUE;
  d.dOverlap = 0.25;
  EXPECT_TRUE(UpdateDesignPrintLayout(d, nullptr, dev, design.get(), 0));
  ASSERT_TRUE(d.bColorLabel);
  PRINTSETTINGS out;
  StoreDesignPrintData(d, out);
  EXPECT_EQ(out.m_nColorLabels, 3);
  EXPECT_EQ(out.m_bPrintRepeat, TRUE);
  EXPECT_EQ(out.m_nOutput, 1);
  EXPECT_EQ(out.m_dOverlap, 0.25);
  EXPECT_EQ(out.m_nPageDpiX, 600);
  EXPECT_EQ(out.m_strFootnote, s.m_strFootnote);
  CDesignPrintSettings again;
  UpdateDesignPrintLayout(again, &out, dev, design.get(), 0);
  EXPECT_TRUE(again.bColorLabel);
  EXPECT_EQ(again.dOverlap, 0.25);
  EXPECT_DOUBLE_EQ(again.dProportion, d.dProportion);

  // Another zoom mode switches labels off; the count stays, negative.
  d.nZoomMode = PRINTZOOM_ACTUAL;
  UpdateDesignPrintLayout(d, nullptr, dev, design.get(), 0);
  StoreDesignPrintData(d, out);
  EXPECT_EQ(out.m_nColorLabels, -3);
  // Repeat is only for the drop repeats.
  design->m_nRepeatType = 3;
  d.bRepeat = TRUE;
  UpdateDesignPrintLayout(d, nullptr, dev, design.get(), 0);
  EXPECT_FALSE(d.bRepeat);
}

TEST_F(DesignPrintTest, TheCompanyNameIsTheFootnoteBeforeItsDashes)
{
  const std::pair<const char*, const char*> cases[] = {
    {"Orvo --- FILE: a   PAGE: %p%", "Orvo"},
    {"  Acme Ltd  --- x --- y", "Acme Ltd"},
    {"no dashes", "Orvo"},
    {"", "Orvo"},
    {"--- only", ""},
  };
  for (const auto& [footnote, name] : cases)
    EXPECT_EQ(CompanyNameOfFootnote(footnote), name) << footnote;
  // Built again from its own name, a footnote does not grow.
  const std::string once = BuildFootnote("Orvo", PRINT_DESIGN, "t", "x");
  EXPECT_EQ(BuildFootnote(CompanyNameOfFootnote(once), PRINT_DESIGN, "t", "x"), once);
  EXPECT_EQ(PrintAreaText(kPage, " x "), "8.000 x 11.000");
}

// --- The colour card dialog's values -------------------------------------------------------

TEST_F(ColorCardTest, CurrentImageTakesTheImagePageAndOnePage)
{
  auto image = Layer(200, 300, 24, 100, 0);
  PRINTSETTINGS s;
  s.m_nRangeButton = IDC_RANGE_ALL;
  s.m_nFromPage = 1;
  s.m_nToPage = 21;
  s.m_nMaxPage = 21;
  s.m_dLeft = s.m_dRight = s.m_dTop = s.m_dBottom = 0.1;
  s.m_strFootnote = "ABC PRINTER: %r% XYZ";
  s.m_nOutput = CARDOUT_IMAGE;
  COLORCARDDLGDATA d;
  PRINTDEVICE page;
  EXPECT_TRUE(UpdateColorCardLayout(d, &s, kPage, image.get(), 0, &page));
  EXPECT_EQ(PrintAreaText(page, " x "), "2.000 x 3.000");
  EXPECT_EQ(d.strFootnote, "ABC  XYZ");
  EXPECT_EQ(d.nRangeButton, IDC_RANGE_PAGES);
  EXPECT_EQ(d.nFromPage, 21);
  EXPECT_EQ(d.nToPage, 21);
  PRINTSETTINGS out;
  StoreColorCardData(d, out);
  EXPECT_EQ(out.m_nOutput, CARDOUT_IMAGE);
  EXPECT_EQ(out.m_nPageWidth, 200);
  EXPECT_EQ(out.m_nMaxPage, 21);
  EXPECT_EQ(out.m_nFromPage, out.m_nToPage);

  // An image without a resolution is laid out at 300 dpi.
  image->m_nDpi = 0;
  EXPECT_TRUE(UpdateColorCardLayout(d, &s, kPage, image.get(), 0, &page));
  EXPECT_EQ(page.dpx, 300);

  // A 1-bit layer cannot take the card: the printer is used.
  auto mono = Layer(200, 300, 1, 100, 0);
  EXPECT_TRUE(UpdateColorCardLayout(d, &s, kPage, mono.get(), 0, &page));
  EXPECT_EQ(d.nOutput, CARDOUT_PRINTER);
  EXPECT_EQ(page.X, 800);
}

TEST_F(ColorCardTest, TheCardBookSetsThePageRange)
{
  COLORCARDDLGDATA d;
  d.nPages = 1;
  EXPECT_TRUE(UpdateColorCardLayout(d, nullptr, kPage, nullptr, 0, nullptr));
  EXPECT_EQ(d.nFromPage, 1);
  EXPECT_EQ(d.nToPage, 101);
  d.nRangeButton = IDC_RANGE_PAGES;
  d.nFromPage = 150;
  d.nToPage = 150;
  UpdateColorCardLayout(d, nullptr, kPage, nullptr, IDC_PRINT_TO, nullptr);
  EXPECT_EQ(d.nToPage, 101);
  EXPECT_EQ(d.nFromPage, 101);
  d.nFromPage = 30;
  d.nToPage = 20;
  UpdateColorCardLayout(d, nullptr, kPage, nullptr, IDC_PRINT_FROM, nullptr);
  EXPECT_EQ(d.nFromPage, 20);
  d.bPrintToFile = FALSE;
  d.nOutput = CARDOUT_FILE;
  UpdateColorCardLayout(d, nullptr, kPage, nullptr, 0, nullptr);
  EXPECT_TRUE(d.bPrintToFile);
  PRINTSETTINGS out;
  StoreColorCardData(d, out);
  EXPECT_EQ(out.m_nMaxPage, 101);
  EXPECT_EQ(out.m_nOutput, CARDOUT_FILE);
  EXPECT_EQ(out.m_nRangeButton, IDC_RANGE_PAGES);
}

TEST_F(ColorCardTest, CardMarginsThatDoNotFitGiveWay)
{
  COLORCARDDLGDATA d;
  d.dLeft = d.dRight = 5; // 10 inches on an 8-inch page
  d.nPageWidth = kPage.X;
  d.nPageHeight = kPage.Y;
  d.nPageDpiX = kPage.dpx;
  d.nPageDpiY = kPage.dpy;
  // The margin whose field is left gives way; that check refuses an OK,
  // the next one stands.
  EXPECT_FALSE(UpdateColorCardLayout(d, nullptr, kPage, nullptr, IDC_PRINT_LEFT, nullptr));
  EXPECT_EQ(d.dLeft, 0);
  EXPECT_EQ(d.dRight, 5);
  EXPECT_TRUE(UpdateColorCardLayout(d, nullptr, kPage, nullptr, IDC_PRINT_LEFT, nullptr));
  // Too tall with a footnote: the bottom margin in its field gives way.
  d.dTop = 5;
  d.dBottom = 6;
  d.strFootnote = "x";
  EXPECT_FALSE(UpdateColorCardLayout(d, nullptr, kPage, nullptr, IDC_PRINT_BOTTOM, nullptr));
  EXPECT_EQ(d.dBottom, 0);
  EXPECT_EQ(d.strFootnote, "x");
  // After a change of paper all four go at once, and the check stands.
  d.dLeft = d.dRight = 5;
  const PRINTDEVICE other = {850, 1100, 100, 100};
  EXPECT_TRUE(UpdateColorCardLayout(d, nullptr, other, nullptr, IDC_PRINT_LEFT, nullptr));
  EXPECT_EQ(d.dLeft + d.dRight + d.dTop + d.dBottom, 0);
  EXPECT_EQ(d.nPageWidth, 850);
}
