// The manual ink colour model: curve points and ink tables from a paper and an
// ink colour, light inks, the order of re-derivation, the acceptance rules,
// and InkColorData.ini (exact text, the per-ink question, the section list,
// the key parser).
#include "color/ManualInkModel.h"
#include "platform/core/Profile.h"
#include "tests/support/TempDir.h"

#include "imaging/AppState.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Pick = CManualInkModel::PickResult;

// A model with the ink amounts of a 19-step colour data: k / 18.
void FillAmounts(CManualInkModel& m)
{
  for (auto& entry : m.m_adInkAmount)
    for (int k = 0; k < CManualInkModel::SAVED_ROWS; ++k)
      entry[k] = k / 18.0;
}

// Paper (90, 0, 0) and ink 1 picked at (50, 40, -20).
void PaperAndInk(CManualInkModel& m, double paperL = 90)
{
  m.m_astrInkNames[0] = "Cyan";
  FillAmounts(m);
  ASSERT_EQ(m.PickColor(0, paperL, 0, 0), Pick::Accepted);
  ASSERT_EQ(m.PickColor(1, 50, 40, -20), Pick::Accepted);
}

std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The tracer works in the application's screen scratch buffer.
class ManualInkModelTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
      AppState().AllocateScreenBuffer(8 * 1024 * 1024);
  }
};

TEST_F(ManualInkModelTest, ChromaLawsHaveTheirKnees)
{
  // f on steps (knee 5000/9999), g on amounts (knee 0.5).
  EXPECT_DOUBLE_EQ(CManualInkModel::ChromaOfStep(0), 0);
  EXPECT_NEAR(CManualInkModel::ChromaOfStep(194), 0.181078, 1e-6);
  EXPECT_NEAR(CManualInkModel::ChromaOfStep(4999), 0.9191928, 1e-7);
  EXPECT_NEAR(CManualInkModel::ChromaOfStep(5000), 0.9192848, 1e-7);
  EXPECT_NEAR(CManualInkModel::ChromaOfStep(9999), 1.0, 1e-12);
  EXPECT_NEAR(CManualInkModel::ChromaOfAmount(0.49), 0.91, 1e-12);
  EXPECT_NEAR(CManualInkModel::ChromaOfAmount(0.5), 0.9192388, 1e-7);
  EXPECT_NEAR(CManualInkModel::ChromaOfAmount(0.75), 0.9596194, 1e-7);
  EXPECT_NEAR(CManualInkModel::ChromaOfAmount(1.0), 1.0, 1e-12);
}

TEST_F(ManualInkModelTest, PointsFollowTheReferenceCurveAndTheTableFollowsG)
{
  CManualInkModel m;
  PaperAndInk(m);
  // {L, a, b} of points 0..9.
  const double expected[10][3] = {{90, 0, 0},           {86.4045, 7.2431, -3.6216}, {81.0112, 12.1513, -6.0756},
                                  {72.0225, 18.6631, -9.3315}, {64.382, 24.9612, -12.4806},
                                  {60.7865, 29.0657, -14.5328}, {56.7416, 33.6172, -16.8086},
                                  {53.1461, 37.1492, -18.5746}, {51.3483, 38.3602, -19.1801}, {50, 40, -20}};
  // The pick ends with the steps of Reset, which take L back from the
  // saved (whole-number) curve.
  for (int j = 0; j < 10; ++j)
  {
    SCOPED_TRACE(j);
    EXPECT_EQ(m.m_aPoints[1][j].L, 100 - m.m_aSavedCurve[1][j].y);
    EXPECT_NEAR(m.m_aSavedCurve[1][j].y, 100 - expected[j][0], 0.5);
    EXPECT_NEAR(m.m_aPoints[1][j].a, expected[j][1], 1e-4);
    EXPECT_NEAR(m.m_aPoints[1][j].b, expected[j][2], 1e-4);
  }
  EXPECT_EQ(m.m_aSavedCurve[1][1].x, 2);  // 1.94 %
  EXPECT_EQ(m.m_aSavedCurve[1][8].x, 75); // 74.61 %

  // Rows: a and b through g of the amount, L through the look-up: at amount 0
  // the curve's y 10 (255 - 25 = 230), at 1 its y 50 (255 - 127 = 128).
  for (int k : {0, 9, 18})
  {
    SCOPED_TRACE(k);
    const double v = k / 18.0;
    EXPECT_NEAR(m.m_aInkTable[1][k].a, 40 * CManualInkModel::ChromaOfAmount(v), 1e-9);
    EXPECT_NEAR(m.m_aInkTable[1][k].b, -20 * CManualInkModel::ChromaOfAmount(v), 1e-9);
  }
  EXPECT_DOUBLE_EQ(m.m_aInkTable[1][0].L, 230 * 100 / 255.0);
  EXPECT_DOUBLE_EQ(m.m_aInkTable[1][18].L, 128 * 100 / 255.0);
  for (int k = 1; k < 19; ++k)
    EXPECT_LE(m.m_aInkTable[1][k].L, m.m_aInkTable[1][k - 1].L) << k;
}

TEST_F(ManualInkModelTest, LookupTakesAPointBelowL4AsL0)
{
  CManualInkModel m;
  const POINT curve[] = {{0, 10}, {50, 60}, {100, 97}};
  std::copy(std::begin(curve), std::end(curve), m.m_curvePoints);
  m.m_nCurveCount = 3;
  ASSERT_EQ(m.BuildLightnessLut(), 0);
  EXPECT_EQ(m.m_lightLut[255], 0);
  EXPECT_EQ(m.m_lightLut[0], 230);
  m.m_curvePoints[2].y = 96;
  ASSERT_EQ(m.BuildLightnessLut(), 0);
  EXPECT_EQ(m.m_lightLut[255], 255 - 96 * 255 / 100);

  // A curve that cannot be traced keeps the look-up.
  m.m_curvePoints[1] = m.m_curvePoints[2] = m.m_curvePoints[0];
  EXPECT_EQ(m.BuildLightnessLut(), -1);
  EXPECT_EQ(m.m_lightLut[255], 255 - 96 * 255 / 100);
}

TEST_F(ManualInkModelTest, LightInkAtRatio0IsThePaperAndAt9999TheMainInk)
{
  CManualInkModel m;
  PaperAndInk(m);
  m.m_astrInkNames[1] = "LightCyan";
  ASSERT_EQ(m.MainInkCandidates(2), std::vector<int>{1});
  EXPECT_EQ(m.ApplyLightInk(2, 1, 10000), CManualInkModel::LightInkResult::RatioOutOfRange);
  EXPECT_EQ(m.ApplyLightInk(2, 1, -1), CManualInkModel::LightInkResult::RatioOutOfRange);
  EXPECT_EQ(m.ApplyLightInk(2, 0, 100), CManualInkModel::LightInkResult::NoMainInk);
  EXPECT_FALSE(m.m_abHasData[2]);

  ASSERT_EQ(m.ApplyLightInk(2, 1, 0), CManualInkModel::LightInkResult::Applied);
  EXPECT_FALSE(m.m_abFullInk[2]);
  EXPECT_EQ(m.m_anMainInk[2], 1);
  EXPECT_EQ(m.m_aPoints[2][9].a, 0);
  EXPECT_EQ(m.m_aPoints[2][9].b, 0);
  EXPECT_DOUBLE_EQ(m.m_aPoints[2][9].L, 230 * 100 / 255.0); // the paper's L in look-up steps

  ASSERT_EQ(m.ApplyLightInk(2, 1, 9999), CManualInkModel::LightInkResult::Applied);
  EXPECT_NEAR(m.m_aPoints[2][9].a, 40, 1e-9);
  EXPECT_NEAR(m.m_aPoints[2][9].b, -20, 1e-9);
  EXPECT_DOUBLE_EQ(m.m_aPoints[2][9].L, 128 * 100 / 255.0);
  EXPECT_EQ(m.MainInkCandidates(1), std::vector<int>{}); // a light ink is no main ink
}

TEST_F(ManualInkModelTest, NewPaperRebuildsFullInksThenLightInks)
{
  // Inks 1 and 3 full, ink 2 a light ink of ink 3 at half strength. After a
  // new paper the light ink must come from ink 3's curve on the new paper.
  CManualInkModel m;
  m.m_astrInkNames[0] = "Cyan";
  m.m_astrInkNames[1] = "LightMagenta";
  m.m_astrInkNames[2] = "Magenta";
  FillAmounts(m);
  ASSERT_EQ(m.PickColor(0, 80, 2, 3), Pick::Accepted);
  ASSERT_EQ(m.PickColor(1, 50, 40, -20), Pick::Accepted);
  ASSERT_EQ(m.PickColor(3, 45, 60, 10), Pick::Accepted);
  ASSERT_EQ(m.ApplyLightInk(2, 3, 5000), CManualInkModel::LightInkResult::Applied);
  const double before = m.m_aPoints[2][9].L;

  ASSERT_EQ(m.PickColor(0, 95, 2, 3), Pick::Accepted);
  for (int e = 0; e < 8; ++e)
    EXPECT_EQ(m.m_aPoints[e][0].L, 95) << e;
  EXPECT_NEAR(m.m_aPoints[1][4].L, 95 - 5.7 * 45 / 8.9, 1e-9); // ink 1 on the new paper
  CManualInkModel main = m;
  main.LoadPointsIntoCurve(3);
  ASSERT_EQ(main.BuildLightnessLut(), 0);
  EXPECT_DOUBLE_EQ(m.m_aPoints[2][9].L, main.m_lightLut[128] * 100 / 255.0);
  EXPECT_NE(m.m_aPoints[2][9].L, before);
}

TEST_F(ManualInkModelTest, EqualLightnessIsAcceptedBothWays)
{
  struct Case
  {
    int entry;
    double L;
    Pick expected;
  };
  const Case cases[] = {
    {1, 90, Pick::Accepted},            // ink as light as the paper
    {1, 90.5, Pick::InkLighterThanPaper},
    {0, 50, Pick::Accepted},            // paper as light as the ink
    {0, 49.5, Pick::PaperDarkerThanInk},
    {2, 95, Pick::InkLighterThanPaper}, // an ink without data stays without
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.L);
    CManualInkModel m;
    PaperAndInk(m);
    m.m_abFullInk[2] = false;
    const LabColor before = m.m_aPoints[1][9];
    const bool hadData = m.m_abHasData[c.entry], wasFull = m.m_abFullInk[c.entry];
    EXPECT_EQ(m.PickColor(c.entry, c.L, 1, 1), c.expected);
    if (c.expected != Pick::Accepted)
    {
      // Refused: the points, tables and flags stay.
      EXPECT_EQ(m.m_aPoints[1][9].L, before.L);
      EXPECT_EQ(m.m_aPoints[0][0].L, 90);
      EXPECT_EQ(m.m_abHasData[c.entry], hadData);
      EXPECT_EQ(m.m_abFullInk[c.entry], wasFull);
    }
  }
}

TEST_F(ManualInkModelTest, SliderPages)
{
  const int cases[][3] = {{95, 100, 90}, {96, 100, 91}, {4, 9, 0}, {5, 10, 0}, {6, 11, 1}, {91, 100, 86}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(CManualInkModel::PageDown(c[0]), c[1]) << c[0];
    EXPECT_EQ(CManualInkModel::PageUp(c[0]), c[2]) << c[0];
  }
}

TEST_F(ManualInkModelTest, CurvePointMovesTheInkLightness)
{
  CManualInkModel m;
  PaperAndInk(m);
  EXPECT_EQ(m.CurvePointMoved(1, 195, 40), -1);
  m.m_curvePoints[9].y = 100 - 30;
  ASSERT_EQ(m.CurvePointMoved(1, 9999, 30), 0);
  EXPECT_EQ(m.m_aPoints[1][9].L, 30);
  EXPECT_NEAR(m.m_aInkTable[1][18].L, 30, 0.5);
  EXPECT_NEAR(m.m_aInkTable[1][18].a, 40, 1e-9); // a and b stay
  m.ResetCurve(1);
  EXPECT_EQ(m.m_aPoints[1][9].L, 50);
  EXPECT_DOUBLE_EQ(m.m_aInkTable[1][18].L, 128 * 100 / 255.0);
}

TEST_F(ManualInkModelTest, SaveWritesTheSectionByteForByte)
{
  TempDir dir;
  CManualInkModel m;
  m.m_strFile = dir.File("InkColorData.ini");
  m.m_strPrinter = "Jet";
  // Paper L 80 is a whole step of the look-up (y 20 is level 204): the table
  // starts at the paper's L and falls, so nothing is asked. (At L 90 the
  // look-up's first level lies a little above the paper.)
  PaperAndInk(m, 80);
  int asked = 0;
  ASSERT_EQ(m.Save([&](const std::string&) { return ++asked, true; }), CManualInkModel::SaveResult::Written);
  EXPECT_EQ(asked, 0);

  std::string cyan;
  for (int j = 0; j < 19; ++j)
  {
    char point[64];
    const LabColor& c = m.m_aInkTable[1][j];
    std::snprintf(point, sizeof point, "%10.6f,%7.2f,%7.2f,%7.2f;", j / 18.0 * 100, c.L, c.a, c.b);
    cyan += point;
  }
  EXPECT_EQ(cyan.size(), 19u * 35);
  EXPECT_EQ(ReadText(m.m_strFile),
            "[Jet:  80.00,   0.00,   0.00]\r\nInk=Cyan\r\nPaper=  80.00,   0.00,   0.00\r\nCyan=" + cyan + "\r\n");

  // Loaded back into a fresh model, the table comes back to two decimals.
  CManualInkModel back;
  back.m_strFile = m.m_strFile;
  back.m_strPrinter = "Jet";
  back.m_astrInkNames[0] = "Cyan";
  ASSERT_EQ(back.ListSections(), std::vector<std::string>{"Jet:  80.00,   0.00,   0.00"});
  ASSERT_TRUE(back.LoadSection(back.ListSections()[0]));
  EXPECT_EQ(back.m_aPoints[0][0].L, 80);
  for (int j = 0; j < 19; ++j)
  {
    EXPECT_NEAR(back.m_adInkAmount[1][j], j / 18.0, 1e-8);
    EXPECT_NEAR(back.m_aInkTable[1][j].L, m.m_aInkTable[1][j].L, 0.005);
    EXPECT_NEAR(back.m_aInkTable[1][j].b, m.m_aInkTable[1][j].b, 0.005);
  }
}

TEST_F(ManualInkModelTest, SaveAsksOncePerSuspectInkAndNoWritesNothing)
{
  TempDir dir;
  CManualInkModel m;
  m.m_strFile = dir.File("InkColorData.ini");
  m.m_strPrinter = "Jet";
  PaperAndInk(m, 80);
  m.m_astrInkNames[1] = "Magenta";
  ASSERT_EQ(m.PickColor(2, 40, 50, 0), Pick::Accepted);
  m.m_aInkTable[1][5].L = m.m_aInkTable[1][4].L + 1; // one rising step
  m.m_aInkTable[1][7].L = 95;                        // and above the paper
  m.m_aInkTable[2][3].L = 91;                        // above the paper

  std::vector<std::string> asked;
  EXPECT_EQ(m.Save([&](const std::string& name) {
    asked.push_back(name);
    return name == "Cyan";
  }),
            CManualInkModel::SaveResult::Cancelled);
  EXPECT_EQ(asked, (std::vector<std::string>{"Cyan", "Magenta"}));
  EXPECT_FALSE(std::ifstream(m.m_strFile).good());

  asked.clear();
  EXPECT_EQ(m.Save([&](const std::string& name) { return asked.push_back(name), true; }),
            CManualInkModel::SaveResult::Written);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(std::ifstream(m.m_strFile).good());
}

TEST_F(ManualInkModelTest, OnlySevenNamesHaveEntries)
{
  // The owner's table has eight slots, the dialog seven inks: an eighth name
  // is neither listed, saved nor loaded (its entry would lie beyond the
  // tables).
  TempDir dir;
  CManualInkModel m;
  m.m_strFile = dir.File("InkColorData.ini");
  m.m_strPrinter = "Jet";
  FillAmounts(m);
  for (int s = 0; s < 8; ++s)
    m.m_astrInkNames[s] = "I" + std::to_string(s + 1);
  EXPECT_EQ(m.InkListNames().size(), 7u);
  EXPECT_EQ(CManualInkModel::EntryOfSlot(7), -1);
  ASSERT_EQ(m.PickColor(0, 90, 0, 0), Pick::Accepted);
  ASSERT_EQ(m.Save([](const std::string&) { return true; }), CManualInkModel::SaveResult::Written);
  const std::string section = m.SectionName();
  EXPECT_EQ(GetPrivateProfileString(section.c_str(), "Ink", "", m.m_strFile.c_str()), "I1,I2,I3,I4,I5,I6,I7");
  EXPECT_EQ(GetPrivateProfileString(section.c_str(), "I8", "-", m.m_strFile.c_str()), "-");

  WritePrivateProfileString(section.c_str(), "I8", "50,1,2,3;", m.m_strFile.c_str());
  ASSERT_TRUE(m.LoadSection(section));
}

TEST_F(ManualInkModelTest, LoadListsOnlyThisPrintersSections)
{
  TempDir dir;
  const std::string file = dir.File("InkColorData.ini");
  std::ofstream(file) << "[Jet:  90.00,   0.00,   0.00]\nPaper=90,1,2\n"
                         "[JetX:  80.00,   0.00,   0.00]\nPaper=80,0,0\n"
                         "[jet:  70.00,   0.00,   0.00]\nPaper=70,0,0\n"
                         "[Jet]\nPaper=60,0,0\n"
                         "[Jet:empty]\nInk=Cyan\n";
  CManualInkModel m;
  m.m_strFile = file;
  m.m_strPrinter = "Jet";
  EXPECT_EQ(m.ListSections(), (std::vector<std::string>{"Jet:  90.00,   0.00,   0.00", "Jet:empty"}));
  EXPECT_FALSE(m.LoadSection("Jet:empty"));
  EXPECT_EQ(m.m_aPoints[0][0].L, 0);
  m.m_strPrinter = "Other";
  EXPECT_TRUE(m.ListSections().empty());
}

TEST_F(ManualInkModelTest, KeyParsersTakeFieldsFollowedByASeparator)
{
  struct Case
  {
    const char* text;
    LabColor paper;
  };
  const Case papers[] = {
    {"  90.00,   1.50,  -2.25", {90, 1.5, -2.25}},
    {"77", {5, 6, 77}},       // no comma: all b
    {"80,9", {80, 6, 9}},     // the last field is b
    {"80,1,2,3", {80, 1, 3}}, // extra fields before the last are dropped
    {"x,y,z", {0, 0, 0}},
  };
  for (const Case& c : papers)
  {
    SCOPED_TRACE(c.text);
    LabColor paper{5, 6, 7};
    CManualInkModel::ParsePaper(c.text, paper);
    EXPECT_EQ(paper.L, c.paper.L);
    EXPECT_EQ(paper.a, c.paper.a);
    EXPECT_EQ(paper.b, c.paper.b);
  }

  double amounts[21] = {};
  LabColor table[21] = {};
  table[1].b = 42;
  // The last point lacks its ";": its amount, L and a count, its b does not.
  EXPECT_EQ(CManualInkModel::ParseInkKey(" 10.000000,  80.00,   5.00,  -5.00;50,60,7,8", amounts, table), 7);
  EXPECT_DOUBLE_EQ(amounts[0], 0.1);
  EXPECT_EQ(table[0].b, -5);
  EXPECT_DOUBLE_EQ(amounts[1], 0.5);
  EXPECT_EQ(table[1].L, 60);
  EXPECT_EQ(table[1].a, 7);
  EXPECT_EQ(table[1].b, 42);

  // At most twenty points.
  std::string many;
  for (int i = 0; i < 25; ++i)
    many += "1,2,3,4;";
  EXPECT_EQ(CManualInkModel::ParseInkKey(many, amounts, table), 80);
}
