#include "color/ColorMeterFactory.h"
#include "color/EyeOneLibrary.h"
#include "color/EyeOneMeter.h"

#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/color/TestMeterMessages.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace
{
// Tests run in the build folder, where the stand-in library is built.
const char STANDIN[] = "app/libOrvoEyeOne.so";

struct EyeOneLibraryTest : ::testing::Test
{
  TempDir dir;
  TestMeterMessages messages;
  RecordingOwner owner;
  void SetUp() override
  {
    SetProfilePath(dir.File("orvo.ini"));
    // The last argument, 1, replaces a value inherited from the shell. This runs before a test
    // creates its meter.
    setenv("ORVO_EYEONE_LOG", dir.File("calls.txt").c_str(), 1);
    setenv("ORVO_EYEONE_SCRIPT", dir.File("script.txt").c_str(), 1);
  }
  void TearDown() override
  {
    // The environment and the profile path belong to the whole process, so values left behind
    // would point the next test into this test's folder.
    unsetenv("ORVO_EYEONE_LOG");
    unsetenv("ORVO_EYEONE_SCRIPT");
    SetProfilePath("");
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // meter is created.
  void Script(const std::string& text) { std::ofstream(dir.File("script.txt")) << text; }
  std::vector<std::string> Calls()
  {
    // A log that does not exist gives an empty list, because the first getline fails.
    std::vector<std::string> calls;
    std::ifstream in(dir.File("calls.txt"));
    for(std::string line; std::getline(in, line);)
      calls.push_back(line);
    return calls;
  }
};
} // namespace

TEST_F(EyeOneLibraryTest, MissingLibraryRefusesWithNotConnected)
{
  WritePrivateProfileString("ColorMeter", "EyeOneLibrary", dir.File("none.so").c_str(), dir.File("orvo.ini").c_str());
  EXPECT_EQ(GetEyeOneLibraryPath(), dir.File("none.so"));
  EXPECT_EQ(CreateColorMeter("Eye_One", ""), nullptr);
  // Comparing the whole list also proves that no second box appeared.
  EXPECT_EQ(messages.Boxes(), std::vector<std::string>{LoadString(IDS_EYEONE_NOT_CONNECTED)});
}

TEST_F(EyeOneLibraryTest, StandInConnectsCalibratesMeasuresThePaperAndOnePress)
{
  ASSERT_TRUE(std::ifstream(STANDIN).good()) << "run from the build folder";
  WritePrivateProfileString("ColorMeter", "EyeOneLibrary", STANDIN, dir.File("orvo.ini").c_str());
  // L is 40 here but 50 in the run without a script, so the check on the second result shows that
  // the script was used.
  Script("presses=1\nlab=40,2,-3\n");
  auto meter = CreateColorMeter("Eye_One", "");
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->GetName(), "Eye_one");
  EXPECT_TRUE(meter->IsCalibrated());
  meter->SetOwner(owner.Owner());
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 2; }));
  EXPECT_EQ(owner.results[0].record.bPaper, 1);
  EXPECT_EQ(owner.results[1].record.bPaper, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(owner.results[1].record.samples[0].L), 40.0f);
  meter.reset();

  const std::vector<std::string> calls = Calls();
  const std::vector<std::string> connect = {
    "Present", "Get DeviceType", "Get MeasurementMode", "Set MeasurementMode=SingleReflectance",
    "Calibrate", "Set MeasurementMode=ScanningReflectance", "Calibrate", "Set MeasurementMode=SingleReflectance",
  };
  // Guards the iterator range below, which would run past the end of a shorter log.
  ASSERT_GE(calls.size(), connect.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(connect.size())), connect);
  auto pressed = std::find(calls.begin(), calls.end(), "Button pressed");
  ASSERT_NE(pressed, calls.end());
  // The order counts: the paper base, density standard, substrate and mode are in place before
  // Measure, and the values are read after it.
  const std::vector<std::string> spot = {"Set Colorimetric.WhiteBase=Paper", "Set Colorimetric.DensityStandard=ANSIA",
                                         "Substrate", "Set MeasurementMode=SingleReflectance", "Measure", "Lab 0",
                                         "Densities 0"};
  EXPECT_EQ(std::vector<std::string>(pressed + 1, pressed + 1 + static_cast<long>(spot.size())), spot);
}

TEST_F(EyeOneLibraryTest, WithoutAScriptTheStandInMeasuresOnlyWhenTheProgramPressesItsButton)
{
  ASSERT_TRUE(std::ifstream(STANDIN).good()) << "run from the build folder";
  WritePrivateProfileString("ColorMeter", "EyeOneLibrary", STANDIN, dir.File("orvo.ini").c_str());
  unsetenv("ORVO_EYEONE_SCRIPT"); // a user's run: no script
  auto meter = CreateColorMeter("Eye_One", "");
  ASSERT_NE(meter, nullptr);
  EXPECT_TRUE(meter->IsSimulated());
  meter->SetOwner(owner.Owner());
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 1; }));
  EXPECT_EQ(owner.results[0].record.bPaper, 1);
  // The wait is meant to run out: false means that no second result came.
  EXPECT_FALSE(messages.RunUntil([&] { return owner.results.size() > 1; }, 300)) << "no reading by itself";

  // A patch: the stand-in's own values.
  ASSERT_TRUE(meter->PressButton());
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 2; }));
  const METERRECORD& spot = owner.results[1].record;
  EXPECT_EQ(spot.bPaper, 0);
  EXPECT_EQ(spot.nCount, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(spot.samples[0].L), 50.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(spot.samples[0].dDensity[3]), 0.4f);

  // A strip gives the 20 patches a strip holds, not a short count.
  meter->SetMeasureMode(1);
  ASSERT_TRUE(meter->PressButton());
  ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() == 3; }));
  EXPECT_EQ(owner.results[2].message, WM_METER_RESULT);
  EXPECT_EQ(owner.results[2].record.nCount, CColorMeter::EXPECTED_SCAN_COUNT);
  EXPECT_FLOAT_EQ(static_cast<float>(owner.results[2].record.samples[19].L), 69.0f);
  meter.reset();

  const std::vector<std::string> calls = Calls();
  // One spot and one strip make two presses, and the paper reading needed none.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Press"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Button pressed"), 2);
}
