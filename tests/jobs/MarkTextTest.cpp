/*
 * Checks how mark text with codes in braces is expanded, split into lines and judged out of date,
 * and how temporary mark files are named. ExpandMarkText fills in values from the image, the clock
 * and the resolution source, and keeps the printed date, time and resolution in the mark;
 * IsTextMarkStale later compares those with the current values for the fields asked about. The
 * clock, resolution and file name sources are replaceable and shared, so the old ones are put back
 * after use. The last case works with real processes and folders.
 */
#include "jobs/MarkText.h"
#include "jobs/PlacedImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class MarkTextTest : public testing::Test
{
protected:
  // The new sources capture this fixture, so TearDown must put the old ones back before it is
  // destroyed.
  void SetUp() override
  {
    m_oldClock = SetMarkClock([this] { return m_now; });
    m_oldResolution = SetMarkResolution([this](double* x, double* y) {
      *x = m_resX;
      *y = m_resY;
    });
  }
  void TearDown() override
  {
    SetMarkClock(m_oldClock);
    SetMarkResolution(m_oldResolution);
  }
  std::string Expand(const std::string& text, int unit = 1, int* lines = nullptr)
  {
    // Sizes are in centimetres: 10 by 20 prints as 100.00 x 200.00mm in unit 1.
    MARKTEXTSOURCE source{"/data/jobs/flower.tif", 10, 20, unit};
    return ExpandMarkText(source, text, &m_mark, lines);
  }

  MARKTIME m_now{2026, 3, 7, 14, 5};
  double m_resX = 720.9, m_resY = 360;
  CPlacedImage m_mark;
  MarkClock m_oldClock;
  MarkResolution m_oldResolution;
};

TEST_F(MarkTextTest, CodesExpandToTheImagesValues)
{
  // The area is 0.1 m x 0.2 m = 0.02 m2, or 0.215 square feet, rounded to 0.22. Resolutions are
  // truncated, 720.9 to 720. Unknown or unclosed codes stay as typed, a brace inside an open code
  // can start a new one, and {NL} is left for SplitMarkLines.
  struct Case
  {
    const char* text;
    int unit;
    const char* expected;
  } cases[] = {
      {"{Size}", 1, "100.00 x 200.00mm"},
      {"{Size}", 2, "10.00 x 20.00cm"},
      {"{Size}", 3, "3.94 x 7.87inch"},
      {"{Area}", 1, "0.02m2"},
      {"{Area}", 3, "0.22feet2"},
      {"{FileName} in {FilePath}", 1, "flower.tif in /data/jobs/"},
      {"{Resolution}", 1, "720 x 360 Dpi"},
      {"{Date} {Time}", 1, "2026-03-07 02:05 PM"},
      {"{Other}{FileName", 1, "{Other}{FileName"},
      {"{Da{Date}", 1, "{Da2026-03-07"},
      {"a{NL}{NL}b", 1, "a{NL}{NL}b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Expand(c.text, c.unit), c.expected) << c.text;

  MARKTEXTSOURCE windows{"C:\\jobs\\flower.tif", 1, 1, 1};
  EXPECT_EQ(ExpandMarkText(windows, "{FilePath}|{FileName}", nullptr), "C:\\jobs\\|flower.tif");
  EXPECT_EQ(ExpandMarkText(MARKTEXTSOURCE{}, "[{FileName}][{FilePath}]", nullptr), "[][]");
  m_now.nHour = 0;
  EXPECT_EQ(Expand("{Time}"), "12:05 AM");
}

TEST_F(MarkTextTest, ValuesPrintedAreKeptForTheStaleTest)
{
  SetMarkResolution({}); // no device
  EXPECT_EQ(Expand("{Resolution} {Date} {Time}"), "360 x 360 Dpi 2026-03-07 02:05 PM");
  EXPECT_EQ(m_mark.m_dMarkResX, 360);
  EXPECT_FALSE(IsTextMarkStale(&m_mark, 7));

  m_now.nMinute = 6; // a minute later
  EXPECT_TRUE(IsTextMarkStale(&m_mark, MARK_FIELD_TIME));
  EXPECT_FALSE(IsTextMarkStale(&m_mark, MARK_FIELD_DATE | MARK_FIELD_RESOLUTION));
  m_now = {2026, 3, 8, 14, 5}; // a day later, same time
  EXPECT_FALSE(IsTextMarkStale(&m_mark, MARK_FIELD_TIME));
  EXPECT_TRUE(IsTextMarkStale(&m_mark, MARK_FIELD_DATE));
  m_now = {2026, 3, 7, 14, 5};
  SetMarkResolution([](double* x, double* y) {
    *x = 360.7;
    *y = 360;
  });
  EXPECT_FALSE(IsTextMarkStale(&m_mark, MARK_FIELD_RESOLUTION)); // truncated alike
  SetMarkResolution([](double* x, double* y) { *x = *y = 720; });
  EXPECT_TRUE(IsTextMarkStale(&m_mark, MARK_FIELD_RESOLUTION));
  // The resolution still differs here, but with no field asked about nothing can be stale.
  EXPECT_FALSE(IsTextMarkStale(&m_mark, 0));
}

TEST_F(MarkTextTest, LinesBreakAtNewLineCodesAndEmptyLinesVanish)
{
  // The count is one per {NL} code, four here, not the number of lines left after splitting.
  int lines = 0;
  const std::string text = Expand("{NL}one{NL}{NL}two{NL}", 1, &lines);
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(SplitMarkLines(text), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(SplitMarkLines(Expand("{NL}{NL}{NL}")).empty());
  EXPECT_TRUE(SplitMarkLines("").empty());
}

TEST_F(MarkTextTest, ResultPastTheLimitIsTheErrorText)
{
  EXPECT_EQ(Expand(std::string(4095, 'x')).size(), 4095u);
  EXPECT_EQ(Expand(std::string(4096, 'x')), MARK_TEXT_TOO_LONG);
  // {Size} expands to 17 characters, so the result would be 4107 long.
  EXPECT_EQ(Expand(std::string(4090, 'x') + "{Size}"), MARK_TEXT_TOO_LONG);
  // An open brace with a long run behind it is copied as typed.
  const std::string open = "{" + std::string(3000, 'y');
  EXPECT_EQ(Expand(open), open);
}

TEST_F(MarkTextTest, FieldBitsNameTheCodesThatChange)
{
  EXPECT_EQ(MarkTextFields("{Size}{FileName}"), 0);
  EXPECT_EQ(MarkTextFields("x{Resolution}"), MARK_FIELD_RESOLUTION);
  EXPECT_EQ(MarkTextFields("{Time}{Date}"), MARK_FIELD_DATE | MARK_FIELD_TIME);
}

TEST(MarkTempFileTest, NamesAreUniqueInAPrivateFolderWithTheirExtensions)
{
  std::string a, b, c;
  ASSERT_TRUE(MakeTempFileName(&a, TRUE));
  ASSERT_TRUE(MakeTempFileName(&b, TRUE));
  ASSERT_TRUE(MakeTempFileName(&c, FALSE));
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b, c})
  {
    const std::filesystem::path p(name);
    EXPECT_TRUE(std::filesystem::exists(p));
    EXPECT_EQ(p.filename().string().rfind("zoz", 0), 0u);
    EXPECT_EQ(p.parent_path().string() + "/", MarkTempFolder());
  }
  EXPECT_EQ(std::filesystem::path(a).extension(), ".zus");
  EXPECT_EQ(std::filesystem::path(c).extension(), ".pcx");
  const auto perms = std::filesystem::status(MarkTempFolder()).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  for (const std::string& name : {a, b, c})
    std::filesystem::remove(name);
}

TEST(MarkTempFileTest, GivesUpAfterAHundredTakenNames)
{
  std::string taken;
  ASSERT_TRUE(MakeTempFileName(&taken, TRUE));
  const std::string name = std::filesystem::path(taken).filename().string();
  int tries = 0;
  // The source keeps giving a name whose file already exists, so each try fails.
  auto old = SetMarkTempNameSource([&](BOOL) {
    ++tries;
    return name;
  });
  std::string out;
  EXPECT_FALSE(MakeTempFileName(&out, TRUE));
  EXPECT_EQ(tries, 100);
  SetMarkTempNameSource(old);
  std::filesystem::remove(taken);
}

TEST(MarkTempFileTest, FoldersOfEndedProcessesGoWhenTheFirstIsMade)
{
  // A child that has ended leaves a folder under its process id; a process
  // that starts later (a forked child making its own folder) removes it.
  const pid_t dead = fork();
  if (dead == 0)
    _exit(0);
  int status = 0;
  // Until it is waited for, an ended child keeps its process id and would still look present.
  waitpid(dead, &status, 0);
  // The folder path ends in a slash, so the first parent_path only drops that and the second
  // reaches the folder that holds it.
  const std::filesystem::path stale =
      std::filesystem::path(MarkTempFolder()).parent_path().parent_path() /
      ("orvo-marks-" + std::to_string(dead));
  std::filesystem::create_directories(stale);
  std::ofstream(stale / "zozleft.zus") << "x";
  const pid_t child = fork();
  if (child == 0)
  {
    std::string name;
    const bool made = MakeTempFileName(&name, TRUE);
    // A failed expectation in the child would not reach the parent's test result, so the outcome
    // travels in the exit code.
    _exit(made && !std::filesystem::exists(stale) ? 0 : 1);
  }
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(stale));
}

} // namespace
