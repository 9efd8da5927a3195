// RIP-file printing with its workers: a job printed to a recording device,
// continuous printing on a clock the test moves, "Print" racing the poll
// worker, Cancel Current's pause, a lost device, Exit during a print, and
// the replay oracle: a recorded print replayed to the ESC/P printer on a
// loopback listener and to the shipped driver library gives what the
// recording print sent.
#include "rip/EpsonPrinter.h"
#include "rip/PrinterFactory.h"
#include "rip/RipFilePrint.h"
#include "tests/rip/Eventually.h"
#include "tests/rip/PrinterTestSupport.h"
#include "tests/rip/RipPrintSupport.h"

#include <filesystem>
#include <thread>

using namespace riptest;

namespace {

// Time the test moves: a wait looks at it again after a real millisecond.
class CFakeClock : public CRipClock
{
public:
  std::int64_t NowMs() override { return m_nNow; }
  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t ms) override
  {
    m_nDeadline = m_nNow + ms;
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }
  void Advance(std::int64_t ms) { m_nNow += ms; }
  // True once a wait runs to now + ms.
  bool WaitingFor(std::int64_t ms)
  {
    return Eventually([&] { return m_nDeadline == m_nNow + ms; });
  }

  std::atomic<std::int64_t> m_nNow{1000000};
  std::atomic<std::int64_t> m_nDeadline{0};
};

class RipFilePrintThreadsTest : public PrinterTest
{
protected:
  void SetUp() override
  {
    PrinterTest::SetUp();
    CFakeRipDevice::Next() = FAKEDEVICE{};
    m_previous = SetPrinterDeviceFactory(&CFakeRipDevice::Make);
  }
  void TearDown() override
  {
    SetPrinterDeviceFactory(m_previous);
    PrinterTest::TearDown();
  }
  std::string File(const std::string& name, const RIPFIXTURE& fixture = RIPFIXTURE{})
  {
    WriteRip(m_dir.File(name), fixture);
    return m_dir.File(name);
  }
  static CFakeRipDevice* Device(CRipFilePrinter& printer)
  {
    return dynamic_cast<CFakeRipDevice*>(printer.Session().m_pPrinter.get());
  }
  static bool Gone(CRipFilePrinter& printer, int id)
  {
    return Eventually([&] { return printer.Queue().GetJobState(id) == 0; });
  }
  static bool BackToWaiting(CRipFilePrinter& printer, int id)
  {
    return Eventually([&] { return !printer.IsPrinting() && printer.Queue().GetJobState(id) == RIPJOB_WAITING; });
  }

  PrinterDeviceFactory m_previous = nullptr;
  CRecordingSink m_sink;
};

} // namespace

TEST_F(RipFilePrintThreadsTest, JobPrintsItsCopiesPackedAndLeavesTheQueue)
{
  RIPFIXTURE s;
  s.rows = 10;
  s.top = 2;
  CRipFilePrinter printer(&m_sink, 1);
  // Two copies 4 rows apart at 360 dpi.
  const std::string path = File("a.rip", s);
  const int id = printer.AddJob(path, 4 * 25.4 / 360, 2, 0);
  ASSERT_EQ(id, 1);
  printer.StartNextJob();
  ASSERT_TRUE(Gone(printer, id));
  // The dialog is told that the job printed whole.
  using JOBEND = CRecordingSink::JOBEND;
  EXPECT_TRUE(riptest::Eventually([&] { return !m_sink.Ends().empty(); }));
  EXPECT_EQ(m_sink.Ends(), (std::vector<JOBEND>{JOBEND{id, path, true}}));
  EXPECT_TRUE(m_sink.Failures().empty());
  CFakeRipDevice* device = Device(printer);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->m_bPacked);
  EXPECT_EQ(device->m_nJobRows, 2 + 24);
  EXPECT_EQ(device->m_nJobWidth, 16);
  EXPECT_EQ(device->m_nEnds, 1);
  EXPECT_EQ(device->m_nCloses, 1);
  const std::vector<SENTROW> rows = device->Rows();
  ASSERT_EQ(rows.size(), 24u * 4);
  for (std::size_t i = 0; i < rows.size(); ++i)
  {
    const int row = 2 + static_cast<int>(i / 4), c = static_cast<int>(i % 4);
    const int f = (row - 2) % 14;
    EXPECT_EQ(rows[i].nRow, row);
    EXPECT_EQ(rows[i].nChannel, c);
    EXPECT_EQ(rows[i].bits, f < 10 ? StoredRow(s, f, c) : Bytes(2, 0)) << "row " << row;
  }
  // The last progress step is of the second copy; the dialog saw a start and an end.
  const auto steps = m_sink.ProgressSteps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back()[1], 2);
  EXPECT_EQ(m_sink.Starts(), 1);
}

TEST_F(RipFilePrintThreadsTest, RefusalsEndTheJobBackToWaitingWithOneMessage)
{
  // A file with more inks than the printer, one the printer cannot read and
  // a lost device: each shows one message and leaves its job Waiting and
  // nothing current, so the next start can take it again.
  RIPFIXTURE five;
  five.inks = {"C", "M", "Y", "K", "Lc"};
  struct
  {
    std::string file;
    int loseAt;
    const char* message;
  } cases[] = {
    {File("five.rip", five), -1, "打印机通道不支持"},
    {File("lost.rip"), 1, "#217"},
  };
  for (const auto& c : cases)
  {
    CFakeRipDevice::Next().nLoseAt = c.loseAt;
    CRecordingSink sink;
    CRipFilePrinter printer(&sink, 1);
    const int id = printer.AddJob(c.file, 0, 1, 0);
    ASSERT_EQ(id, 1);
    printer.StartNextJob();
    ASSERT_TRUE(BackToWaiting(printer, id)) << c.message;
    EXPECT_EQ(sink.Failures(), std::vector<std::string>{c.message});
    using JOBEND = CRecordingSink::JOBEND;
    EXPECT_TRUE(riptest::Eventually([&] { return !sink.Ends().empty(); }));
    EXPECT_EQ(sink.Ends(), (std::vector<JOBEND>{JOBEND{id, c.file, false}})) << "stopped, not printed";
    EXPECT_EQ(printer.Queue().GetCurrentJob(), 0);
    EXPECT_EQ(printer.Queue().PickNextJob(), id);
  }
  // The file went away after it was queued.
  CRipFilePrinter printer(&m_sink, 1);
  const int id = printer.AddJob(File("gone.rip"), 0, 1, 0);
  std::filesystem::remove(m_dir.File("gone.rip"));
  printer.StartNextJob();
  ASSERT_TRUE(BackToWaiting(printer, id));
  EXPECT_EQ(m_sink.Failures(), std::vector<std::string>{"rip文件读取错误！"});
}

TEST_F(RipFilePrintThreadsTest, ContinuousPrintingPausesTwentySecondsAfterAJobAndLooksEverySecond)
{
  CFakeClock clock;
  CRipFilePrinter printer(&m_sink, 1, &clock);
  const int first = printer.AddJob(File("a.rip"), 0, 1, 0);
  const int second = printer.AddJob(File("b.rip"), 0, 1, 0);
  printer.SetContinuous(true);
  printer.StartPoll();
  // The first automatic start does not wait.
  ASSERT_TRUE(Gone(printer, first));
  EXPECT_EQ(printer.Queue().GetJobState(second), RIPJOB_WAITING);
  ASSERT_TRUE(clock.WaitingFor(CRipFilePrinter::kPollMs));
  clock.Advance(CRipFilePrinter::kPollMs);
  ASSERT_TRUE(clock.WaitingFor(CRipFilePrinter::kJobPauseMs));
  clock.Advance(CRipFilePrinter::kJobPauseMs - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(printer.Queue().GetJobState(second), RIPJOB_WAITING);
  clock.Advance(1);
  ASSERT_TRUE(Gone(printer, second));

  // Nothing waits: after the pause one look finds nothing, and from then on
  // the poll looks every second without the pause.
  ASSERT_TRUE(clock.WaitingFor(CRipFilePrinter::kPollMs));
  clock.Advance(CRipFilePrinter::kPollMs);
  ASSERT_TRUE(clock.WaitingFor(CRipFilePrinter::kJobPauseMs));
  clock.Advance(CRipFilePrinter::kJobPauseMs);
  ASSERT_TRUE(Eventually([&] { return printer.NoJobFound(); }));
  ASSERT_TRUE(clock.WaitingFor(CRipFilePrinter::kPollMs));
  const int third = printer.AddJob(File("c.rip"), 0, 1, 0);
  clock.Advance(CRipFilePrinter::kPollMs);
  EXPECT_TRUE(Gone(printer, third));
  EXPECT_EQ(m_sink.Starts(), 3);
}

TEST_F(RipFilePrintThreadsTest, PrintDuringThePauseNeverOpensASecondJob)
{
  // Each round a job prints slowly while the poll worker's pause ends and
  // "Print" starts another job from this thread: only one of them may start,
  // and the device is opened once per started job.
  CFakeRipDevice::Next().nRowDelayUs = 200;
  CFakeClock clock;
  CRipFilePrinter printer(&m_sink, 1, &clock);
  RIPFIXTURE s;
  s.rows = 40;
  const std::string path = File("a.rip", s);
  const int madeBefore = [] {
    std::lock_guard<std::mutex> lock(CFakeRipDevice::Mutex());
    return CFakeRipDevice::Made();
  }();
  printer.SetContinuous(true);
  printer.StartPoll();
  ASSERT_TRUE(clock.WaitingFor(CRipFilePrinter::kPollMs));
  for (int round = 0; round < 20; ++round)
  {
    const int a = printer.AddJob(path, 0, 1, 0);
    const int b = printer.AddJob(path, 0, 1, 0);
    std::thread ui([&] { printer.StartNextJob(b); });
    clock.Advance(CRipFilePrinter::kJobPauseMs + CRipFilePrinter::kPollMs);
    ui.join();
    ASSERT_TRUE(Eventually([&] {
      clock.Advance(CRipFilePrinter::kPollMs);
      return printer.Queue().Empty();
    })) << round;
    EXPECT_EQ(printer.Queue().GetJobState(a), 0);
  }
  printer.Stop();
  EXPECT_TRUE(m_sink.Failures().empty());
  EXPECT_EQ(m_sink.Starts(), 40);
  std::lock_guard<std::mutex> lock(CFakeRipDevice::Mutex());
  EXPECT_EQ(CFakeRipDevice::Made() - madeBefore, 40); // one device opened per job
}

TEST_F(RipFilePrintThreadsTest, CancelCurrentHoldsTheRowsWhileAsking)
{
  CFakeRipDevice::Next().nRowDelayUs = 500;
  RIPFIXTURE s;
  s.rows = 2000;
  CRipFilePrinter printer(&m_sink, 1);
  const int id = printer.AddJob(File("a.rip", s), 0, 1, 0);
  printer.StartNextJob();
  ASSERT_TRUE(Eventually([&] { return Device(printer) && Device(printer)->Count() > 20; }));
  CFakeRipDevice* device = Device(printer);
  printer.SetPause(true); // the question is on screen
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::size_t held = device->Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(device->Count(), held);
  printer.CancelCurrent(); // Yes
  printer.SetPause(false);
  ASSERT_TRUE(BackToWaiting(printer, id));
  EXPECT_LT(device->Count(), 2000u * 4);
  EXPECT_TRUE(m_sink.Failures().empty());
}

TEST_F(RipFilePrintThreadsTest, ExitDuringAPrintReturnsWithinASecond)
{
  CFakeRipDevice::Next().nStallAt = 5;
  auto printer = std::make_unique<CRipFilePrinter>(&m_sink, 1);
  const int id = printer->AddJob(File("a.rip"), 0, 3, 0);
  printer->StartNextJob();
  printer->SetContinuous(true);
  printer->StartPoll();
  CFakeRipDevice* device = Device(*printer);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(Eventually([&] { return device->m_bStalled.load(); }));
  printer->SetPause(true); // and a question open
  const auto start = std::chrono::steady_clock::now();
  printer->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(printer->Queue().GetJobState(id), RIPJOB_WAITING);
  EXPECT_FALSE(printer->IsPrinting());
}

// ---------------------------------------------------------------------------
// Replays to real devices.

namespace {


class RipReplayThreadsTest : public PrinterTest
{
protected:
  void SetUp() override
  {
    PrinterTest::SetUp();
    m_previous = SetPrinterDeviceFactory([] { return MakePrinterDevice(); });
  }
  void TearDown() override
  {
    SetPrinterDeviceFactory(m_previous);
    ::unsetenv("ORVO_STANDIN_DIR");
    PrinterTest::TearDown();
  }
  void Inks(const std::string& printer, const std::vector<std::string>& inks)
  {
    for (std::size_t c = 0; c < inks.size(); ++c)
    {
      Set(printer, ("InkName" + std::to_string(c)).c_str(), inks[c]);
      Set(printer, ("InkUsed" + std::to_string(c)).c_str(), "1");
    }
  }
  // Prints the fixture's rows as a print job does (dots from the media's left
  // edge, rows from the top) to the current printer, recording path.
  void RecordingPrint(const std::string& path, const RIPFIXTURE& s)
  {
    std::unique_ptr<CPrinterDevice> device = MakePrinterDevice();
    ASSERT_TRUE(device);
    device->SetOutputTargets(TRUE, TRUE);
    ASSERT_TRUE(device->OpenRipFile(path, *MakeRipHeader(s)));
    device->Reopen();
    const int width = s.left + s.width;
    device->StartJob(s.top + s.rows, width);
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < static_cast<int>(s.inks.size()); ++c)
      {
        const Bytes dots = DotsFromBits(StoredRow(s, r, c), width);
        device->WriteRow({width, s.top + r, static_cast<BYTE>(c), -1}, dots.data());
      }
    device->EndJob();
    device->Close();
  }
  void Replay(const std::string& path, double copies, double gapMm, double offsetMm)
  {
    CRipFilePrinter printer(&m_sink, 1);
    const int id = printer.AddJob(path, gapMm, copies, offsetMm);
    ASSERT_EQ(id, 1);
    printer.StartNextJob();
    ASSERT_TRUE(Eventually([&] { return printer.Queue().Empty(); })) << FailuresText();
    printer.Stop();
    EXPECT_TRUE(m_sink.Failures().empty()) << FailuresText();
  }
  std::string FailuresText()
  {
    std::string all;
    for (const std::string& f : m_sink.Failures())
      all += f + "\n";
    return all;
  }

  PrinterDeviceFactory m_previous = nullptr;
  CRecordingSink m_sink;
};

} // namespace

TEST_F(RipReplayThreadsTest, EscpReplayAtItsOwnLeftSendsTheRecordedBytes)
{
  RIPFIXTURE s;
  s.inks = {"K", "M", "C", "Y", "LM", "LC"};
  s.left = 360; // one inch: the left is whole bytes and whole millimetres
  s.leftMm = 25.4;
  s.width = 100;
  s.rows = 30;
  s.top = 7;
  UsePrinter(kEpson);
  Set(kEpson, "PrinterPortName", "NIC");
  Set(kEpson, "HorResolution", "360");
  Inks(kEpson, s.inks);
  Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
  const std::string path = m_dir.File("recorded.rip");
  Bytes recorded, replayed;
  {
    TcpCapture capture;
    Set("DigitalPrinter", "PrinterPortNumber", std::to_string(capture.Port()));
    RecordingPrint(path, s);
    recorded = capture.Finish();
  }
  {
    TcpCapture capture;
    Set("DigitalPrinter", "PrinterPortNumber", std::to_string(capture.Port()));
    Replay(path, 1, 0, s.leftMm);
    replayed = capture.Finish();
  }
  ASSERT_GT(recorded.size(), 100u);
  EXPECT_EQ(replayed, recorded);
}

TEST_F(RipReplayThreadsTest, DriverLibraryRecordsTheFileThenAGapThenTheFile)
{
  ::setenv("ORVO_STANDIN_DIR", m_dir.Path().c_str(), 1);
  std::filesystem::create_directory(m_dir.File("printers"));
  SetPrinterFolder(m_dir.File("printers"));
  std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, m_dir.File("printers/libOrvoStandInDriver.so"));
  WriteText("printers/OrvoPrinter.pmg", "1\nStandIn\tlibOrvoStandInDriver.so\t4\n");
  UsePrinter("OrvoPrinter");
  Set("OrvoPrinter", "Model", "StandIn");
  RIPFIXTURE s;
  s.inks = {"C", "M", "Y", "K"};
  s.width = 24;
  s.rows = 6;
  Inks("OrvoPrinter", s.inks);
  const std::string path = m_dir.File("recorded.rip");
  RecordingPrint(path, s);
  const Bytes recorded = ReadBytes(m_dir.File("standin-rows.bin"));
  std::filesystem::remove(m_dir.File("standin-rows.bin"));
  ASSERT_EQ(recorded.size(), 6u * 4 * 3);

  Replay(path, 1, 0, 0);
  EXPECT_EQ(ReadBytes(m_dir.File("standin-rows.bin")), recorded);
  std::filesystem::remove(m_dir.File("standin-rows.bin"));

  // Two copies 3 rows apart at the library's 720 dpi (a hair over 3 rows:
  // rows are truncated).
  Replay(path, 2, 3.0001 * 25.4 / 720, 0);
  Bytes expected = recorded;
  expected.insert(expected.end(), 3u * 4 * 3, 0);
  expected.insert(expected.end(), recorded.begin(), recorded.end());
  EXPECT_EQ(ReadBytes(m_dir.File("standin-rows.bin")), expected);
}
