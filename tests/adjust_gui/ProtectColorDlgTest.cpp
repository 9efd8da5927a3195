// The Select Protect Color bar of the main frame: which list a layer's mask
// mode edits and the caption for it, picks added through message 1126 (30
// at most, none twice), cells removed by clicks (right of the last removes
// the last), Reset, the count text, the eyedropper's pick mode, and layers
// of other depths left alone; the palette's picks reach the bar only while
// it lives.
#include "adjust/gui/ProtectColorDlg.h"
#include "platform/core/StringTable.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/TestWorkbench.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{

class ProtectColorDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    SetStringLanguage(LANGUAGE_ENGLISH);
    DesignFixture::TearDown();
  }
  CSelectProtectColorDlg& Bar() { return Frame()->m_dlgProtectColor; }
  COstrelView* Shown(int bits)
  {
    COstrelDoc* doc = NewDesign(bits, 40, 30);
    QApplication::processEvents();
    Bar().show();
    return doc->GetFirstDesignView();
  }
};

TEST_F(ProtectColorDlgTest, ModeChoosesTheListAndPicksFillIt)
{
  COstrelView* view = Shown(8);
  CTiledImage* layer = view->GetActiveLayer();
  for (int mode : {2, 0, 1})
  {
    SCOPED_TRACE(mode);
    layer->m_nColorMaskMode = mode;
    layer->m_nProtectCount = layer->m_nTargetCount = 0;
    for (int i = 0; i < 40; ++i)
      Bar().OnProtectColorPicked(i % 35);
    const int count = mode == 2 ? layer->m_nProtectCount : layer->m_nTargetCount;
    const BYTE* colors = mode == 2 ? layer->m_aProtectColors : layer->m_aTargetColors;
    EXPECT_EQ(count, 30) << "the 31st pick is ignored";
    EXPECT_EQ(mode == 2 ? layer->m_nTargetCount : layer->m_nProtectCount, 0);
    EXPECT_EQ(colors[29], 29);
    Bar().Refresh();
    EXPECT_EQ(Bar().windowTitle().toStdString(), mode == 2 ? "Select Protect Color" : "Select Background Color");
    EXPECT_EQ(Bar().m_pCount->text().toStdString(), "30 Colors");
  }
  // A picked index already listed changes nothing.
  layer->m_nColorMaskMode = 2;
  layer->m_nProtectCount = 0;
  Bar().OnProtectColorPicked(5);
  Bar().OnProtectColorPicked(5);
  EXPECT_EQ(layer->m_nProtectCount, 1);
}

TEST_F(ProtectColorDlgTest, ClicksRemoveCellsAndResetEmpties)
{
  COstrelView* view = Shown(8);
  CTiledImage* layer = view->GetActiveLayer();
  layer->m_nColorMaskMode = 2;
  for (int i : {10, 20, 30, 40, 50, 60, 70})
    Bar().OnProtectColorPicked(i);
  const int width = Bar().m_pStrip->width(); // 382: cells of 54 pixels, 4 left over
  ASSERT_EQ(width / 7, 54);
  Bar().OnStripClick(54 + 3, 5); // the second cell
  EXPECT_EQ(std::vector<BYTE>(layer->m_aProtectColors, layer->m_aProtectColors + layer->m_nProtectCount),
            (std::vector<BYTE>{10, 30, 40, 50, 60, 70}));
  // Six cells of 63 pixels leave 4 beyond the last: a press there removes the last.
  Bar().OnStripClick(width - 2, 5);
  EXPECT_EQ(layer->m_nProtectCount, 5);
  EXPECT_EQ(layer->m_aProtectColors[4], 60);
  Bar().OnStripClick(3, 40); // below the strip
  EXPECT_EQ(layer->m_nProtectCount, 5);
  if (PictureFolder() != nullptr)
    for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
    {
      SetStringLanguage(lang);
      Bar().Refresh();
      Bar().grab().save(PicturePath(QString("protect146_%1").arg(lang == 0 ? "en" : lang == 1 ? "zh_CN" : "zh_TW")));
    }
  SetStringLanguage(LANGUAGE_ENGLISH);
  Bar().m_pReset->click();
  EXPECT_EQ(layer->m_nProtectCount, 0);
  Bar().Refresh();
  EXPECT_EQ(Bar().m_pCount->text().toStdString(), "0 Colors");

  // The eyedropper toggles the view's protect-colour pick.
  Bar().OnPickerClick();
  EXPECT_EQ(view->m_nModeFlags & 0xF, 2);
  Bar().OnPickerClick();
  EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
}

TEST_F(ProtectColorDlgTest, OtherDepthsAreLeftAlone)
{
  for (int bits : {24, 1})
  {
    SCOPED_TRACE(bits);
    COstrelView* view = Shown(bits);
    CTiledImage* layer = view->GetActiveLayer();
    layer->m_nTargetCount = 2;
    layer->m_aTargetColors[0] = 1;
    Bar().OnProtectColorPicked(7);
    Bar().OnStripClick(3, 3);
    Bar().OnReset();
    Bar().OnPickerClick();
    EXPECT_EQ(layer->m_nTargetCount, 2);
    EXPECT_EQ(layer->m_nProtectCount, 0);
    EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
  }
}

// The bar takes the palette's protect picks from the program while it lives
// and hands them back when it goes, so that no pick reaches a closed bar.
TEST(ProtectColorBarProgramTest, TakesThePalettePicksWhileItLives)
{
  CTestWorkbench program;
  CTiledImage layer;
  layer.Create(4, 4, 8, 0);
  layer.m_nColorMaskMode = 2;
  program.m_pActiveLayer = &layer;
  {
    CSelectProtectColorDlg bar;
    ASSERT_TRUE(program.m_protectColorReceiver);
    for (int index : {7, 7, 9})
      program.m_protectColorReceiver(index);
    EXPECT_EQ(std::vector<BYTE>(layer.m_aProtectColors, layer.m_aProtectColors + layer.m_nProtectCount),
              (std::vector<BYTE>{7, 9}));
  }
  EXPECT_FALSE(program.m_protectColorReceiver);
}

} // namespace
