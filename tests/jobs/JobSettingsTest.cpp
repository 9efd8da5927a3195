/*
 * These tests check how print-job settings are read from the profile and how numbers in profile
 * and job text are parsed and written. The fixture gives each settings test its own profile file,
 * so a test writes just the keys it needs and ReadJobSettings fills in the rest. Lengths come out
 * in centimetres except the test bar width, which stays in millimetres.
 */
#include "jobs/JobText.h"
#include "tests/jobs/JobTestSupport.h"

namespace {

class JobSettingsTest : public JobTest
{
};

TEST_F(JobSettingsTest, MediaWidthIsReadInTheUnitMetricFlagNames)
{
  const struct
  {
    const char* metricFlag; // nullptr: key absent
    const char* width;
    double expected;
  } cases[] = {
    {"1", "1640", 164.0},   // millimetres
    {"2", "164", 164.0},    // centimetres
    {"3", "64.5", 163.83},  // inches, as the paper dialog writes them
    {"0", "10", 25.4},      // any other value is inches too
    {nullptr, "120", 120},  // default: centimetres
    {"2", "abc", 164.0},    // no number: the default
  };
  for (const auto& c : cases)
  {
    // A null key deletes the whole section. Without this the "0" of the fourth row would still be
    // there for the row with no flag, and 120 would be read as inches, 304.8.
    WritePrivateProfileString("PrintSetting", nullptr, nullptr, GetProfilePath().c_str());
    if (c.metricFlag)
      WriteProfileString("PrintSetting", "MetricFlag", c.metricFlag);
    WriteProfileString("PrintSetting", "MediaWidth", c.width);
    EXPECT_NEAR(ReadJobSettings().dMediaWidth, c.expected, 1e-9) << c.width;
  }
}

// The bar needs 4.8 + 0.8 = 5.6 cm. The left margin of 10 mm is raised to that, while the right
// one of 70 mm already exceeds it and stays.
TEST_F(JobSettingsTest, TestBarWidensBothMediaMarginsInMillimetres)
{
  WriteProfileString("PrintSetting", "MetricFlag", "1");
  WriteProfileString("PrintSetting", "TestBarPos", "3");
  WriteProfileString("PrintSetting", "TestBarWidth", "8");
  WriteProfileString("PrintSetting", "TestBarDis", "8");
  WriteProfileString("PrintSetting", "MediaLeftMargin", "10");
  WriteProfileString("PrintSetting", "MediaRightMargin", "70");
  JOBSETTINGS s = ReadJobSettings();
  EXPECT_NEAR(s.dTestBarWidth, 8.0, 1e-12); // millimetres
  EXPECT_NEAR(s.dLeftMargin, 0.6 * 8 + 0.1 * 8, 1e-12);
  EXPECT_NEAR(s.dRightMargin, 7.0, 1e-12); // already wider
}

TEST_F(JobSettingsTest, DefaultsWithoutAProfile)
{
  JOBSETTINGS s = ReadJobSettings();
  EXPECT_EQ(s.dMediaWidth, 164);
  EXPECT_EQ(s.dLeftMargin, 1);
  EXPECT_EQ(s.dAutoTileOverlap, 5);
  EXPECT_EQ(s.dTestBarWidth, 80); // "8" cm as millimetres
  EXPECT_EQ(s.nTestBarColor, 100);
  EXPECT_EQ(s.dMarkFontSize, 0.6);
}

TEST(CanvasGeometryTest, SevenEighthsOfTheScreen)
{
  const struct
  {
    int screen;
    double media;
    int dpi, width, height;
  } cases[] = {
    {1024, 164, 14, 904, 1808},
    {1920, 164, 26, 1679, 3357},
    {1024, 0, 14, 904, 1808},   // no width: the default media
    {1024, -5, 14, 904, 1808},
    {100, 5000, 1, 1969, 3937}, // at least 1 dpi
  };
  for (const auto& c : cases)
  {
    CANVASGEOMETRY g = ComputeCanvasGeometry(c.screen, c.media);
    EXPECT_EQ(g.nDpi, c.dpi) << c.screen << " " << c.media;
    EXPECT_EQ(g.nWidth, c.width) << c.screen << " " << c.media;
    EXPECT_EQ(g.nHeight, c.height) << c.screen << " " << c.media;
  }
}

TEST(JobTextTest, NumbersAreCLocaleWhateverTheProcessLocale)
{
  CCommaLocale locale;
  REQUIRE_COMMA_LOCALE(locale);
  std::string out;
  AppendJobDouble(out, 164.5);
  out += '\t';
  AppendJobDouble(out, -0.125);
  out += '\t';
  AppendJobInt(out, -42);
  EXPECT_EQ(out, "164.500000\t-0.125000\t-42");

  CJobTextReader in(out);
  EXPECT_EQ(in.ReadDouble(), 164.5);
  EXPECT_EQ(in.ReadDouble(), -0.125);
  EXPECT_EQ(in.ReadInt(), -42);
  EXPECT_TRUE(in.AtEnd());
}

TEST(JobTextTest, ProfileNumbersReadLikeScanf)
{
  const struct
  {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
    {"164", true, 164}, {"  2.5cm", true, 2.5}, {"+3", true, 3}, {"-.5", true, -0.5}, {"1e2", true, 100},
    {"", false, 0},     {"abc", false, 0},      {"inf", false, 0}, {"nan", false, 0}, {"1e999", false, 0},
    {"+-1", false, 0},
  };
  for (const auto& c : cases)
  {
    // The value is compared only after a successful parse, so the table sets no rule for what a
    // failed one leaves here.
    double v = -1;
    EXPECT_EQ(ParseJobDouble(c.text, &v), c.ok) << c.text;
    if (c.ok)
    {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(JobTextTest, MalformedValuesThrowBadData)
{
  // The third text is too large for a 32-bit int, and the last has a blank between sign and
  // digits.
  for (const char* text : {"", "x", "99999999999", "- 5"})
  {
    CJobTextReader in(text);
    EXPECT_THROW(
      {
        try
        {
          in.ReadInt();
        }
        catch (int id)
        {
          // EXPECT_THROW checks only the type, so the id is compared here and the exception passed
          // on.
          EXPECT_EQ(id, IDS_FILE_BAD_DATA);
          throw;
        }
      },
      int)
      << text;
  }
}

TEST_F(JobSettingsTest, ProfileLengthsUnderACommaLocale)
{
  CCommaLocale locale;
  REQUIRE_COMMA_LOCALE(locale);
  // A parser that followed the locale would stop at the point and read 160 and 2.
  WriteProfileString("PrintSetting", "MediaWidth", "160.5");
  WriteProfileString("PrintSetting", "AutoTileOverlap", "2.25");
  JOBSETTINGS s = ReadJobSettings();
  EXPECT_EQ(s.dMediaWidth, 160.5);
  EXPECT_EQ(s.dAutoTileOverlap, 2.25);
}

} // namespace
