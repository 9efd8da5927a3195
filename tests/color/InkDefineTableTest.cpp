/*
 * Checks how an ink definition text becomes a table of inks. Each case writes a small file, loads
 * it, and reads back the entries, the separate list of kind 1 inks and the lookup by id, which
 * searches kind 1 only. A file has to begin with a fixed title line; after it, rows count only
 * between an opening and a closing marker. Refused files are reported through a message handler
 * shared by all tables, so the fixture swaps in a recorder and puts the old handler back
 * afterwards.
 */
#include "color/InkDefineTable.h"

#include "tests/support/TempDir.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Given as byte escapes so that the encoding of this source cannot alter them; the loader compares
// the raw bytes at the very start of the file.
const std::string kTitle = "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE";

std::vector<std::string> g_tableMessages;
// The handler receives only the text and no pointer to the fixture, so the messages are collected
// at file scope and cleared in SetUp.
void RecordMessage(const char* text) { g_tableMessages.emplace_back(text); }

class InkDefineTableTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_tableMessages.clear();
    m_old = CInkDefineTable::SetMessageHandler(RecordMessage);
  }
  // The handler is static and would otherwise stay installed for whatever runs next.
  void TearDown() override { CInkDefineTable::SetMessageHandler(m_old); }

  // Writes the text as the definition file and loads it into m_table.
  BOOL LoadText(const std::string& text)
  {
    // The temporary stream is closed at the end of this statement, so Load sees the complete file.
    // Binary mode keeps the line ends as the case wrote them.
    std::ofstream(m_dir.File("InkDefine.dat"), std::ios::binary) << text;
    return m_table.Load(m_dir.File("InkDefine.dat"));
  }

  TempDir m_dir;
  CInkDefineTable m_table;
  CInkDefineTable::MessageHandler m_old = nullptr;
};

TEST_F(InkDefineTableTest, WorkedExample)
{
  ASSERT_TRUE(LoadText(kTitle + "\r\n; process inks\r\n[DEFINE]\r\nCyan 1 1 55 -37 -50\r\nSpot7\t40\t2\r\n[/OPTION]\r\n"));
  ASSERT_EQ(m_table.GetInkCount(), 2);
  const InkDefineEntry& cyan = m_table.GetInks()[0];
  EXPECT_STREQ(cyan.szName, "Cyan");
  EXPECT_EQ(cyan.nId, 1);
  EXPECT_EQ(cyan.nKind, 1);
  // 55 * 2.55 = 140.25 is cut to 140; the other two are shifted by 128, so -37 gives 91 and -50
  // gives 78.
  EXPECT_EQ(cyan.L, 140);
  EXPECT_EQ(cyan.a, 91);
  EXPECT_EQ(cyan.b, 78);
  const InkDefineEntry& spot = m_table.GetInks()[1];
  EXPECT_STREQ(spot.szName, "Spot7");
  EXPECT_EQ(spot.nId, 40);
  EXPECT_EQ(spot.nKind, 2);
  EXPECT_EQ(spot.L + spot.a + spot.b, 0);
  ASSERT_EQ(m_table.GetKind1Count(), 1);
  EXPECT_STREQ(m_table.GetKind1Inks()[0].szName, "Cyan");
  EXPECT_STREQ(m_table.FindInkName(1), "Cyan");
  // Spot7 is in the full list, but it is kind 2 and the lookup does not see it.
  EXPECT_EQ(m_table.FindInkName(40), nullptr);
  EXPECT_TRUE(g_tableMessages.empty());
}

TEST_F(InkDefineTableTest, ColourBytes)
{
  struct Case
  {
    const char* row;
    // L is cut, not rounded: 50 * 2.55 gives 127. For 100 the result is 254, because 2.55 is
    // slightly too small as a double and the product stays just under 255. The other two wrap in a
    // byte: 200 + 128 = 328 becomes 72, and -200 + 128 = -72 becomes 184.
    int L, a, b;
  } cases[] = {
    {"Red 12 1 100 0 0", 254, 128, 128},
    {"Red 12 1 50 -20 30", 127, 108, 158},
    {"Red 12 1 20 0 0", 51, 128, 128},
    {"Red 12 1 50.5 1x 2", 127, 129, 130}, // read the way atoi reads
    {"Red 12 1 0 -128 127", 0, 0, 255},
    {"Red 12 1 0 200 -200", 0, 72, 184},  // modulo 256
    {"Red 12 1 40", 102, 0, 0},           // missing a and b store 0
  };
  std::string text = kTitle + "\n[DEFINE]\n";
  for (const Case& c : cases)
    text += std::string(c.row) + "\n";
  ASSERT_TRUE(LoadText(text + "[/OPTION]\n"));
  // One entry per row, in file order, is what lets the loop below pair entry i with case i.
  ASSERT_EQ(m_table.GetInkCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(cases[i].row);
    EXPECT_EQ(m_table.GetInks()[i].L, cases[i].L);
    EXPECT_EQ(m_table.GetInks()[i].a, cases[i].a);
    EXPECT_EQ(m_table.GetInks()[i].b, cases[i].b);
  }
}

TEST_F(InkDefineTableTest, BlocksMarkersAndComments)
{
  // Markers match in any case and a block may occur more than once. Rows outside a block are
  // skipped, which drops Before and Between, and NotRead too because its marker does not match.
  // The last block is never closed and its row has no line end, yet both count.
  std::string text = kTitle + "\n"
                     "Before 1 1 0 0 0\n"
                     "[define]\n"
                     "A 1 1 ; comment after a row\n"
                     "B 2 1\n"
                     "Two 3\n"                   // fewer than three tokens: dropped
                     "[/option]\t\t; closes\n"    // comment and trailing tabs removed
                     "Between 4 1\n"
                     "[DEFINE] \n"                // a trailing space keeps it from opening
                     "NotRead 5 1\n"
                     "[DEFINE]\n[/OPTION]\n"      // an empty block
                     "[Define]\n"
                     "a 6 1\n"
                     "A 1 2\n"
                     "Last 7 1";                  // no line end
  ASSERT_TRUE(LoadText(text));
  std::vector<std::string> names;
  for (int i = 0; i < m_table.GetInkCount(); ++i)
    names.emplace_back(m_table.GetInks()[i].szName);
  // Repeated names are kept, and names that differ only in case stay distinct.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a", "A", "Last"}));
  // Five entries, but the second "A" is kind 2.
  EXPECT_EQ(m_table.GetKind1Count(), 4);
  EXPECT_STREQ(m_table.FindInkName(1), "A");
  EXPECT_STREQ(m_table.FindInkName(7), "Last");
  EXPECT_EQ(m_table.FindInkName(4), nullptr);
}

TEST_F(InkDefineTableTest, DuplicateIdFindsFirst)
{
  ASSERT_TRUE(LoadText(kTitle + "\n[DEFINE]\nGrey 30 2\nFirst 9 1\nSecond 9 1\n[/OPTION]\n"));
  EXPECT_STREQ(m_table.FindInkName(9), "First");
  EXPECT_EQ(m_table.FindInkName(30), nullptr);
}

TEST_F(InkDefineTableTest, RefusedFiles)
{
  // The title has to be whole and start at the first byte, so a byte-order mark before it, another
  // text, an empty file and a shortened title are all refused.
  const std::string bad[] = {
    "\xEF\xBB\xBF" + kTitle + "\n[DEFINE]\nC 1 1\n[/OPTION]\n", // byte-order mark
    "Ink definitions\n[DEFINE]\nC 1 1\n[/OPTION]\n",
    "",
    kTitle.substr(0, 10) + "\n",
  };
  for (const std::string& text : bad)
  {
    g_tableMessages.clear();
    CInkDefineTable table;
    std::ofstream(m_dir.File("bad.dat"), std::ios::binary) << text;
    EXPECT_FALSE(table.Load(m_dir.File("bad.dat")));
    // Exactly one message for each refused file; a missing file, below, gives the same one.
    EXPECT_EQ(g_tableMessages, std::vector<std::string>{"Invalidate InkDefinition file!"});
  }
  g_tableMessages.clear();
  EXPECT_FALSE(m_table.Load(m_dir.File("missing.dat")));
  EXPECT_EQ(g_tableMessages, std::vector<std::string>{"Invalidate InkDefinition file!"});
}

TEST_F(InkDefineTableTest, NoBlockLoadsEmpty)
{
  // The title alone makes the file acceptable, so success does not promise any inks.
  ASSERT_TRUE(LoadText(kTitle + "\nC 1 1\n"));
  EXPECT_EQ(m_table.GetInkCount(), 0);
  EXPECT_EQ(m_table.FindInkName(1), nullptr);
}

TEST_F(InkDefineTableTest, LimitsKeepTheFirstHundredAndCutNames)
{
  std::string text = kTitle + "\n[DEFINE]\n";
  for (int i = 0; i < 150; ++i)
    text += "Ink" + std::to_string(i) + " " + std::to_string(i) + " 1 50 0 0\n";
  // This row is past the limit of 100 and is dropped like Ink100 to Ink149, so cutting the name
  // needs the second table below.
  text += "ANameLongerThanTwelve 500 1\n[/OPTION]\n";
  ASSERT_TRUE(LoadText(text));
  EXPECT_EQ(m_table.GetInkCount(), CInkDefineTable::MAX_INKS);
  EXPECT_EQ(m_table.GetKind1Count(), CInkDefineTable::MAX_INKS);
  EXPECT_STREQ(m_table.FindInkName(99), "Ink99");
  EXPECT_EQ(m_table.FindInkName(100), nullptr);

  CInkDefineTable names;
  std::ofstream(m_dir.File("n.dat"), std::ios::binary)
    << kTitle << "\n[DEFINE]\nANameLongerThanTwelve 5 1\n[/OPTION]\n";
  ASSERT_TRUE(names.Load(m_dir.File("n.dat")));
  // Twelve characters are kept.
  EXPECT_STREQ(names.FindInkName(5), "ANameLongerT");
}

TEST_F(InkDefineTableTest, ShippedFileLoads)
{
  CInkDefineTable table;
  ASSERT_TRUE(table.Load(ShippedResource("InkDefine.dat")));
  // Images that carry no ink list print with the four process inks 1 to 4.
  for (int id = 1; id <= 4; ++id)
    EXPECT_NE(table.FindInkName(id), nullptr) << id;
  EXPECT_STREQ(table.FindInkName(1), "C");
  EXPECT_STREQ(table.FindInkName(4), "K");
}

} // namespace
