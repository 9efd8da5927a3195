// The screen's parameters: constructor and empty-profile defaults, the
// profile round trip, the correction table keys, the validation messages
// in their order, and the generation states (ready, blocked, allowed).
#include "halftone/Screening.h"
#include "platform/core/Profile.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// File-level because Collect, a plain function, has no object to reach. SetUp empties it, so a
// test starts with no texts from the one before.
std::vector<std::string> g_messages;

void Collect(const char* text)
{
  g_messages.emplace_back(text);
}

// Gives each test its own profile file in a temporary folder and routes the screening's messages
// into g_messages. The profile path and the message handler are process-wide, so TearDown puts
// both back.
class ScreeningSettingsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Nothing has written Orvo.ini yet, so a test that loads before it saves sees the
    // empty-profile defaults.
    SetProfilePath(m_dir.File("Orvo.ini"));
    g_messages.clear();
    // The call returns the handler it replaces, which TearDown needs.
    m_oldHandler = CScreening::SetMessageHandler(Collect);
  }
  void TearDown() override
  {
    CScreening::SetMessageHandler(m_oldHandler);
    // Runs before m_dir is destroyed, so the profile path doesn't outlive its folder.
    SetProfilePath("");
  }
  TempDir m_dir;
  CScreening::MessageHandler m_oldHandler = nullptr;
};

// The two sets of defaults differ on purpose here: the ruling is 40 after construction but 50 from
// an empty profile, the smaller sand size 10 against 20, and automatic reverse 0 against 1.
// Changing one set must not pull the other along.
TEST_F(ScreeningSettingsTest, ConstructorAndEmptyProfileGiveTheirOwnDefaults)
{
  CScreening s;
  EXPECT_EQ(s.m_bAutoReverse, 0);
  EXPECT_DOUBLE_EQ(s.m_dAngle, 45.0);
  EXPECT_DOUBLE_EQ(s.m_dLpi, 40.0);
  EXPECT_EQ(s.m_nDpiIn, 300);
  EXPECT_EQ(s.m_nDpiOut, 600);
  EXPECT_EQ(s.m_nSandSizeMax, 20);
  EXPECT_EQ(s.m_nSandSizeMin, 10);
  EXPECT_EQ(s.m_nMethod, CScreening::METHOD_STANDARD);
  EXPECT_EQ(s.m_nDotShape, 0);
  EXPECT_EQ(s.m_bMatrixReady, 0);
  EXPECT_EQ(s.m_bRegenerate, 1);
  // The level table starts as the identity, so a level maps to itself.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(s.m_abLevel[i], i);

  // Cleared first, since the constructor leaves it at 1; the check at the end then shows that
  // LoadSettings itself sets it.
  s.m_bRegenerate = 0;
  s.LoadSettings();
  EXPECT_EQ(s.m_bAutoReverse, 1);
  EXPECT_DOUBLE_EQ(s.m_dAngle, 45.0);
  EXPECT_DOUBLE_EQ(s.m_dLpi, 50.0);
  EXPECT_EQ(s.m_nDpiOut, 600);
  EXPECT_EQ(s.m_nSandSizeMax, 20);
  EXPECT_EQ(s.m_nSandSizeMin, 20);
  EXPECT_EQ(s.m_nMethod, 1);
  EXPECT_DOUBLE_EQ(s.m_dRatioX, 1.0);
  EXPECT_DOUBLE_EQ(s.m_dRatioY, 1.0);
  EXPECT_EQ(s.m_nDotShape, 0);
  EXPECT_TRUE(s.m_strPatternFile.empty());
  EXPECT_EQ(s.m_bRegenerate, 1);
}

TEST_F(ScreeningSettingsTest, SettingsRoundTripWithSixDecimalTexts)
{
  CScreening s;
  // Nearly every value differs from both sets of defaults, so a key that was not saved or not read
  // shows up in t.
  s.m_bAutoReverse = 0;
  s.m_dAngle = 15.5;
  s.m_dLpi = 65.0;
  s.m_strPatternFile = "pat tern.bmp";
  s.m_nDpiOut = 1200;
  s.m_nSandSizeMax = 30;
  s.m_nSandSizeMin = 3;
  s.m_nMethod = 4;
  s.m_dRatioX = 0.5;
  s.m_dRatioY = 2.25;
  s.m_nDotShape = 1;
  s.SaveSettings();
  EXPECT_EQ(GetProfileString("Screening", "angle", ""), "15.500000");
  EXPECT_EQ(GetProfileString("Screening", "lpi", ""), "65.000000");

  // Replaces the saved name with a padded one: loading trims the blanks at both ends but keeps the
  // one inside the name.
  WriteProfileString("Screening", "patternFile", "  pat tern.bmp  ");
  CScreening t;
  t.LoadSettings();
  EXPECT_EQ(t.m_bAutoReverse, 0);
  EXPECT_DOUBLE_EQ(t.m_dAngle, 15.5);
  EXPECT_DOUBLE_EQ(t.m_dLpi, 65.0);
  EXPECT_EQ(t.m_strPatternFile, "pat tern.bmp");
  EXPECT_EQ(t.m_nDpiOut, 1200);
  EXPECT_EQ(t.m_nSandSizeMax, 30);
  EXPECT_EQ(t.m_nSandSizeMin, 3);
  EXPECT_EQ(t.m_nMethod, 4);
  EXPECT_DOUBLE_EQ(t.m_dRatioX, 0.5);
  EXPECT_DOUBLE_EQ(t.m_dRatioY, 2.25);
  EXPECT_EQ(t.m_nDotShape, 1);

  // A text that is no number reads as 0 and is refused where a range applies.
  WriteProfileString("Screening", "angle", "steep");
  t.LoadSettings();
  // The angle was 15.5 before this load, so the 0 comes from the unreadable text and not from a
  // value left alone.
  EXPECT_DOUBLE_EQ(t.m_dAngle, 0.0);
}

// The desktop's decimal comma (the GUI takes its locale at start-up) reaches
// neither the texts written nor their reading: a profile written there reads
// the same anywhere, and one written elsewhere reads the same there.
TEST_F(ScreeningSettingsTest, SettingsUnderACommaLocaleStayInTheCLocalesForm)
{
  // Declared before the save and the load so that both run under it.
  CCommaLocale comma;
  REQUIRE_COMMA_LOCALE(comma);
  CScreening s;
  // The values have fractions because whole numbers would hide a fault: a reader expecting a comma
  // would stop at the point and turn 7.500000 into 7.
  s.m_dAngle = 7.5;
  s.m_dLpi = 65.25;
  s.m_dRatioX = 0.5;
  s.m_dRatioY = 2.25;
  s.SaveSettings();
  EXPECT_EQ(GetProfileString("Screening", "angle", ""), "7.500000");
  EXPECT_EQ(GetProfileString("Screening", "lpi", ""), "65.250000");
  EXPECT_EQ(GetProfileString("Screening", "ratioX", ""), "0.500000");
  EXPECT_EQ(GetProfileString("Screening", "ratioY", ""), "2.250000");

  CScreening t;
  t.LoadSettings();
  EXPECT_DOUBLE_EQ(t.m_dAngle, 7.5);
  EXPECT_DOUBLE_EQ(t.m_dLpi, 65.25);
  EXPECT_DOUBLE_EQ(t.m_dRatioX, 0.5);
  EXPECT_DOUBLE_EQ(t.m_dRatioY, 2.25);
}

TEST_F(ScreeningSettingsTest, CorrectionTableKeysAndIdentityDefault)
{
  EXPECT_EQ(ScreenCorrectionKey(0), "Correct0");
  EXPECT_EQ(ScreenCorrectionKey(5), "Correct5");
  EXPECT_EQ(ScreenCorrectionKey(50), "Correct50");
  EXPECT_EQ(ScreenCorrectionKey(100), "Correct100");

  const int inputs[] = {0, 5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100};
  // Outputs start at -1, which no input equals, so a match after reading proves that a missing key
  // gives the input back.
  std::vector<SCREENCORRECTPOINT> points;
  for (int in : inputs)
    points.push_back({in, -1});
  ReadScreenCorrection(points.data(), static_cast<int>(points.size()));
  for (const SCREENCORRECTPOINT& p : points)
    EXPECT_EQ(p.nOutput, p.nInput);

  // Index 6 is the point with input 40, hence the key Correct40 below. Passing its address with a
  // count of 1 writes that point alone.
  points[6].nOutput = 47;
  WriteScreenCorrection(&points[6], 1);
  EXPECT_EQ(GetProfileInt("Screening", "Correct40", 0), 47u);
  // Overwritten so that the 47 can only come back from the profile.
  points[6].nOutput = 0;
  ReadScreenCorrection(points.data(), static_cast<int>(points.size()));
  EXPECT_EQ(points[6].nOutput, 47);
}

// One row of the validation table: the settings to try and the single message expected.
struct VALIDATECASE
{
  const char* what;
  int method;
  int dpi;
  double angle;
  double lpi;
  int sandMax, sandMin;
  int reverse;
  const char* pattern;
  double ratio;
  const char* message; // nullptr: passes
};

TEST_F(ScreeningSettingsTest, ValidationTable)
{
  // Messages are compared whole, so the tab here and the trailing blanks in the angle text count.
  const char* kRes = "Invalid\tDPI or LPI Resolution";
  const char* kAngle = "Invalid angle     ";
  // The cell is the output dpi divided by the ruling, times 0.707 near 45 degrees: 600 / 10 gives
  // 60, and 60 * 0.707 about 42. Limits depend on the angle and method, so a cell of 4 passes at
  // 45 degrees and fails at 30. Rows with two bad values fix which check comes first.
  const VALIDATECASE cases[] = {
    {"defaults pass", 1, 600, 45.0, 50.0, 20, 20, 0, "", 1.0, nullptr},
    {"dpi 49", 1, 49, 45.0, 50.0, 20, 20, 0, "", 1.0, kRes},
    {"dpi 5001", 1, 5001, 45.0, 50.0, 20, 20, 0, "", 1.0, kRes},
    {"dpi first, then angle", 1, 49, 90.0, 50.0, 20, 20, 0, "", 1.0, kRes},
    {"angle 85", 1, 600, 85.0, 50.0, 20, 20, 0, "", 1.0, nullptr},
    {"angle 0", 1, 600, 0.0, 50.0, 20, 20, 0, "", 1.0, nullptr},
    {"angle 85.000001", 1, 600, 85.000001, 50.0, 20, 20, 0, "", 1.0, kAngle},
    {"angle -0.1", 1, 600, -0.1, 50.0, 20, 20, 0, "", 1.0, kAngle},
    {"ruling 5", 1, 600, 45.0, 5.0, 20, 20, 0, "", 1.0, kRes},
    {"ruling 300", 1, 600, 45.0, 300.0, 20, 20, 0, "", 1.0, kRes},
    {"45 deg cell 42", 1, 600, 45.0, 10.0, 20, 20, 0, "", 1.0, nullptr},
    {"45 deg cell 4 passes", 1, 600, 45.0, 100.0, 20, 20, 0, "", 1.0, nullptr},
    {"45 deg cell 3 fails", 1, 600, 45.0, 150.0, 20, 20, 0, "", 1.0, kRes},
    {"44.995 uses the 0.707 cell", 1, 600, 44.995, 10.0, 20, 20, 0, "", 1.0, nullptr},
    {"44.98 uses the plain cell 60", 1, 600, 44.98, 10.0, 20, 20, 0, "", 1.0, nullptr},
    {"plain cell 4 fails", 1, 600, 30.0, 150.0, 20, 20, 0, "", 1.0, kRes},
    {"45 deg cell 58 fails", 1, 5000, 45.0, 60.0, 20, 20, 0, "", 1.0, kRes},
    {"plain cell 81 fails", 1, 5000, 30.0, 61.5, 20, 20, 0, "", 1.0, kRes},
    {"N series cell 25", 2, 600, 45.0, 24.0, 20, 20, 0, "", 1.0, nullptr},
    {"N series cell 26", 2, 600, 45.0, 23.0, 20, 20, 0, "", 1.0, kRes},
    {"sand 10..20 swapped", 0, 600, 45.0, 1.0, 10, 20, 0, "", 1.0, "Invalid\tSand Size"},
    {"sand 1 and 200", 0, 600, 45.0, 1.0, 200, 1, 0, "", 1.0, nullptr},
    {"sand 201", 0, 600, 45.0, 1.0, 201, 1, 0, "", 1.0, "Invalid\tSand Size"},
    {"sand min 0", 0, 600, 45.0, 1.0, 20, 0, 0, "", 1.0, "Invalid\tSand Size"},
    {"bee nest reversed", 3, 600, 0.0, 60.0, 20, 20, 1, "", 1.0, "BeeNest can't be Reverse"},
    {"bee nest: ruling before reverse", 3, 600, 0.0, 5.0, 20, 20, 1, "", 1.0, kRes},
    {"bee nest plain", 3, 600, 0.0, 60.0, 20, 20, 0, "", 1.0, nullptr},
    {"pattern ratio 0.2", 4, 600, 45.0, 50.0, 20, 20, 0, "p.bmp", 0.2, nullptr},
    {"pattern ratio 0.19", 4, 600, 45.0, 50.0, 20, 20, 0, "p.bmp", 0.19, "Scale Ratio Invalid"},
    {"pattern ratio 5.01", 4, 600, 45.0, 50.0, 20, 20, 0, "p.bmp", 5.01, "Scale Ratio Invalid"},
    {"pattern path before ratio", 4, 600, 45.0, 50.0, 20, 20, 0, "", 0.1, "Invalid\tPattern File"},
  };
  for (const VALIDATECASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A fresh object per row, so nothing carries over from the previous one.
    CScreening s;
    s.m_nMethod = c.method;
    s.m_nDpiOut = c.dpi;
    s.m_dAngle = c.angle;
    s.m_dLpi = c.lpi;
    s.m_nSandSizeMax = c.sandMax;
    s.m_nSandSizeMin = c.sandMin;
    s.m_bAutoReverse = c.reverse;
    s.m_strPatternFile = c.pattern;
    s.m_dRatioX = c.ratio;
    // Kept in range so that the horizontal ratio alone decides the ratio rows.
    s.m_dRatioY = 1.0;
    g_messages.clear();
    const int ok = s.Validate();
    if (c.message)
    {
      EXPECT_EQ(ok, 0);
      // Stops the test here if the count is wrong, before the element is read.
      ASSERT_EQ(g_messages.size(), 1u);
      EXPECT_EQ(g_messages[0], c.message);
    }
    else
    {
      EXPECT_EQ(ok, 1);
      EXPECT_TRUE(g_messages.empty());
    }
  }
  CScreening unknown;
  // An unknown method is refused silently, so a caller can't count on a message with every 0.
  unknown.m_nMethod = 7;
  g_messages.clear();
  EXPECT_EQ(unknown.Validate(), 0);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(ScreeningSettingsTest, FailedGenerationBlocksUntilAllowedAgain)
{
  CScreening s;
  s.m_dAngle = 0.0;
  s.m_dLpi = 50.0;
  s.m_nDpiOut = 20; // refused
  // The refusal reports once and clears m_bRegenerate, which keeps later calls from repeating the
  // message.
  s.Generate(0);
  EXPECT_EQ(s.m_bMatrixReady, 0);
  EXPECT_EQ(s.m_bRegenerate, 0);
  ASSERT_EQ(g_messages.size(), 1u);

  // Valid settings alone don't lift the block; the flag has to be set again.
  s.m_nDpiOut = 600;
  s.Generate(0); // blocked: nothing happens, no message
  EXPECT_EQ(s.m_bMatrixReady, 0);
  EXPECT_EQ(g_messages.size(), 1u);

  s.m_bRegenerate = 1;
  s.Generate(0);
  EXPECT_EQ(s.m_bMatrixReady, 1);
  // Success leaves the flag set, so only a failure blocks.
  EXPECT_EQ(s.m_bRegenerate, 1);
  EXPECT_FALSE(s.HasRotatedTile());

  // Settings loaded on a ready screening keep the old matrix until the
  // next generation.
  s.LoadSettings();
  EXPECT_EQ(s.m_bMatrixReady, 1);
  // The width belongs to the matrix made at 0 degrees, although the load has just set the angle to
  // 45.
  EXPECT_EQ(s.m_nMatrixWidth, 39);
  s.FreeMatrix();
  EXPECT_EQ(s.m_bMatrixReady, 0);
  EXPECT_EQ(s.m_nMatrixWidth, 0);
}

} // namespace
