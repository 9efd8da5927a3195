/*
 * Checks how CEyeOneMeter's worker thread and its callers share one instrument library, with a
 * table of plain functions in place of the library. Those functions cannot capture anything, so
 * they reach the current test's FakeEyeOne through g_fake, which the fixture sets before a test
 * and clears after it. Every entry opens with a CallGuard, which logs the call and notes when two
 * calls run at once. Tests set the fake's answers, connect, pump messages until the owner has the
 * results, and then compare records, boxes and the call log.
 */
#include "color/EyeOneMeter.h"

#include "platform/core/StringTable.h"
#include "tests/color/TestMeterMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace
{
// An instrument in the test's hands: what it answers and every call it got.
struct FakeEyeOne
{
  // Guards calls, options, calibrations and optionText, which the worker and the test's thread
  // both reach.
  std::mutex mutex;
  std::vector<std::string> calls;
  std::map<std::string, std::string> options{{"DeviceType", "EyeOnePro"}, {"MeasurementMode", "Initial"}};
  std::vector<int> calibrations; // answers in turn, then 0
  // Zero means that an instrument is present; the refusal test uses 1 for a missing one.
  int connected = 0;
  int reflectanceResult = 0;
  int samples = 1;
  std::atomic<int> presses{0}; // button presses waiting
  std::atomic<bool> inCall{false};
  std::atomic<bool> overlap{false};
  // Keeps the text behind the pointer that the option getter returns; it stays valid until the
  // next get replaces it.
  std::string optionText;
};
FakeEyeOne* g_fake = nullptr;

// Every entry notes itself and checks that no other call runs at the time.
struct CallGuard
{
  explicit CallGuard(const std::string& call)
  {
    // exchange returns the earlier value, so true means another entry is still inside. The overlap
    // flag is never cleared here, so a single collision stays visible until the test checks it.
    if(g_fake->inCall.exchange(true))
      g_fake->overlap = true;
    // Held only until the constructor ends. Entries such as Calibrate lock the same mutex
    // afterwards, and a std::mutex locked twice by one thread could deadlock.
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->calls.push_back(call);
  }
  ~CallGuard() { g_fake->inCall = false; }
};

// The entries are matched to EYEONEAPI's members by position, so their order must follow that
// type. PressButton is not given here, which makes this table stand for a real instrument.
const EYEONEAPI FAKE_API = {
  [] {
    CallGuard guard("Calibrate");
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    // Answers are used up from the front, and an empty list means success. With {0, 3} the first
    // calibration passes, the second fails and a third would pass.
    if(g_fake->calibrations.empty())
      return 0;
    int answer = g_fake->calibrations.front();
    g_fake->calibrations.erase(g_fake->calibrations.begin());
    return answer;
  },
  [] {
    CallGuard guard("Measure");
    // Sleeping while the guard is alive keeps the call open for a millisecond, so a call from
    // another thread has a real chance to collide with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  },
  [] {
    CallGuard guard("Count");
    return g_fake->samples;
  },
  [](float* reflectance, int index) {
    CallGuard guard("Reflectance " + std::to_string(index));
    for(int i = 0; i < EYEONE_SPECTRUM; ++i)
      reflectance[i] = 0.5f;
    return g_fake->reflectanceResult;
  },
  [](float* lab, int index) {
    CallGuard guard("Lab " + std::to_string(index));
    // L rises with the index, 50 for sample 0 and 69 for sample 19, so a test can tell that the
    // last patch of a strip was read from its own index.
    lab[0] = 50.0f + static_cast<float>(index);
    lab[1] = 1.0f;
    lab[2] = -2.0f;
  },
  [](const float*) { CallGuard guard("Substrate"); },
  [](const char* key, const char* value) {
    CallGuard guard(std::string("Set ") + key + "=" + value);
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->options[key] = value;
  },
  [](const char* key) {
    CallGuard guard(std::string("Get ") + key);
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->optionText = g_fake->options[key];
    return g_fake->optionText.c_str();
  },
  [] {
    CallGuard guard("Button");
    int waiting = g_fake->presses.load();
    // Takes at most one press and never lets the counter fall below zero, even while another
    // thread adds presses. A failed exchange reloads waiting and tries again. With one press,
    // waiting is 1, the counter becomes 0 and the answer is 0 for pressed; the next poll finds 0
    // and answers not pressed.
    while(waiting > 0 && !g_fake->presses.compare_exchange_weak(waiting, waiting - 1))
    {
    }
    return waiting > 0 ? 0 : EYEONE_BUTTON_NOT_PRESSED;
  },
  [] {
    CallGuard guard("Present");
    return g_fake->connected;
  },
  [](float* densities, int* autoIndex, int index) {
    CallGuard guard("Densities " + std::to_string(index));
    for(int i = 0; i < 4; ++i)
      densities[i] = 0.1f * static_cast<float>(i + 1);
    *autoIndex = 2;
  },
};

struct EyeOneMeterThreadsTest : ::testing::Test
{
  FakeEyeOne fake;
  TestMeterMessages messages;
  RecordingOwner owner;
  void SetUp() override { g_fake = &fake; }
  void TearDown() override { g_fake = nullptr; }
  std::vector<std::string> Calls()
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    return fake.calls;
  }
  void ClearCalls()
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    fake.calls.clear();
  }
  // Connects and lets the worker measure the paper.
  void ConnectReady(CEyeOneMeter& meter)
  {
    // The owner is set before Connect so that the worker's first result, the paper, already has
    // somewhere to go.
    meter.SetOwner(owner.Owner());
    ASSERT_EQ(meter.Connect("", ""), 1);
    // Both conditions are needed: the first says that the meter holds the paper, the second that
    // its message was handled, so results[0] exists when this returns.
    ASSERT_TRUE(messages.RunUntil([&] { return meter.HasPaperSpectrum() && !owner.results.empty(); }));
  }
};
} // namespace

TEST_F(EyeOneMeterThreadsTest, ConnectRefusesWhatIsNoUsableInstrument)
{
  struct
  {
    int connected;
    const char* type;
    std::string box;
  } cases[] = {
    {1, "EyeOnePro", LoadString(IDS_EYEONE_NOT_CONNECTED)},
    {0, "EyeOneDisplay", EYEONE_DISPLAY_REFUSED},
    {0, "Colorimeter", LoadString(IDS_EYEONE_INVALID_DEVICE)},
  };
  for(const auto& c : cases)
  {
    fake.connected = c.connected;
    fake.options["DeviceType"] = c.type;
    CEyeOneMeter meter(&FAKE_API);
    // The box list grows over the loop, so each case is judged by the one box it adds.
    size_t before = messages.Boxes().size();
    EXPECT_EQ(meter.Connect("", ""), 0) << c.type;
    ASSERT_EQ(messages.Boxes().size(), before + 1);
    EXPECT_EQ(messages.Boxes().back(), c.box);
    EXPECT_FALSE(meter.IsRunning());
  }
  auto calls = Calls();
  // Refused devices must be turned away before any calibration starts.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Calibrate"), 0);

  EYEONEAPI missing = FAKE_API;
  missing.GetDensities = nullptr;
  CEyeOneMeter meter(&missing);
  EXPECT_EQ(meter.Connect("", ""), 0) << "a missing entry refuses the connection";
  EXPECT_EQ(CEyeOneMeter(nullptr).Connect("", ""), 0);
}

TEST_F(EyeOneMeterThreadsTest, CalibrationRunsSingleThenScanningAndRestoresTheMode)
{
  CEyeOneMeter meter(&FAKE_API);
  EXPECT_TRUE(meter.Calibrate());
  // No worker runs without Connect, so the log can be compared exactly. "Initial" is a value the
  // fake made up, so seeing it set last proves that the mode read at the start is put back.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Get MeasurementMode", "Set MeasurementMode=SingleReflectance", "Calibrate",
                                               "Set MeasurementMode=ScanningReflectance", "Calibrate",
                                               "Set MeasurementMode=Initial"}));
  EXPECT_EQ(messages.Boxes().back(), LoadString(IDS_EYEONE_CALIBRATE_OK));

  ClearCalls();
  // Single mode passes and scanning fails with 3; the mode must be restored on this path too.
  fake.calibrations = {0, 3};
  EXPECT_FALSE(meter.Calibrate());
  EXPECT_EQ(Calls().back(), "Set MeasurementMode=Initial");
  EXPECT_EQ(messages.Boxes().back(), LoadString(IDS_EYEONE_CALIBRATE_FAILED));
}

TEST_F(EyeOneMeterThreadsTest, PaperThenOnePressGivesOneSampleAndOneResult)
{
  CEyeOneMeter meter(&FAKE_API);
  ConnectReady(meter);
  ASSERT_EQ(owner.results.size(), 1u);
  const METERRECORD& paper = owner.results[0].record;
  EXPECT_EQ(paper.bPaper, 1);
  EXPECT_EQ(paper.nCount, 1);
  // The fake would answer 50, 1, -2 for sample 0, so the exact 100, 0, 0 shows that the meter
  // reports the paper as its own white.
  EXPECT_EQ(paper.samples[0].L, 100);
  EXPECT_EQ(paper.samples[0].a, 0);
  EXPECT_EQ(paper.samples[0].b, 0);

  fake.presses = 1;
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 2; }));
  // The predicate never holds, so this pumps for the full time and gives a wrongly repeated result
  // the chance to arrive.
  messages.RunUntil([] { return false; }, 250);
  ASSERT_EQ(owner.results.size(), 2u) << "one press, one result";
  const METERRECORD& spot = owner.results[1].record;
  EXPECT_EQ(owner.results[1].message, WM_METER_RESULT);
  EXPECT_EQ(spot.nCount, 1);
  EXPECT_EQ(spot.bPaper, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(spot.samples[0].L), 50.0f);
  EXPECT_EQ(spot.samples[0].nAutoDensityIndex, 2);
  // Index 2 picks the third density, 0.1 * (2 + 1) = 0.3.
  EXPECT_FLOAT_EQ(static_cast<float>(spot.samples[0].dAutoDensity), 0.3f);
  auto calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Set Colorimetric.WhiteBase=Paper"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Substrate"), calls.end());
}

TEST_F(EyeOneMeterThreadsTest, StripOfNineteenGives1943AndLeavesTheRecord)
{
  CEyeOneMeter meter(&FAKE_API);
  ConnectReady(meter);
  meter.SetMeasureMode(1);
  // The count is set before the press, because the worker may measure as soon as it sees the
  // press.
  fake.samples = 19;
  fake.presses = 1;
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 2; }));
  EXPECT_EQ(owner.results[1].message, WM_METER_STRIP_COUNT);
  EXPECT_EQ(meter.GetRecord().bPaper, 1) << "the paper white stays in the record";

  fake.samples = 20;
  fake.presses = 1;
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 3; }));
  EXPECT_EQ(owner.results[2].record.nCount, 20);
  EXPECT_FLOAT_EQ(static_cast<float>(owner.results[2].record.samples[19].L), 69.0f);
}

TEST_F(EyeOneMeterThreadsTest, FailedCalibrationThenDisconnectEndsTheWorker)
{
  fake.calibrations = {1, 1}; // at connection, and again at the worker's start
  CEyeOneMeter meter(&FAKE_API);
  // A failed calibration does not refuse the connection; the meter connects but stays
  // uncalibrated.
  ASSERT_EQ(meter.Connect("", ""), 1);
  EXPECT_FALSE(meter.IsCalibrated());
  // Gives the worker time to meet the second failure, so Disconnect is timed against a worker that
  // has no paper.
  messages.RunUntil([] { return false; }, 300);
  auto start = std::chrono::steady_clock::now();
  meter.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_FALSE(meter.HasPaperSpectrum());
}

TEST_F(EyeOneMeterThreadsTest, DialogPaperMeasurementNeverOverlapsTheWorkersMeasurement)
{
  CEyeOneMeter meter(&FAKE_API);
  ConnectReady(meter);
  // The worker measures as fast as the button is pressed while the dialog
  // measures the paper again and again.
  fake.presses = 1000000;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while(std::chrono::steady_clock::now() < until)
  {
    meter.MeasurePaper();
    messages.RunPending();
  }
  // Disconnect comes before the check, so the worker's last calls are covered as well.
  meter.Disconnect();
  EXPECT_FALSE(fake.overlap) << "the library was called from two threads at once";
}

TEST_F(EyeOneMeterThreadsTest, OnlyASimulatedInstrumentTakesAPressFromTheProgramOnceItHasThePaper)
{
  // A real instrument's library: the program cannot press its button.
  {
    CEyeOneMeter meter(&FAKE_API);
    EXPECT_FALSE(meter.IsSimulated());
    ConnectReady(meter);
    EXPECT_FALSE(meter.PressButton());
    messages.RunUntil([] { return false; }, 250);
    EXPECT_EQ(owner.results.size(), 1u) << "the paper only";
    auto calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Measure"), 1) << "the paper only";
  }

  // A simulated one: a press is refused until the meter is calibrated and
  // has the paper, then each press gives one reading.
  EYEONEAPI simulated = FAKE_API;
  // Adds to the same counter that the button entry takes from, so a press from the program reaches
  // the worker just as one on the instrument does.
  simulated.PressButton = [] {
    CallGuard guard("Press");
    ++g_fake->presses;
  };
  // The first block's paper result and calls would otherwise count towards the numbers expected
  // below.
  owner.results.clear();
  ClearCalls();
  fake.calibrations = {1, 1}; // at connection, and again at the worker's start
  {
    CEyeOneMeter meter(&simulated);
    EXPECT_TRUE(meter.IsSimulated());
    EXPECT_FALSE(meter.PressButton()) << "not connected";
    meter.SetOwner(owner.Owner());
    ASSERT_EQ(meter.Connect("", ""), 1);
    // Lets the worker use up the second failing answer; otherwise WhiteCalibrate below could
    // receive it and fail.
    messages.RunUntil([] { return false; }, 250);
    EXPECT_FALSE(meter.PressButton()) << "not calibrated";
    // The list of answers is empty by now, so this calibration succeeds and the worker goes on to
    // the paper.
    meter.WhiteCalibrate();
    ASSERT_TRUE(messages.RunUntil([&] { return meter.HasPaperSpectrum() && owner.results.size() == 1; }));
    ASSERT_TRUE(meter.PressButton());
    ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 2; }));
    ASSERT_TRUE(meter.PressButton());
    ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 3; }));
    messages.RunUntil([] { return false; }, 250);
    ASSERT_EQ(owner.results.size(), 3u) << "two presses, two readings";
    // Result 0 is the paper; 1 and 2 are the two presses.
    for(size_t i : {1u, 2u})
    {
      EXPECT_EQ(owner.results[i].message, WM_METER_RESULT);
      EXPECT_EQ(owner.results[i].record.bPaper, 0);
      EXPECT_FLOAT_EQ(static_cast<float>(owner.results[i].record.samples[0].L), 50.0f);
    }
    meter.Disconnect();
    EXPECT_FALSE(meter.PressButton()) << "disconnected";
  }
  auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Press"), 2) << "a refused press never reaches the library";
  EXPECT_FALSE(fake.overlap);
}
