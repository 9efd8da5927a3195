// RIP file statistics: dots and run lengths of the printed area, the report
// text and the dialog's number texts.
#include "rip/RipStatistics.h"

#include "rip/PackBits.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

using Dots = std::vector<BYTE>; // one byte a dot, as the halftoner leaves them

// A RIP file of rows given as dots of the printed area (left margin blank).
void WriteDots(const std::string& path, int left, int width, int channels, const std::vector<Dots>& rows,
               const std::vector<std::string>& names = {})
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_nWidth = width;
  h->m_nLeft = left;
  h->m_nRows = static_cast<int>(rows.size()) / channels;
  h->m_nChannels = channels;
  h->m_dWidth = 2000;
  h->m_dHeight = 500;
  for (int c = 0; c < channels; ++c)
    h->m_strChannel[c] = c < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(c)] : "K" + std::to_string(c);
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path, std::move(h)));
  for (const Dots& printed : rows)
  {
    Dots media(static_cast<std::size_t>(left), 0);
    media.insert(media.end(), printed.begin(), printed.end());
    std::vector<BYTE> bits((media.size() + 7) / 8);
    PackDotsToBits(media.data(), media.size(), bits.data());
    rip.WriteRow(bits.data());
  }
  rip.FinishWrite();
}

struct Tally
{
  std::uint64_t dots = 0;
  std::uint64_t runs[2][CRipFileStats::kBuckets] = {};
};

// Dot by dot, as an operator would count on paper.
Tally CountByHand(const Dots& printed)
{
  Tally t;
  std::size_t start = 0;
  for (std::size_t i = 0; i < printed.size(); ++i)
  {
    t.dots += printed[i] != 0;
    if (i > 0 && (printed[i] != 0) != (printed[i - 1] != 0))
    {
      ++t.runs[printed[i - 1] != 0][std::min<std::size_t>(i - start, 10) - 1];
      start = i;
    }
  }
  return t;
}

class Progress : public CRipStatsProgress
{
public:
  void SetRange(int lower, int upper) override { m_range = {lower, upper}; }
  void SetPos(int pos) override { m_pos.push_back(pos); }
  std::pair<int, int> m_range{-1, -1};
  std::vector<int> m_pos;
};

} // namespace

TEST(RipStatisticsTest, CountsDotsAndRunsOfTheWorkedRows)
{
  const struct
  {
    const char* name;
    int left;
    Dots row;
    std::uint64_t dots;
    std::vector<std::pair<int, int>> inkRuns, blankRuns; // (bucket, count)
  } cases[] = {
    {"1 1 1 1 0 0 1 1", 0, {1, 1, 1, 1, 0, 0, 1, 1}, 6, {{3, 1}}, {{1, 1}}},
    {"25 ink dots and a blank one", 0, [] { Dots d(25, 1); d.push_back(0); return d; }(), 25, {{9, 1}}, {}},
    // Only the printed area counts: the margin is no blank run, and the
    // printed area's last dots are not cut off by it.
    {"all ink after a margin of 5", 5, Dots(11, 1), 11, {}, {}},
    {"margin of 3, blank 4, ink 12", 3, [] { Dots d(4, 0); d.insert(d.end(), 12, 1); return d; }(), 12, {}, {{3, 1}}},
  };
  TempDir dir;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("row.rip");
    WriteDots(path, c.left, static_cast<int>(c.row.size()), 1, {c.row});
    CRipFileStats stats;
    ASSERT_TRUE(stats.Load(path));
    ASSERT_EQ(stats.Count(), 1);
    EXPECT_EQ(stats.m_nInks, 1);
    EXPECT_EQ(stats.m_nDots[0], c.dots);
    std::uint64_t ink[10] = {}, blank[10] = {};
    for (auto [bucket, count] : c.inkRuns)
      ink[bucket] = static_cast<std::uint64_t>(count);
    for (auto [bucket, count] : c.blankRuns)
      blank[bucket] = static_cast<std::uint64_t>(count);
    for (int k = 0; k < 10; ++k)
    {
      EXPECT_EQ(stats.m_nRuns[1][0][k], ink[k]) << "ink bucket " << k;
      EXPECT_EQ(stats.m_nRuns[0][0][k], blank[k]) << "blank bucket " << k;
    }
  }
}

// Rows of every margin and width, counted a byte at a time where they can
// be, agree with a count dot by dot; rows and channels add up per ink.
TEST(RipStatisticsTest, AgreesWithACountDotByDot)
{
  std::mt19937 rng(21);
  TempDir dir;
  for (int file = 0; file < 12; ++file)
  {
    const int left = static_cast<int>(rng() % 20);
    const int width = 1 + static_cast<int>(rng() % 300);
    const int channels = 1 + static_cast<int>(rng() % 3), rows = 1 + static_cast<int>(rng() % 5);
    std::vector<Dots> data;
    std::vector<Tally> expected(static_cast<std::size_t>(channels));
    for (int i = 0; i < rows * channels; ++i)
    {
      Dots row(static_cast<std::size_t>(width));
      int value = rng() % 2;
      for (BYTE& d : row)
      {
        if (rng() % 9 == 0)
          value ^= 1; // runs of every length, many past 10 and across bytes
        d = static_cast<BYTE>(value);
      }
      const Tally t = CountByHand(row);
      Tally& sum = expected[static_cast<std::size_t>(i % channels)];
      sum.dots += t.dots;
      for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 10; ++k)
          sum.runs[v][k] += t.runs[v][k];
      data.push_back(row);
    }
    const std::string path = dir.File("random.rip");
    WriteDots(path, left, width, channels, data);
    CRipFileStats stats;
    ASSERT_TRUE(stats.Load(path));
    ASSERT_EQ(stats.Count(), 1);
    for (int c = 0; c < channels; ++c)
    {
      SCOPED_TRACE("file " + std::to_string(file) + " ink " + std::to_string(c));
      EXPECT_EQ(stats.m_nDots[c], expected[static_cast<std::size_t>(c)].dots);
      for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 10; ++k)
          ASSERT_EQ(stats.m_nRuns[v][c][k], expected[static_cast<std::size_t>(c)].runs[v][k]) << v << " " << k;
    }
  }
}

TEST(RipStatisticsTest, ReportAndProgress)
{
  TempDir dir;
  const std::string path = dir.File("job.rip");
  // Two rows of two inks; each row of Cyan has a blank run of 2 and an ink
  // run of 3 before its last run.
  const Dots cyan = {0, 0, 1, 1, 1, 0, 0, 0};
  const Dots black = {1, 1, 1, 1, 1, 1, 1, 1};
  WriteDots(path, 0, 8, 2, {cyan, black, cyan, black}, {"Cyan", "Black"});
  CRipFileStats stats;
  Progress progress;
  stats.SetProgress(&progress);
  ASSERT_TRUE(stats.Load(path));
  ASSERT_EQ(stats.Count(), 1);
  EXPECT_EQ(progress.m_range, std::make_pair(0, 2));
  EXPECT_EQ(progress.m_pos, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(stats.m_strInkName[0], "Cyan");
  EXPECT_EQ(stats.m_nDots[0], 6u);
  EXPECT_EQ(stats.m_nDots[1], 16u);
  EXPECT_DOUBLE_EQ(stats.m_dArea, 1.0); // 2000 mm x 500 mm

  const std::string expected =
    "Ripfile Name: " + path + "\r\n"
    "[InkName]:\t       1:\t       2:\t       3:\t       4:\t       5:\t       6:\t       7:\t       8:\t       9:\t      10:\t\r\n"
    "[Cyan]0:\t\t       0:\t       2:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t\r\n"
    "[Cyan]1:\t\t       0:\t       0:\t       2:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t\r\n"
    "[Black]0:\t\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t\r\n"
    "[Black]1:\t\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t       0:\t\r\n";
  EXPECT_EQ(stats.BuildReport(), expected);
  const std::string report = dir.File("ripfileinfo.dat");
  ASSERT_TRUE(stats.SaveReport(report));
  std::ifstream in(report, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), expected);
  EXPECT_FALSE(stats.SaveReport(dir.File("no/folder/report.dat")));

  // A counter past 2^31 is written whole.
  stats.m_nRuns[0][1][0] = 3000000000u;
  EXPECT_NE(stats.BuildReport().find("[Black]0:\t\t3000000000:\t"), std::string::npos);
}

TEST(RipStatisticsTest, NothingCountedWithoutAReadableFile)
{
  CRipFileStats stats;
  EXPECT_EQ(stats.Count(), 0);
  EXPECT_EQ(stats.BuildReport(), "Ripfile Name: \r\n[InkName]:\t       1:\t       2:\t       3:\t       4:\t"
                                 "       5:\t       6:\t       7:\t       8:\t       9:\t      10:\t\r\n");
  TempDir dir;
  EXPECT_FALSE(stats.Load(dir.File("missing.rip")));
  EXPECT_EQ(stats.Count(), 0);

  // A row that cannot be unpacked: the count stops and reports nothing.
  const std::string path = dir.File("bad.rip");
  WriteDots(path, 0, 16, 1, {Dots(16, 1), Dots(16, 0)});
  std::vector<char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Rows are {-1, 0xFF} and {-1, 0x00} before the 8-byte table: make the
  // second a run of 3.
  bytes[bytes.size() - 8 - 2] = static_cast<char>(0xFE);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(stats.Load(path));
  EXPECT_EQ(stats.Count(), 0);
  EXPECT_EQ(stats.m_nInks, 0);
  EXPECT_EQ(stats.m_nDots[0], 0u);
}

TEST(RipStatisticsTest, NumberTexts)
{
  const struct
  {
    std::uint64_t dots;
    const char* text;
  } dotCases[] = {
    {0, "0 Dot"},
    {10999, "10999 Dot"},
    {11000, "   11.00 KDot"},
    {10999999, "11000.00 KDot"},
    {11000000, "   11.00 MDot"},
    {123456789, "  123.46 MDot"},
  };
  for (const auto& c : dotCases)
    EXPECT_EQ(CRipFileStats::FormatDotCount(c.dots), c.text) << c.dots;

  // 10^9 drops of 50 pl on one square metre: 50 ml.
  EXPECT_EQ(CRipFileStats::FormatInkVolume(1000000000u, 50, 1.0), "  50.0000ml");
  EXPECT_EQ(CRipFileStats::FormatInkVolume(12345, 300, 0.5), "   0.0074ml");
  EXPECT_EQ(CRipFileStats::FormatInkVolume(12345, 50, 0.0), "   0.0000ml");
}
