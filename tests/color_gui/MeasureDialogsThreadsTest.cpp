// The measurement dialogs with a connected meter: the Eye-One stand-in
// behind Connect shows the mode list on "Spot Mode", the calibration
// buttons follow the meter, the mode list sets the meter's mode, and
// Disconnect and Return delete the meter.
#include "color/ColorMeterFactory.h"
#include "color/gui/ColorBlockMeasureDlg.h"
#include "color/gui/InkParameterMeasureDlg.h"
#include "tests/color/TestMeterMessages.h"
#include "tests/color_gui/ColorGuiFixture.h"

#include <QComboBox>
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
};

} // namespace

TEST_F(MeasureDialogsThreadsTest, ConnectShowsTheSpectrophotometersModesAndReturnDropsIt)
{
  INKMEASUREDATA data;
  data.rows = {{"Paper", "", "0", "", "", ""}, {"Cyan 100", "", "", "", "", ""}};
  data.inks = {{"Cyan", 0, 0}};
  CInkParameterMeasureDlg dialog(data);
  dialog.m_meter.pConnect->click();
  ASSERT_NE(dialog.GetMeter(), nullptr);
  EXPECT_EQ(dialog.m_meter.pConnect->text(), "Disconnect");
  EXPECT_FALSE(dialog.m_meter.pMode->isHidden());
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
