// Page Setup's values without its window: the profile's defaults in the
// display unit, the truncation to hundredths, the width limit and writing.
#include "jobs/PaperSettingsRules.h"

#include "jobs/JobSettings.h"
#include "tests/jobs/JobTestSupport.h"

namespace {

using PaperSettingsRulesTest = JobTest;

TEST_F(PaperSettingsRulesTest, AnEmptyProfileShowsTheDefaultsInTheDisplayUnit)
{
  struct Case
  {
    int units;
    double width, margin, overlap, bar;
  };
  // The defaults are centimetres, converted and then cut to hundredths: 164 / 2.54 = 64.566 shows
  // as 64.56 and 8 / 2.54 = 3.149 as 3.14. Unit 0 shows centimetres.
  const Case cases[] = {{CM, 164, 1, 5, 8}, {MM, 1640, 10, 50, 80}, {INCH, 64.56, 0.39, 1.96, 3.14}, {0, 164, 1, 5, 8}};
  for (const Case& c : cases)
  {
    const PAPERSETTINGS s = ReadPaperSettings(c.units);
    EXPECT_DOUBLE_EQ(s.dMediaWidth, c.width) << c.units;
    EXPECT_DOUBLE_EQ(s.dLeftMargin, c.margin);
    EXPECT_DOUBLE_EQ(s.dRightMargin, c.margin);
    EXPECT_DOUBLE_EQ(s.dOverlap, c.overlap);
    EXPECT_DOUBLE_EQ(s.dTestBarWidth, c.bar);
    EXPECT_DOUBLE_EQ(s.dTestBarDis, c.bar);
    EXPECT_EQ(s.nTestBarColor, 100);
    EXPECT_EQ(s.nTestBarPos, 0);
    EXPECT_FALSE(s.bMirror);
    EXPECT_DOUBLE_EQ(s.dImageLeft + s.dImageRight + s.dImageTop + s.dImageBottom, 0);
  }
}

TEST_F(PaperSettingsRulesTest, StoredLengthsAreTruncatedToHundredthsNotRounded)
{
  // Flag 2 stands for centimetres, the unit asked for below, so the cut is the only change made to
  // these lengths.
  WriteProfileString("PrintSetting", "MetricFlag", "2");
  WriteProfileString("PrintSetting", "MediaLeftMargin", "1.009");
  WriteProfileString("PrintSetting", "MediaRightMargin", "0.29");
  WriteProfileString("PrintSetting", "ImageTopMargin", "-0.505");
  const PAPERSETTINGS s = ReadPaperSettings(CM);
  EXPECT_DOUBLE_EQ(s.dLeftMargin, 1.00);
  // 0.29 is 28.999999999999996 hundredths in doubles: still 0.29.
  EXPECT_DOUBLE_EQ(s.dRightMargin, 0.29);
  // The cut goes toward zero, so -0.505 becomes -0.50 and not -0.51.
  EXPECT_DOUBLE_EQ(s.dImageTop, -0.50);
}

TEST_F(PaperSettingsRulesTest, TheWidthLimitIs4500Millimetres)
{
  EXPECT_FALSE(PaperWidthTooLarge(4500, MM));
  EXPECT_TRUE(PaperWidthTooLarge(4500.01, MM));
  EXPECT_FALSE(PaperWidthTooLarge(450, CM));
  EXPECT_TRUE(PaperWidthTooLarge(450.01, CM));
  // In inches the limit is 4500 / 25.4 = 177.165, which lies between these two values.
  EXPECT_TRUE(PaperWidthTooLarge(177.2, INCH));
  EXPECT_FALSE(PaperWidthTooLarge(177.16, INCH));
}

TEST_F(PaperSettingsRulesTest, ValuesWrittenInInchesReadBackUnchangedAndMakeTheSameJob)
{
  PAPERSETTINGS s = ReadPaperSettings(INCH);
  s.dMediaWidth = 60.25;
  s.dLeftMargin = 0.5;
  s.dOverlap = 1.75;
  s.nTestBarPos = 2;
  s.bMirror = TRUE;
  s.dImageBottom = 0.29;
  WritePaperSettings(s, INCH);
  // The unit flag is written with the lengths and a reader needs both, since a bare 60.25 does not
  // say what it measures.
  EXPECT_EQ(GetProfileInt("PrintSetting", "MetricFlag", 0), 3u);
  const PAPERSETTINGS back = ReadPaperSettings(INCH);
  EXPECT_DOUBLE_EQ(back.dMediaWidth, 60.25);
  EXPECT_DOUBLE_EQ(back.dLeftMargin, 0.5);
  EXPECT_DOUBLE_EQ(back.dOverlap, 1.75);
  EXPECT_DOUBLE_EQ(back.dImageBottom, 0.29);
  EXPECT_EQ(back.nTestBarPos, 2);
  EXPECT_TRUE(back.bMirror);
  // A job holds centimetres whatever the profile's unit: 60.25 inches arrive as 153.035 and 0.29
  // as 0.7366.
  const JOBSETTINGS job = ReadJobSettings();
  EXPECT_NEAR(job.dMediaWidth, 60.25 * 2.54, 1e-9);
  EXPECT_NEAR(job.dImageMarginBottom, 0.29 * 2.54, 1e-9);
}

TEST_F(PaperSettingsRulesTest, APixelDisplayUnitStoresCentimetresThatANewJobReadsAsSuch)
{
  PAPERSETTINGS s = ReadPaperSettings(0);
  s.dMediaWidth = 120;
  WritePaperSettings(s, 0);
  // Unit 0 itself is not stored: the flag becomes 2, the one for centimetres, so 120 is read back
  // as 120 cm and not scaled.
  EXPECT_EQ(GetProfileInt("PrintSetting", "MetricFlag", 0), 2u);
  EXPECT_DOUBLE_EQ(ReadJobSettings().dMediaWidth, 120);
}

} // namespace
