// RIP-file printing without workers: the geometry of a job (copies, gaps,
// top offset, the job's own horizontal offset), the channel maps of new and
// old files, the rows the reader fills, the queue's rules and the popup
// menu's greying.
#include "color/ColorDataText.h"
#include "rip/RipFilePrint.h"
#include "rip/RipJobQueue.h"
#include "tests/rip/PrinterTestSupport.h"
#include "tests/rip/RipPrintSupport.h"

#include <algorithm>
#include <map>

using namespace riptest;

namespace {

class RipFilePrintTest : public PrinterTest
{
};

} // namespace

TEST_F(RipFilePrintTest, GeometryOfCopiesGapsTopAndOffset)
{
  // 254 dpi: 10 mm is 100 rows exactly.
  struct
  {
    double copies;
    int rows, top;
    double gapMm;
    int offsetDots, left, width;
    int total, gapRows, destByte, outWidth, sourceByte, sourceBytes;
  } cases[] = {
    {2.0, 1000, 0, 10, 0, 0, 16, 2100, 100, 0, 16, 0, 2},
    {2.5, 1000, 0, 10, 0, 0, 16, 2700, 100, 0, 16, 0, 2},
    {1.000001, 1000, 0, 10, 0, 0, 16, 1000, 100, 0, 16, 0, 2}, // the fraction is within 0.00001: no gap
    {0.5, 1000, 0, 10, 0, 0, 16, 500, 100, 0, 16, 0, 2},      // half a copy, no gap
    {1.0, 1000, 50, 10, 0, 0, 16, 1050, 100, 0, 16, 0, 2},
    {1.0, 10, 0, 0, 13, 0, 16, 10, 0, 1, 29, 0, 2},           // at byte 1, 5 dots more than needed
    {1.0, 10, 0, 0, 0, 13, 16, 10, 0, 0, 21, 1, 3},           // the file's margin dropped to the byte
  };
  for (const auto& c : cases)
  {
    RIPFIXTURE s;
    s.rows = c.rows;
    s.top = c.top;
    s.left = c.left;
    s.width = c.width;
    const auto h = MakeRipHeader(s);
    const RIPJOBGEOMETRY g = ComputeRipJobGeometry(*h, c.copies, c.gapMm, c.offsetDots * 25.4 / 254, 254, 254);
    SCOPED_TRACE(testing::Message() << "copies " << c.copies << " offset " << c.offsetDots << " left " << c.left);
    EXPECT_EQ(g.nTotalRows, c.total);
    EXPECT_EQ(g.nGapRows, c.gapRows);
    EXPECT_EQ(g.nOffsetDots, c.offsetDots);
    EXPECT_EQ(g.nDestByte, c.destByte);
    EXPECT_EQ(g.nOutWidth, c.outWidth);
    EXPECT_EQ(g.nOutBytes, (c.outWidth + 7) / 8);
    EXPECT_EQ(g.nSourceByte, c.sourceByte);
    EXPECT_EQ(g.nSourceBytes, c.sourceBytes);
  }
}

TEST_F(RipFilePrintTest, HostileSizesAreRefusedAsMemory)
{
  RIPFIXTURE s;
  s.rows = 1 << 30;
  auto h = MakeRipHeader(s);
  EXPECT_THROW(ComputeRipJobGeometry(*h, 3, 0, 0, 360, 360), CMemoryException); // rows past the printer's count
  h->m_nRows = 10;
  EXPECT_THROW(ComputeRipJobGeometry(*h, 1, 0, 1e12, 360, 360), CMemoryException); // an offset beyond any media
  EXPECT_THROW(ComputeRipJobGeometry(*h, 1, 1e300, 0, 360, 360), CMemoryException);
  h->m_nWidth = 2000000000;
  EXPECT_THROW(ComputeRipJobGeometry(*h, 1, 0, 0, 360, 360), CMemoryException);
}

TEST_F(RipFilePrintTest, ReaderSendsCopiesGapsAndTheOffsetImage)
{
  RIPFIXTURE s;
  s.rows = 10;
  s.width = 12;
  s.left = 5;
  s.top = 3;
  s.yres = 254;
  WriteRip(m_dir.File("a.rip"), s);
  CRipFile file;
  ASSERT_TRUE(file.Open(m_dir.File("a.rip")));
  // 2.5 copies, a gap of 4 rows, the image 13 dots from the edge.
  const RIPJOBGEOMETRY g = ComputeRipJobGeometry(*file.GetHeader(), 2.5, 0.4, 13 * 25.4 / 254, 254, 254);
  ASSERT_EQ(g.nGapRows, 4);
  ASSERT_EQ(g.nTotalRows, 3 + 2 * 4 + 25);
  CRipJobReader reader(file, g);
  for (int row = 0; row < g.nTotalRows; ++row)
  {
    CRipJobReader::PROGRESS p;
    ASSERT_TRUE(reader.ReadJobRow(row, &p));
    const int rel = row - 3;
    const int f = rel < 0 ? -1 : rel % 14;
    for (int c = 0; c < 4; ++c)
    {
      // Expected: the file's printed dots from dot 8 + 5 (the file's margin
      // within its byte), nothing else.
      Bytes expected(static_cast<std::size_t>(g.nOutBytes), 0);
      if (f >= 0 && f < 10)
        for (int x = 0; x < 12; ++x)
          if (PatternDot(f, c, x))
            expected[static_cast<std::size_t>((8 + 5 + x) / 8)] |= static_cast<BYTE>(0x80 >> ((8 + 5 + x) % 8));
      ASSERT_EQ(Bytes(reader.Channel(c), reader.Channel(c) + g.nOutBytes), expected) << "row " << row << " channel " << c;
    }
    if (f >= 0 && f < 10)
    {
      EXPECT_EQ(p.nCopy, rel / 14 + 1);
      EXPECT_EQ(p.nPercent, row * 100 / g.nTotalRows);
      EXPECT_EQ(p.nPreviewRow, 2 * f / 10);
    }
  }
  EXPECT_FALSE(reader.ReadJobRow(g.nTotalRows, nullptr));
}

TEST_F(RipFilePrintTest, ChannelMapsOfNewAndOldFiles)
{
  const std::vector<std::string> printer = {"K", "C", "M", "Y", "Lc", "Lm", "B"};
  auto find = [&printer](const std::string& ink) {
    auto it = std::find_if(printer.begin(), printer.end(), [&](const std::string& p) { return colortext::EqualsNoCase(p, ink); });
    return it == printer.end() ? -1 : static_cast<int>(it - printer.begin());
  };
  struct
  {
    bool old;
    std::vector<std::string> inks;
    std::vector<int> map;
    const char* failure; // null: mapped
  } cases[] = {
    {true, {"", "", "", ""}, {1, 2, 3, 0}, nullptr},
    {true, {"", "", "", "", "", ""}, {1, 2, 3, 0, 4, 5}, nullptr},
    {true, {"", "", "", "", "", "", ""}, {1, 2, 3, 0, 6, 4, 5}, nullptr},
    {true, {"", "", "", "", ""}, {}, "通道格式不支持"},
    {false, {"k", "lm", "C"}, {0, 5, 1}, nullptr}, // names without regard to case
    {false, {"C", "Orange"}, {}, "#215"},
  };
  for (const auto& c : cases)
  {
    RIPFIXTURE s;
    s.old = c.old;
    s.inks = c.inks;
    const auto h = MakeRipHeader(s);
    std::string failure;
    std::vector<int> map;
    try
    {
      map = MapRipChannels(*h, find);
    }
    catch (...)
    {
      failure = FailureText(std::current_exception());
    }
    EXPECT_EQ(failure, c.failure ? c.failure : "") << c.inks.size();
    EXPECT_EQ(map, c.map) << c.inks.size();
  }
  // An old file whose printer lacks one of its inks.
  RIPFIXTURE s;
  s.old = true;
  s.inks.assign(6, "");
  const auto h = MakeRipHeader(s);
  try
  {
    MapRipChannels(*h, [](const std::string& ink) { return ink == "Lm" ? -1 : 0; });
    ADD_FAILURE() << "mapped";
  }
  catch (const CMessageException& e)
  {
    EXPECT_EQ(e.GetErrorMessage(), "打印机通道不支持");
  }
}

TEST_F(RipFilePrintTest, QueuePicksStartsRaisesAndRemoves)
{
  CRipJobQueue q;
  EXPECT_EQ(q.PickNextJob(), 0);
  EXPECT_FALSE(q.BeginPrint());
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(q.Add(CRipJob{}), i + 1);
  EXPECT_EQ(q.Jobs().front().m_nId, 4); // newest first
  EXPECT_EQ(q.PickNextJob(), 1);
  EXPECT_TRUE(q.SetState(1, RIPJOB_CANCEL)); // Cancel is never picked
  EXPECT_EQ(q.PickNextJob(), 2);

  // Upgrade swaps with the id one lower; id 1 stays.
  EXPECT_FALSE(q.RaiseJob(1));
  EXPECT_TRUE(q.RaiseJob(3));
  EXPECT_EQ(q.GetJobState(2), RIPJOB_WAITING);
  EXPECT_EQ(q.GetJobState(1), RIPJOB_CANCEL);

  // One job at a time: a second start is refused while one prints.
  auto job = q.BeginPrint();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->m_nId, 2);
  EXPECT_EQ(q.GetJobState(2), RIPJOB_PRINTING);
  EXPECT_FALSE(q.BeginPrint());
  EXPECT_FALSE(q.BeginPrint(4));
  EXPECT_FALSE(q.Delete(2));
  EXPECT_FALSE(q.SetState(2, RIPJOB_CANCEL));
  EXPECT_FALSE(q.ReserveDevice());
  EXPECT_EQ(q.PickNextJob(), 2);
  EXPECT_TRUE(q.SetProgress(1, 50, 7));
  q.EndPrint(false); // incomplete: back to Waiting, progress reset
  EXPECT_EQ(q.GetJobState(2), RIPJOB_WAITING);
  EXPECT_EQ(q.Find(2)->m_nPercent, 0);

  // "Print" starts a cancelled job; a completed one leaves the queue.
  job = q.BeginPrint(1);
  ASSERT_TRUE(job);
  q.EndPrint(true);
  EXPECT_EQ(q.GetJobState(1), 0);
  EXPECT_EQ(q.Add(CRipJob{}), 5);

  // The printer set-up holds the device: no job starts meanwhile.
  EXPECT_TRUE(q.ReserveDevice());
  EXPECT_FALSE(q.BeginPrint());
  q.ReleaseDevice();
  EXPECT_TRUE(q.BeginPrint());
}

TEST_F(RipFilePrintTest, JobsAboveTheAutomaticLimitAreNotPicked)
{
  CRipJobQueue q;
  CRipJob job;
  for (int i = 1; i < RIPJOB_AUTO_LIMIT; ++i)
    q.Add(job);
  EXPECT_TRUE(q.SetState(RIPJOB_AUTO_LIMIT - 1, RIPJOB_CANCEL));
  for (int id = 1; id < RIPJOB_AUTO_LIMIT - 1; ++id)
    ASSERT_TRUE(q.Delete(id));
  EXPECT_EQ(q.Add(job), RIPJOB_AUTO_LIMIT);
  EXPECT_EQ(q.PickNextJob(), 0);
  auto started = q.BeginPrint(RIPJOB_AUTO_LIMIT);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->m_nId, RIPJOB_AUTO_LIMIT);
}

TEST_F(RipFilePrintTest, MenuGreyingByState)
{
  using V = std::vector<unsigned>;
  EXPECT_EQ(RipJobMenuGreyed(RIPJOB_WAITING, false), V({ID_RIPJOB_CONTINUE}));
  EXPECT_EQ(RipJobMenuGreyed(RIPJOB_WAITING, true), V({ID_RIPJOB_CONTINUE, ID_RIPJOB_PRINT}));
  EXPECT_EQ(RipJobMenuGreyed(RIPJOB_PRINTING, true),
            V({ID_RIPJOB_CONTINUE, ID_RIPJOB_DELETE, ID_RIPJOB_CANCEL, ID_RIPJOB_UPGRADE, ID_RIPJOB_PRINT}));
  EXPECT_EQ(RipJobMenuGreyed(RIPJOB_CANCEL, false), V({ID_RIPJOB_CANCEL}));
}

TEST_F(RipFilePrintTest, AddJobRefusesNoCopiesAndUnreadableFiles)
{
  RIPFIXTURE s;
  s.widthMm = 500;
  s.heightMm = 1234.5;
  s.topMm = 20;
  WriteRip(m_dir.File("a.rip"), s);
  WriteText("junk.rip", "not a rip file");
  CRipFilePrinter printer(nullptr, 2); // cm
  EXPECT_EQ(printer.AddJob(m_dir.File("a.rip"), 10, 0, 0), 0);
  EXPECT_EQ(printer.AddJob(m_dir.File("a.rip"), 10, -1, 0), 0);
  EXPECT_EQ(printer.AddJob(m_dir.File("junk.rip"), 10, 1, 0), 0);
  EXPECT_EQ(printer.AddJob("", 10, 1, 0), 0);
  EXPECT_TRUE(printer.Queue().Empty());

  const int id = printer.AddJob(m_dir.File("a.rip"), 10, 2, 30);
  ASSERT_EQ(id, 1);
  const CRipJob job = *printer.Queue().Find(id);
  EXPECT_EQ(job.m_strSize, "50.00cm*123.45cm");
  EXPECT_EQ(job.m_strOffset, "X:3.00cm  Y:2.00cm");
  EXPECT_EQ(job.m_nPreviewWidth, 3);
  ASSERT_TRUE(job.m_pPreview);
  EXPECT_EQ(job.m_pPreview->size(), 18u);
}
