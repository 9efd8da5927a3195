// Colour sample files and the block measurement table: the bytes written
// (text part, profile copy, trailing length), reading them back, files
// refused, the embedded profile restored, and the Lab to CMYK percentages
// through an output profile.
#include "color/SampleFile.h"
#include "tests/color/ProfileFixtures.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The length is given because the bytes hold a zero after "icc", where a plain C string would end:
// 3 + 3 + 6 = 12 bytes.
const std::string kProfileBytes("icc\0\x01\x02 bytes", 12);

// The path has a blank in it on purpose, since writing drops blanks. Each row has eight cells: the
// label, L, a, b and four ink percentages.
SAMPLEFILE TwoRows()
{
  SAMPLEFILE f;
  f.profilePath = "/printers/my press/out.icm";
  f.rows = {{"P", "95.12", "0.100", "-1.000", "0", "0", "0", "0"}, {"1", "50.000", "10.500", "-20.250", "12", "40", "7", "3"}};
  f.profile = kProfileBytes;
  return f;
}

ColorMeterSample Lab(double L, double a, double b)
{
  ColorMeterSample s;
  s.L = L;
  s.a = a;
  s.b = b;
  return s;
}

} // namespace

TEST(SampleFileTest, WritesTheTextThenTheProfileThenItsLittleEndianLength)
{
  const std::string bytes = FormatSampleFile(TwoRows());
  // Cells are joined by a tab and a blank, lines end in CR LF, and the second line is the row
  // count. "my press" has become "mypress".
  const std::string text = "/printers/mypress/out.icm\r\n2\r\n"
                           "P\t 95.12\t 0.100\t -1.000\t 0\t 0\t 0\t 0\r\n"
                           "1\t 50.000\t 10.500\t -20.250\t 12\t 40\t 7\t 3\r\n";
  // The trailer is the profile's length of 12 in four bytes, lowest first, so a reader can find
  // where the profile starts by counting back from the end.
  EXPECT_EQ(bytes, text + kProfileBytes + std::string("\x0c\0\0\0", 4));

  SAMPLEFILE back;
  ASSERT_EQ(ParseSampleFile(bytes, back), 0);
  // The dropped blank is not recovered, so the path read back differs from the one in TwoRows; the
  // second write can match byte for byte because no blank is left to drop.
  EXPECT_EQ(back.profilePath, "/printers/mypress/out.icm");
  EXPECT_EQ(back.rows, TwoRows().rows);
  EXPECT_EQ(back.profile, kProfileBytes);
  EXPECT_EQ(FormatSampleFile(back), bytes) << "read and written again, the same bytes";
}

TEST(SampleFileTest, APaperOnlyListWritesOneRowAndReadsBack)
{
  TempDir dir;
  const std::string profile = dir.File("p.icm");
  std::ofstream(profile, std::ios::binary) << kProfileBytes;
  // A new table already holds one row, the paper, with L 100 and zeros elsewhere.
  CBlockMeasureTable table;
  ASSERT_EQ(WriteSampleFile(dir.File("a.sam"), profile, table.GetSampleRows(), profile), 0);
  const std::string bytes = ReadAll(dir.File("a.sam"));
  // The 5 is the length of "\r\n1\r\n", the line end after the path and the row count line.
  EXPECT_EQ(bytes.substr(0, profile.size() + 5), profile + "\r\n1\r\n");
  EXPECT_NE(bytes.find("P\t 100\t 0\t 0\t 0\t 0\t 0\t 0\r\n" + kProfileBytes), std::string::npos);

  SAMPLEFILE back;
  ASSERT_EQ(ReadSampleFile(dir.File("a.sam"), back), 0);
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(ReadSampleFile(dir.File("missing.sam"), back), -1);
  EXPECT_EQ(ReadSampleFile("", back), -1);
}

TEST(SampleFileTest, AnEmptyProfilePathIsWrittenAsADashAndReadsBack)
{
  SAMPLEFILE sample;
  // Without its blanks this path is empty, and the dash keeps the first line from being so.
  sample.profilePath = "   ";
  sample.rows = CBlockMeasureTable().GetSampleRows();
  const std::string bytes = FormatSampleFile(sample);
  EXPECT_EQ(bytes.substr(0, 6), "-\r\n1\r\n");
  SAMPLEFILE back;
  ASSERT_EQ(ParseSampleFile(bytes, back), 0);
  EXPECT_EQ(back.rows, sample.rows);
}

TEST(SampleFileTest, DamagedFilesAreRefusedAndChangeNothing)
{
  const std::string good = FormatSampleFile(TwoRows());
  // Cutting off the 12 profile bytes and the 4 length bytes leaves the text part, to which the
  // cases add lengths of their own.
  const std::string text = good.substr(0, good.size() - kProfileBytes.size() - 4);
  // Appends n lowest byte first, as the writer does, so that a case is refused for its content and
  // not for a malformed trailer.
  auto withLength = [](std::string body, uint32_t n) {
    for (int s = 0; s < 32; s += 8)
      body += static_cast<char>((n >> s) & 0xFF);
    return body;
  };
  // The first two cases are too short to hold the four length bytes. 0xFFFFFFF0 would be -16 as a
  // signed number and so could slip past a signed comparison. The huge row count has one row
  // behind it, and the last case has a cell of 260 characters.
  const std::string cases[] = {
      "",
      std::string("\0\0\0", 3),
      withLength(text + kProfileBytes, 0xFFFFFFF0u),               // length past the file
      withLength(text + kProfileBytes, static_cast<uint32_t>(good.size())), // one past
      withLength("x.icm\r\n0\r\n", 0),                              // no rows
      withLength("x.icm\r\n-3\r\n", 0),
      withLength("x.icm\r\nmany\r\n", 0),
      withLength("x.icm\r\n2\r\nP 1 2 3 4 5 6 7\r\n1 1 2 3\r\n", 0), // short text part
      withLength("x.icm\r\n2000000000\r\nP 1 2 3 4 5 6 7\r\n", 0),
      withLength("x.icm\r\n1\r\nP 1 2 3 4 5 6 " + std::string(260, '7') + "\r\n", 0),
  };
  for (const std::string& bytes : cases)
  {
    // The result starts out filled, so a parse that clears or overwrites the rows before it fails
    // would show.
    SAMPLEFILE out = TwoRows();
    EXPECT_EQ(ParseSampleFile(bytes, out), -2) << bytes.size();
    EXPECT_EQ(out.rows, TwoRows().rows);
  }
  SAMPLEFILE out;
  // A cell of 259 characters still fits, which together with the refused 260 pins the limit from
  // both sides. Blanks alone separate the cells here, so the reader does not need tabs.
  EXPECT_EQ(ParseSampleFile(withLength("x.icm\r\n1\r\nP 1 2 3 4 5 6 " + std::string(259, '7') + "\r\n", 0), out), 0);
}

TEST(SampleFileTest, AMissingProfileIsRestoredFromTheFileAsSampleIcm)
{
  TempDir dir;
  SAMPLEFILE f = TwoRows();
  // The path in TwoRows names no existing file, so the embedded bytes are written into the given
  // folder and the new path is returned.
  EXPECT_EQ(RestoreSampleProfile(f, dir.Path()), dir.File("Sample.icm"));
  EXPECT_EQ(ReadAll(dir.File("Sample.icm")), kProfileBytes);

  // The lookup ignores case, and the path comes back in the caller's spelling.
  f.profilePath = dir.File("Sample.ICM"); // exists, in another case
  EXPECT_EQ(RestoreSampleProfile(f, dir.Path()), f.profilePath);
}

TEST(SampleFileTest, DeviceBytesBecomeWholePercentagesRoundedDown)
{
  // The value is byte * 100 / 255 without the fraction: 128 gives 50.2 and so 50, 254 gives 99.6
  // and so 99, and full ink alone reaches 100.
  const int cases[][2] = {{255, 100}, {128, 50}, {1, 0}, {0, 0}, {254, 99}};
  for (const auto& c : cases)
    EXPECT_EQ(CmykBytePercent(static_cast<BYTE>(c[0])), c[1]) << c[0];
}

TEST(SampleFileTest, TheTableConvertsThroughAnOutputProfileOnly)
{
  TempDir dir;
  const std::string cmyk = SaveCmykProfile(dir.File("press.icm"), "Press");
  const std::string rgb = SaveRgbProfile(dir.File("rgb.icm"), "RGB");
  CBlockMeasureTable table;
  const ColorMeterSample dark = Lab(20, 0, 0);
  // With 0 as the last argument the sample is added below the paper row. The call further down
  // passes 1, which puts its sample in row 0 and leaves the count at 2.
  table.AddMeasurements(&dark, 1, 0);
  // Without a profile there is nothing to convert with, so the ink cells hold dashes.
  EXPECT_EQ(table.GetRows()[1], (BLOCKMEASUREROW{"1", "", " 20.000", "  0.000", "  0.000", "-", "-", "-", "-"}));

  EXPECT_FALSE(table.SetProfile(rgb)) << "not an output profile";
  ASSERT_TRUE(table.SetProfile(cmyk));
  // False here means that nothing changed, not that the profile was lost: the conversions below
  // still work.
  EXPECT_FALSE(table.SetProfile(dir.File("PRESS.icm"))) << "the same path in another case";
  int c[4];
  ASSERT_TRUE(table.LabToCmyk(20, 0, 0, c));
  // Cell 8 is the last ink, c[3]. The row was added before the profile was set, so its dash must
  // have been replaced.
  EXPECT_EQ(table.GetRows()[1][8], std::to_string(c[3])) << "rows are recomputed";
  EXPECT_GT(c[3], 50);
  ASSERT_TRUE(table.LabToCmyk(100, 0, 0, c));
  EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0);

  const ColorMeterSample paper = Lab(96.5, 0.25, -1);
  table.AddMeasurements(&paper, 1, 1);
  EXPECT_EQ(table.GetRows()[0], (BLOCKMEASUREROW{"P", "", "  96.50", "  0.250", " -1.000", "0", "0", "0", "0"}));
  EXPECT_EQ(table.GetRowCount(), 2);
}

TEST(SampleFileTest, DeletingRenumbersAndLoadingKeepsTheStoredInks)
{
  CBlockMeasureTable table;
  const ColorMeterSample s[3] = {Lab(10, 0, 0), Lab(20, 0, 0), Lab(30, 0, 0)};
  table.AddMeasurements(s, 3, 0);
  // Row 0 is the paper and cannot be deleted, so the count stays at 1 + 3 = 4.
  table.DeleteRow(0);
  EXPECT_EQ(table.GetRowCount(), 4);
  table.DeleteRow(1);
  ASSERT_EQ(table.GetRowCount(), 3);
  // Deleting the sample with L 10 moves L 20 up to row 1, and it takes over the label "1".
  EXPECT_EQ(table.GetRows()[1][0], "1");
  EXPECT_EQ(table.GetRows()[1][2], " 20.000");
  EXPECT_EQ(table.GetRows()[2][0], "2");

  table.LoadRows(TwoRows().rows);
  ASSERT_EQ(table.GetRowCount(), 2);
  // No profile is set, yet the ink cells keep the values of the file and the Lab cells keep their
  // text unpadded. The empty second cell exists only in the table, and GetSampleRows leaves it out
  // again.
  EXPECT_EQ(table.GetRows()[1], (BLOCKMEASUREROW{"1", "", "50.000", "10.500", "-20.250", "12", "40", "7", "3"}));
  EXPECT_EQ(table.GetSampleRows(), TwoRows().rows);
  EXPECT_DOUBLE_EQ(table.m_swatch[0], 50);
  EXPECT_DOUBLE_EQ(table.m_swatch[2], -20) << "whole numbers";
}

// A sample file whose profile path names a FIFO (or that is one itself) is
// refused at once: the load does not wait for a writer that never comes.
TEST(SampleFileTest, AFifoIsRefusedWithoutWaiting)
{
  TempDir dir;
  const std::string fifo = dir.File("profile.icm");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SAMPLEFILE f = TwoRows();
  f.profilePath = fifo;
  const std::string sam = dir.File("fifo.sam");
  std::ofstream(sam, std::ios::binary) << FormatSampleFile(f);
  // The child process keeps a blocked open from hanging the whole test run. Its exit values 1, 2
  // and 3 tell which step went wrong.
  const int result = RunInChildWithin(
    [&] {
      SAMPLEFILE read;
      if (ReadSampleFile(sam, read) != 0 || read.profilePath != fifo)
        return 1;
      CBlockMeasureTable table;
      // The FIFO exists, so its path is returned and nothing is restored; it is then up to
      // SetProfile to refuse it.
      if (RestoreSampleProfile(read, dir.Path()) != fifo || table.SetProfile(fifo))
        return 2;
      return ReadSampleFile(fifo, read) == -1 ? 0 : 3;
    },
    10);
  EXPECT_EQ(result, 0) << "-1: blocked";
}
