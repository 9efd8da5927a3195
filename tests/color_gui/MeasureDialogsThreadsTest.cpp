// The measurement dialogs with a connected meter: the Eye-One stand-in
// behind Connect shows the mode list on "Spot Mode", the calibration
// buttons follow the meter, the mode list sets the meter's mode, and
// Disconnect and Return delete the meter.
#include "color/ColorMeterFactory.h"
#include "color/EyeOneMeter.h"
#include "color/gui/ColorBlockMeasureDlg.h"
#include "color/gui/InkParameterMeasureDlg.h"
#include "tests/color/TestMeterMessages.h"
#include "tests/color_gui/ColorGuiFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <fstream>

namespace {

class MeasureDialogsThreadsTest : public ColorGuiTest
{
protected:
  void SetUp() override
  {
    ColorGuiTest::SetUp();
    // Tests run in the build folder, where the stand-in lies beside the program.
    WriteProfileString(METER_SECTION, "EyeOneLibrary", std::filesystem::absolute("app/libOrvoEyeOne.so").c_str());
    WriteProfileString(METER_SECTION, METER_NAME_KEY, METER_TYPE_EYEONE);
    setenv("ORVO_EYEONE_SCRIPT", m_dir.File("script.txt").c_str(), 1);
    std::ofstream(m_dir.File("script.txt")) << "present=0\n";
  }
  void TearDown() override
  {
    unsetenv("ORVO_EYEONE_SCRIPT");
    ColorGuiTest::TearDown();
  }
  TestMeterMessages messages;

  // Runs the meter's posts until the worker holds the paper: from then on a
  // press of Measure takes a reading.
  bool RunUntilPaper(CColorMeter* meter)
  {
    auto* eyeOne = dynamic_cast<CEyeOneMeter*>(meter);
    return eyeOne && messages.RunUntil([&] { return eyeOne->HasPaperSpectrum(); }, 5000);
  }
};

} // namespace

TEST_F(MeasureDialogsThreadsTest, ConnectShowsTheSpectrophotometersModesAndReturnDropsIt)
{
  INKMEASUREDATA data;
  data.rows = {{"Paper", "", "0", "", "", ""}, {"Cyan 100", "", "", "", "", ""}};
  data.inks = {{"Cyan", 0, 0}};
  CInkParameterMeasureDlg dialog(data);
  EXPECT_TRUE(dialog.m_meter.pSimulated->isHidden());
  EXPECT_TRUE(dialog.m_meter.pReading->isHidden());
  dialog.m_meter.pConnect->click();
  ASSERT_NE(dialog.GetMeter(), nullptr);
  EXPECT_EQ(dialog.m_meter.pConnect->text(), "Disconnect");
  EXPECT_FALSE(dialog.m_meter.pMode->isHidden());
  // The stand-in is a simulated instrument: the window says so and offers
  // the button that takes its readings.
  EXPECT_FALSE(dialog.m_meter.pSimulated->isHidden());
  EXPECT_TRUE(dialog.m_meter.pSimulated->text().startsWith("Simulated Eye-One"));
  EXPECT_FALSE(dialog.m_meter.pReading->isHidden());
  EXPECT_EQ(dialog.m_meter.pMode->currentText(), "Spot Mode");
  EXPECT_EQ(dialog.m_meter.pWhite->isEnabled(), !dialog.GetMeter()->IsCalibrated());
  EXPECT_EQ(dialog.m_meter.pMedia->isEnabled(), dialog.GetMeter()->IsCalibrated() != 0);
  dialog.m_meter.pMode->setCurrentIndex(1);
  emit dialog.m_meter.pMode->activated(1);
  EXPECT_EQ(dialog.GetMeter()->GetMeasureMode(), 1);

  dialog.m_meter.pConnect->click();
  EXPECT_EQ(dialog.GetMeter(), nullptr);
  EXPECT_EQ(dialog.m_meter.pConnect->text(), "Connect");
  EXPECT_TRUE(dialog.m_meter.pMode->isHidden());
  EXPECT_TRUE(dialog.m_meter.pSimulated->isHidden());
  EXPECT_TRUE(dialog.m_meter.pReading->isHidden());

  dialog.m_meter.pConnect->click();
  ASSERT_NE(dialog.GetMeter(), nullptr);
  dialog.accept();
  EXPECT_EQ(dialog.GetMeter(), nullptr);

  CColorBlockMeasureDlg blocks(nullptr, m_dir.Path());
  blocks.m_meter.pConnect->click();
  ASSERT_NE(blocks.GetMeter(), nullptr);
  blocks.reject();
  EXPECT_EQ(blocks.GetMeter(), nullptr);
}

TEST_F(MeasureDialogsThreadsTest, TheSimulatedEyeOneTakesAReadingAtTheWindowsMeasureButton)
{
  // Both calibrations fail (at Connect and at the worker's start).
  std::ofstream(m_dir.File("script.txt")) << "present=0\ncalibrate=1,1\n";
  CColorBlockMeasureDlg blocks(nullptr, m_dir.Path());
  blocks.m_meter.pConnect->click();
  ASSERT_NE(blocks.GetMeter(), nullptr);
  ASSERT_FALSE(blocks.m_meter.pReading->isHidden());
  ASSERT_TRUE(messages.RunUntil([&] {
    const auto b = messages.Boxes();
    return std::count(b.begin(), b.end(), LoadString(IDS_EYEONE_CALIBRATE_FAILED)) == 2;
  }));
  boxes.clear();
  blocks.m_meter.pReading->click();
  ASSERT_EQ(boxes.size(), 1u) << "a press before calibration is refused with a word";
  EXPECT_NE(boxes[0].find("calibrated"), std::string::npos) << boxes[0];
  messages.RunUntil([] { return false; }, 250);
  EXPECT_EQ(blocks.m_table.GetRowCount(), 1) << "and measures nothing later";

  // Calibrated from the window, the worker measures the paper; each press
  // of Measure then gives one reading of the stand-in.
  blocks.m_meter.pWhite->click();
  ASSERT_TRUE(RunUntilPaper(blocks.GetMeter()));
  boxes.clear();
  blocks.m_meter.pReading->click();
  ASSERT_TRUE(messages.RunUntil([&] { return blocks.m_table.GetRowCount() == 2; }));
  EXPECT_TRUE(boxes.empty());
  EXPECT_DOUBLE_EQ(std::stod(blocks.m_table.GetRows()[1][2]), 50.0);

  // Scan Mode: a press reads a strip of 20.
  blocks.m_meter.pMode->setCurrentIndex(1);
  emit blocks.m_meter.pMode->activated(1);
  blocks.m_meter.pReading->click();
  ASSERT_TRUE(messages.RunUntil([&] { return blocks.m_table.GetRowCount() == 22; }));
  messages.RunUntil([] { return false; }, 250);
  EXPECT_EQ(blocks.m_table.GetRowCount(), 22);
  blocks.reject();
}

TEST_F(MeasureDialogsThreadsTest, PicturesOfTheSimulatedMeterInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  INKMEASUREDATA data;
  data.rows = {{"Paper", "", "0", "", "", ""}, {"Cyan 100", "", "", "", "", ""}, {"Cyan 50", "", "", "", "", ""}};
  data.inks = {{"Cyan", 0, 0}};
  ShotInEachLanguage("simulated_eyeone_ink", [&] {
    auto dialog = std::make_unique<CInkParameterMeasureDlg>(data);
    dialog->m_meter.pConnect->click();
    EXPECT_TRUE(RunUntilPaper(dialog->GetMeter()));
    dialog->m_meter.pReading->click();
    EXPECT_TRUE(messages.RunUntil(
      [&] { return dialog->m_table.GetRows()[1][INKROW_L].find_first_not_of(' ') != std::string::npos; }));
    return dialog;
  });
  ShotInEachLanguage("simulated_eyeone_blocks", [&] {
    auto dialog = std::make_unique<CColorBlockMeasureDlg>(nullptr, m_dir.Path());
    dialog->m_meter.pConnect->click();
    EXPECT_TRUE(RunUntilPaper(dialog->GetMeter()));
    dialog->m_meter.pReading->click();
    EXPECT_TRUE(messages.RunUntil([&] { return dialog->m_table.GetRowCount() == 2; }));
    return dialog;
  });
}
