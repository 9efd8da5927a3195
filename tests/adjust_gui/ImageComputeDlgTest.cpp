// The image compute dialog and the monochrome page offscreen: the labels,
// counts and enabling follow the tool, a colour dragged onto the waste bin
// (or just beside it) leaves its list and one dropped elsewhere stays, and
// Palette Start is read in range. Screenshots in the three languages go to
// the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/ImageComputeDlg.h"
#include "adjust/gui/MonochromePage.h"
#include "imaging/ToolFactory.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/LanguagePictures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class ImageComputeDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustTools();
    RegisterImageComputeDialogs();
    for (int i = 0; i < 3; ++i)
    {
      m_layers.push_back(MakeFixture(8, 32, 16));
      m_layers.back()->m_pszTitle = "Layer " + std::to_string(i + 1);
    }
    m_bench.SetLayers({m_layers[0].get(), m_layers[1].get(), m_layers[2].get()});
    m_bench.SetView(1, 16, 8);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  CImageComputeDlg* StartCompute()
  {
    m_compute = m_bench.Start<CImageComputeTool>(32904);
    auto* dlg = dynamic_cast<CImageComputeDlg*>(m_compute->m_pDialog.get());
    if (dlg)
      dlg->adjustSize();
    return dlg;
  }
  // Drags entry `entry` of a strip and lets it go at dialog point `to`.
  static void DragTo(QWidget* strip, QWidget* dlg, int entry, int n, QPoint to)
  {
    const int w = strip->width() / n;
    const QPoint from(entry * w + w / 2, strip->height() / 2);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, strip->mapFrom(dlg, to));
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::vector<std::unique_ptr<CTiledImage>> m_layers;
  CImageComputeTool* m_compute = nullptr;
};

TEST_F(ImageComputeDlgTest, ControlsFollowTheTool)
{
  CImageComputeDlg* dlg = StartCompute();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->m_pSource1->count(), 3);
  EXPECT_EQ(dlg->m_pSource1->itemText(2), "Layer 3");
  EXPECT_EQ(dlg->m_pCount1->text(), "All");
  EXPECT_EQ(dlg->m_pSource2Label->text(), "Source 2 :");
  EXPECT_FALSE(dlg->m_pOK->isEnabled()) << "both sources on the first layer";
  dlg->m_pSource2->setCurrentIndex(1);
  EXPECT_EQ(m_compute->m_nSource2, 1);
  EXPECT_TRUE(dlg->m_pOK->isEnabled());
  EXPECT_TRUE(dlg->m_pAuto->isEnabled());
  dlg->m_pCommand->setCurrentIndex(COMPUTE_MASK);
  EXPECT_EQ(dlg->m_pSource2Label->text(), "Mask :");
  EXPECT_FALSE(dlg->m_pStart->isEnabled());
  dlg->m_pCommand->setCurrentIndex(COMPUTE_MERGE);
  EXPECT_FALSE(dlg->m_pAuto->isEnabled());

  // Palette Start is read in range only.
  dlg->m_pCommand->setCurrentIndex(COMPUTE_AND);
  m_layers[1]->m_bModified = FALSE; // the fixture's drawing set it
  dlg->m_pStart->setText("256");
  dlg->OnOK();
  EXPECT_EQ(m_dialogs.BoxTexts(), (std::vector<std::string>{"Please enter an integer between 0 and 255."}));
  EXPECT_EQ(m_compute->m_nPaletteStart, 230);
  EXPECT_FALSE(m_layers[1]->m_bModified) << "the command did not run";
}

// A listed layer (not the active one) deleted behind the dialog's back: OK
// brings the lists up to date and writes nothing into the layer that fell
// in its place; the next OK runs on what the lists now show.
TEST_F(ImageComputeDlgTest, OkAfterASourceWasDeletedOnlyRefreshesTheLists)
{
  CImageComputeDlg* dlg = StartCompute();
  ASSERT_NE(dlg, nullptr);
  dlg->m_pCommand->setCurrentIndex(COMPUTE_MERGE);
  dlg->m_pWriteTo->setCurrentIndex(COMPUTE_TO_SOURCE2);
  dlg->m_pSource2->setCurrentIndex(2);
  dlg->m_pSource1->setCurrentIndex(0); // the active layer
  m_compute->m_aSource1Colors = {{0, 1, 0}};
  m_layers[1]->m_bModified = FALSE;
  m_bench.Host().RemoveLayer(2);
  dlg->OnOK();
  EXPECT_FALSE(m_layers[1]->m_bModified) << "the fallback source 2 was never shown";
  ASSERT_EQ(dlg->m_pSource2->count(), 2);
  EXPECT_EQ(dlg->m_pSource1->currentText(), "Layer 1");
  EXPECT_EQ(dlg->m_pSource2->currentText(), "Layer 2");
  dlg->OnOK();
  EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{});
  EXPECT_TRUE(m_layers[1]->m_bModified);
}

TEST_F(ImageComputeDlgTest, ColoursLeaveOnlyOnTheWasteBin)
{
  CImageComputeDlg* dlg = StartCompute();
  ASSERT_NE(dlg, nullptr);
  m_compute->m_aSource1Colors = {{0, 1, 0x0000FF}, {0, 2, 0x00FF00}, {0, 3, 0xFF0000}};
  m_compute->m_aSource2Colors = {{0, 4, 0x808080}};
  dlg->ShowState();
  const QRect bin = dlg->BinRect();
  // Beside the bin, within its margins of 5 and 10 pixels: removed.
  DragTo(dlg->m_pStrip1, dlg, 1, 3, QPoint(bin.left() - 4, bin.top() - 9));
  ASSERT_EQ(m_compute->m_aSource1Colors.size(), 2u);
  EXPECT_EQ(m_compute->m_aSource1Colors[1].nIndex, 3);
  EXPECT_EQ(dlg->m_pCount1->text(), "2");
  // Past the margins or elsewhere: nothing changes.
  DragTo(dlg->m_pStrip1, dlg, 0, 2, QPoint(bin.left() - 7, bin.center().y()));
  DragTo(dlg->m_pStrip1, dlg, 0, 2, QPoint(bin.center().x(), bin.bottom() + 12));
  DragTo(dlg->m_pStrip2, dlg, 0, 1, dlg->m_pOK->geometry().center());
  EXPECT_EQ(m_compute->m_aSource1Colors.size(), 2u);
  EXPECT_EQ(m_compute->m_aSource2Colors.size(), 1u);
  DragTo(dlg->m_pStrip2, dlg, 0, 1, bin.center());
  EXPECT_TRUE(m_compute->m_aSource2Colors.empty());
  EXPECT_EQ(dlg->m_pCount2->text(), "All");
}

TEST_F(ImageComputeDlgTest, MonochromePageListsAndRemovesColours)
{
  auto* tool = m_bench.Start<CMonochromeTool>(32938);
  auto* page = dynamic_cast<CCmdMonoChromeProperty*>(tool->m_pPageDlg.get());
  ASSERT_NE(page, nullptr);
  page->adjustSize();
  EXPECT_FALSE(page->m_pOK->isEnabled());
  for (int index : {7, 3, 12})
    tool->OnNotify(1, 0, index);
  EXPECT_EQ(page->m_pCount->text(), "3");
  EXPECT_TRUE(page->m_pOK->isEnabled());
  DragTo(page->m_pStrip, page, 0, 3, page->m_pOK->geometry().center());
  EXPECT_EQ(tool->m_aColors.size(), 3u);
  DragTo(page->m_pStrip, page, 0, 3, page->BinRect().center());
  EXPECT_EQ(tool->m_aColors, (std::vector<int>{3, 12}));
  EXPECT_EQ(page->m_pCount->text(), "2");
}

TEST_F(ImageComputeDlgTest, Screenshots)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  static const char* const kLang[] = {"en", "zhCN", "zhTW"};
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    CImageComputeDlg* dlg = StartCompute();
    ASSERT_NE(dlg, nullptr);
    m_compute->SetSource2(1);
    m_compute->m_aSource1Colors = {{0, 1, 0x0000FF}, {0, 2, 0x00C000}, {0, 3, 0xFF8000}};
    dlg->ShowState();
    dlg->adjustSize();
    dlg->grab().save(PicturePath(QString("compute212_%1").arg(kLang[lang])));
    g_paintContext.DeleteCurrentTool();

    auto* tool = m_bench.Start<CMonochromeTool>(32938);
    for (int index : {7, 60, 200})
      tool->OnNotify(1, 0, index);
    auto* page = dynamic_cast<CCmdMonoChromeProperty*>(tool->m_pPageDlg.get());
    ASSERT_NE(page, nullptr);
    page->adjustSize();
    page->grab().save(PicturePath(QString("monochrome249_%1").arg(kLang[lang])));
    g_paintContext.DeleteCurrentTool();
  }
}

} // namespace
