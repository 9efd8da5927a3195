// Screen adjustment (32962) through the main frame with the program's own
// document template: without Dest File the result opens as a new design
// whose layer is the corrected image; Esc opens nothing.
#include "adjust/BowSkew.h"
#include "adjust/gui/LaTuoLaXieDlg.h"
#include "platform/gui/ModalDialog.h"
#include "tests/shell/DesignFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

// Runs command 32962 through the running frame and compares the design it opens with the plan and
// build functions called directly. A modal dialog hook plays the user: it clears the destination
// check box, enters distance 2 and presses Apply, and it answers any other dialog with Cancel. The
// hook goes in before Start, and the previous one is put back before the fixture tears down.
class LaTuoLaXieCommandTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    m_oldHook = SetModalDialogHook([](QDialog* dlg) {
      auto* bow = dynamic_cast<CLaTuoLaXieDlg*>(dlg);
      if (!bow)
        return IDCANCEL;
      // A click is used rather than setChecked so that the box's clicked signal fires, as it does
      // for a user.
      if (bow->m_pDestCheck->isChecked())
        bow->m_pDestCheck->click();
      bow->m_pDistance->setText("2");
      bow->m_pApply->click();
      // The dialog's own result decides, so an Apply that does not accept reaches the command as
      // Cancel.
      return dlg->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    SetModalDialogHook(m_oldHook);
    DesignFixture::TearDown();
  }
  ModalDialogHook m_oldHook;
};

TEST_F(LaTuoLaXieCommandTest, ResultOpensAsANewDesign)
{
  COstrelDoc* doc = NewDesign(1, 50, 20);
  QApplication::processEvents();
  CTiledImage* layer = doc->GetActiveLayer();
  ASSERT_EQ(layer->m_nBits, 1);
  layer->m_nDpi = 254;
  for (int y = 0; y < 20; y += 3)
    layer->FillRowSpan(1, y, y, 30);

  {
    // The scope ends the Esc helper before the second run, which must finish.
    CEscAtStep esc(1);
    ASSERT_TRUE(Frame()->SendCommand(32962));
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"User Break"});
  EXPECT_EQ(Designs().size(), 1u) << "Esc opens no document";
  m_boxes.clear();

  ASSERT_TRUE(Frame()->SendCommand(32962));
  EXPECT_TRUE(BoxTexts().empty());
  ASSERT_EQ(Designs().size(), 2u);
  auto* made = dynamic_cast<COstrelDoc*>(Designs().back());
  ASSERT_NE(made, nullptr);
  CTiledImage* result = made->GetActiveLayer();
  BOWSKEWPARAMS params;
  params.dDistance = 2;
  BOWSKEWPLAN plan;
  // The same inputs as the command had: distance 2 and a 50 by 20 layer at 254 dpi.
  ASSERT_EQ(PlanBowSkew(params, 50, 20, 254, &plan), 0);
  auto expected = BuildBowSkewFromLayer(layer, plan);
  ASSERT_EQ(result->m_nWidth, expected->m_nWidth);
  ASSERT_EQ(result->m_nHeight, expected->m_nHeight);
  EXPECT_EQ(result->m_nDpi, 254);
  std::vector<BYTE> a(50), b(50);
  for (int y = 0; y < result->m_nHeight; ++y)
  {
    result->ReadRow(a.data(), y);
    expected->ReadRow(b.data(), y);
    ASSERT_EQ(a, b) << "row " << y;
  }
}

} // namespace
