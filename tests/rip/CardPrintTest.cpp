// Card layout and printing: the rows of parsed cards, and whole cards and the
// ink test bar printed to the per-channel TIFF device and read back with
// libtiff.
#include "rip/CardPrint.h"

#include "rip/PrinterFactory.h"
#include "tests/rip/PrinterTestSupport.h"
#include "tests/support/SourceTree.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {


// One channel's page as dots, '#' for ink, '.' for paper: a difference
// shows as a picture.
using Page = std::vector<std::string>;

class CardPrintTest : public PrinterTest
{
protected:
  void SetUp() override
  {
    PrinterTest::SetUp();
    UsePrinter(kGroup);
    Set(kGroup, "ColorCount", "4");
    Set(kGroup, "HorResolution", "72");
    Set(kGroup, "VerResolution", "72");
    Set(kGroup, "TextColorInkNo", "3");
    m_oldFactory = SetPrinterDeviceFactory(&MakePrinterDevice);
    SetCardDiffusionFile(ShippedResource("EDPar.txt"));
    SetCardPrompts({nullptr, nullptr, [this](const std::string& text) { m_messages.push_back(text); }});
    // Every page is a job of its own: page n goes to "page<n>.group".
    SetPrinterFileChooser([this](const PRINTERFILEDIALOG&, std::string& chosen) {
      chosen = m_dir.File("page" + std::to_string(++m_nPages) + ".group");
      return true;
    });
    m_pSession = std::make_unique<CPrinterSession>();
    m_pSession->LoadColorSettings();
  }
  void TearDown() override
  {
    m_pSession.reset();
    SetCardPrompts({});
    SetCardDiffusionFile("");
    SetPrinterDeviceFactory(m_oldFactory);
    PrinterTest::TearDown();
  }

  CPrinterSession& Session() { return *m_pSession; }

  // Prints a card text: ParseCardFile's result.
  int PrintCard(const std::string& text, int pageMm = 60, int mirror = 0, int adjust = 0, double permitted = 0)
  {
    return ParseCardFile(Session(), WriteText("card.crd", text), "ED", pageMm, mirror, adjust, permitted,
                         permitted);
  }

  // Channel c (0-based) of page n (from 1).
  Page ReadPage(int n, int c) const
  {
    Page page;
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(m_dir.File("page" + std::to_string(n) + std::to_string(c + 1) + ".tif").c_str(), "r");
    if (!tif)
      return page;
    std::uint32_t width = 0, rows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    Bytes packed(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (std::uint32_t r = 0; r < rows && TIFFReadScanline(tif, packed.data(), r) >= 0; ++r)
    {
      std::string dots(width, '.');
      for (std::uint32_t x = 0; x < width; ++x)
        if ((packed[x / 8] >> (7 - x % 8)) & 1)
          dots[x] = '#';
      page.push_back(dots);
    }
    TIFFClose(tif);
    return page;
  }

  // The share of inked dots in a rectangle.
  static double Coverage(const Page& page, int x0, int y0, int w, int h)
  {
    long ink = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        ink += page.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x)) == '#';
    return static_cast<double>(ink) / (static_cast<double>(w) * h);
  }

  // At 72 dpi and the default blocks (25, 25, 5, 2 mm): block 70 dots, gap
  // 14, pitch 84; patch 70 rows, row gap 5; label lines 10 rows.
  static constexpr int W = 70, P = 84, H = 70, Gy = 5, Ch = 10;
  static constexpr int kHeader = 3 * (Ch + Gy);

  // A line of text as the card draws it, in the label font.
  static Page Rendered(const std::string& text, int width, int x = 0, bool mirror = false)
  {
    int cw = 0, ch = 0;
    EXPECT_EQ(FitLabelFont(25, 72, 72, &cw, &ch, "MM88.88"), 0);
    EXPECT_EQ(ch, Ch);
    Bytes band(static_cast<std::size_t>(width) * Ch, 0);
    RenderTextToBitmap(text, ch, cw, x, 0, width, Ch, band.data(), 1);
    Page page;
    for (int y = 0; y < Ch; ++y)
    {
      std::string row(static_cast<std::size_t>(width), '.');
      for (int i = 0; i < width; ++i)
        if (band[static_cast<std::size_t>(y * width + i)])
          row[static_cast<std::size_t>(mirror ? width - 1 - i : i)] = '#';
      page.push_back(row);
    }
    return page;
  }

  std::unique_ptr<CPrinterSession> m_pSession;
  PrinterDeviceFactory m_oldFactory = nullptr;
  std::vector<std::string> m_messages;
  int m_nPages = 0;
};

// A card of the given inks and values (percent).
CardSpec Card(int kind, const std::vector<std::pair<int, std::vector<double>>>& inks)
{
  CardSpec card;
  card.kind = kind;
  for (const auto& [channel, values] : inks)
  {
    const int i = card.inkCount++;
    card.channel[i] = channel;
    card.valueCount[i] = static_cast<int>(values.size());
    for (double v : values)
      card.amount[i].push_back(v / 100);
  }
  return card;
}

// The flags of a row, one text per column: per channel its flag, "." for 0.
std::vector<std::string> Flags(const CardRow& row)
{
  std::vector<std::string> out;
  for (const CardColumn& col : row.columns)
  {
    std::string s;
    for (int d = 0; d < 4; ++d)
      s += (d ? " " : "") + (col.flag[d] ? std::to_string(col.flag[d]) : std::string("."));
    out.push_back(s);
  }
  return out;
}

} // namespace

TEST_F(CardPrintTest, ColumnsOfThePage)
{
  struct
  {
    int pageMm, group;
    int width, columns, groups;
  } cases[] = {
    {60, 0, 2 * P - 14, 2, 0}, // exactly two columns
    {50, 0, -1, 1, 0},         // 141 dots: one column only
    {300, 3, P * 9 - 14, 10, 2}, // two groups of 3 patches, a label and a gap, less the last gap
    {300, 20, 10 * P - 14, 10, 0}, // a group wider than the page: the row is the page
    {40000, 0, 1000 * P - 14, 1000, 0},
  };
  for (const auto& c : cases)
  {
    int columns = -1, groups = -1;
    const int width = ComputeCardColumns(Session(), c.pageMm, c.group, &columns, &groups, nullptr, nullptr);
    EXPECT_EQ(width, c.width) << c.pageMm << " " << c.group;
    EXPECT_EQ(columns, c.columns) << c.pageMm;
    EXPECT_EQ(groups, c.groups) << c.pageMm;
  }
}

TEST_F(CardPrintTest, RowsOfSingleAndCombinationCards)
{
  using F = std::vector<std::string>;
  auto build = [this](int kind, const std::vector<std::pair<int, std::vector<double>>>& inks, int pageMm) {
    std::vector<CardRow> rows;
    BuildCardRows(Session(), kind, rows, Card(kind, inks), pageMm);
    std::vector<F> out;
    for (const CardRow& row : rows)
      out.push_back(Flags(row));
    return std::make_pair(out, rows);
  };

  // Two columns: label and patch 1, then each continuation row begins with
  // an empty column.
  auto [two, twoRows] = build(1, {{0, {10, 20, 30, 40, 50}}}, 60);
  const F first = {"1 . . .", "20 . . ."}, next = {". . . .", "20 . . ."};
  EXPECT_EQ(two, (std::vector<F>{first, next, next, next, next}));
  EXPECT_DOUBLE_EQ(twoRows[4].columns[1].amount[0], 0.5);

  // A constant ink is named with its value in the label column and filled
  // in every patch; amounts beyond 100 % print as 100 %.
  auto [constant, constantRows] = build(1, {{1, {40}}, {0, {10, 150, 30}}}, 300);
  EXPECT_EQ(constant, (std::vector<F>{{". 3 . .", "20 16 . .", "20 16 . .", "20 16 . ."}}));
  EXPECT_DOUBLE_EQ(constantRows[0].columns[0].amount[1], 0.4);
  EXPECT_DOUBLE_EQ(constantRows[0].columns[2].amount[0], 1.0);

  // C (4) and M (3) with room for two groups: one combination, so one group
  // per line, three lines; the names only on the first line.
  auto [combo, comboRows] = build(2, {{0, {1, 2, 3, 4}}, {1, {10, 20, 30}}}, 330);
  const F patches(4, "20 20 . .");
  F line0 = {"1 1 . ."}, line = {". . . ."};
  line0.insert(line0.end(), patches.begin(), patches.end());
  line.insert(line.end(), patches.begin(), patches.end());
  EXPECT_EQ(combo, (std::vector<F>{line0, line, line}));
  EXPECT_DOUBLE_EQ(comboRows[2].columns[4].amount[0], 0.04);
  EXPECT_DOUBLE_EQ(comboRows[2].columns[4].amount[1], 0.3);

  // A constant third ink takes the label column with its value.
  auto [withK, withKRows] = build(2, {{0, {1, 2, 3, 4}}, {1, {10, 20, 30}}, {3, {50}}}, 330);
  EXPECT_EQ(withK[0][0], ". . . 3");
  EXPECT_EQ(withK[1][0], ". . . .");
  EXPECT_EQ(withK[0][1], "20 20 . 16");

  // Three varying inks of 4, 3 and 2 values: one band of three lines, the
  // two values of the third ink side by side, named on the first line.
  auto [band, bandRows] = build(2, {{0, {1, 2, 3, 4}}, {1, {10, 20, 30}}, {2, {5, 6}}}, 330);
  ASSERT_EQ(band.size(), 3u);
  for (const F& l : band)
  {
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[5], ". . . ."); // the gap between the groups
    EXPECT_EQ(l[1], "20 20 16 .");
  }
  EXPECT_EQ(band[0][0], ". . 3 .");
  EXPECT_EQ(band[0][6], ". . 3 .");
  EXPECT_EQ(band[1][6], ". . . .");
  EXPECT_DOUBLE_EQ(bandRows[0].columns[0].amount[2], 0.05);
  EXPECT_DOUBLE_EQ(bandRows[0].columns[6].amount[2], 0.06);
  EXPECT_DOUBLE_EQ(bandRows[2].columns[10].amount[2], 0.06);

  std::vector<CardRow> rows;
  BuildCardRows(Session(), 0, rows, CardSpec(), 60);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].columns.empty());
}

static Page Rows(const Page& page, int from, int count)
{
  return Page(page.begin() + from, page.begin() + from + count);
}

TEST_F(CardPrintTest, PatchesLabelsAndHeaderOnTheirChannels)
{
  Session().m_nColorOrInk = 1; // one value line: the ink
  WriteProfileString("DigitalPrinter", "ColorOrInkValue", "1");
  ASSERT_EQ(PrintCard("INPUT INK SingleCard C 10, 50, 90 M 40"), 0);
  ASSERT_EQ(m_nPages, 1);
  const Page c = ReadPage(1, 0), m = ReadPage(1, 1), y = ReadPage(1, 2), k = ReadPage(1, 3);
  const int width = 2 * P - 14, rows = kHeader + 3 * (H + Ch) + 2 * Gy;
  ASSERT_EQ(c.size(), static_cast<std::size_t>(rows));
  ASSERT_EQ(c[0].size(), static_cast<std::size_t>(width));

  const double amounts[] = {0.1, 0.5, 0.9};
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    const int top = kHeader + i * (H + Ch + Gy);
    EXPECT_NEAR(Coverage(c, P, top, W, H), amounts[i], 0.01);
    EXPECT_NEAR(Coverage(m, P, top, W, H), 0.4, 0.01);
    EXPECT_EQ(Coverage(k, P, top, W, H), 0.0);
    // Only the text channel carries the label column and the value lines.
    EXPECT_EQ(Coverage(c, 0, top, W, H + Ch), 0.0);
    EXPECT_EQ(Coverage(m, 0, top, W, H + Ch), 0.0);
    EXPECT_EQ(Coverage(c, P, top + H, W, Ch), 0.0);
    char text[32];
    std::snprintf(text, sizeof text, "%2s%4.1f", "C", amounts[i] * 100);
    EXPECT_EQ(Rows(k, top + H, Ch), Rendered(text, width, P));
  }
  EXPECT_EQ(Coverage(y, 0, 0, width, rows), 0.0);
  EXPECT_EQ(Coverage(c, 0, 0, width, kHeader), 0.0);
  EXPECT_GT(Coverage(k, 0, 0, width, kHeader), 0.0);
  // Line 0 of the label column stays empty, line 1 names the constant ink.
  char label[32];
  std::snprintf(label, sizeof label, "%2s%4.1f", "M", 40.0);
  EXPECT_EQ(Rows(k, kHeader, Ch), Rendered("", width));
  EXPECT_EQ(Rows(k, kHeader + Ch, Ch), Rendered(label, width));
  EXPECT_EQ(Rows(k, 0, Ch), Rendered("    Printer: Group_File_Printer  - Page 1  (Ink)", width));
}

TEST_F(CardPrintTest, PagesEmptyRowsAndMirror)
{
  Session().m_nColorOrInk = 1;
  WriteProfileString("DigitalPrinter", "ColorOrInkValue", "1");
  const int width = 2 * P - 14;

  // 150 mm of media holds the header and four rows of 80 + 5: the fifth row
  // starts page 2 with its own header.
  Set(kGroup, "MediaLength", "150");
  ASSERT_EQ(PrintCard("INPUT INK SingleCard C 10, 20, 30, 40, 50"), 0);
  ASSERT_EQ(m_nPages, 2);
  EXPECT_EQ(ReadPage(1, 0).size(), static_cast<std::size_t>(kHeader + 4 * (H + Ch) + 3 * Gy));
  const Page second = ReadPage(2, 3);
  ASSERT_EQ(second.size(), static_cast<std::size_t>(kHeader + H + Ch));
  EXPECT_EQ(Rows(second, 0, Ch), Rendered("    Printer: Group_File_Printer  - Page 2  (Ink)", width));
  EXPECT_NEAR(Coverage(ReadPage(2, 0), P, kHeader, W, H), 0.5, 0.01);

  // 20 mm holds no row at all: each row is a page of its own, and the
  // print ends.
  m_nPages = 0;
  Set(kGroup, "MediaLength", "20");
  ASSERT_EQ(PrintCard("INPUT INK SingleCard C 10, 20"), 0);
  EXPECT_EQ(m_nPages, 2);
  Set(kGroup, "MediaLength", "10000");

  // An empty row: H blank rows and no gap of its own (a card of one value
  // has no value lines).
  m_nPages = 0;
  ASSERT_EQ(PrintCard("INPUT INK SingleCard C 50 NewLine SingleCard M 50"), 0);
  const Page m = ReadPage(1, 1);
  const int second_row = kHeader + H + Gy + H;
  ASSERT_EQ(m.size(), static_cast<std::size_t>(second_row + H));
  EXPECT_EQ(Coverage(m, 0, 0, width, second_row), 0.0);
  EXPECT_NEAR(Coverage(m, P, second_row, W, H), 0.5, 0.01);

  // Mirrored, everything is reversed left to right, the header included.
  m_nPages = 0;
  const std::string card = "INPUT INK SingleCard C 10, 50 M 40";
  ASSERT_EQ(PrintCard(card, 60, 0), 0);
  ASSERT_EQ(PrintCard(card, 60, 1), 0);
  for (int c : {0, 1, 3})
  {
    SCOPED_TRACE(c);
    const Page plain = ReadPage(1, c), mirrored = ReadPage(2, c);
    ASSERT_EQ(plain.size(), mirrored.size());
    // The time line may differ by a second: the first two header lines and
    // everything below the header.
    for (std::size_t y = 0; y < plain.size(); ++y)
    {
      if (y < 2 * (Ch + Gy) || y >= kHeader)
      {
        EXPECT_EQ(std::string(plain[y].rbegin(), plain[y].rend()), mirrored[y]) << "row " << y;
      }
    }
  }
  EXPECT_EQ(Rows(ReadPage(2, 3), 0, Ch), Rendered("    Printer: Group_File_Printer  - Page 1  (Ink)", width, 0, true));
}

// Adjusting rejects a patch over the permitted total: it prints blank with
// no value under it, and keeps its place.
TEST_F(CardPrintTest, RejectedColumnIsBlank)
{
  Session().m_nColorOrInk = 1;
  WriteProfileString("DigitalPrinter", "ColorOrInkValue", "1");
  ASSERT_EQ(PrintCard("INPUT INK CombineCard C 50, 100 M 100", 60, 0, 1, 1.6), 0);
  const Page c = ReadPage(1, 0), m = ReadPage(1, 1), k = ReadPage(1, 3);
  const int second = kHeader + H + Ch + Gy;
  // The rejected patch's row has no value line left.
  ASSERT_EQ(c.size(), static_cast<std::size_t>(second + H));
  EXPECT_NEAR(Coverage(c, P, kHeader, W, H), 0.5, 0.01);
  EXPECT_NEAR(Coverage(m, P, kHeader, W, H), 1.0, 0.01);
  EXPECT_GT(Coverage(k, P, kHeader + H, W, Ch), 0.0);
  EXPECT_EQ(Coverage(c, P, second, W, H), 0.0);
  EXPECT_EQ(Coverage(m, P, second, W, H), 0.0);
  EXPECT_EQ(Coverage(k, P, second, W, H), 0.0);
}

TEST_F(CardPrintTest, RefusedPrints)
{
  // A page too narrow for two columns.
  EXPECT_EQ(PrintCard("INPUT INK SingleCard C 50", 50), -1);
  // A damaged file: no message, nothing printed.
  EXPECT_EQ(PrintCard("INPUT INK SingleCard C 50 C 60"), -1);
  // A text ink that is not one of the printer's channels.
  Set(kGroup, "TextColorInkNo", "7");
  EXPECT_EQ(PrintCard("INPUT INK SingleCard C 50"), -1);
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Page width is too short!",
                                                  "The text ink is not one of the printer's channels."}));
  EXPECT_EQ(m_nPages, 0);
}

// The test bar: channel j prints the number j + 1 in its own cell, dot for
// pixel, without halftone or mirror.
TEST_F(CardPrintTest, InkTestBar)
{
  ASSERT_EQ(PrintInkTestBar(Session()), 0);
  ASSERT_EQ(m_nPages, 1);
  int cw = 0, ch = 0;
  ASSERT_EQ(FitLabelFont(100, 72, 72, &cw, &ch, "MM88.88"), 0);
  for (int j = 0; j < 4; ++j)
  {
    SCOPED_TRACE(j);
    const Page page = ReadPage(1, j);
    ASSERT_EQ(page.size(), static_cast<std::size_t>(ch));
    ASSERT_EQ(page[0].size(), static_cast<std::size_t>(4 * cw));
    Bytes digit(static_cast<std::size_t>(cw * ch));
    RenderTextToBitmap(std::to_string(j + 1), ch, cw * 4 / 5, 0, 0, cw, ch, digit.data(), 1);
    Page want;
    for (int y = 0; y < ch; ++y)
    {
      std::string row(static_cast<std::size_t>(4 * cw), '.');
      for (int x = 0; x < cw; ++x)
        if (digit[static_cast<std::size_t>(y * cw + x)])
          row[static_cast<std::size_t>(j * cw + x)] = '#';
      want.push_back(row);
    }
    EXPECT_EQ(page, want);
    EXPECT_GT(Coverage(page, j * cw, 0, cw, ch), 0.05);
  }
}

// Value mode 0 (ink and colour): a combination card of two varying inks names
// both in its label column, the channel number on the level line, and under
// every patch the ink value line then the level line of each ink.
TEST_F(CardPrintTest, InkAndColourLabels)
{
  ASSERT_EQ(Session().m_nColorOrInk, 0);
  ASSERT_EQ(PrintCard("INPUT INK CombineCard C 10, 20 M 30", 300), 0);
  const Page k = ReadPage(1, 3);
  const int width = 3 * P - 14; // label and two patches
  // One varying ink: the constant M is named with its value, then its level.
  char value[32], level[32];
  std::snprintf(value, sizeof value, "%2s%4.1f", "M", 30.0);
  std::snprintf(level, sizeof level, "%2s%4.1f", "", Session().InkToLevel(1, 0.3) * 100);
  EXPECT_EQ(Rows(k, kHeader + 2 * Ch, Ch), Rendered(value, width));
  EXPECT_EQ(Rows(k, kHeader + 3 * Ch, Ch), Rendered(level, width));
  // Under the two patches: both values on one line, both levels on the next.
  Page values(static_cast<std::size_t>(Ch), std::string(static_cast<std::size_t>(width), '.'));
  Page levels = values;
  for (int j = 1; j <= 2; ++j)
  {
    std::snprintf(value, sizeof value, "%2s%4.1f", "C", 10.0 * j);
    std::snprintf(level, sizeof level, "%2s%4.1f", "", Session().InkToLevel(0, 0.1 * j) * 100);
    const Page v = Rendered(value, width, j * P), l = Rendered(level, width, j * P);
    for (int y = 0; y < Ch; ++y)
      for (int x = j * P; x < width; ++x)
      {
        if (v[y][x] == '#')
          values[y][x] = '#';
        if (l[y][x] == '#')
          levels[y][x] = '#';
      }
  }
  EXPECT_EQ(Rows(k, kHeader + H, Ch), values);
  EXPECT_EQ(Rows(k, kHeader + H + Ch, Ch), levels);

  // Two varying inks: "I: C" and "(H: 0)", then "I: M" and "(H: 1)".
  m_nPages = 0;
  ASSERT_EQ(PrintCard("INPUT INK CombineCard C 10, 20 M 30, 40", 300), 0);
  const Page k2 = ReadPage(1, 3);
  const char* lines[] = {"I:  C", "(H: 0)", "I:  M", "(H: 1)"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Rows(k2, kHeader + (2 + i) * Ch, Ch), Rendered(lines[i], width)) << lines[i];
  EXPECT_EQ(Rows(k2, kHeader, 2 * Ch), Page(2 * Ch, std::string(static_cast<std::size_t>(width), '.')));
}
