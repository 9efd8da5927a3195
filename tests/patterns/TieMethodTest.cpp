// The tie arrangement's method list, solid colours and .tie method files.
#include "patterns/TieArrange.h"
#include "patterns/TieMethod.h"
#include "platform/core/Profile.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks how tie methods are parsed, kept sorted by colour, normalised in angle, reflected in the
// dialog's control states and carried to and from .tie files. Tests build entries with Method and
// look at Colors where only order and acceptance matter. File tests either write a list and read
// it back, or write the ini text by hand with WriteText. Where a read may be refused, the list
// first holds colour 44, so that a list left alone can be told from one that was replaced.
TieLayoutMethod Method(int color, double angle = 45.0, int fromX = 0, int fromY = 0, int toX = 0, int toY = 0)
{
  return {color, angle, fromX, fromY, toX, toY};
}

std::vector<int> Colors(const CTieMethodList& list)
{
  std::vector<int> colors;
  for (const TieLayoutMethod& m : list.Methods())
    colors.push_back(m.nColorNo);
  return colors;
}

void WriteText(const std::string& path, const std::string& text)
{
  // Binary mode keeps the line ends as given. The unnamed stream closes at the end of the
  // statement, so the file is complete before the caller reads it.
  std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(TieSolidColorsTest, ParsesAndWritesTheNormalForm)
{
  // Zero and negative numbers drop out, so "5,0,9" gives 5,9. An empty field ends a comma list:
  // "4,,9" gives 4. Blanks alone separate numbers, but in "2,3 4" the 4 after the blank is lost.
  const struct
  {
    const char* text;
    const char* normal;
  } cases[] = {
    {"0 5 7", "5,7"}, {"4,,9", "4"},   {"3 4 2", "3,4,2"}, {"", ""},     {"3,4,2", "3,4,2"},
    {"7", "7"},       {"5,0,9", "5,9"}, {"-1 -2 6", "6"},  {"abc", ""}, {"2,3 4", "2,3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatSolidColors(ParseSolidColors(c.text)), c.normal) << c.text;
  const TIESOLIDCOLORS two = ParseSolidColors("0 5 7");
  EXPECT_EQ(two.n[0], 5);
  EXPECT_EQ(two.n[1], 7);
  // A slot without a colour holds -1, and the leading 0 takes no slot.
  EXPECT_EQ(two.n[2], -1);
}

TEST(TieMethodListTest, InsertsSortedOnceAndNormalisesAngles)
{
  CTieMethodList list;
  // Insert returns the index the method took, not the new count: 3 goes between 2 and 5 and gets
  // 1. A refusal returns -1.
  EXPECT_EQ(list.Insert(Method(2)), 0);
  EXPECT_EQ(list.Insert(Method(5)), 1);
  EXPECT_EQ(list.Insert(Method(3)), 1);
  EXPECT_EQ(list.Insert(Method(5, 10)), -1) << "a colour is listed once";
  EXPECT_EQ(list.Insert(Method(0)), -1);
  EXPECT_EQ(list.Insert(Method(-4)), -1);
  EXPECT_EQ(Colors(list), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(list[2].dAngle, 45.0) << "the refused copy changed nothing";

  // Whole turns are taken off until the angle lies in -180..180, and both ends are allowed: 540 -
  // 360 = 180, while -540 + 360 = -180. For 1e300 only the range is checked, as no text is given.
  const struct
  {
    double angle;
    const char* listed;
  } angles[] = {{270, "-90.00"}, {540, "180.00"}, {-200, "160.00"}, {315, "-45.00"}, {-540, "-180.00"},
                {1e300, nullptr}, {-721.5, "-1.50"}};
  for (const auto& a : angles)
  {
    const double n = NormalizeTieAngle(a.angle);
    EXPECT_GE(n, -180.0);
    EXPECT_LE(n, 180.0);
    if (a.listed)
    {
      EXPECT_NE(FormatTieMethodLine(Method(1, n)).find(a.listed), std::string::npos) << a.angle;
    }
  }
  // Colour 9 is not listed yet, so the angle alone causes these two refusals.
  EXPECT_EQ(list.Insert(Method(9, std::nan(""))), -1);
  EXPECT_EQ(list.Insert(Method(9, HUGE_VAL)), -1);
  EXPECT_EQ(FormatTieMethodLine(Method(12, 270, 1, 2, 30, 40)),
            "    12        270.00      (     1,     2)  =>  (    30,    40)");

  // Colours 2, 3 and 5 are listed, so 10 to 26 fill the list to 20. Colour 1 is still free, which
  // leaves the limit as the only reason to refuse it.
  for (int c = 10; list.GetCount() < TIE_MAX_METHODS; ++c)
    ASSERT_GE(list.Insert(Method(c)), 0);
  EXPECT_EQ(list.Insert(Method(1)), -1) << "a 21st method";
}

TEST(TieMethodListTest, ControlStatesFollowTheList)
{
  CTieArrangeDlg dlg;
  TIECONTROLSTATES s = dlg.GetControlStates();
  EXPECT_TRUE(s.bLoad && s.bAdd && s.bMethodEdits);
  EXPECT_FALSE(s.bReset || s.bSave || s.bRemove);

  dlg.m_method = Method(5, 270, 1, 2, 3, 4);
  ASSERT_EQ(dlg.AddMethod(), 0);
  EXPECT_EQ(dlg.m_method.nColorNo, 6) << "the next colour is edited";
  s = dlg.GetControlStates();
  EXPECT_FALSE(s.bLoad) << "Load only while the list is empty";
  EXPECT_TRUE(s.bReset && s.bSave && s.bRemove && s.bAdd);
  dlg.m_method.nColorNo = 5;
  EXPECT_FALSE(dlg.GetControlStates().bAdd) << "5 is listed";

  dlg.m_method.nColorNo = 10;
  // AddMethod moves the edited colour on by one, so colours 10 to 28 join 5 without a duplicate
  // that would end the test here.
  while (dlg.m_list.GetCount() < TIE_MAX_METHODS)
    ASSERT_GE(dlg.AddMethod(), 0) << "adding goes on with the next colour";
  s = dlg.GetControlStates();
  EXPECT_FALSE(s.bAdd || s.bMethodEdits) << "20 methods";

  // Removing the last line selects the new last line and gives back its values.
  dlg.m_nSelected = dlg.m_list.GetCount() - 1;
  // A copy, taken before RemoveSelected, because the list entry itself is gone afterwards.
  const TieLayoutMethod last = dlg.m_list[dlg.m_nSelected];
  dlg.RemoveSelected();
  EXPECT_EQ(dlg.m_method, last);
  EXPECT_EQ(dlg.m_nSelected, dlg.m_list.GetCount() - 1);
  s = dlg.GetControlStates();
  EXPECT_TRUE(s.bAdd && s.bMethodEdits);

  dlg.Reset();
  EXPECT_EQ(dlg.m_nSelected, -1);
  EXPECT_TRUE(dlg.GetControlStates().bLoad);
}

TEST(TieMethodFileTest, WriteThenReadGivesTheListBack)
{
  TempDir dir;
  const std::string path = dir.File("a.tie");
  CTieMethodList list;
  list.Insert(Method(7, 315, -3, 4, 100, 200));
  // The two int limits show that coordinates are not clipped. The angle has six decimals, as many
  // as the file keeps, so the exact comparison below can hold.
  list.Insert(Method(2, 12.345678, 2147483647, -2147483647 - 1, 5, 6));
  list.Insert(Method(30, -90.5, 0, 0, 0, 0));
  ASSERT_TRUE(list.WriteMethodFile(path));
  // Sections follow the sorted list, not the order of insertion: Method1 is colour 2 and Method2
  // is colour 7, whose 315 degrees became -45.
  EXPECT_EQ(GetPrivateProfileString("Method1", "Angle", "", path.c_str()), "12.345678");
  EXPECT_EQ(GetPrivateProfileString("Method2", "Angle", "", path.c_str()), "-45.000000");
  EXPECT_EQ(GetPrivateProfileInt("GENERAL", "TieMethod", 0, path.c_str()), 139u);

  CTieMethodList back;
  // Colour 44 has to be gone after the read: a file replaces the list and does not add to it.
  back.Insert(Method(44));
  ASSERT_TRUE(back.ReadMethodFile(path));
  EXPECT_EQ(back.Methods(), list.Methods());
}

// A save killed at any point leaves the old list or the new one: never old
// methods under the new count, never the new list cut short.
TEST(TieMethodFileTest, AKilledSaveLeavesTheOldOrTheNewList)
{
  TempDir dir;
  const std::string path = dir.File("killed.tie");
  CTieMethodList old, fresh;
  for (int c = 1; c <= 20; ++c)
  {
    // The two lists share no colour and no angle (1..20 against 31..50, c against -c), so a
    // mixture of both would show.
    old.Insert(Method(c, c, c, c, c, c));
    fresh.Insert(Method(c + 30, -c, 100 + c, 200 + c, 300 + c, 400 + c));
  }
  ASSERT_TRUE(old.WriteMethodFile(path));
  const std::string oldBytes = KilledSaveBytes(path);
  std::filesystem::remove(path);
  const KILLEDSAVES r = KillSavesAtRandom(path, oldBytes, [&] { fresh.WriteMethodFile(path); }, 300);
  // No broken file proves little if hardly any save was cut off, so more than 200 stopped ones are
  // required.
  EXPECT_GT(r.stopped, 200);
  EXPECT_EQ(r.broken, 0) << r.example;
}

TEST(TieMethodFileTest, ReadsWhatTheFileHolds)
{
  TempDir dir;
  const struct
  {
    const char* name;
    std::string text;
    std::vector<int> colors; // empty: the list stays as it was ({44})
    double firstAngle;
  } cases[] = {
    {"no mark", "[GENERAL]\nMethodCount=1\n[Method1]\nColorNo=3\n", {}, 0},
    {"wrong mark", "[GENERAL]\nTieMethod=138\nMethodCount=1\n[Method1]\nColorNo=3\n", {}, 0},
    {"defaults", "[GENERAL]\nTieMethod=139\nMethodCount=1\n[Method1]\n", {1}, 45.0},
    {"empty angle skips", "[GENERAL]\nTieMethod=139\nMethodCount=2\n[Method1]\nColorNo=3\nAngle=\n[Method2]\nColorNo=4\nangle=30\n",
     {4}, 30.0},
    {"colour 0 skips", "[GENERAL]\nTieMethod=139\nMethodCount=2\n[Method1]\nColorNo=0\n[Method2]\nColorNo=6\nAngle=315\n",
     {6}, -45.0},
    {"colour twice keeps the first",
     "[GENERAL]\nTieMethod=139\nMethodCount=2\n[Method1]\nColorNo=4\nAngle=10\n[Method2]\nColorNo=4\nAngle=20\n", {4}, 10.0},
    {"bad angles skip",
     "[GENERAL]\nTieMethod=139\nMethodCount=3\n[Method1]\nColorNo=2\nAngle=nan\n[Method2]\nColorNo=3\nAngle=1e999\n"
     "[Method3]\nColorNo=5\nAngle=1e300\n",
     {5}, std::fmod(1e300, 360.0) - 360.0},
  };
  for (const auto& c : cases)
  {
    const std::string path = dir.File(std::string(c.name) + ".tie");
    WriteText(path, c.text);
    CTieMethodList list;
    list.Insert(Method(44));
    list.ReadMethodFile(path);
    if (c.colors.empty())
    {
      EXPECT_EQ(Colors(list), std::vector<int>{44}) << c.name;
      continue;
    }
    EXPECT_EQ(Colors(list), c.colors) << c.name;
    if (!list.Methods().empty())
    {
      // The value in the table for 1e300, fmod less 360, lies between -360 and 0, so it is
      // normalised before the comparison.
      EXPECT_NEAR(list[0].dAngle, NormalizeTieAngle(c.firstAngle), 1e-9) << c.name;
    }
  }
}

TEST(TieMethodFileTest, ManySectionsAndHugeCounts)
{
  TempDir dir;
  // 25 sections with colours 25 down to 1: the first 20 distinct are 25..6.
  std::string text = "[GENERAL]\nTieMethod=139\nMethodCount=25\n";
  // Section 1 has colour 25 and section 20 has colour 6. The limit counts in section order, so
  // colours 5 to 1 are left out although they would sort first.
  for (int k = 1; k <= 25; ++k)
    text += "[Method" + std::to_string(k) + "]\nColorNo=" + std::to_string(26 - k) + "\n";
  WriteText(dir.File("many.tie"), text);
  CTieMethodList list;
  list.ReadMethodFile(dir.File("many.tie"));
  ASSERT_EQ(list.GetCount(), 20);
  EXPECT_EQ(list[0].nColorNo, 6);
  EXPECT_EQ(list[19].nColorNo, 25);

  // A count of 2147483647 over two sections: what follows them reads as
  // defaults (colour 1). Walking every section would not end within the
  // test's time limit.
  WriteText(dir.File("huge.tie"),
            "[GENERAL]\nTieMethod=139\nMethodCount=2147483647\n[Method1]\nColorNo=3\n[Method2]\nColorNo=8\n");
  list.ReadMethodFile(dir.File("huge.tie"));
  // The 20 colours of the file before are gone. Later absent sections would give colour 1 again,
  // which is refused as a duplicate.
  EXPECT_EQ(Colors(list), (std::vector<int>{1, 3, 8}));

  // Sections far apart under a huge count: only those present and the first
  // absent one are read, in ascending order, so the defaults' colour 1 takes
  // its place among them and the 20-method limit falls where a full walk
  // would put it. Each file must read in milliseconds.
  std::string nineteen = "[GENERAL]\nTieMethod=139\nMethodCount=2147483647\n[Method2147483646]\nColorNo=50\n";
  // Sections 1 to 19 take colours 2 to 20. Section 20 is the first absent one and adds colour 1 as
  // the twentieth method, so colour 50 of the far section finds the list full.
  for (int k = 1; k <= 19; ++k)
    nineteen += "[Method" + std::to_string(k) + "]\nColorNo=" + std::to_string(k + 1) + "\n";
  std::vector<int> twoToTwenty;
  for (int c = 1; c <= 20; ++c)
    twoToTwenty.push_back(c);
  const struct
  {
    const char* name;
    std::string text;
    std::vector<int> colors;
  } sparse[] = {
      {"far section", "[GENERAL]\nTieMethod=139\nMethodCount=2147483647\n[Method1]\nColorNo=3\n[Method2147483646]\n", {1, 3}},
      {"far section with a colour",
       "[GENERAL]\nTieMethod=139\nMethodCount=2147483647\n[Method5]\nColorNo=9\n[method2000000000]\nColorNo=7\n",
       {1, 7, 9}},
      {"beyond the count", "[GENERAL]\nTieMethod=139\nMethodCount=2\n[Method1]\nColorNo=3\n[Method3]\nColorNo=9\n", {1, 3}},
      {"absent fills the twentieth", nineteen, twoToTwenty},
  };
  // With a count of 2, section 2 is absent and gives colour 1, while section 3 lies beyond the
  // count and its colour 9 is ignored. The lower-case "method2000000000" is found as well, so case
  // does not matter in section names.
  for (const auto& c : sparse)
  {
    WriteText(dir.File("sparse.tie"), c.text);
    list.Clear();
    EXPECT_TRUE(list.ReadMethodFile(dir.File("sparse.tie"))) << c.name;
    EXPECT_EQ(Colors(list), c.colors) << c.name;
  }

  // Files above 1 MiB are not read.
  std::string big = "[GENERAL]\nTieMethod=139\nMethodCount=1\n[Method1]\nColorNo=3\n;" + std::string(1 << 20, 'x') + "\n";
  // The filling is one ini comment line behind a valid method, so the size alone makes the read
  // fail.
  WriteText(dir.File("big.tie"), big);
  list.Clear();
  list.Insert(Method(44));
  EXPECT_FALSE(list.ReadMethodFile(dir.File("big.tie")));
  EXPECT_EQ(Colors(list), std::vector<int>{44});
}
