// The gradient page (213) and Change Palette (215) in the running program:
// each gradient command makes its tool with the page, the command list keeps
// one set per command, Change Palette ramps the layer's range, and pictures
// of the page and the dialog in the three languages (written to
// $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CurveCtrl.h"
#include "shell/ToolCommands.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/shapes/GradientTools.h"
#include "tools/shapes/ShapeTools.h"
#include "tools/shapes/gui/ChangePaletteDlg.h"
#include "tools/shapes/gui/GradientPage.h"
#include "tools/shapes/gui/ShapeToolPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
void Shot(QWidget& w, const std::string& name)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    return;
  w.resize(w.sizeHint().expandedTo(QSize(200, 80)));
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class GradientPageTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterShapeTools();
    RegisterShapeToolPages();
    m_layer = MakeFixture(8, 120, 90);
    m_bench.SetLayers({m_layer.get()});
    m_bench.App().AllocateScreenBuffer(1 << 22);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  template <class Tool> std::pair<Tool*, CCmdGradientProperty*> Run(UINT id)
  {
    CPaintTool* tool = RunToolCommand(id, [](BOOL) {});
    auto* t = dynamic_cast<Tool*>(tool);
    auto* p = tool ? dynamic_cast<CCmdGradientProperty*>(tool->GetPage()) : nullptr;
    return {t, p};
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};
} // namespace

TEST_F(GradientPageTest, EachCommandMakesItsToolAndPage)
{
  auto [linear, linearPage] = Run<CGradientTool>(710);
  ASSERT_TRUE(linear && linearPage);
  linearPage->m_pStyle->setCurrentIndex(GRADIENT_STYLE_TEMPLATE);
  EXPECT_TRUE(linearPage->m_pFixPosition->isHidden()); // never for the linear tool
  EXPECT_FALSE(linearPage->m_apTemplate[0]->isHidden());
  EXPECT_TRUE(linearPage->m_apTemplate[3]->isHidden()); // no template to invert
  auto [free, freePage] = Run<CFreeGradientTool>(20013);
  ASSERT_TRUE(free && freePage);
  // The style the linear tool left in the profile; this tool shows the box.
  EXPECT_EQ(freePage->m_pStyle->currentIndex(), GRADIENT_STYLE_TEMPLATE);
  EXPECT_FALSE(freePage->m_pFixPosition->isHidden());
  freePage->m_pStyle->setCurrentIndex(GRADIENT_STYLE_GRADIENT);
  EXPECT_TRUE(freePage->m_pFixPosition->isHidden());
  auto [ring, ringPage] = Run<CGradient2Tool>(20030);
  ASSERT_TRUE(ring && ringPage);
  // 8-bit layer: the Palette button works; a 24-bit layer disables it.
  EXPECT_TRUE(ringPage->m_pPalette->isEnabled());
  auto rgb = MakeFixture(24, 60, 40);
  m_bench.SetLayers({rgb.get()});
  auto [ring2, rgbPage] = Run<CGradient2Tool>(20030);
  ASSERT_TRUE(rgbPage);
  EXPECT_FALSE(rgbPage->m_pPalette->isEnabled());
}

TEST_F(GradientPageTest, DarkenAndBackRestoresTheOverlaidSet)
{
  auto [tool, page] = Run<CGradientTool>(710);
  ASSERT_TRUE(page);
  page->m_pDither->setValue(9);
  const POINT bent[3] = {{0, 20}, {50, 30}, {100, 100}};
  page->m_pCurve->SetPoints(bent, 3);
  page->m_pCommand->setCurrentIndex(GRADIENT_DARKEN);
  EXPECT_EQ(tool->m_state.m_settings.nCommand, GRADIENT_DARKEN);
  EXPECT_EQ(page->m_pDither->value(), 2);
  EXPECT_EQ(page->m_pCurve->GetCount(), 2);
  page->m_pCommand->setCurrentIndex(GRADIENT_OVERLAID);
  EXPECT_EQ(page->m_pDither->value(), 9);
  EXPECT_EQ(page->m_pCurve->GetCount(), 3);
  EXPECT_EQ(tool->m_state.m_settings.curve[1].y, 30);
}

TEST_F(GradientPageTest, ChangePaletteFillsTheRangeAndLimitsLen)
{
  auto [tool, page] = Run<CGradientTool>(710);
  ASSERT_TRUE(page);
  m_bench.App().m_crForeColor = RGB(255, 0, 0);
  m_bench.App().m_crBackColor = RGB(0, 0, 255);
  CToolDialogs dialogs;
  dialogs.Answer<CChangePaletteDlg>([](CChangePaletteDlg& dlg) {
    dlg.m_pBegin->setValue(10);
    dlg.m_pLen->setValue(50);
  });
  page->OnPalette();
  EXPECT_EQ(m_bench.App().m_nForeIndex, 10);
  EXPECT_EQ(m_bench.App().m_nBackIndex, 59);
  EXPECT_EQ(m_layer->m_nSepType, 3);
  EXPECT_EQ(m_layer->m_aSepRange[0].first, 10);
  EXPECT_EQ(m_layer->m_aSepRange[0].count, 50);
  EXPECT_EQ(tool->m_state.m_settings.nPaletteBegin, 10);
  EXPECT_GE(m_layer->m_pPalette[10].rgbRed, 250);

  CChangePaletteDlg dlg;
  dlg.m_nBegin = 0;
  dlg.m_nLen = 100;
  dlg.OnInitDialog();
  dlg.m_pBegin->setValue(200);
  EXPECT_EQ(dlg.m_pLen->value(), 55);
  EXPECT_EQ(dlg.m_nLen, 55);
}

TEST_F(GradientPageTest, PicturesInEachLanguage)
{
  const std::pair<int, const char*> languages[] = {
      {LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}, {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  for (const auto& [language, suffix] : languages)
  {
    SetStringLanguage(language);
    auto [tool, page] = Run<CFreeGradientTool>(20013);
    ASSERT_TRUE(page);
    Shot(*page, std::string("gradient_page_") + suffix);
    page->m_pStyle->setCurrentIndex(GRADIENT_STYLE_TEMPLATE);
    Shot(*page, std::string("gradient_page_template_") + suffix);
    CChangePaletteDlg dlg;
    dlg.OnInitDialog();
    Shot(dlg, std::string("change_palette_") + suffix);
  }
}
