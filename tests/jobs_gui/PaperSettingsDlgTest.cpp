// Page Setup and Image Metric, the two main-frame commands of the print-job
// workspace: the profile they read and write, and the unit Image Metric
// leaves however it is closed.
#include "jobs/gui/ImageMetricDlg.h"
#include "jobs/gui/PaperSettingsDlg.h"
#include "platform/core/Profile.h"
#include "shell/MainFrame.h"
#include "tests/jobs_gui/PlacementDlgsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// Commands go to the main window here, not to a print-job view, and the dialogs they open are
// answered through the hook that Answer installs. That hook must therefore be set before Run,
// since the command does not return until its dialog has ended.
class PaperSettingsDlgTest : public PlacementDlgsTest
{
protected:
  BOOL Run(UINT id) { return m_app->m_pMainWnd->SendCommand(id); }
  // The unit sits in the low four bits of m_nUnits. The mask keeps the other flags, so 0x21 with
  // unit 2 becomes 0x22.
  void SetUnit(int unit) { m_app->m_nUnits = (m_app->m_nUnits & ~0xF) | unit; }
  static void Type(QLineEdit* edit, const QString& text)
  {
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(PaperSettingsDlgTest, PageSetupShowsTheDefaultsInTheUnitAndWritesOnlyOnOk)
{
  SetUnit(1);
  Answer<CPrintPaperSetDlg>([](CPrintPaperSetDlg* d) {
    // These are lengths in the current unit: with unit 1, millimetres, 1640 stands for 164 cm.
    EXPECT_EQ(d->m_pMediaWidth->text(), "1640");
    EXPECT_EQ(d->m_pLeftMargin->text(), "10");
    EXPECT_EQ(d->m_pOverlap->text(), "50");
    EXPECT_EQ(d->m_pBarColor->text(), "100");
    EXPECT_EQ(d->m_pBarDis->text(), "80");
    EXPECT_EQ(d->m_pBarPos->currentIndex(), 0);
    EXPECT_FALSE(d->m_pMirror->isChecked());
    Type(d->m_pMediaWidth, "1200");
    return IDCANCEL;
  });
  ASSERT_TRUE(Run(20077));
  EXPECT_EQ(m_nDialogs, 1);
  // The fallback "none" comes back only while the key is absent, so this shows that Cancel did not
  // write the typed 1200.
  EXPECT_EQ(GetProfileString("PrintSetting", "MediaWidth", "none"), "none");

  Answer<CPrintPaperSetDlg>([](CPrintPaperSetDlg* d) {
    // 4500 is the largest width accepted; the next test has 4500.01 refused.
    Type(d->m_pMediaWidth, "4500");
    d->m_pBarPos->setCurrentIndex(3);
    return IDOK;
  });
  ASSERT_TRUE(Run(20077));
  EXPECT_EQ(GetProfileInt("PrintSetting", "MetricFlag", 0), 1u);
  // The width is stored as text, so it is compared as a number and the count of decimals written
  // does not matter.
  EXPECT_DOUBLE_EQ(std::stod(GetProfileString("PrintSetting", "MediaWidth", "")), 4500);
  EXPECT_EQ(GetProfileInt("PrintSetting", "TestBarPos", 0), 3u);
}

TEST_F(PaperSettingsDlgTest, PageSetupRefusesTooWideNoWidthAndABadColourWithoutWriting)
{
  SetUnit(1);
  struct Case
  {
    int edit; // 0 width, 1 colour
    const char* text;
    const char* message;
  };
  const Case cases[] = {{0, "4500.01", "Width of paper is too large,Width<=45m"},
                        {0, "0", "Please enter a number between 0.01 and 10000000."},
                        {1, "101", "Please enter an integer between 0 and 100."}};
  for (const Case& c : cases)
  {
    // Boxes pile up over the passes, and the comparison below expects just the one message of this
    // case.
    m_boxes.clear();
    Answer<CPrintPaperSetDlg>([&](CPrintPaperSetDlg* d) {
      Type(c.edit == 0 ? d->m_pMediaWidth : d->m_pBarColor, c.text);
      // When the dialog refuses its input, accept() leaves it unaccepted and the hook then rejects
      // it, so the command still returns instead of waiting for a valid value.
      return IDOK;
    });
    ASSERT_TRUE(Run(20077));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.text;
    EXPECT_EQ(GetProfileString("PrintSetting", "MediaWidth", "none"), "none");
  }
}

TEST_F(PaperSettingsDlgTest, ImageMetricTakesTheChosenUnitAndKeepsItWhenClosed)
{
  SetUnit(2);
  Answer<CMetricUnitDlg>([](CMetricUnitDlg* d) {
    // The radios count from 0 and the units from 1: unit 2 is radio 1, and choosing radio 0 below
    // gives unit 1.
    EXPECT_TRUE(d->m_apRadio[1]->isChecked());
    d->m_apRadio[0]->setChecked(true);
    return IDOK;
  });
  ASSERT_TRUE(Run(20099));
  EXPECT_EQ(m_app->m_nUnits & 0xF, 1);
  EXPECT_EQ(GetProfileInt("PrintSetting", "Metric", 0), 1u);

  // The close box: the radio chosen is not taken.
  Answer<CMetricUnitDlg>([](CMetricUnitDlg* d) {
    // Radio 2 would give unit 3, so a unit still at 1 afterwards proves that the choice was
    // dropped.
    d->m_apRadio[2]->setChecked(true);
    return IDCANCEL;
  });
  ASSERT_TRUE(Run(20099));
  EXPECT_EQ(m_app->m_nUnits & 0xF, 1);
  EXPECT_EQ(GetProfileInt("PrintSetting", "Metric", 0), 1u);
}

} // namespace
