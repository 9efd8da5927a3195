// The five density curves: the .cha file (exact text, refusals), and the
// sampling of a curve onto the 0..2550 scale.
#include "color/ChannelCurves.h"
#include "platform/core/SystemInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Write(const TempDir& dir, const std::string& text)
{
  std::string path = dir.File("c.cha");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string IdentityText()
{
  std::string t = "5\r\n";
  for (int i = 0; i < 5; ++i)
    t += "3\r\n0\t100\r\n50\t50\r\n100\t0\r\n";
  return t;
}

// Sampled table of the points.
std::vector<int> Sample(std::vector<POINT> points)
{
  CChannelCurves curves;
  EXPECT_EQ(curves.SampleCurve(points.data(), static_cast<int>(points.size())), 0);
  return std::vector<int>(curves.m_pCurveTable.get(), curves.m_pCurveTable.get() + 2551);
}

} // namespace

TEST(ChannelCurvesTest, IdentityCurvesSaveAsTheExactTextAndReadBack)
{
  TempDir dir;
  CChannelCurves curves;
  const std::string path = dir.File("id.cha");
  ASSERT_EQ(curves.SaveCurves(path), 0);
  EXPECT_EQ(ReadText(path), IdentityText());

  // Any spacing reads; the curves come back point for point.
  curves.m_aCurves[2][1] = {40, 70};
  curves.m_aCurves[4][0] = {0, 120};
  curves.m_anPointCount[3] = 2;
  curves.m_aCurves[3][1] = {100, 0};
  ASSERT_EQ(curves.SaveCurves(path), 0);
  std::string text = ReadText(path);
  for (char& c : text)
    if (c == '\t')
      c = ' ';
  CChannelCurves back;
  EXPECT_EQ(back.SetCurveFile(Write(dir, text + "\n\n"), "Printer"), 0);
  for (int i = 0; i < 5; ++i)
  {
    ASSERT_EQ(back.m_anPointCount[i], curves.m_anPointCount[i]);
    for (int k = 0; k < back.m_anPointCount[i]; ++k)
    {
      EXPECT_EQ(back.m_aCurves[i][k].x, curves.m_aCurves[i][k].x);
      EXPECT_EQ(back.m_aCurves[i][k].y, curves.m_aCurves[i][k].y);
    }
  }
  EXPECT_EQ(curves.SaveCurves(dir.File("no/such/folder.cha")), -1);
}

TEST(ChannelCurvesTest, FilesThatAreNotFiveCurvesOfStorablePointsChangeNothing)
{
  TempDir dir;
  const std::string good = IdentityText();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.rfind(from), from.size(), to);
    return t;
  };
  std::string seventeen = "5\r\n";
  for (int i = 0; i < 4; ++i)
    seventeen += "3\r\n0\t100\r\n50\t50\r\n100\t0\r\n";
  seventeen += "17\r\n";
  for (int k = 0; k < 17; ++k)
    seventeen += std::to_string(k * 6) + "\t50\r\n";
  const std::string cases[] = {
    "4" + good.substr(1),                    // not five curves
    replaced("3\r\n0\t100", "0\r\n0\t100"),  // a curve without points
    replaced("3\r\n0\t100", "-2\r\n0\t100"),
    seventeen,                               // more points than a curve stores
    replaced("50\t50", "50\t5o"),            // not an integer
    replaced("50\t50", "50\t50.5"),
    good.substr(0, good.size() - 4),         // ends early
    "",
  };
  int i = 0;
  for (const std::string& text : cases)
  {
    CChannelCurves curves;
    curves.m_aCurves[1][1] = {40, 70};
    EXPECT_EQ(curves.SetCurveFile(Write(dir, text), "P"), -2) << "case " << i++;
    EXPECT_EQ(curves.m_anPointCount[1], 3);
    EXPECT_EQ(curves.m_aCurves[1][1].x, 40);
    EXPECT_EQ(curves.m_aCurves[1][1].y, 70);
  }
  CChannelCurves curves;
  EXPECT_EQ(curves.SetCurveFile(dir.File("missing.cha"), "P"), -1);
  EXPECT_EQ(curves.m_anPointCount[0], 3);
}

TEST(ChannelCurvesTest, AnEmptyFileNameMeansTheSectionsFileInTheProgramFolder)
{
  // Named after this process, so parallel test runs never share it.
  const std::string section = "CurveTestPrinter" + std::to_string(::getpid());
  const std::string path = GetProgramFolder() + section + ".cha";
  std::string text = "5 2 0 100 100 50";
  for (int i = 0; i < 4; ++i)
    text += " 3 0 100 50 50 100 0";
  std::ofstream(path, std::ios::binary) << text;
  CChannelCurves curves;
  const int result = curves.SetCurveFile("", section);
  std::remove(path.c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(curves.m_strCurveFile, path);
  EXPECT_EQ(curves.m_anPointCount[0], 2);
  EXPECT_EQ(curves.m_aCurves[0][1].y, 50);
}

TEST(ChannelCurvesTest, SamplingMapsInputToOutputOnTheScaleOf2550)
{
  const std::vector<int> identity = Sample({{0, 100}, {50, 50}, {100, 0}});
  for (int v = 0; v <= 2550; ++v)
    ASSERT_EQ(identity[static_cast<std::size_t>(v)], v) << v;

  // A point below the plot is a point at output 0.
  EXPECT_EQ(Sample({{0, 120}, {50, 50}, {100, 0}}), identity);
  // No points: the curve that changes nothing; one point: its output
  // everywhere.
  EXPECT_EQ(Sample({}), identity);
  const std::vector<int> flat = Sample({{30, 40}});
  EXPECT_EQ(flat, std::vector<int>(2551, 1530));

  // Half the output, traced as a straight line.
  const std::vector<int> half = Sample({{0, 100}, {100, 50}});
  for (int v = 0; v <= 2550; ++v)
    ASSERT_NEAR(half[static_cast<std::size_t>(v)], v / 2.0, 1.0) << v;

  // Starting late and ending early: the first output below the first input,
  // the last above the last.
  const std::vector<int> inner = Sample({{20, 80}, {80, 20}});
  EXPECT_EQ(inner[0], 510);
  EXPECT_EQ(inner[510], 510);
  EXPECT_EQ(inner[2040], 2040);
  EXPECT_EQ(inner[2550], 2040);
}

TEST(ChannelCurvesTest, TheStoredCurveIsSampledAsTheCurveControlHoldsIt)
{
  // Eleven points: the control keeps ten, so the last (which would pull the
  // end down to output 0) is not sampled.
  CChannelCurves curves;
  curves.m_anPointCount[1] = 11;
  for (int k = 0; k < 10; ++k)
    curves.m_aCurves[1][k] = {k * 10, 100 - k * 10};
  curves.m_aCurves[1][10] = {100, 100};
  ASSERT_EQ(curves.SampleStoredCurve(1), 0);
  EXPECT_EQ(curves.m_pCurveTable[2295], 2295);
  EXPECT_EQ(curves.m_pCurveTable[2550], 2295);
}
