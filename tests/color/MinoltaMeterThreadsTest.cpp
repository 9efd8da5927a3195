/*
 * Exercises the meter driver at three levels. Line parsing and line buffering run alone on plain
 * text, and writing runs against a port that takes only a few bytes a call. The remaining tests
 * connect a real meter object to a pseudo-terminal, where the test plays the device. There a
 * worker thread reads the lines and hands results and message boxes to the test's message service,
 * so they reach the owner only while the test runs that service. ConnectMeter has to come first in
 * those tests, since it also takes the greeting off the line.
 */
#include "color/MinoltaMeter.h"

#include "tests/color/TestMeterMessages.h"
#include "tests/support/PtyPeer.h"

#include <gtest/gtest.h>

namespace
{
// Exactly 34 bytes with the line ending, the count that the white calibration test receives. It
// also serves as a measurement line, with a blank between each sign and its number.
const char REFERENCE[] = "         L 98.46 a- 0.24 b+ 2.31\r\n";

struct LINECASE
{
  const char* line;
  // False means that ParseLine must throw; L, a and b are then not compared.
  bool ok;
  double L, a, b;
};

// A meter on the test's pseudo-terminal with the test's message service.
struct MinoltaOnPtyThreadsTest : ::testing::Test
{
  // Members are destroyed in reverse order, so the meter goes first, while the messages, the
  // terminal and the owner it works with still exist.
  TestMeterMessages messages;
  PtyPeer peer;
  RecordingOwner owner;
  CMinoltaMeter meter;

  void ConnectMeter()
  {
    ASSERT_TRUE(peer.Ok());
    meter.SetOwner(owner.Owner());
    ASSERT_EQ(meter.Connect("Minolta_CR-10", "Com1"), 1);
    // Connecting sends this query. Taking it off the line here lets later Receive and Drain calls
    // see only the commands their own test causes.
    ASSERT_EQ(peer.Receive(4), "??\r\n");
  }
  // Returns as soon as enough results are in, so it cannot show that no more follow. Tests that
  // need an exact count run the messages a little longer and then compare.
  bool WaitResults(size_t count) { return messages.RunUntil([&] { return owner.results.size() >= count; }); }
};

// Takes at most m_nPiece bytes a call (0: none), counting the calls.
class PieceMeter : public CMinoltaMeter
{
public:
  explicit PieceMeter(size_t piece) : m_nPiece(piece) {}
  int m_nCalls = 0;
  std::string m_sent;

protected:
  // Stands in for a port that accepts part of a request: it keeps what it took and reports that
  // length, which leaves the rest for Write to offer again.
  long WritePort(const void* bytes, size_t length) override
  {
    ++m_nCalls;
    size_t n = std::min(length, m_nPiece);
    m_sent.append(static_cast<const char*>(bytes), n);
    return static_cast<long>(n);
  }

private:
  size_t m_nPiece;
};
} // namespace

// Letters may come in any order, blanks may stand between sign and digits, and two minus signs
// still mean one minus. A line lacking a number for one of the three letters fails as a whole.
TEST(MinoltaMeterThreadsTest, LinesGiveLabOrFailAsAWhole)
{
  const LINECASE cases[] = {
    {REFERENCE, true, 98.46, -0.24, 2.31},
    {"L98.5a-1.25b+3", true, 98.5, -1.25, 3},
    {"b 1 a 2 L 3", true, 3, 2, 1},
    {"L-- 5a0b.5", true, -5, 0, 5}, // '.' before a digit is skipped like any other byte
    {"L 50.00 a 1.00", false, 0, 0, 0},
    {"L 50.00 a 1.00 b", false, 0, 0, 0},
    {"", false, 0, 0, 0},
  };
  for(const LINECASE& c : cases)
  {
    // The 7 is a marker: "L 50.00 a 1.00" has a readable L, yet L must still be 7 after the throw.
    double L = 7, a = 7, b = 7;
    if(!c.ok)
    {
      EXPECT_THROW(CMinoltaMeter::ParseLine(c.line, L, a, b), int) << c.line;
      EXPECT_EQ(L, 7) << "nothing is stored from a broken line";
      continue;
    }
    CMinoltaMeter::ParseLine(c.line, L, a, b);
    EXPECT_DOUBLE_EQ(L, c.L) << c.line;
    EXPECT_DOUBLE_EQ(a, c.a) << c.line;
    EXPECT_DOUBLE_EQ(b, c.b) << c.line;
  }
}

TEST(MinoltaMeterThreadsTest, LineBufferHandsOnCompleteLinesInOrderAndKeepsTheRest)
{
  CMinoltaLineBuffer buffer;
  std::vector<std::string> lines;
  auto onLine = [&](char* line, int length) { lines.emplace_back(line, static_cast<size_t>(length)); };

  buffer.Feed("L1a", 3, onLine);
  buffer.Feed("2b3", 3, onLine);
  EXPECT_TRUE(lines.empty());
  // These twelve bytes finish the first line, bring a whole second one and leave "L7" waiting,
  // hence the fill of 2.
  buffer.Feed("\r\nL4a5b6\r\nL7", 12, onLine);
  EXPECT_EQ(lines, (std::vector<std::string>{"L1a2b3\r\n", "L4a5b6\r\n"}));
  EXPECT_EQ(buffer.Fill(), 2u);
}

TEST(MinoltaMeterThreadsTest, FullBufferWithoutLineFeedIsDroppedOnceAndReadingGoesOn)
{
  CMinoltaLineBuffer buffer;
  std::vector<std::string> lines;
  auto onLine = [&](char* line, int length) { lines.emplace_back(line, static_cast<size_t>(length)); };

  // 1100 bytes are more than twice the 512 the buffer holds, yet the whole run counts as one
  // report.
  std::string noise(1100, 'x');
  EXPECT_EQ(buffer.Feed(noise.data(), noise.size(), onLine), 1) << "one report for one run of noise";
  EXPECT_GT(buffer.Room(), 0u) << "a full buffer would never read again";
  buffer.Feed("\nL1a2b3\n", 8, onLine);
  // The first of the two lines is the end of the noise, closed by the leading line feed; the
  // reading after it arrives whole.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "L1a2b3\n");

  // A line of exactly 512 bytes, line feed included, still fits.
  std::string longest(511, ' ');
  longest += '\n';
  lines.clear();
  EXPECT_EQ(buffer.Feed(longest.data(), longest.size(), onLine), 0);
  EXPECT_EQ(lines.size(), 1u);
  // New noise after a line feed is reported again.
  EXPECT_EQ(buffer.Feed(noise.data(), 512, onLine), 1);
}

// Three bytes a call need 3 + 3 + 3 + 1, so four calls. Eight bytes one at a time just fit into
// the eight attempts, and nine do not. A length of zero still makes one call and succeeds.
TEST(MinoltaMeterThreadsTest, WriteFinishesInPiecesAndGivesUpAfterEightAttempts)
{
  struct
  {
    size_t piece;
    int length;
    bool ok;
    int calls;
  } cases[] = {
    {3, 10, true, 4},
    {1, 8, true, 8},
    {1, 9, false, 8},
    {0, 4, false, 8},
    {0, 0, true, 1},
  };
  const char bytes[] = "0123456789";
  for(const auto& c : cases)
  {
    PieceMeter meter(c.piece);
    if(c.ok)
    {
      meter.Write(bytes, c.length);
      EXPECT_EQ(meter.m_sent, std::string(bytes, static_cast<size_t>(c.length)));
    }
    else
    {
      try
      {
        meter.Write(bytes, c.length);
        ADD_FAILURE() << "no throw for piece " << c.piece;
      }
      catch(int error)
      {
        EXPECT_EQ(error, 1);
      }
    }
    EXPECT_EQ(meter.m_nCalls, c.calls) << "piece " << c.piece << " length " << c.length;
  }
}

TEST_F(MinoltaOnPtyThreadsTest, MeasurementLinesGiveOneResultEachInOrder)
{
  ConnectMeter();
  peer.Send(REFERENCE);
  // Line ends and send boundaries are deliberately out of step: this piece ends in the middle of
  // the third line, which the next one completes.
  peer.Send("L98.5a-1.25b+3\r\nL 1 a 2");
  peer.Send(" b 3\r\n");
  ASSERT_TRUE(WaitResults(3));
  // The condition never holds, so this runs messages for the full 50 ms and gives a surplus result
  // time to appear before the exact count is checked.
  messages.RunUntil([] { return false; }, 50);
  ASSERT_EQ(owner.results.size(), 3u);
  const double expected[3][3] = {{98.46, -0.24, 2.31}, {98.5, -1.25, 3}, {1, 2, 3}};
  for(int i = 0; i < 3; ++i)
  {
    const METERRECORD& record = owner.results[i].record;
    EXPECT_EQ(owner.results[i].message, WM_METER_RESULT);
    EXPECT_EQ(record.nCount, 1);
    EXPECT_EQ(record.bPaper, 0);
    EXPECT_DOUBLE_EQ(record.samples[0].L, expected[i][0]);
    EXPECT_DOUBLE_EQ(record.samples[0].a, expected[i][1]);
    EXPECT_DOUBLE_EQ(record.samples[0].b, expected[i][2]);
  }
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(MinoltaOnPtyThreadsTest, BrokenLineShowsTheDataErrorAndKeepsTheRecord)
{
  ConnectMeter();
  peer.Send("L 1 a 2 b 3\r\nL 50.00 a 1.00\r\nL 4 a 5 b 6\r\n");
  ASSERT_TRUE(WaitResults(2));
  ASSERT_EQ(messages.Boxes(), std::vector<std::string>{METER_DATA_ERROR});
  // The broken middle line adds no result of its own, so the second result comes from the third
  // line, with L 4.
  EXPECT_EQ(owner.results.size(), 2u);
  EXPECT_DOUBLE_EQ(owner.results[1].record.samples[0].L, 4);
}

TEST_F(MinoltaOnPtyThreadsTest, NoiseWithoutLineFeedIsReportedOnceAndReadingGoesOn)
{
  ConnectMeter();
  peer.Send(std::string(1500, 'x'));
  peer.Send("\r\nL 1 a 2 b 3\r\n");
  ASSERT_TRUE(WaitResults(1));
  // The tail of the noise ends as a line of its own, which is a data error too.
  EXPECT_EQ(messages.Boxes(), (std::vector<std::string>{METER_DATA_ERROR, METER_DATA_ERROR}));
}

TEST_F(MinoltaOnPtyThreadsTest, WithoutOwnerResultsAreStoredButNotSent)
{
  ConnectMeter();
  // The owner is taken away only after connecting, with the worker already reading. The record is
  // then the one sign that the line arrived, which is why the wait looks at it.
  meter.SetOwner(nullptr);
  peer.Send("L 1 a 2 b 3\r\n");
  ASSERT_TRUE(messages.RunUntil([&] { return meter.GetRecord().nCount == 1; }));
  messages.RunUntil([] { return false; }, 50);
  EXPECT_TRUE(owner.results.empty());
  EXPECT_DOUBLE_EQ(meter.GetRecord().samples[0].b, 3);
}

TEST_F(MinoltaOnPtyThreadsTest, WhiteCalibrationSkipsTheAnswerAndSendsTheReference)
{
  ConnectMeter();
  // The calibration pauses between its looks for an answer, and this hook plays the device during
  // the first pause. It holds that pause until the worker has noted the answer, so the next look
  // finds it and exactly one pause is recorded.
  messages.onPause = [&](int look) {
    if(look != 1)
      return;
    EXPECT_EQ(peer.Receive(4), "WM\r\n");
    peer.Send("L 9 a 9 b 9\r\n");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while(meter.GetAcknowledge() != 1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  meter.WhiteCalibrate();
  EXPECT_EQ(messages.m_pauses, std::vector<int>{CMinoltaMeter::WHITE_LOOK_MS});
  EXPECT_EQ(peer.Receive(34), REFERENCE);
  // The acknowledge state is back at -1, so lines that follow count as measurements again.
  EXPECT_EQ(meter.GetAcknowledge(), -1);
  messages.RunUntil([] { return false; }, 50);
  EXPECT_TRUE(owner.results.empty()) << "the answer to WM is not a measurement";
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(MinoltaOnPtyThreadsTest, WhiteCalibrationWithoutAnswerFailsAfterElevenLooks)
{
  ConnectMeter();
  meter.WhiteCalibrate();
  EXPECT_EQ(messages.m_pauses, std::vector<int>(11, CMinoltaMeter::WHITE_LOOK_MS));
  EXPECT_EQ(messages.Boxes(), std::vector<std::string>{METER_WHITE_FAILED});
  // Only the command went out: without an answer the reference is not sent.
  EXPECT_EQ(peer.Drain(), "WM\r\n");
  EXPECT_EQ(meter.GetAcknowledge(), -1);
}

TEST_F(MinoltaOnPtyThreadsTest, ZeroCalibrationSendsOnlyAfterYes)
{
  ConnectMeter();
  // The answer has to be set beforehand, because the question is asked and answered inside
  // ZeroCalibrate.
  messages.Answer(IDNO);
  meter.ZeroCalibrate();
  EXPECT_EQ(peer.Drain(), "");
  messages.Answer(IDYES);
  meter.ZeroCalibrate();
  EXPECT_EQ(peer.Receive(4), "DM\r\n");
  EXPECT_EQ(messages.Boxes(), (std::vector<std::string>{METER_ZERO_QUESTION, METER_ZERO_QUESTION}));
}

TEST_F(MinoltaOnPtyThreadsTest, HangUpEndsTheWorkerAndDisconnectReturnsAtOnce)
{
  ConnectMeter();
  peer.HangUp();
  ASSERT_TRUE(messages.RunUntil([&] { return !meter.IsWorkerAlive(); }));
  auto start = std::chrono::steady_clock::now();
  meter.Disconnect();
  // A second call on a meter already disconnected must be harmless and quick too.
  meter.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_FALSE(meter.IsRunning());
}

TEST_F(MinoltaOnPtyThreadsTest, DisconnectDoesNotWaitForTheOwnerOrAWorkersBox)
{
  ConnectMeter();
  // Results and a data-error box are handed over while the user-interface
  // thread is busy disconnecting, so nobody handles them.
  peer.Send("L 1 a 2 b 3\r\nL 1\r\n");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Sleeps instead of running messages, so that whatever the worker posts stays unhandled until
  // after Disconnect.
  while(meter.GetRecord().nCount == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The record shows only that the first line was read; this gives the worker time to reach the
  // broken second one.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto start = std::chrono::steady_clock::now();
  meter.Disconnect();
  // A worker waiting for this thread to handle its result or box would hold Disconnect up past
  // this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  // What was posted still runs harmlessly: the result reaches the owner, the
  // box of a stopped worker is not shown.
  messages.RunPending();
  EXPECT_EQ(owner.results.size(), 1u);
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST(MinoltaMeterThreadsTest, ConnectFailureShowsOneMessageAndLeavesNothingOpen)
{
  TestMeterMessages messages;
  PtyPeer peer;
  // Points the port name at a device path that does not exist, before Connect looks it up, so that
  // opening fails.
  WritePrivateProfileString("SerialPortDevices", "Com2", "/nonexistent/tty", peer.Dir().File("orvo.ini").c_str());
  CMinoltaMeter meter;
  EXPECT_EQ(meter.Connect("Minolta_CR-10", "Com2"), 0);
  EXPECT_EQ(messages.Boxes().size(), 1u);
  EXPECT_FALSE(meter.IsRunning());
  // The name is available even after a failed connection, and without the hyphen of the string
  // given to Connect.
  EXPECT_EQ(meter.GetName(), "Minolta_CR10");
}
