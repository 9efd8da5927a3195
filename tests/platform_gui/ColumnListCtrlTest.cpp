/*
 * Checks a sortable column list at three levels: the comparison of two cell texts, the data object
 * that keeps columns, rows, colours and sort state, and the Qt widget that shows it. Data tests
 * set the columns, add rows, then sort or delete and read the rows back through Column. Widget
 * tests that click or sample pixels show the list and process events first, so that positions and
 * painting are real. Profile path and string language outlive a test, so a test that changes them
 * sets them again at its end.
 */
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ColumnListCtrl.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Indexes the texts directly, so each row needs a text at this column. AddRow pads short rows, but
// rows older than a later SetColumns stay short.
std::vector<std::string> Column(const CColumnListData& data, int column)
{
  std::vector<std::string> texts;
  for (int r = 0; r < data.GetRowCount(); ++r)
    texts.push_back(data.GetRow(r).texts[static_cast<size_t>(column)]);
  return texts;
}

// The profile's way of writing bytes: 'A' + low nibble, 'A' + high nibble.
std::string EncodeWidths(const std::vector<DWORD>& values)
{
  // Each value gives eight letters, least significant byte first: 120 is 0x78, so its first byte
  // becomes "IH" (8, then 7) and the three zero bytes "AAAAAA".
  std::string text;
  for (DWORD v : values)
    for (int b = 0; b < 4; ++b)
    {
      const int byte = static_cast<int>((v >> (8 * b)) & 0xFF);
      text += static_cast<char>('A' + (byte & 15));
      text += static_cast<char>('A' + (byte >> 4));
    }
  return text;
}
} // namespace

// The first text alone picks how both are read, so swapping the two need not swap the sign: "12"
// against "x" compares 12 with 0 and gives 1, while "x" against "12" compares words and gives 1
// too.
TEST(ColumnListCompare, KindFollowsTheFirstText)
{
  struct Case
  {
    const char* first;
    const char* second;
    int expected;
  };
  // By byte value 'a' (97) comes after 'A' (65) and 'B' (66), so the rows with "apple" before
  // "Banana" and "a" before "A" rule out a plain strcmp.
  const Case cases[] = {
    {"12", "9", 1},                  // numbers, not "1" < "9"
    {"9", "12", -1},
    {"", "0", 0},                    // an empty text is the number 0
    {"12", "x", 1},                  // 12 against atoi("x") = 0
    {"x", "12", 1},                  // words: 'x' after '1'
    {"01/02/2007", "31/01/2008", -1}, // the year decides first
    {"01/02/2007", "31/12/2006", 1},
    {"01/02/2007", "31/01/2007", 1},  // then the middle field
    {"01/02/2007", "02/02/2007", -1}, // then the first field
    {"01/02/2007", "01/02/2007", 0},
    {"01/02/2007", "x", 1},           // a short second text reads as zero fields
    {"apple", "Banana", -1},
    {"a", "A", -1},
    {"abc", "ab", 1},
    {"2000000000", "-2000000000", 1}, // no difference is taken that could overflow
    {"0", "-2147483648", 1},
    {"2147483647", "-2147483648", 1},
    {"99999999999999999999", "1", 1}, // beyond any integer: the largest
    {"1", "99999999999999999999", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareCellTexts(c.first, c.second), c.expected) << c.first << " / " << c.second;
}

TEST(ColumnListData, ColumnSpecParse)
{
  struct Case
  {
    const char* text;
    std::vector<std::pair<std::string, int>> columns;
  };
  // SetColumns succeeds even when it finds no column, and a trailing semicolon adds none.
  const Case cases[] = {
    {"INK,80;Color,80;L,60", {{"INK", 80}, {"Color", 80}, {"L", 60}}},
    {"INK,80;", {{"INK", 80}}},
    {"no comma at all", {}},
    {"A,10;broken;B,20", {{"A", 10}, {"broken;B", 20}}}, // the name runs to the next comma
    {"A,x", {{"A", 0}}},
  };
  for (const Case& c : cases)
  {
    // SetColumns adds to the columns already there, so each case needs a fresh object.
    CColumnListData data;
    EXPECT_TRUE(data.SetColumns(c.text)) << c.text;
    ASSERT_EQ(data.GetColumnCount(), static_cast<int>(c.columns.size())) << c.text;
    for (size_t i = 0; i < c.columns.size(); ++i)
    {
      EXPECT_EQ(data.GetColumn(static_cast<int>(i)).name, c.columns[i].first);
      EXPECT_EQ(data.GetColumn(static_cast<int>(i)).width, c.columns[i].second);
    }
  }
}

TEST(ColumnListData, RowsCellsAndColours)
{
  CColumnListData data;
  data.SetColumns("INK,80;Density,80");
  EXPECT_EQ(data.AddRow({"C", "12"}), 0);
  EXPECT_EQ(data.AddRow({"M"}), 1); // a short row gets an empty cell
  EXPECT_EQ(data.AddRow({"Y", "3", "extra"}), 2);
  EXPECT_EQ(data.GetRow(1).texts, (std::vector<std::string>{"M", ""}));
  EXPECT_EQ(data.GetRow(2).texts.size(), 2u);

  // Rows 0 to 2 and columns 0 to 1 exist here, so column 2 and row 3 are each one past the end and
  // are refused.
  EXPECT_TRUE(data.SetCellText(1, 1, "40"));
  EXPECT_FALSE(data.SetCellText(1, 2, "x"));
  EXPECT_FALSE(data.SetCellText(3, 0, "x"));
  EXPECT_EQ(data.GetRow(1).texts[1], "40");

  const COLORREF red = RGB(255, 0, 0), yellow = RGB(255, 255, 0);
  data.SetCellColors(0, 1, red, yellow);
  data.SetCellColors(9, 9, red, yellow); // ignored
  COLORREF text = 0, back = 0;
  data.GetCellColors(0, 1, FALSE, &text, &back);
  EXPECT_EQ(text, red);
  EXPECT_EQ(back, yellow);
  data.GetCellColors(0, 1, TRUE, &text, &back); // selected: highlight wins
  EXPECT_EQ(text, data.m_crHighlightText);
  EXPECT_EQ(back, data.m_crHighlightBackground);
  // -1 becomes 0xFFFFFFFF, which RGB can't produce, and puts the cell back to the default colours.
  data.SetCellColors(0, 1, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  data.GetCellColors(0, 1, FALSE, &text, &back);
  EXPECT_EQ(text, data.m_crText);
  EXPECT_EQ(back, data.m_crBackground);

  data.DeleteRow(0);
  data.DeleteRow(7);
  EXPECT_EQ(Column(data, 0), (std::vector<std::string>{"M", "Y"}));
  data.DeleteAllRows();
  EXPECT_EQ(data.GetRowCount(), 0);
}

TEST(ColumnListData, HeaderClicksAndSortSwitch)
{
  CColumnListData data;
  data.SetColumns("INK,80;Density,80;Date,90");
  data.AddRow({"C", "12", "01/02/2007"});
  data.AddRow({"M", "9", "31/12/2006"});
  data.AddRow({"Y", "100", "31/01/2008"});

  // The first click on a column sorts it upwards, a repeated click turns the order round. The
  // order 9, 12, 100 shows a comparison by number; as text, "100" would come first.
  data.OnColumnClick(1);
  EXPECT_EQ(Column(data, 1), (std::vector<std::string>{"9", "12", "100"}));
  EXPECT_TRUE(data.IsAscending());
  data.OnColumnClick(1);
  EXPECT_EQ(Column(data, 1), (std::vector<std::string>{"100", "12", "9"}));
  EXPECT_FALSE(data.IsAscending());
  data.OnColumnClick(2); // another column starts ascending
  EXPECT_EQ(Column(data, 2), (std::vector<std::string>{"31/12/2006", "01/02/2007", "31/01/2008"}));
  EXPECT_EQ(data.GetSortColumn(), 2);

  data.AddRow({"K", "5", "01/01/2000"});
  // Repeats the last sort, column 2 ascending, so K with the earliest date moves to the top.
  data.Resort();
  EXPECT_EQ(Column(data, 0), (std::vector<std::string>{"K", "M", "C", "Y"}));

  data.EnableSort(FALSE);
  EXPECT_FALSE(data.Sort(0, TRUE));
  data.OnColumnClick(0);
  EXPECT_EQ(data.GetSortColumn(), 2);
  EXPECT_EQ(Column(data, 0), (std::vector<std::string>{"K", "M", "C", "Y"}));
}

// Numbers and words mixed in one column give answers no order satisfies;
// the sort must still end with every row once.
TEST(ColumnListData, InconsistentColumnKeepsEveryRow)
{
  CColumnListData data;
  data.SetColumns("V,40");
  std::vector<std::string> all;
  unsigned seed = 7;
  for (int i = 0; i < 300; ++i)
  {
    seed = seed * 1103515245u + 12345u;
    // A row is a number from 0 to 49 or a single letter; the next step turns some into texts such
    // as "312/", which start like a number but hold a slash.
    std::string s = (seed >> 16) % 2 ? std::to_string((seed >> 8) % 50) : std::string(1, char('a' + (seed >> 20) % 26));
    if ((seed >> 12) % 7 == 0)
      s = "3" + s + "/";
    all.push_back(s);
    data.AddRow({s});
  }
  for (BOOL ascending : {TRUE, FALSE})
  {
    ASSERT_TRUE(data.Sort(0, ascending));
    std::vector<std::string> got = Column(data, 0);
    // Both lists are put in plain string order, so the check finds lost or doubled rows and
    // doesn't judge the order the list chose.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = all;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(ColumnListData, WidthsFromProfileBytes)
{
  // Two letters make a byte, low nibble first: "BA" is 1 + 0 * 16 and "PP" is 15 + 15 * 16. An odd
  // length or a letter past 'P' gives an empty result.
  EXPECT_EQ(DecodeProfileBinary("BAPP"), (std::vector<BYTE>{0x01, 0xFF}));
  EXPECT_TRUE(DecodeProfileBinary("BAP").empty());
  EXPECT_TRUE(DecodeProfileBinary("Bz").empty());

  CColumnListData data;
  data.SetColumns("A,10;B,20");
  auto bytes = [](const std::vector<DWORD>& v) { return DecodeProfileBinary(EncodeWidths(v)); };
  // The first DWORD is the column count and one width per column follows, so two columns need 12
  // bytes. The first block has 16 bytes and a count of 3, the second has 8 bytes.
  EXPECT_FALSE(data.ApplyColumnWidths(bytes({3, 1, 2, 3}))); // count differs
  EXPECT_FALSE(data.ApplyColumnWidths(bytes({2, 55})));      // widths missing
  EXPECT_FALSE(data.ApplyColumnWidths({}));
  EXPECT_EQ(data.GetColumn(0).width, 10);
  EXPECT_TRUE(data.ApplyColumnWidths(bytes({2, 55, 66})));
  EXPECT_EQ(data.GetColumn(0).width, 55);
  EXPECT_EQ(data.GetColumn(1).width, 66);
}

TEST(ColumnListCtrl, WidgetShowsAndSortsTheData)
{
  TempDir dir;
  SetProfilePath(dir.Path() + "/Orvo.ini");
  // The key is the control's id in decimal, as given to the constructor below. The block for 99
  // holds three widths for a list that gets two columns, so it must be refused.
  WriteProfileString("ListCtrls", "1234", EncodeWidths({2, 120, 45}).c_str());
  WriteProfileString("ListCtrls", "99", EncodeWidths({3, 1, 1, 1}).c_str());

  CColumnListCtrl list(nullptr, 1234);
  ASSERT_TRUE(list.SetColumns("INK,80;Density,80"));
  list.AddRow({"C", "12"});
  list.AddRow({"M", "9"});
  EXPECT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.headerItem()->text(1), "Density");
  // The columns must exist first, since the stored count is checked against them.
  list.LoadColumnWidths();
  EXPECT_EQ(list.columnWidth(0), 120);
  EXPECT_EQ(list.columnWidth(1), 45);

  list.resize(300, 150);
  list.show();
  QApplication::processEvents();
  list.topLevelItem(0)->setSelected(true); // "C" stays selected through the sort
  QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                    QPoint(list.header()->sectionViewportPosition(1) + 5, list.header()->height() / 2));
  // Density ascending puts M with 9 on top and C with 12 second; the selection has to move with
  // C's row instead of staying at index 0.
  EXPECT_EQ(list.topLevelItem(0)->text(1), "9");
  EXPECT_EQ(list.GetRowTexts(1)[0], "C");
  EXPECT_TRUE(list.topLevelItem(1)->isSelected());
  const auto* header = dynamic_cast<const CColumnHeaderCtrl*>(list.header());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetSortColumn(), 1);
  EXPECT_TRUE(header->IsAscending());
  const QPoint density(list.header()->sectionViewportPosition(1) + 5, list.header()->height() / 2);
  QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, density);
  EXPECT_FALSE(header->IsAscending());
  EXPECT_EQ(list.topLevelItem(0)->text(1), "12");
  QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, density);
  EXPECT_TRUE(header->IsAscending());

  list.SetCellColors(0, 0, RGB(255, 0, 0), RGB(0, 0, 255));
  // A selected row paints in the highlight colours, which would hide a cell's own.
  list.clearSelection();
  QApplication::processEvents();
  const QImage shot = list.viewport()->grab().toImage();
  const QRect cell = list.visualItemRect(list.topLevelItem(0));
  // Column 0 is 120 wide, so 100 pixels in is still inside the cell but to the right of its
  // one-letter text: the pixel shows the background.
  EXPECT_EQ(shot.pixelColor(cell.left() + 100, cell.center().y()), QColor(0, 0, 255));

  CColumnListCtrl other(nullptr, 99);
  other.SetColumns("A,10;B,20");
  other.LoadColumnWidths();
  EXPECT_EQ(other.columnWidth(0), 10);
  SetProfilePath("");
}

// A change of the desktop's colours reaches the defaults of new cells.
// Columns added after rows: the earlier rows have no text for them, and
// those cells paint as empty cells in the row's colours.
TEST(ColumnListCtrl, ColumnsAddedAfterRowsShowEmptyCells)
{
  CColumnListCtrl list;
  ASSERT_TRUE(list.SetColumns("INK,60"));
  list.AddRow({"C"});
  list.AddRow({"M"});
  // A second SetColumns appends, which makes three columns while rows 0 and 1 keep one text each.
  ASSERT_TRUE(list.SetColumns("Density,60;L,60"));
  list.AddRow({"Y", "7", "50"});
  const CColumnListData& data = list.Data();
  EXPECT_EQ(data.GetCellText(0, 0), "C");
  EXPECT_EQ(data.GetCellText(0, 2), "");
  EXPECT_EQ(data.GetCellText(2, 2), "50");
  EXPECT_EQ(data.GetCellText(5, 0), "");
  list.SetCellColors(0, 2, RGB(255, 0, 0), RGB(0, 0, 255)); // no cell: ignored
  list.resize(260, 150);
  list.show();
  QApplication::processEvents();
  const QImage shot = list.viewport()->grab().toImage();
  const QRect row = list.visualItemRect(list.topLevelItem(0));
  // Each column is 60 wide, so this lies well inside the third one. Blue here would mean that the
  // ignored colour call had taken effect.
  const int x = list.header()->sectionViewportPosition(2) + 30;
  EXPECT_EQ(shot.pixelColor(x, row.center().y()), list.palette().color(QPalette::Base));
  // The empty cells count as 0, which is less than 7, so Y ends last.
  list.Sort(1, TRUE);
  EXPECT_EQ(list.GetRowTexts(2)[0], "Y");
}

TEST(ColumnListCtrl, PaletteChangeTakesNewColours)
{
  CColumnListCtrl list;
  list.SetColumns("A,40");
  QPalette p = list.palette();
  p.setColor(QPalette::Text, QColor(10, 20, 30));
  p.setColor(QPalette::Base, QColor(40, 50, 60));
  // The cell added below has no colours of its own and must show the new defaults. The parts of
  // each colour differ, so swapped red and blue would be caught: RGB(10, 20, 30) is 0x1E140A, with
  // red in the low byte.
  list.setPalette(p);
  list.AddRow({"x"});
  COLORREF text = 0, back = 0;
  list.Data().GetCellColors(0, 0, FALSE, &text, &back);
  EXPECT_EQ(text, RGB(10, 20, 30));
  EXPECT_EQ(back, RGB(40, 50, 60));
}

// The list with a coloured cell, a selected row and a sort arrow, for a
// person to look at: written where ORVO_SHOT_DIR says.
TEST(ColumnListCtrl, Screenshots)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  std::filesystem::create_directories(dir);
  const int old = GetStringLanguage();
  const char* const names[3] = {"en", "zh_CN", "zh_TW"};
  const char* const columnTexts[3] = {"INK,80;Color,80;Density,80;L,60;a,60;b,60",
                                "墨水,80;颜色,80;浓度,80;L,60;a,60;b,60",
                                "墨水,80;顏色,80;濃度,80;L,60;a,60;b,60"};
  // The language number also picks the file name and the column texts, so all three must keep the
  // same order.
  for (int language = 0; language < 3; ++language)
  {
    SetStringLanguage(language);
    CColumnListCtrl list;
    list.SetColumns(columnTexts[language]);
    list.AddRow({"C", "Cyan", "100", "55", "-37", "-50"});
    list.AddRow({"M", "Magenta", "95", "48", "74", "-3"});
    list.AddRow({"Y", "Yellow", "12", "89", "-5", "93"});
    list.AddRow({"K", "Black", "9", "16", "0", "0"});
    // Row 1 is Magenta while the rows stand as they were added, so the colour is set before the
    // sort by Density, which gives K, Y, M, C.
    list.SetCellColors(1, 1, RGB(255, 255, 255), RGB(200, 0, 120));
    list.Sort(2, TRUE);
    list.resize(460, 140);
    list.show();
    list.topLevelItem(0)->setSelected(true);
    QApplication::processEvents();
    EXPECT_TRUE(list.grab().save(QString("%1/column_list_%2.png").arg(dir, names[language])));
  }
  SetStringLanguage(old);
}
