// The brush pages and the Pressure Pen Adjust dialog: what their controls do
// to the tools and the stored curve, and their pictures in the three
// languages (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/AppState.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/tools/brushes/BrushTestBench.h"
#include "shell/ToolCommands.h"
#include "tools/brushes/BrushTools.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/BrushPages.h"
#include "tests/tools/brushes_gui/PageShot.h"
#include "tools/brushes/gui/BrushToolPages.h"
#include "tools/brushes/gui/PressurePenAdjustDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Drives the brush pages and the pressure dialog through their own widgets and checks what reaches
// the tool, the application state and the profile. Where a tool is involved, a CBrushBench of a
// given bit depth starts it, GetPage() hands back its page, and a dynamic_cast gives access to
// that page's controls. Page factories are registered before a test and reset after it, since they
// are shared by the whole process. The widgets are operated directly, with no dialog loop running,
// so each result can be checked on the next line.
class BrushPagesTest : public ::testing::Test
{
protected:
  void SetUp() override { RegisterBrushToolPages(); }
  void TearDown() override
  {
    // The paint context is global, so the tool a test left current is dropped here before the
    // factories are reset.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    // The picture test ends on its last language; later tests start from English again.
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
};

TEST_F(BrushPagesTest, SoftBrushPageEditsTheToolAndPressureBoxesNeedATablet)
{
  CBrushBench b(24, 40, 40, 0xFFFFFF);
  auto* tool = b.Start<CPenBrushTool>(661);
  auto* page = dynamic_cast<CCmdPenBrushProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(b.Host().m_sheet.front().first, 1214U);
  EXPECT_FALSE(page->m_pSize->isEnabled()) << "no tablet";
  EXPECT_EQ(page->m_minDiameter.slider->value(), 30);
  // QSlider clamps to its range and signals only a real change, so 120 has to lie in the range and
  // differ from the starting value for the tool to hear of it.
  page->m_spacing.slider->setValue(120);
  EXPECT_EQ(tool->Settings().m_nSpacing, 120);
  EXPECT_EQ(page->m_spacing.value->text(), QStringLiteral("120%"));
  page->m_hardness.slider->setValue(100);
  EXPECT_EQ(tool->Settings().m_nHardness, 100);
  // The button's index is the mode number stored in the settings.
  page->m_pMode[2]->click();
  EXPECT_EQ(tool->Settings().m_nMode, 2);
  // Writing the field informs nobody; the notification on the next line is what moves the slider
  // and resizes the profile.
  b.App().m_nPenWidth = 60;
  tool->OnNotify(TOOL_NOTIFY_PEN_WIDTH, 60, 60);
  EXPECT_EQ(page->m_diameter.slider->value(), 60);
  EXPECT_EQ(tool->Settings().m_nProfileSide, 60);
}

TEST_F(BrushPagesTest, PencilBoxAndKeysShareOneToggleAndSprayHardnessRebuildsTheProfile)
{
  CBrushBench b(8, 40, 40, 255);
  auto* pencil = b.Start<CPencilTool>(661);
  auto* page = dynamic_cast<CCmdPencilProperty*>(pencil->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->m_pSize->isChecked());
  // The key goes straight to the tool, past the page, so the box can only change if the tool
  // updates it.
  pencil->OnKeyDown('Y', 1, 0);
  EXPECT_FALSE(page->m_pSize->isChecked()) << "the key refreshes the page";

  auto* spray = b.Start<CSprayTool>(32967);
  auto* sprayPage = dynamic_cast<CCmdSprayProperty*>(spray->GetPage());
  ASSERT_NE(sprayPage, nullptr);
  // Checked first so that the zero below proves a rebuild and not an entry that was empty all
  // along.
  EXPECT_NE(spray->m_profile[626], 0);
  sprayPage->m_hardness.slider->setValue(100);
  EXPECT_EQ(spray->m_profile[626], 0) << "hardness 100: nothing beyond the radius";
}

TEST_F(BrushPagesTest, PressureDialogResetReadoutOkAndCancel)
{
  CBrushBench b(24, 10, 10, 0xFFFFFF);
  WriteProfileInt("PressurePenAdjust", "ControlPointsCount", 3);
  // Points are pairs in percent with the second number counted down from the top: 40 60 means
  // input 40%, output 100 - 60 = 40%. The three points make a straight line, hence entry 102 (40%
  // of 255) holds 102.
  WriteProfileString("PressurePenAdjust", "ControlPoints", "0 100 40 60 100 0");
  // A marker value: both point lists used here begin at zero output, so a 7 left in entry 0 shows
  // the table was not rewritten.
  std::fill(std::begin(b.App().m_aPressureCurve), std::end(b.App().m_aPressureCurve), 7);
  {
    CPressurePenAdjustDlg dlg;
    EXPECT_EQ(dlg.m_curve.Table()[102], 102);
    dlg.m_pReset->click();
    // The default's middle point is 50 75, a quarter of the output at half the input: 25% of 255
    // is about 64.
    EXPECT_EQ(dlg.m_curve.Table()[127], 64) << "default curve";
    // The right edge still counts as inside. The output reads 255 although y is 50, because it
    // comes from the curve at that input and not from the mouse's height.
    dlg.OnCurveMouse(dlg.m_pCurve->width(), 50);
    EXPECT_EQ(dlg.m_pInput->text(), QStringLiteral("255"));
    EXPECT_EQ(dlg.m_pOutput->text(), QStringLiteral("255"));
    dlg.OnCurveMouse(dlg.m_pCurve->width() + 40, 50);
    EXPECT_EQ(dlg.m_pInput->text(), QStringLiteral("255")) << "outside the editor";
    dlg.m_pCancel->click();
  }
  EXPECT_EQ(b.App().m_aPressureCurve[0], 7) << "Cancel changes nothing";
  EXPECT_EQ(GetProfileString("PressurePenAdjust", "ControlPoints"), "0 100 40 60 100 0");
  {
    // Same steps ended with OK: only then do the edited curve and its points reach the application
    // and the profile.
    CPressurePenAdjustDlg dlg;
    dlg.m_pReset->click();
    dlg.m_pOk->click();
  }
  EXPECT_EQ(b.App().m_aPressureCurve[127], 64);
  EXPECT_EQ(b.App().m_aPressureCurve[255], 255);
  // Compared as exact text, so the uneven spacing of the default string matters.
  EXPECT_EQ(GetProfileString("PressurePenAdjust", "ControlPoints"), "0  100    50   75   100    0");
}

TEST_F(BrushPagesTest, BrushCommandMakesTheToolOfTheLayerKindWithItsPage)
{
  // Needed because RunToolCommand below looks the tool up by command, where Start names its class.
  RegisterBrushTools();
  // The soft brush is expected on 24 bits and on 8 bits with separation state 2 and a rising
  // palette; the other rows expect the pencil.
  const struct
  {
    int bits, sepType;
    bool rising, soft;
  } cases[] = {{24, 0, true, true}, {8, 2, true, true}, {8, 2, false, false}, {8, 0, true, false}, {1, 0, true, false}};
  for (const auto& c : cases)
  {
    CBrushBench b(c.bits, 20, 20, 0);
    b.Layer().m_nSepType = c.sepType;
    // A black entry 9 breaks the palette's rise, which alone turns the second row's soft brush
    // into the third row's pencil.
    if (c.bits == 8 && !c.rising)
      b.Layer().m_pPalette[9] = {0, 0, 0, 0};
    CPaintTool* tool = RunToolCommand(661, [](BOOL) {});
    ASSERT_NE(tool, nullptr) << c.bits << "/" << c.sepType;
    if (c.soft)
    {
      EXPECT_NE(dynamic_cast<CPenBrushTool*>(tool), nullptr) << c.bits << "/" << c.sepType;
      EXPECT_NE(dynamic_cast<CCmdPenBrushProperty*>(tool->GetPage()), nullptr);
    }
    else
    {
      EXPECT_NE(dynamic_cast<CPencilTool*>(tool), nullptr) << c.bits << "/" << c.sepType << "/" << c.rising;
      EXPECT_NE(dynamic_cast<CCmdPencilProperty*>(tool->GetPage()), nullptr);
    }
  }
  // TearDown resets only the page factories, so the tool factories are reset here.
  ResetToolFactories();
}

TEST_F(BrushPagesTest, PicturesInThreeLanguages)
{
  for (const SHOTLANGUAGE& l : kShotLanguages)
  {
    // Set before the tools and the dialog are made, so that their texts are built in this
    // language.
    SetStringLanguage(l.language);
    CBrushBench b(24, 40, 40, 0xFFFFFF);
    auto* brush = b.Start<CPenBrushTool>(661);
    Shot(*dynamic_cast<QWidget*>(brush->GetPage()), std::string("brush_page_") + l.tag);
    auto* pencil = b.Start<CPencilTool>(661);
    Shot(*dynamic_cast<QWidget*>(pencil->GetPage()), std::string("pencil_page_") + l.tag);
    auto* spray = b.Start<CSprayTool>(32967);
    Shot(*dynamic_cast<QWidget*>(spray->GetPage()), std::string("spray_page_") + l.tag);
    CPressurePenAdjustDlg dlg;
    Shot(dlg, std::string("pressure_dialog_") + l.tag);
    // Shot returns at once without the output folder, so in a plain run this is the check that
    // remains, besides building every page.
    EXPECT_FALSE(dlg.windowTitle().isEmpty());
  }
}
} // namespace
