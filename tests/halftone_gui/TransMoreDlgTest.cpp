// Trans More driven through its widgets, offscreen: ratios and net sizes
// following each other as edits are left, the ratio range refused at OK,
// cross points typed into the list, a cross count above 20 reported then
// capped, values going back to the generator only on OK, and the groups the
// generator's state enables. Screenshots in the three languages go to
// the folder ORVO_SHOT_DIR names, when it is set.
#include "halftone/gui/TransMoreDlg.h"

#include "platform/gui/ModalDialog.h"
#include "tests/halftone_gui/Boxes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using MoreDlg = CTransMoreDlg;

class TransMoreDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // 100 mm wide, 50 mm high at 254 dpi.
    m_gen.m_Geo.dpi = 254;
    m_gen.m_Geo.netW = 1000;
    m_gen.m_Geo.netH = 500;
    m_gen.m_bResizeX = m_gen.m_bResizeY = TRUE;
    m_gen.m_nCrossMode = CROSS_SELF;
  }
  void TearDown() override
  {
    SetModalDialogHook({});
  }
  static QLineEdit* Edit(MoreDlg& dlg, int id) { return static_cast<QLineEdit*>(dlg.Item(id)); }
  static void TypeAndLeave(MoreDlg& dlg, int id, const QString& text)
  {
    Edit(dlg, id)->setText(text);
    emit Edit(dlg, id)->editingFinished();
  }
  int Run(std::function<void(MoreDlg&)> script)
  {
    SetModalDialogHook([script](QDialog* dialog) {
      auto& dlg = static_cast<MoreDlg&>(*dialog);
      script(dlg);
      return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    return RunTransMoreDlg(nullptr, m_gen);
  }

  CTransDlg m_gen;
  CBoxes m_boxes;
};

TEST_F(TransMoreDlgTest, NetSizesRatiosAndTheRatioRange)
{
  Run([&](MoreDlg& dlg) {
    EXPECT_EQ(Edit(dlg, MoreDlg::IDC_OLD_WIDTH)->text(), "100.00");
    TypeAndLeave(dlg, MoreDlg::IDC_NEW_WIDTH, "102");
    EXPECT_EQ(Edit(dlg, MoreDlg::IDC_RATIO_X)->text(), "1.02");
    EXPECT_EQ(Edit(dlg, MoreDlg::IDC_RATIO_Y)->text(), "1.02"); // equal ratio
    EXPECT_EQ(Edit(dlg, MoreDlg::IDC_NEW_HEIGHT)->text(), "51.00");
    TypeAndLeave(dlg, MoreDlg::IDC_NEW_WIDTH, "120");
    EXPECT_EQ(Edit(dlg, MoreDlg::IDC_RATIO_X)->text(), "1.2");
    QTest::mouseClick(static_cast<QPushButton*>(dlg.Item(MoreDlg::IDC_OK)), Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{"Please enter a number between 0.9 and 1.1."});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.reject();
  });
  EXPECT_DOUBLE_EQ(m_gen.m_dRatioX, 1.0); // Cancel copies nothing back
}

TEST_F(TransMoreDlgTest, CrossPointsAndTheirCount)
{
  const int result = Run([&](MoreDlg& dlg) {
    TypeAndLeave(dlg, MoreDlg::IDC_CROSS_COUNT, "25");
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{"Please enter an integer between 0 and 20."});
    EXPECT_EQ(Edit(dlg, MoreDlg::IDC_CROSS_COUNT)->text(), "20");
    ASSERT_EQ(dlg.m_pList->topLevelItemCount(), 20);
    dlg.m_pList->topLevelItem(1)->setText(0, "12,34"); // the end of an in-place edit
    EXPECT_EQ(dlg.m_pList->topLevelItem(1)->text(0), "    12,     34");
    TypeAndLeave(dlg, MoreDlg::IDC_CROSS_COUNT, "2");
    EXPECT_EQ(dlg.m_pList->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.m_pList->topLevelItem(1)->text(0), "    12,     34");
    TypeAndLeave(dlg, MoreDlg::IDC_GAP_Y, "200");
    QTest::mouseClick(static_cast<QPushButton*>(dlg.Item(MoreDlg::IDC_OK)), Qt::LeftButton);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_gen.m_nSelfCrossCount, 2);
  EXPECT_EQ(m_gen.m_aSelfCross[1].x, 12);
  EXPECT_EQ(m_gen.m_aSelfCross[1].y, 34);
  EXPECT_EQ(m_gen.m_nLabelGapY, 200);
}

TEST_F(TransMoreDlgTest, GeneratorStateEnablesTheGroups)
{
  m_gen.m_bResizeY = FALSE;
  m_gen.m_nCrossMode = CROSS_ROZID;
  m_gen.m_nOperateMode = FILM_REPEAT_MASK;
  MoreDlg dlg(TransMoreValuesOf(m_gen));
  EXPECT_TRUE(dlg.Item(MoreDlg::IDC_RATIO_X)->isEnabled());
  EXPECT_FALSE(dlg.Item(MoreDlg::IDC_RATIO_Y)->isEnabled());
  EXPECT_FALSE(dlg.Item(MoreDlg::IDC_COLOR_NO)->isEnabled()); // no colour label
  EXPECT_TRUE(dlg.Item(MoreDlg::IDC_PAIRS)->isEnabled());
  EXPECT_TRUE(dlg.Item(MoreDlg::IDC_FIRST_X)->isEnabled());
  EXPECT_FALSE(dlg.Item(MoreDlg::IDC_CROSS_LIST)->isEnabled());

  m_gen.m_bColorLabel = TRUE;
  m_gen.m_nCrossMode = CROSS_SELF;
  m_gen.m_nSelfCrossCount = 3;
  ShotInEachLanguage("trans_more", [&] { return std::make_unique<MoreDlg>(TransMoreValuesOf(m_gen)); });
}

} // namespace
