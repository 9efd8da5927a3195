// The block, ellipse, polygon and star pages: each command makes its tool
// with its page, what the controls do to the tools, the block's sources,
// start location and colour strip, and the pages' pictures in English and
// Chinese (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "shell/ToolCommands.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/tools/shapes_gui/PageShot.h"
#include "tools/shapes/ShapeTools.h"
#include "tools/shapes/gui/ShapePages.h"
#include "tools/shapes/gui/ShapeToolPages.h"
#include "workbench/KeyboardLocationDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Provides two layers: the small "Texture" at index 0 as a possible source, and the 120 x 90
// "Design" at index 1 to work on. Tools are made through the command numbers, and m_dialogs
// handles the dialogs and message boxes which the pages raise.
class ShapePagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterShapeTools();
    RegisterShapeToolPages();
    m_source = MakeTextLayer(8, {"0123", "4567"});
    m_source->m_pszTitle = "Texture";
    m_layer = MakeFixture(8, 120, 90);
    m_layer->m_pszTitle = "Design";
    m_bench.SetLayers({m_source.get(), m_layer.get()});
    // With "Design" active, "Texture" is the other layer, and the block page offers it as a
    // source.
    m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 1, FALSE);
    m_bench.SetView(2, 60, 45);
  }
  void TearDown() override
  {
    // The tool is removed while the layers, the bench and the factories are still there; the
    // members are destroyed after TearDown.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Tool and page are cast separately, so either can be null without the other. A test that uses
  // both has to check what it dereferences.
  template <class Tool, class Page> std::pair<Tool*, Page*> Run(UINT id)
  {
    CPaintTool* tool = RunToolCommand(id, [](BOOL) {});
    auto* t = dynamic_cast<Tool*>(tool);
    auto* p = tool ? dynamic_cast<Page*>(tool->GetPage()) : nullptr;
    return {t, p};
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_source, m_layer;
};

TEST_F(ShapePagesTest, EachCommandMakesItsToolAndPage)
{
  // The outer parentheses are needed: the comma between the template arguments would otherwise
  // split the macro's arguments.
  EXPECT_NE((Run<CBlockTool, CCmdBlockProperty>(690).second), nullptr);
  EXPECT_NE((Run<CEllipseTool, CCmdEllipseDlg>(32946).second), nullptr);
  EXPECT_NE((Run<CPolygonTool, CCmdPolygonDlg>(32963).second), nullptr);
  const auto [star, page] = Run<CStarTool, CCmdStarDlg>(32964);
  EXPECT_NE(star, nullptr);
  EXPECT_NE(page, nullptr);
}

TEST_F(ShapePagesTest, PolygonTakesTwoSidesAsThreeStarRefusesFour)
{
  auto [polygon, ppage] = Run<CPolygonTool, CCmdPolygonDlg>(32963);
  ASSERT_NE(ppage, nullptr);
  // setText alone does not reach the tool; ReadControls takes the number over and writes the
  // corrected one back. Two is too few for a polygon and becomes 3 without a message.
  ppage->m_pSides->setText("2");
  ppage->ReadControls();
  EXPECT_EQ(ppage->m_pSides->text(), "3");
  EXPECT_EQ(polygon->m_nSides, 3);
  ppage->m_pRotate->click();
  EXPECT_TRUE(polygon->m_bRotate);

  auto [star, spage] = Run<CStarTool, CCmdStarDlg>(32964);
  ASSERT_NE(spage, nullptr);
  // Four is below the star's range of 5 to 30, so a box appears and both tool and page show 5.
  spage->m_pPoints->setText("4");
  spage->ReadControls();
  // The whole list is compared, so it also proves that the polygon's correction above raised no
  // box.
  EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{"Please enter an integer between 5 and 30."});
  EXPECT_EQ(star->m_nPoints, 5);
  EXPECT_EQ(spage->m_pPoints->text(), "5");
  spage->m_apChecks[1]->click(); // "Wall": the outer polygon
  EXPECT_TRUE(star->m_bOuterWall);
  spage->m_pRatio->setValue(30);
  EXPECT_EQ(star->m_nRatioPercent, 30);
  EXPECT_EQ(spage->m_pRatioText->text(), "30%");
}

TEST_F(ShapePagesTest, EllipseCircleBoxGoesThroughTheToolsKey)
{
  auto [tool, page] = Run<CEllipseTool, CCmdEllipseDlg>(32946);
  ASSERT_NE(page, nullptr);
  // Unequal sides make the effect visible: as a circle, the height takes the width, 30 becoming
  // 80.
  tool->m_nEllipseWidth = 80;
  tool->m_nEllipseHeight = 30;
  page->m_pCircle->click();
  EXPECT_TRUE(tool->m_bCircle);
  EXPECT_EQ(tool->m_nEllipseHeight, 80);
  // The same switch from the other side: the key turns the circle off in the tool, and the page's
  // box has to follow.
  tool->OnKeyDown('O', 1, 0);
  EXPECT_FALSE(page->m_pCircle->isChecked()) << "the key shows on the page";
}

TEST_F(ShapePagesTest, BlockLayerSourceStartLocationAndANarrowStrip)
{
  auto [tool, page] = Run<CBlockTool, CCmdBlockProperty>(690);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->m_pSource->count(), 2);
  EXPECT_EQ(page->m_pSource->itemText(1), "Texture");
  EXPECT_FALSE(page->m_pStartValid->isVisibleTo(page)) << "no layer source yet";
  // Choosing a layer as source starts the pick mode, and the page then shows the controls that
  // belong to it. OK ends the mode.
  tool->ChooseSource(1);
  EXPECT_TRUE(tool->m_set.m_bPickMode);
  EXPECT_TRUE(page->m_pOk->isVisibleTo(page));
  EXPECT_TRUE(page->m_pWith->isVisibleTo(page));
  page->m_pOk->click();
  EXPECT_FALSE(tool->m_set.m_bPickMode);
  page->m_pStartValid->click();
  EXPECT_TRUE(tool->m_set.m_bStartValid);
  // The answer is prepared before the click that opens the dialog. Edits 0 and 1 hold the slave
  // point (10,10), edits 2 and 3 the master point (110,60), as the two labels show afterwards.
  m_dialogs.Answer<CKeyboardLocationDlg>([](CKeyboardLocationDlg& dlg) {
    dlg.m_apEdits[0]->setText("10");
    dlg.m_apEdits[1]->setText("10");
    dlg.m_apEdits[2]->setText("110");
    dlg.m_apEdits[3]->setText("60");
    dlg.accept(); // OK reads the edits
  });
  page->m_pStartLocation->click();
  EXPECT_EQ(tool->m_set.m_nMasterX, 110);
  EXPECT_EQ(page->m_pMaster->text(), "Master Image XY: 110,60");
  EXPECT_EQ(page->m_pSlave->text(), "Slave Image XY: 10,10");
  // 256 colours on a strip of 100 pixels: a click takes the proportional cell.
  tool->m_set.m_pPickSource = m_source.get();
  for (int i = 0; i < 256; ++i)
    tool->AddFilterColor(i);
  // With 256 colours on 100 pixels, a pixel covers more than two cells.
  page->m_pStrip->setFixedWidth(100);
  page->show();
  QApplication::processEvents();
  // The last pixel must reach the last cell. Plain scaling, 99 * 256 / 100, would give 253; here
  // colour 255 is removed, which leaves 255 entries ending with 254.
  QTest::mouseClick(page->m_pStrip, Qt::LeftButton, {}, QPoint(99, 5));
  EXPECT_EQ(tool->m_set.m_aFilterColors.size(), 255u);
  EXPECT_EQ(tool->m_set.m_aFilterColors.back(), 254);
  page->hide();
}

TEST_F(ShapePagesTest, PagesInEnglishAndChinese)
{
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
  {
    // Set before the tools are made, so that the pages come up in this language.
    SetStringLanguage(language);
    const std::string suffix = language == LANGUAGE_ENGLISH ? "en" : "zh";
    auto [block, bpage] = Run<CBlockTool, CCmdBlockProperty>(690);
    ASSERT_NE(bpage, nullptr);
    block->ChooseSource(1);
    // Choosing the layer started the pick mode; ending it brings the page back to its normal
    // controls for the picture.
    block->EndPickMode();
    block->m_set.m_bStartValid = TRUE;
    block->m_set.m_pPickSource = m_source.get();
    // RGBQUAD holds blue, green, red in that order, so entry 1 is a red, entry 3 a green and entry
    // 5 a blue.
    m_source->m_pPalette[1] = {0x20, 0x40, 0xE0, 0};
    m_source->m_pPalette[3] = {0x30, 0xC0, 0x30, 0};
    m_source->m_pPalette[5] = {0xE0, 0x60, 0x20, 0};
    for (int i : {1, 3, 5})
      block->AddFilterColor(i);
    // The settings were changed directly on the tool, so the page has to read them and repaint
    // before the picture is taken.
    bpage->ShowSettings();
    bpage->Repaint();
    Shot(*bpage, "block_145_" + suffix);
    auto [ellipse, epage] = Run<CEllipseTool, CCmdEllipseDlg>(32946);
    ASSERT_NE(epage, nullptr);
    Shot(*epage, "ellipse_274_" + suffix);
    auto [polygon, ppage] = Run<CPolygonTool, CCmdPolygonDlg>(32963);
    ASSERT_NE(ppage, nullptr);
    Shot(*ppage, "polygon_10014_" + suffix);
    auto [star, spage] = Run<CStarTool, CCmdStarDlg>(32964);
    ASSERT_NE(spage, nullptr);
    Shot(*spage, "star_272_" + suffix);
    // The caption confirms that the page really was made in the language of this round.
    EXPECT_EQ(QString::fromStdString(spage->GetCaption()), language == LANGUAGE_ENGLISH ? "Star" : "星形");
  }
}
} // namespace
