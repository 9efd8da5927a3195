// RIP files: the bytes the writer puts down, reading them back in and out of
// order, old files, empty files, unfinished writes and damaged files.
#include "rip/RipFile.h"

#include "platform/core/ByteOrder.h"
#include "rip/RipStatistics.h"
#include "tests/support/KilledProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVO_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVO_SANITIZER_HEAP 1
#endif
#endif
#ifdef ORVO_SANITIZER_HEAP
// The sanitizers' runtime has it; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<BYTE>;

Bytes ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Append(Bytes& out, const std::string& text)
{
  out.insert(out.end(), text.begin(), text.end());
}

void AppendLE32(Bytes& out, std::uint32_t v)
{
  BYTE b[4];
  PutLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

std::unique_ptr<CRipFileHeader> MakeHeader(int width, int left, int rows, int channels)
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_strPrinter = "TestPrinter";
  h->m_strJobName = "20240102_101112";
  h->m_strMode = "720*720";
  h->m_dXRes = h->m_dYRes = 720;
  h->m_dWidth = 100;
  h->m_dHeight = 50;
  h->m_nWidth = width;
  h->m_nLeft = left;
  h->m_nRows = rows;
  h->m_nChannels = channels;
  for (int c = 0; c < channels; ++c)
    h->m_strChannel[c] = "Ink" + std::to_string(c);
  return h;
}

// Rows with long runs and noise, as halftoned rows have.
std::vector<Bytes> MakeRows(std::size_t count, std::size_t rowBytes, unsigned seed)
{
  std::mt19937 rng(seed);
  std::vector<Bytes> rows(count, Bytes(rowBytes));
  for (Bytes& row : rows)
  {
    const bool noisy = rng() % 2;
    for (std::size_t i = 0; i < rowBytes; ++i)
      row[i] = noisy ? static_cast<BYTE>(rng()) : (i / 50 % 2 ? 0xFF : 0x00);
  }
  return rows;
}

// Writes a whole file of rows (row-major: row r, channel c at r x N + c).
void WriteFile(const std::string& path, std::unique_ptr<CRipFileHeader> header, const std::vector<Bytes>& rows)
{
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path, std::move(header)));
  for (const Bytes& row : rows)
    rip.WriteRow(row.data());
  rip.FinishWrite();
}

// Heap bytes in use (the sanitizer's own count under a sanitizer).
std::size_t HeapInUse()
{
#ifdef ORVO_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The names in folder that begin with prefix, except exactly prefix.
std::vector<std::string> OthersStartingWith(const std::string& folder, const std::string& prefix)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
  {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name != prefix)
      names.push_back(name);
  }
  return names;
}

class RipFileTest : public ::testing::Test
{
protected:
  TempDir m_dir;
};

} // namespace

// The whole file byte for byte, built here from the layout: CR LF lines,
// "%lf" with six decimals, the BGR preview, the packed rows back to back and
// the little-endian length table at the end.
TEST_F(RipFileTest, WritesTheGoldenLayout)
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_strPrinter = "Group_File_Printer";
  h->m_strJobName = "2024-01-02_10:11:12";
  h->m_strMode = "360*720";
  h->m_dXRes = 360;
  h->m_dYRes = 720;
  h->m_dWidth = 1600.5;
  h->m_dHeight = 25.4;
  h->m_dLeft = 10;
  h->m_dTop = 0.125;
  h->m_nWidth = 20;
  h->m_nRows = 2;
  h->m_nLeft = 5; // R = (20 + 5 + 7) / 8 = 4
  h->m_nTop = 7;
  h->m_nPreviewWidth = 2;
  h->m_nPreviewHeight = 1;
  h->m_nChannels = 2;
  h->m_strChannel[0] = "Cyan";
  h->m_strChannel[1] = "Magenta";
  h->m_pPreview = {1, 2, 3, 4, 5, 6};
  const std::vector<Bytes> rows = {{0, 0, 0, 0}, {0x0F, 0xF0, 0xF0, 0x80}, {1, 2, 3, 3}, {0xFF, 0xFF, 0xFF, 0xC0}};
  const std::vector<Bytes> packed = {{0xFD, 0}, {0x00, 0x0F, 0xFF, 0xF0, 0x00, 0x80}, {0x01, 1, 2, 0xFF, 3}, {0xFE, 0xFF, 0x00, 0xC0}};

  const std::string path = m_dir.File("golden.rip");
  WriteFile(path, std::move(h), rows);

  Bytes expected;
  Append(expected, "002\r\nGroup_File_Printer\r\n2024-01-02_10:11:12\r\n360*720\r\n1\r\n"
                   "360.000000\r\n720.000000\r\n1600.500000\r\n25.400000\r\n10.000000\r\n0.125000\r\n"
                   "20\r\n2\r\n5\r\n7\r\n2\r\n1\r\n2\r\nCyan\r\nMagenta\r\n");
  expected.insert(expected.end(), {1, 2, 3, 4, 5, 6});
  for (const Bytes& p : packed)
    expected.insert(expected.end(), p.begin(), p.end());
  for (const Bytes& p : packed)
    AppendLE32(expected, static_cast<std::uint32_t>(p.size()));
  EXPECT_EQ(ReadAll(path), expected);

  CRipFile rip;
  ASSERT_TRUE(rip.Open(path));
  const CRipFileHeader* r = rip.GetHeader();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->m_strVersion, "002");
  EXPECT_EQ(r->m_strPrinter, "Group_File_Printer");
  EXPECT_EQ(r->m_strJobName, "2024-01-02_10:11:12");
  EXPECT_EQ(r->m_strMode, "360*720");
  EXPECT_EQ(r->m_nReserved, 1);
  EXPECT_EQ(r->m_dXRes, 360);
  EXPECT_EQ(r->m_dYRes, 720);
  EXPECT_EQ(r->m_dWidth, 1600.5);
  EXPECT_EQ(r->m_dHeight, 25.4);
  EXPECT_EQ(r->m_dLeft, 10);
  EXPECT_EQ(r->m_dTop, 0.125);
  EXPECT_EQ(r->m_nWidth, 20);
  EXPECT_EQ(r->m_nRows, 2);
  EXPECT_EQ(r->m_nLeft, 5);
  EXPECT_EQ(r->m_nTop, 7);
  EXPECT_EQ(r->m_nChannels, 2);
  EXPECT_EQ(r->m_strChannel[0], "Cyan");
  EXPECT_EQ(r->m_strChannel[1], "Magenta");
  EXPECT_EQ(r->m_pPreview, (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(r->m_pRowLengths, (std::vector<std::int32_t>{2, 6, 5, 4}));
  EXPECT_EQ(rip.GetRowBytes(), 4u);
  for (int i = 0; i < 4; ++i)
  {
    const BYTE* row = rip.ReadRow(i / 2, i % 2);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(Bytes(row, row + 4), rows[static_cast<std::size_t>(i)]) << i;
  }
}

// Text fields are single tokens a reader can take back: blanks and empty
// fields would shift every later field, and a reader holds 259 characters.
TEST_F(RipFileTest, TextFieldsStayOneTokenEach)
{
  auto h = MakeHeader(8, 0, 1, 2);
  h->m_strPrinter = "My Printer";
  h->m_strJobName = "";
  h->m_strMode = "4 pass\tbi";
  h->m_strChannel[0] = std::string(300, 'c');
  h->m_strChannel[1] = std::string(258, 'x') + "\xE9\x9D\x92"; // a 3-byte character across the limit
  const std::string path = m_dir.File("names.rip");
  WriteFile(path, std::move(h), {{0x80}, {0x01}});
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path));
  const CRipFileHeader* r = rip.GetHeader();
  EXPECT_EQ(r->m_strPrinter, "My_Printer");
  EXPECT_EQ(r->m_strJobName, "_");
  EXPECT_EQ(r->m_strMode, "4_pass_bi");
  EXPECT_EQ(r->m_strChannel[0], std::string(259, 'c'));
  EXPECT_EQ(r->m_strChannel[1], std::string(258, 'x'));
  EXPECT_EQ(r->m_dXRes, 720);
  ASSERT_NE(rip.ReadRow(0, 1), nullptr);
  EXPECT_EQ(rip.ReadRow(0, 1)[0], 0x01);
}

// Reading in file order, starting over, jumping back and reading one row
// twice all give the rows written.
TEST_F(RipFileTest, ReadsRowsInAnyOrder)
{
  const int width = 1000, left = 37, rowsCount = 40, channels = 4;
  const std::size_t rowBytes = (width + left + 7) / 8;
  const auto rows = MakeRows(rowsCount * channels, rowBytes, 5);
  const std::string path = m_dir.File("order.rip");
  WriteFile(path, MakeHeader(width, left, rowsCount, channels), rows);

  CRipFile rip;
  ASSERT_TRUE(rip.Open(path));
  ASSERT_TRUE(rip.IsOpen());
  ASSERT_EQ(rip.GetRowBytes(), rowBytes);
  auto check = [&](int r, int c) {
    const BYTE* row = rip.ReadRow(r, c);
    ASSERT_NE(row, nullptr) << r << "," << c;
    ASSERT_EQ(Bytes(row, row + rowBytes), rows[static_cast<std::size_t>(r * channels + c)]) << r << "," << c;
  };
  for (int pass = 0; pass < 2; ++pass) // the second pass starts over from the last row
    for (int r = 0; r < rowsCount; ++r)
      for (int c = 0; c < channels; ++c)
        check(r, c);
  check(7, 2);
  check(7, 2);
  check(3, 0);
  check(39, 3);
  check(0, 0);
  std::mt19937 rng(9);
  for (int k = 0; k < 200; ++k)
    check(static_cast<int>(rng() % rowsCount), static_cast<int>(rng() % channels));
  EXPECT_EQ(rip.ReadRow(rowsCount, 0), nullptr);
  EXPECT_EQ(rip.ReadRow(0, channels), nullptr);
  EXPECT_EQ(rip.ReadRow(-1, 0), nullptr);
  check(1, 1);
  rip.CloseRead();
  EXPECT_FALSE(rip.IsOpen());
  EXPECT_EQ(rip.GetHeader(), nullptr);
  EXPECT_EQ(rip.ReadRow(0, 0), nullptr);
}

// A file of the first format: no version line and no channel names.
TEST_F(RipFileTest, ReadsOldFiles)
{
  Bytes file;
  Append(file, "OldPrinter\r\nJob_1\r\n360*360\r\n1\r\n360.000000\r\n360.000000\r\n"
               "10.000000\r\n5.000000\r\n0.000000\r\n0.000000\r\n"
               "12\r\n2\r\n0\r\n0\r\n1\r\n1\r\n6\r\n");
  file.insert(file.end(), {9, 8, 7}); // a one-pixel preview
  // R = 2: each channel row a two-byte literal.
  for (int i = 0; i < 12; ++i)
    file.insert(file.end(), {0x01, static_cast<BYTE>(i), static_cast<BYTE>(0xF0)});
  for (int i = 0; i < 12; ++i)
    AppendLE32(file, 3);
  const std::string path = m_dir.File("old.rip");
  WriteAll(path, file);

  CRipFile rip;
  ASSERT_TRUE(rip.Open(path));
  const CRipFileHeader* h = rip.GetHeader();
  EXPECT_EQ(h->m_strVersion, "OldPrinter");
  EXPECT_EQ(h->m_strPrinter, "OldPrinter");
  EXPECT_EQ(h->m_strJobName, "Job_1");
  EXPECT_EQ(h->m_strMode, "360*360");
  EXPECT_EQ(h->m_nChannels, 6);
  EXPECT_EQ(h->m_strChannel[0], "");
  EXPECT_EQ(h->m_pPreview, (Bytes{9, 8, 7}));
  for (int i = 0; i < 12; ++i)
  {
    const BYTE* row = rip.ReadRow(i / 6, i % 6);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], i);
    EXPECT_EQ(row[1], 0xF0);
  }
}

TEST_F(RipFileTest, FilesWithoutRowsOpenAndGiveNoRows)
{
  const struct
  {
    int rows, channels;
  } cases[] = {{5, 0}, {0, 3}, {0, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.channels) + " channels");
    const std::string path = m_dir.File("empty.rip");
    {
      CRipFile rip;
      ASSERT_TRUE(rip.Open(path, MakeHeader(100, 0, c.rows, c.channels)));
      const Bytes row(13, 0xFF);
      rip.WriteRow(row.data()); // nothing to write it into
      rip.FinishWrite();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path));
    EXPECT_EQ(rip.GetHeader()->m_nRows, c.rows);
    EXPECT_EQ(rip.GetHeader()->m_nChannels, c.channels);
    EXPECT_TRUE(rip.GetHeader()->m_pRowLengths.empty());
    EXPECT_EQ(rip.ReadRow(0, 0), nullptr);
  }
}

// An interrupted print never leaves a partial file; rows past the declared
// count are ignored; a short row is padded with blank dots.
TEST_F(RipFileTest, OnlyWholeFilesAreKept)
{
  const auto rows = MakeRows(3 * 2, 2, 1);
  const std::string whole = m_dir.File("whole.rip");
  WriteFile(whole, MakeHeader(16, 0, 3, 2), rows);

  const std::string path = m_dir.File("part.rip");
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path, MakeHeader(16, 0, 3, 2)));
    for (int i = 0; i < 5; ++i)
      rip.WriteRow(rows[static_cast<std::size_t>(i)].data());
    rip.FinishWrite();
    EXPECT_FALSE(rip.IsWriting());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    CRipFile rip; // destroyed while writing
    ASSERT_TRUE(rip.Open(path, MakeHeader(16, 0, 3, 2)));
    rip.WriteRow(rows[0].data());
    ASSERT_EQ(OthersStartingWith(m_dir.Path(), "part.rip").size(), 1u) << "written beside its name";
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(OthersStartingWith(m_dir.Path(), "part.rip").empty());
  {
    CRipFile rip; // a new Open finishes the unfinished file first
    ASSERT_TRUE(rip.Open(path, MakeHeader(16, 0, 3, 2)));
    rip.WriteRow(rows[0].data());
    EXPECT_TRUE(rip.Open(whole));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path, MakeHeader(16, 0, 3, 2)));
    for (int k = 0; k < 3; ++k)
      for (const Bytes& row : rows)
        rip.WriteRow(row.data());
    rip.FinishWrite();
  }
  EXPECT_EQ(ReadAll(path), ReadAll(whole));
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path, MakeHeader(20, 0, 1, 2))); // R = 3
    const Bytes shortRow = {0xAB};
    const Bytes longRow = {1, 2, 3, 4, 5};
    rip.WriteRow(shortRow.data(), shortRow.size());
    rip.WriteRow(longRow.data(), longRow.size());
    rip.FinishWrite();
    ASSERT_TRUE(rip.Open(path));
    const BYTE* row = rip.ReadRow(0, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{0xAB, 0, 0}));
    row = rip.ReadRow(0, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{1, 2, 3}));
  }
}

// A print that does not finish its RIP file, whether cancelled, ended with
// the object or killed, leaves the complete file of the same name as it was;
// the next print to that name removes what the killed one left.
TEST_F(RipFileTest, AnUnfinishedPrintKeepsTheFileOfItsName)
{
  const std::string path = m_dir.File("job.rip");
  const std::size_t rowBytes = 512;
  const auto oldRows = MakeRows(40, rowBytes, 11);
  WriteFile(path, MakeHeader(8 * rowBytes, 0, 20, 2), oldRows);
  const Bytes old = ReadAll(path);
  ASSERT_FALSE(old.empty());
  const auto newRows = MakeRows(4000, rowBytes, 12);

  {
    CRipFile rip; // cancelled: finished with rows missing
    ASSERT_TRUE(rip.Open(path, MakeHeader(8 * rowBytes, 0, 2000, 2)));
    for (std::size_t i = 0; i < 3000; ++i)
      rip.WriteRow(newRows[i].data());
    rip.FinishWrite();
  }
  EXPECT_EQ(ReadAll(path), old) << "a cancelled print";
  {
    CRipFile rip; // destroyed while writing
    ASSERT_TRUE(rip.Open(path, MakeHeader(8 * rowBytes, 0, 2000, 2)));
    rip.WriteRow(newRows[0].data());
  }
  EXPECT_EQ(ReadAll(path), old) << "a print ended with its writer";
  EXPECT_TRUE(OthersStartingWith(m_dir.Path(), "job.rip").empty());

  // Killed after 3000 of 4000 rows, several megabytes of them on disk.
  CKilledProcess print([&] {
    auto* rip = new CRipFile; // the kill ends it, nothing else
    if (!rip->Open(path, MakeHeader(8 * rowBytes, 0, 2000, 2)))
      ::_exit(3);
    for (std::size_t i = 0; i < 3000; ++i)
      rip->WriteRow(newRows[i].data());
  });
  ASSERT_TRUE(print.WaitDone());
  ASSERT_TRUE(print.Kill());
  EXPECT_EQ(ReadAll(path), old) << "a killed print";
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path));
    const BYTE* row = rip.ReadRow(19, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + rowBytes), oldRows[39]);
  }
  EXPECT_EQ(OthersStartingWith(m_dir.Path(), "job.rip").size(), 1u) << "the killed print's unfinished file";

  WriteFile(path, MakeHeader(8 * rowBytes, 0, 2000, 2), newRows);
  EXPECT_TRUE(OthersStartingWith(m_dir.Path(), "job.rip").empty());
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path));
  const BYTE* row = rip.ReadRow(1999, 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Bytes(row, row + rowBytes), newRows[3999]);
}

// Two prints to one name at once: the one that finishes last is the file,
// whole; a print that finishes with rows missing replaces nothing.
TEST_F(RipFileTest, TwoPrintsToOneNameLeaveOneWholeFile)
{
  const std::string path = m_dir.File("twice.rip");
  const std::string first = m_dir.File("first.rip"), second = m_dir.File("second.rip");
  const auto rowsA = MakeRows(2 * 300, 256, 21), rowsB = MakeRows(3 * 200, 300, 22);
  WriteFile(first, MakeHeader(2048, 0, 300, 2), rowsA);
  WriteFile(second, MakeHeader(2000, 400, 200, 3), rowsB);

  for (bool secondLast : {false, true})
  {
    SCOPED_TRACE(secondLast);
    CRipFile a, b, cancelled;
    ASSERT_TRUE(a.Open(path, MakeHeader(2048, 0, 300, 2)));
    ASSERT_TRUE(b.Open(path, MakeHeader(2000, 400, 200, 3)));
    ASSERT_TRUE(cancelled.Open(path, MakeHeader(2048, 0, 300, 2)));
    for (std::size_t i = 0; i < 600; ++i)
    {
      a.WriteRow(rowsA[i].data());
      b.WriteRow(rowsB[i].data());
      if (i < 500)
        cancelled.WriteRow(rowsA[i].data());
    }
    (secondLast ? a : b).FinishWrite();
    (secondLast ? b : a).FinishWrite();
    cancelled.FinishWrite();
    EXPECT_EQ(ReadAll(path), ReadAll(secondLast ? second : first));
    EXPECT_TRUE(OthersStartingWith(m_dir.Path(), "twice.rip").empty());
  }
}

// A write that fails part way (the process's file size limit) is reported,
// by a later WriteRow or by FinishWrite, although the rows reach the file
// behind the calls; nothing is put in place and the earlier file of the name
// stays. A failure met behind the calls and dropped would make a cut-off
// file look like a finished print.
TEST_F(RipFileTest, AWriteThatFailsIsReportedAndKeepsTheEarlierFile)
{
  const std::string path = m_dir.File("limited.rip");
  const auto rows = MakeRows(2 * 8, 512, 31);
  WriteFile(path, MakeHeader(8 * 512, 0, 8, 2), rows);
  const Bytes old = ReadAll(path);
  const auto many = MakeRows(2 * 6000, 512, 32); // about 3 MB packed: several buffers

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (const rlim_t limit : {rlim_t{100}, rlim_t{1500000}, rlim_t{2500000}})
  {
    SCOPED_TRACE(limit);
    rlimit lower = saved;
    lower.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    bool thrown = false;
    {
      CRipFile rip;
      try
      {
        if (rip.Open(path, MakeHeader(8 * 512, 0, 6000, 2)))
        {
          for (const Bytes& row : many)
            rip.WriteRow(row.data());
          rip.FinishWrite();
        }
      }
      catch (const CFileException&)
      {
        thrown = true;
      }
      EXPECT_FALSE(rip.IsWriting());
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_TRUE(OthersStartingWith(m_dir.Path(), "limited.rip").empty());
  }
  std::signal(SIGXFSZ, oldHandler);
}

namespace {

// A file whose header declares a width and a margin of 2^31 - 1 dots (rows
// of 512 MB) and whose one row is packed items of runs of `run` blank bytes,
// the least a row of that size can be packed into: about 8 MB.
constexpr std::size_t kWideRowBytes = (2 * static_cast<std::size_t>(0x7FFFFFFF) + 7) / 8;
constexpr std::size_t kWidePacked = 2 * ((kWideRowBytes + 127) / 128);
void WriteWideRip(const std::string& path, int run)
{
  Bytes file;
  Append(file, "002\r\nP\r\nJ\r\nM\r\n1\r\n720.000000\r\n720.000000\r\n1.000000\r\n1.000000\r\n"
               "0.000000\r\n0.000000\r\n2147483647\r\n1\r\n2147483647\r\n0\r\n0\r\n0\r\n1\r\nK\r\n");
  file.reserve(file.size() + kWidePacked + 4);
  for (std::size_t i = 0; i < kWidePacked; i += 2)
    file.insert(file.end(), {static_cast<BYTE>(1 - run), 0x00});
  AppendLE32(file, static_cast<std::uint32_t>(kWidePacked));
  WriteAll(path, file);
}

} // namespace

// Runs of 128: the row unpacks to its 512 MB, which a reader has to hold,
// and no more than that row and its packed bytes is taken from the counts.
TEST_F(RipFileTest, ReadersTakeNoMoreMemoryThanTheRowAndItsPackedBytes)
{
  const std::string path = m_dir.File("wide.rip");
  const std::size_t rowBytes = kWideRowBytes;
  const std::size_t packed = kWidePacked;
  WriteWideRip(path, 128);
  const std::size_t bound = rowBytes + packed + (4 << 20);

  const std::size_t before = HeapInUse();
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path));
    ASSERT_EQ(rip.GetRowBytes(), rowBytes);
    const BYTE* row = rip.ReadRow(0, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0] | row[rowBytes / 2] | row[rowBytes - 1], 0);
    EXPECT_LT(HeapInUse() - before, bound) << "the reader";
  }
  {
    CRipFileStats stats;
    ASSERT_TRUE(stats.Load(path));
    ASSERT_EQ(stats.Count(), 1);
    EXPECT_EQ(stats.m_nDots[0], 0u);
    EXPECT_LT(HeapInUse() - before, bound) << "the statistics";
  }
}

// Runs of 127: the row unpacks to less than the 512 MB the header claims,
// and no reader takes a buffer of that size for it.
TEST_F(RipFileTest, RowsClaimedWiderThanTheirBytesTakeNoRowBuffer)
{
  const std::string path = m_dir.File("claims.rip");
  WriteWideRip(path, 127);
  const std::size_t bound = kWidePacked + (4 << 20);
  const std::size_t before = HeapInUse();
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path));
    EXPECT_EQ(rip.ReadRow(0, 0), nullptr);
    EXPECT_LT(HeapInUse() - before, bound) << "the reader";
  }
  {
    CRipFileStats stats;
    ASSERT_TRUE(stats.Load(path));
    EXPECT_EQ(stats.Count(), 0);
    EXPECT_LT(HeapInUse() - before, bound) << "the statistics";
  }
}

TEST_F(RipFileTest, RefusesHeadersTheFormatCannotHold)
{
  const std::string path = m_dir.File("bad.rip");
  auto tooMany = MakeHeader(8, 0, 1, 1);
  tooMany->m_nChannels = 33;
  auto negative = MakeHeader(8, 0, 1, 1);
  negative->m_nWidth = -8;
  auto preview = MakeHeader(8, 0, 1, 1);
  preview->m_nPreviewWidth = 4;
  preview->m_nPreviewHeight = 4;
  preview->m_pPreview.assign(47, 0);
  auto infinite = MakeHeader(8, 0, 1, 1);
  infinite->m_dXRes = 1.0 / 0.0;
  std::unique_ptr<CRipFileHeader> headers[] = {std::move(tooMany), std::move(negative), std::move(preview),
                                               std::move(infinite)};
  for (auto& h : headers)
  {
    CRipFile rip;
    EXPECT_FALSE(rip.Open(path, std::move(h)));
    EXPECT_FALSE(rip.IsWriting());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  CRipFile rip;
  EXPECT_THROW(rip.Open(m_dir.File("no/such/folder.rip"), MakeHeader(8, 0, 1, 1)), CFileException);
  EXPECT_FALSE(rip.IsWriting());
  EXPECT_EQ(rip.GetHeader(), nullptr);
}

// Truncated, foreign and oversized files are refused at Open, with nothing
// allocated from their counts; a damaged row is refused when read.
TEST_F(RipFileTest, RefusesDamagedFiles)
{
  const std::string good = m_dir.File("good.rip");
  WriteFile(good, MakeHeader(64, 0, 3, 2), MakeRows(6, 8, 4));
  const Bytes bytes = ReadAll(good);
  const std::size_t tableAt = bytes.size() - 6 * 4;

  auto header = [](const std::string& counts) {
    Bytes b;
    Append(b, "002\r\nP\r\nJ\r\nM\r\n1\r\n720.000000\r\n720.000000\r\n1.000000\r\n1.000000\r\n"
              "0.000000\r\n0.000000\r\n" + counts);
    return b;
  };
  auto withEntry = [&](std::size_t index, std::uint32_t value) {
    Bytes b = bytes;
    PutLE32(b.data() + tableAt + 4 * index, value);
    return b;
  };
  Bytes hugeWidth = header("2000000000\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\nK\r\n");
  hugeWidth.insert(hugeWidth.end(), {0xFF, 0});
  AppendLE32(hugeWidth, 2); // a packed row far too short for its width
  Bytes hugePreview = header("8\r\n0\r\n0\r\n0\r\n2000000000\r\n2000000000\r\n0\r\n");
  Bytes manyChannels = header("8\r\n0\r\n0\r\n0\r\n0\r\n0\r\n33\r\n");
  Bytes negativeRows = header("8\r\n-1\r\n0\r\n0\r\n0\r\n0\r\n1\r\nK\r\n");
  Bytes longToken = header("8\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n");
  Append(longToken, std::string(260, 'k') + "\r\n");
  Bytes notNumber = header("8x\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  Bytes noLineEnd = header("8\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0");
  Bytes shiftedTable = bytes; // one byte more in front: the table no longer meets the header
  shiftedTable.insert(shiftedTable.begin() + 4, 'X');

  const struct
  {
    const char* name;
    Bytes file;
  } cases[] = {
    {"empty", {}},
    {"header only", Bytes(bytes.begin(), bytes.begin() + 60)},
    {"one byte short", Bytes(bytes.begin(), bytes.end() - 1)},
    {"half", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))},
    {"one byte more", [&] { Bytes b = bytes; b.push_back(0); return b; }()},
    {"length past the end", withEntry(2, 0x7FFFFFFF)},
    {"negative length", withEntry(0, 0xFFFFFFFF)},
    {"length one more", withEntry(5, 3)},
    {"header shifted", shiftedTable},
    {"33 channels", manyChannels},
    {"negative rows", negativeRows},
    {"width far beyond the rows", hugeWidth},
    {"preview larger than the file", hugePreview},
    {"a name of 260 characters", longToken},
    {"a count that is not a number", notNumber},
    {"header without its line end", noLineEnd},
    {"foreign", [] { Bytes b(5000); std::mt19937 rng(2); for (BYTE& x : b) x = static_cast<BYTE>(rng()); return b; }()},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.File("damaged.rip");
    WriteAll(path, c.file);
    CRipFile rip;
    EXPECT_FALSE(rip.Open(path));
    EXPECT_FALSE(rip.IsOpen());
    EXPECT_EQ(rip.GetHeader(), nullptr);
    EXPECT_EQ(rip.ReadRow(0, 0), nullptr);
  }
  EXPECT_FALSE(CRipFile().Open(m_dir.File("missing.rip")));

  // A row whose items expand past R: the file opens, that row is refused and
  // the rest still read.
  Bytes badRow = bytes;
  const std::size_t firstRow = tableAt - [&] {
    std::size_t sum = 0;
    for (int i = 0; i < 6; ++i)
      sum += GetLE32(bytes.data() + tableAt + 4 * i);
    return sum;
  }();
  badRow[firstRow] = 0x80; // 129 repeats where 8 bytes belong
  const std::string path = m_dir.File("badrow.rip");
  WriteAll(path, badRow);
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path));
  EXPECT_EQ(rip.ReadRow(0, 0), nullptr);
  EXPECT_NE(rip.ReadRow(0, 1), nullptr);
}
