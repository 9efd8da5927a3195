// Colour percentage (32932) through the main frame's command: the share of
// each colour of a colour-set layer above 0.005 %, one line -1 for the ink
// of a grey ramp, and an all-paper grey layer at 0.00.
#include "adjust/gui/ColorPercentDlg.h"
#include "platform/gui/ModalDialog.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QListWidget>

#include <gtest/gtest.h>


namespace
{

class ColorPercentDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    m_oldHook = SetModalDialogHook([this](QDialog* dlg) {
      if (auto* list = dynamic_cast<CColorPercentDlg*>(dlg))
      {
        for (int i = 0; i < list->m_pList->count(); ++i)
          m_shown.push_back(list->m_pList->item(i)->text().toStdString());
      }
      return IDOK;
    });
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    SetModalDialogHook(m_oldHook);
    DesignFixture::TearDown();
  }
  std::vector<std::string> m_shown;
  ModalDialogHook m_oldHook;
};

TEST_F(ColorPercentDlgTest, SharesOfAColourSetLayer)
{
  // 100 x 100: index 7 covers 1 pixel (0.01 %), 9 half a row (0.5 %), the
  // rest index 3; 0.004 % cannot occur on 10000 pixels, so a 500 x 500
  // layer adds index 11 on 1 pixel (0.0004 %), listed not at all.
  COstrelDoc* doc = NewDesign(8, 500, 500);
  QApplication::processEvents();
  CTiledImage* layer = doc->GetActiveLayer();
  layer->m_nSepType = 1;
  for (int y = 0; y < 500; ++y)
    layer->FillRowSpan(3, y, 0, 500);
  layer->FillRowSpan(7, 0, 0, 25);  // 0.01 %
  layer->FillRowSpan(9, 1, 0, 250); // 0.1 %
  layer->FillRowSpan(11, 2, 0, 1);  // 0.0004 %: below the threshold
  ASSERT_TRUE(Frame()->SendCommand(32932));
  const std::vector<std::string> expected = {
    "Color   3  :    99.89",
    "Color   7  :     0.01",
    "Color   9  :     0.10",
  };
  EXPECT_EQ(m_shown, expected);
  if (PictureFolder())
    SavePicturesInEachLanguage("color_percent", [&]() -> std::unique_ptr<QWidget> {
      auto dlg = std::make_unique<CColorPercentDlg>();
      dlg->OnInitDialog(layer);
      return dlg;
    });
}

TEST_F(ColorPercentDlgTest, GreyRampListsItsInkAsOneLine)
{
  COstrelDoc* doc = NewDesign(8, 64, 10);
  QApplication::processEvents();
  CTiledImage* layer = doc->GetActiveLayer();
  ASSERT_EQ(layer->m_nSepType, 2);
  ASSERT_TRUE(Frame()->SendCommand(32932));
  EXPECT_EQ(m_shown, std::vector<std::string>{"Color  -1  :     0.00"}) << "all paper";
  m_shown.clear();
  // A ramp: every index 0..255 four times per row of 1024... here 64
  // columns: indices 0..63 of which none is paper.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 64; ++x)
      layer->FillRowSpan(static_cast<DWORD>(x * 4 + 3), y, x, 1);
  ASSERT_TRUE(Frame()->SendCommand(32932));
  EXPECT_EQ(m_shown, std::vector<std::string>{"Color  -1  :    98.44"});
  // Another kind of layer lists nothing.
  layer->m_nSepType = 0;
  EXPECT_TRUE(ColorPercentLines(layer).empty());
}

} // namespace
