// CPrintJob::Run with its threads: rows reach the printer in job order, Esc
// and the cancel question, a stalled or lost printer and a failing stage end
// the job within a bound with one message, and every thread has ended when
// Run returns. The calling thread's priority stays as it was.
#include "tests/rip/PrintJobTestSupport.h"

#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "tests/rip/Eventually.h"
#include "tests/rip/PrintSourceFiles.h"

#include <filesystem>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace printjobtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{

class PrintJobThreadsTest : public PrintJobFixture
{
protected:
  // A job of one raw source, 4 x 3 cm at 72 dpi from 1 cm in and 0.5 cm down:
  // 28 dots of margin, 14 rows above, 113 dots by 85 rows.
  void PlaceOne()
  {
    Place(RawSource("a.zut", 40, 30), 1.0, 0.5, 4.0, 3.0, 40, 30);
  }
  // Runs the job and says how long Run took.
  std::chrono::milliseconds Run(CPrintJob& job, int barFlags = 0)
  {
    const auto start = Clock::now();
    job.Run(m_pList, 4.0, 100, barFlags, 4.0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }
};

constexpr int kTop = 14, kRows = 85, kWidth = 28 + 113;

// Rows top .. top + rows - 1, each with channels 0..3 in order, once.
void ExpectRowsInOrder(const std::vector<SentRow>& rows, int first, int count)
{
  ASSERT_EQ(static_cast<std::size_t>(count) * 4, rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
  {
    ASSERT_EQ(first + static_cast<int>(i / 4), rows[i].nRow) << i;
    ASSERT_EQ(static_cast<int>(i % 4), rows[i].nChannel) << i;
    EXPECT_EQ(-1, rows[i].nPartner);
  }
}

// The threads of this process.
int ProcessThreads()
{
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

} // namespace

// When Run returns, the job has no thread left: not the stages, not the
// source cache's conversion, not the halftone pool's channel workers. A
// finished job, a cancelled one and a failed one alike.
TEST_F(PrintJobThreadsTest, NoThreadOfTheJobOutlivesRun)
{
  // ThreadSanitizer starts a thread of its own at the process's first
  // thread start, which would count against the first job.
  std::thread([] {}).join();
  for (int how : {0, 1, 2}) // finished, Esc and Yes, a failing printer
  {
    SCOPED_TRACE(how);
    m_bAnswerYes = true;
    m_progress.m_bEsc = how == 1;
    if (how == 2)
      CRecordingPrinter::Behaviour().nThrowAt = kTop + 10;
    PlaceOne();
    const int before = ProcessThreads();
    CTestPrintJob job(m_folder);
    Run(job);
    EXPECT_TRUE(job.Pipeline().IsIdle());
    EXPECT_FALSE(job.SourceCache().IsThreadRunning());
    EXPECT_EQ(0, job.HalftonePool().GetCount());
    // A joined thread leaves the process's list a moment after its join.
    EXPECT_TRUE(riptest::Eventually([&] { return ProcessThreads() == before; }, 2s))
      << ProcessThreads() << " threads, " << before << " before the job";
    FreePlacedImageList(m_pList);
    CRecordingPrinter::Behaviour() = {};
  }
}

TEST_F(PrintJobThreadsTest, EveryRowReachesThePrinterInJobOrder)
{
  PlaceOne();
  CTestPrintJob job(m_folder);
  EXPECT_LT(Run(job), 20s);
  EXPECT_TRUE(job.Pipeline().IsIdle());
  EXPECT_FALSE(job.SourceCache().IsThreadRunning());
  EXPECT_EQ(std::vector<std::string>{}, Messages());
  CRecordingPrinter* device = CRecordingPrinter::Last();
  ASSERT_TRUE(device);
  EXPECT_EQ(1, device->m_nJobs);
  EXPECT_EQ(1, device->m_nEnds);
  EXPECT_EQ(kTop + kRows, device->m_nJobRows);
  EXPECT_EQ(kWidth, device->m_nJobWidth);
  const std::vector<SentRow> rows = device->Rows();
  ExpectRowsInOrder(rows, kTop, kRows);
  // Dots only from the margin on; the image has ink in every channel.
  std::size_t dots[4] = {};
  for (const SentRow& row : rows)
  {
    ASSERT_EQ(static_cast<std::size_t>(kWidth), row.dots.size());
    for (int x = 0; x < kWidth; ++x)
    {
      ASSERT_LE(row.dots[static_cast<std::size_t>(x)], 1);
      if (x < 28)
      {
        ASSERT_EQ(0, row.dots[static_cast<std::size_t>(x)]) << x;
      }
      dots[row.nChannel] += row.dots[static_cast<std::size_t>(x)];
    }
  }
  for (std::size_t count : dots)
    EXPECT_GT(count, 0u);
  EXPECT_EQ(1, m_progress.m_nBegins);
  EXPECT_EQ(kRows, m_progress.m_nTotal);
  EXPECT_EQ("Printing...", m_progress.m_strCaption);
  EXPECT_TRUE(job.m_aItems.empty());
  // The source went back with its item: no reference left, the in-memory
  // image freed while the job still lives.
  const PRINTSOURCESTATE source = job.SourceCache().GetState(m_folder.File("a.zut").c_str());
  EXPECT_EQ(0, source.nReferences);
  EXPECT_FALSE(source.bInMemory);
}

// A placed PostScript page prints: rendered through the import at the
// print's resolution (144 dpi: the 100 x 50 point page is 200 x 100 dots,
// read one to one), every row reaches the printer, and the page's green
// comes out as cyan and yellow.
TEST_F(PrintJobThreadsTest, TheProgressSpeaksTheProgramsLanguage)
{
  PlaceOne();
  SetStringLanguage(LANGUAGE_CHINESE_SIMPLIFIED);
  CTestPrintJob job(m_folder);
  EXPECT_LT(Run(job), 20s);
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(std::vector<std::string>{}, Messages());
  EXPECT_EQ("正在打印...", m_progress.m_strCaption);
}

TEST_F(PrintJobThreadsTest, APlacedPostScriptPagePrints)
{
  Set(kPrinter, "HorResolution", "144");
  Set(kPrinter, "VerResolution", "144");
  const std::string document = m_folder.File("pages.ps");
  WritePostScriptPages(document, 3);
  CPlacedImage* page = Place(document, 1.0, 0.5, 100 * 2.54 / 72, 50 * 2.54 / 72, 100, 50);
  page->m_dResolution = 72;
  page->m_nPage = 2;
  page->m_dImportWidth = 100 * 2.54 / 72;
  page->m_dImportHeight = 50 * 2.54 / 72;
  CTestPrintJob job(m_folder);
  EXPECT_LT(Run(job), 20s);
  EXPECT_EQ(std::vector<std::string>{}, Messages());
  const int top = MillimetresToDots(5.0, 144), left = MillimetresToDots(10.0, 144);
  const std::vector<SentRow> rows = CRecordingPrinter::Last()->Rows();
  ExpectRowsInOrder(rows, top, 100);
  std::size_t dots[4] = {};
  for (const SentRow& row : rows)
  {
    ASSERT_EQ(static_cast<std::size_t>(left + 200), row.dots.size());
    for (BYTE dot : row.dots)
      dots[row.nChannel] += dot;
  }
  EXPECT_GT(dots[0], 100u * 200u / 2); // cyan
  EXPECT_GT(dots[2], 100u * 200u / 2); // yellow
  EXPECT_LT(dots[1], dots[0] / 4);     // hardly magenta
}

// Esc asks the question with the writer paused; No goes on from the row where
// it paused, Yes ends the job without a message.
TEST_F(PrintJobThreadsTest, EscAsksAndNoGoesOnWhereTheWriterPaused)
{
  PlaceOne();
  CRecordingPrinter::Behaviour().nStallAt = -100;
  m_progress.m_nEscAtStep = 1;
  m_bAnswerYes = false;
  CTestPrintJob job(m_folder);
  Run(job);
  EXPECT_EQ(1, m_nQuestions);
  EXPECT_EQ(std::vector<std::string>{LoadString(IDS_CANCEL_PRINTING)}, Messages());
  ExpectRowsInOrder(CRecordingPrinter::Last()->Rows(), kTop, kRows);
}

// A printer that takes nothing more holds the writer; Esc and Yes end the job
// within a bound, every thread ended, and a cancel shows nothing more.
TEST_F(PrintJobThreadsTest, EscAndYesEndAStalledJob)
{
  for (BOOL honours : {FALSE, TRUE})
  {
    SCOPED_TRACE(honours);
    CRecordingPrinter::Behaviour().nStallAt = kTop + 20;
    CRecordingPrinter::Behaviour().bHonoursCancel = honours;
    PlaceOne();
    m_progress.m_nEscAtStep = -1;
    m_bAnswerYes = true;
    CTestPrintJob job(m_folder);
    CRecordingPrinter* device = CRecordingPrinter::Last();
    std::thread esc([&] {
      while (!device->m_bStalled)
        std::this_thread::sleep_for(1ms);
      m_progress.m_bEsc = true;
    });
    const auto start = Clock::now();
    job.Run(m_pList, 4.0, 100, 0, 4.0);
    esc.join();
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_TRUE(job.Pipeline().IsIdle());
    EXPECT_FALSE(job.SourceCache().IsThreadRunning());
    EXPECT_EQ(1, device->m_nEnds);
    EXPECT_LE(device->Count(), static_cast<std::size_t>(20 * 4));
    FreePlacedImageList(m_pList);
  }
  EXPECT_EQ(2, m_nQuestions);
  EXPECT_EQ(2u, Messages().size()); // the two questions, nothing else
}

// A printer lost in the middle of a row: the rest of that row is not sent,
// the job stops there, and "Print error!" is the one message.
TEST_F(PrintJobThreadsTest, ALostPrinterStopsTheJobAtThatRowWithOneMessage)
{
  CRecordingPrinter::Behaviour().nLoseAt = kTop + 30;
  CRecordingPrinter::Behaviour().nLoseChannel = 2;
  PlaceOne();
  CTestPrintJob job(m_folder);
  EXPECT_LT(Run(job), 20s);
  EXPECT_TRUE(job.Pipeline().IsIdle());
  EXPECT_EQ(std::vector<std::string>{LoadString(IDS_PRINT_ERROR)}, Messages());
  const std::vector<SentRow> rows = CRecordingPrinter::Last()->Rows();
  ASSERT_EQ(30u * 4u + 2u, rows.size());
  EXPECT_EQ(kTop + 30, rows.back().nRow);
  EXPECT_EQ(1, rows.back().nChannel);
  EXPECT_EQ(1, CRecordingPrinter::Last()->m_nEnds);
}

// A failure in any stage (a source that cannot be converted, a printer port
// that fails) stops the others and is shown once, after every thread ended.
TEST_F(PrintJobThreadsTest, AFailingStageIsShownOnceAndStopsTheJob)
{
  {
    Place(m_folder.File("missing.tif"), 1.0, 0.5, 4.0, 3.0, 40, 30);
    CTestPrintJob job(m_folder);
    EXPECT_LT(Run(job), 20s);
    EXPECT_TRUE(job.Pipeline().IsIdle());
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(0u, CRecordingPrinter::Last()->Count());
    FreePlacedImageList(m_pList);
  }
  {
    CRecordingPrinter::Behaviour().nThrowAt = kTop + 40;
    PlaceOne();
    CTestPrintJob job(m_folder);
    EXPECT_LT(Run(job), 20s);
    EXPECT_TRUE(job.Pipeline().IsIdle());
    ASSERT_EQ(2u, Messages().size());
    EXPECT_EQ("failed write printerport", Messages()[1]);
    EXPECT_EQ(40u * 4u, CRecordingPrinter::Last()->Count());
  }
}

// A TIFF whose last strip does not decode: its first rows reach the file
// while the job already prints, and the failure further down still fails the
// job with the conversion's own message. The rows printed before it are the
// good file's rows, the job is cancelled, and no row of the damaged part or
// below it reaches the printer.
TEST_F(PrintJobThreadsTest, AConversionFailingPartWayFailsTheJobWithItsMessage)
{
  // Too large for the source cache to hold in memory.
  constexpr int W = 2000, H = 1200;
  const std::string good = m_folder.File("good.tif"), damaged = m_folder.File("damaged.tif");
  ASSERT_TRUE(WriteTiffDamagedAtTheBottom(good, damaged, W, H, 3));

  std::vector<SentRow> printed[2];
  for (int k = 0; k < 2; ++k)
  {
    // One source pixel a dot, in bands of 40 rows.
    Place(k == 0 ? good : damaged, 1.0, 0.5, W * 2.54 / 72, H * 2.54 / 72, W, H);
    CTestPrintJob job(m_folder);
    job.m_nBandRows = 40;
    EXPECT_LT(Run(job), 30s);
    EXPECT_TRUE(job.Pipeline().IsIdle());
    printed[k] = CRecordingPrinter::Last()->Rows();
    if (k == 0)
    {
      EXPECT_EQ(std::vector<std::string>{}, Messages());
      ASSERT_EQ(std::size_t(job.m_nJobRows) * 4, printed[0].size());
    }
    else
    {
      EXPECT_EQ(std::vector<std::string>{LoadString(IDS_NOT_SUPPORT_FORMAT)}, Messages());
      EXPECT_TRUE(CRecordingPrinter::Last()->m_bCancel);
      EXPECT_EQ(0, job.GetHeldSourceRefs());
    }
    FreePlacedImageList(m_pList);
  }
  ASSERT_LT(printed[1].size(), std::size_t(H - 20) * 4);
  for (std::size_t i = 0; i < printed[1].size(); ++i)
  {
    ASSERT_EQ(printed[0][i].nRow, printed[1][i].nRow) << i;
    ASSERT_EQ(printed[0][i].nChannel, printed[1][i].nChannel) << i;
    ASSERT_EQ(printed[0][i].dots, printed[1][i].dots) << i;
  }
}

// Printing never changes the scheduling of the thread that runs the job.
TEST_F(PrintJobThreadsTest, TheCallingThreadKeepsItsPriority)
{
  PlaceOne();
  const pid_t self = static_cast<pid_t>(::gettid());
  errno = 0;
  const int niceBefore = ::getpriority(PRIO_PROCESS, static_cast<id_t>(self));
  int policyBefore = 0, policyAfter = 0;
  sched_param before{}, after{};
  ASSERT_EQ(0, pthread_getschedparam(pthread_self(), &policyBefore, &before));
  CTestPrintJob job(m_folder);
  Run(job);
  EXPECT_EQ(niceBefore, ::getpriority(PRIO_PROCESS, static_cast<id_t>(self)));
  ASSERT_EQ(0, pthread_getschedparam(pthread_self(), &policyAfter, &after));
  EXPECT_EQ(policyBefore, policyAfter);
  EXPECT_EQ(before.sched_priority, after.sched_priority);
  EXPECT_TRUE(Messages().empty());
}

// Several runs of one job, and renders spread over threads, give the same rows.
TEST_F(PrintJobThreadsTest, RunsAreRepeatableAtAnyRenderThreadCount)
{
  PlaceOne();
  std::vector<std::vector<SentRow>> results;
  for (int threads : {1, 3})
  {
    CTestPrintJob job(m_folder);
    job.m_nRenderThreads = threads;
    Run(job);
    results.push_back(CRecordingPrinter::Last()->Rows());
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  for (std::size_t i = 0; i < results[0].size(); ++i)
    ASSERT_EQ(results[0][i].dots, results[1][i].dots) << i;
  EXPECT_TRUE(Messages().empty());
}
