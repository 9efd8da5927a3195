// The air brush's and the dry pen's pages: which page the command shows, the
// mode boxes, the template controls, the curves they store, the strokes
// scripted at zoom 1 and 2 against the headless calls, and their pictures
// in English and Chinese (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/AppState.h"
#include "imaging/ProgramRandom.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "shell/ToolCommands.h"
#include "tests/tools/brushes/BrushTestBench.h"
#include "tools/brushes/AirBrushTool.h"
#include "tools/brushes/BrushTools.h"
#include "tools/brushes/DryPenTool.h"
#include "tools/brushes/gui/AirBrushPages.h"
#include "tests/tools/brushes_gui/PageShot.h"
#include "tools/brushes/gui/BrushToolPages.h"
#include "tools/brushes/gui/DryPenPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Takes the place of the real picture loader, so no test needs a file on disk. A name other than
// dots.bmp throws, which shows when a page passes on the wrong path.
int LoadGreyPicture(const char* path, CTiledImage* image, std::unique_ptr<CTiledFileBinding>*)
{
  if (std::string(path) != "dots.bmp")
    throw 1;
  image->Create(10, 10, 8, 0);
  // A grey palette makes index and brightness the same number, so the picture's indices 0 and 255
  // are black and white.
  for (int i = 0; i < 256; ++i)
    image->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      image->SetPixel(x, y, (x + y) % 3 == 0 ? 0u : 255u);
  return 1;
}

class AirDryPagesTest : public ::testing::Test
{
protected:
  // Tools and their pages are registered separately. Without the second call a tool would start
  // but GetPage would have no page of this kind to hand out.
  void SetUp() override
  {
    RegisterBrushTools();
    RegisterBrushToolPages();
    SetImageFileLoader(LoadGreyPicture);
  }
  void TearDown() override
  {
    // The current tool goes first, while the factories and hooks it was created under are still in
    // place. They are global, so each is put back for the next test.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetTemplateFileChooser(nullptr);
    SetImageFileLoader(nullptr);
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
};

// A 24-bit bench with the curve tracer's scratch buffer.
class CPageBench : public CBrushBench
{
public:
  CPageBench() : CBrushBench(24, 120, 120, 0xFFFFFF) { App().AllocateScreenBuffer(1 << 20); }
};

TEST_F(AirDryPagesTest, AirBrushCommandShowsThePageOfTheStoredModeAndTheModeBoxSwapsIt)
{
  CPageBench b;
  // The stored value picks the page: 1 opens the random dots page, 0 the template page. It has to
  // be in the profile before the command runs.
  WriteProfileInt("AirBrush", "ModeZu300", 1);
  CPaintTool* tool = RunToolCommand(AIRBRUSH_COMMAND, [](BOOL) {});
  auto* dots = dynamic_cast<CCmdAirBrush300Dlg*>(tool->GetPage());
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->m_pModeBox->currentIndex(), 1);
  dots->m_pSize->setValue(7);
  // The value set a line above and this click both go straight into the running tool, with no
  // apply step between page and tool.
  dots->m_pMode[2]->click();
  auto* air = dynamic_cast<CAirBrushTool*>(tool);
  EXPECT_EQ(air->m_dots.m_nSize, 7);
  EXPECT_EQ(air->m_dots.m_nMode, 2);
  // Choosing the other mode does not swap the page here; it posts the air brush command again. The
  // bench only records that post, so the test runs the command itself below.
  dots->m_pModeBox->setCurrentIndex(0);
  EXPECT_EQ(b.Host().CountOf("PostToolCommand 662"), 1);
  BOOL shown = FALSE;
  // The second run replaces the tool, so air and dots from the first run are not to be used after
  // this line. The size 7 reaches the new tool through the profile, written when the first one
  // ended.
  tool = RunToolCommand(AIRBRUSH_COMMAND, [&shown](BOOL show) { shown = show; });
  EXPECT_TRUE(shown) << "the options stay shown";
  // The default of 9 tells a stored 0 from a value that was never written.
  EXPECT_EQ(GetProfileInt("AirBrush", "DisplayDlg", 9), 0u);
  auto* templ = dynamic_cast<CCmdAirBrushProperty*>(tool->GetPage());
  ASSERT_NE(templ, nullptr);
  EXPECT_EQ(templ->m_pModeBox->currentIndex(), 0);
  EXPECT_EQ(dynamic_cast<CAirBrushTool*>(tool)->m_dots.m_nSize, 7) << "stored by the first tool";
}

TEST_F(AirDryPagesTest, TemplateDotsPageSwitchesBetweenSandAndTemplate)
{
  CPageBench b;
  WriteProfileInt("AirBrush", "ModeZu300", 0);
  auto* tool = b.Start<CAirBrushTool>(AIRBRUSH_COMMAND);
  auto* page = dynamic_cast<CCmdAirBrushProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->m_pDensity->isHidden());
  EXPECT_TRUE(page->m_pSelect->isHidden());
  // Raising the maximum also moves the upper limit of the minimum's box, which keeps the smallest
  // dot from exceeding the largest.
  page->m_pSizeMax->setValue(4);
  EXPECT_EQ(tool->m_template.m_nSizeMax, 4);
  EXPECT_EQ(page->m_pSizeMin->maximum(), 4) << "the minimum's range follows";
  // The preview is kept as a value, so it can be compared once the density has rebuilt the
  // texture.
  const std::vector<BYTE> sand = tool->TexturePreview(16, 16);
  page->m_pDensity->setValue(9);
  EXPECT_NE(tool->TexturePreview(16, 16), sand) << "the sand is rebuilt";

  std::string asked;
  // The hook stands in for the file dialog: it keeps the title the page asked with and answers at
  // once, so the click on Select does not wait for a user.
  SetTemplateFileChooser([&asked](const QString& title, const std::string&, QWidget*) {
    asked = title.toStdString();
    return std::string("dots.bmp");
  });
  page->m_pCustom->click();
  page->m_pSelect->click();
  EXPECT_EQ(asked, "Load Custom Dot");
  EXPECT_EQ(tool->m_template.m_strFile, "dots.bmp");
  // The template name is read back with the Windows profile call, not with GetProfileString, which
  // serves the other settings in these tests.
  EXPECT_EQ(GetWindowsProfileString("AirBrush", "TemplateName", ""), "dots.bmp");
  EXPECT_TRUE(page->m_pDensity->isHidden());
  EXPECT_FALSE(page->m_pSelect->isHidden());
  EXPECT_EQ(tool->m_pTexture->m_nWidth, 10);
  page->m_pLarger->click();
  EXPECT_EQ(tool->m_template.m_nZoom, 1);
  EXPECT_EQ(tool->m_pTexture->m_nWidth, 12) << "10 x 1.15 rounded";
  page->m_pInvert->click();
  EXPECT_TRUE(tool->m_template.m_bInvert);
  // Writing the field tells the page nothing, so UpdatePage has to follow. At step 64 enlarging
  // ends and its button is hidden, while the one for shrinking stays.
  tool->m_template.m_nZoom = 64;
  page->UpdatePage();
  EXPECT_TRUE(page->m_pLarger->isHidden()) << "at the end of the range";
  EXPECT_FALSE(page->m_pSmaller->isHidden());
  // The click goes to the tool through the canvas, and the page's box has to follow without a call
  // from the test.
  b.Play(Script().RDown(10, 10).RUp(10, 10).Leave());
  EXPECT_TRUE(page->m_pEllipse->isChecked()) << "a right click shows on the page";
}

TEST_F(AirDryPagesTest, DryPenModeBoxActsAsTheKeyAndShapesStoreTheirCurvesUpwards)
{
  CPageBench b;
  WriteProfileInt("DryPen", "m_nDiff", 17);
  auto* tool = b.Start<CDryPenTool>(DRYPEN_COMMAND);
  auto* page = dynamic_cast<CCmdDryPen1Property*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_pDither->value(), 17) << "the stored dither";
  // Two points from an unfinished line are planted so that the mode change has something to clear.
  tool->m_points = {{10, 10}, {20, 20}};
  // The box index maps onto the digit keys with an offset of 3: index 3 acts as key 6, and key 4
  // below selects index 1.
  page->m_pMode->setCurrentIndex(3);
  EXPECT_EQ(tool->m_nMode, 3);
  EXPECT_TRUE(tool->m_points.empty()) << "as the key 6";
  tool->OnKeyDown('4', 1, 0);
  EXPECT_EQ(page->m_pMode->currentIndex(), 1) << "the key shows on the page";

  page->m_pShape->setCurrentIndex(3);
  // The editor counts y from the top and the stored curve from the bottom, so y is saved as 100 -
  // y: 30, 10 and 90 become 70, 90 and 10. The text starts with the number of points, then gives x
  // and y for each.
  const POINT editor[] = {{0, 30}, {50, 10}, {100, 90}}; // y downwards
  page->m_pShapeCurve->SetPoints(editor, 3);
  page->UpdatePage();
  EXPECT_EQ(CBrushCurve(GetProfileString("DryPen", "PS_Shape3", "")).Text(), "3 0 70 50 90 100 10 ");
  EXPECT_EQ(GetProfileInt("DryPen", "m_nSelect", 0), 3u);
  // Going to another shape and back makes the page load shape 3 from the profile again instead of
  // showing what is still in the editor.
  page->m_pShape->setCurrentIndex(0);
  page->m_pShape->setCurrentIndex(3);
  POINT back[16];
  int n = 0;
  page->m_pShapeCurve->GetPoints(back, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(back[1].y, 10) << "loaded mirrored again";

  page->m_pStyle->setCurrentIndex(DRYPEN_TEMPLATE);
  EXPECT_FALSE(page->m_pLoad->isHidden());
  EXPECT_TRUE(page->m_pInvert->isHidden()) << "no template yet";
  // The invert button shows only once a template is loaded, so it is checked on both sides of this
  // load.
  SetTemplateFileChooser([](const QString&, const std::string&, QWidget*) { return std::string("dots.bmp"); });
  page->m_pLoad->click();
  ASSERT_TRUE(tool->m_pTemplate);
  EXPECT_FALSE(page->m_pInvert->isHidden());
  EXPECT_EQ(tool->m_nZoomStep, 1);
  EXPECT_EQ(GetWindowsProfileString("DryPen", "TemplateName", ""), "dots.bmp");
}

TEST_F(AirDryPagesTest, ScriptedStrokesAtZoomOneAndTwoPaintWhatTheHeadlessCallsPaint)
{
  for (int zoom : {1, 2})
  {
    // Air brush, Randomize Dots: the press and two moves against three dabs.
    std::vector<BYTE> scripted, headless;
    const POINT at[3] = {{40, 40}, {55, 48}, {70, 60}};
    // Pass 0 plays mouse events and pass 1 calls the painting code directly. Each pass builds its
    // own bench, so both start from the same white layer.
    for (int pass = 0; pass < 2; ++pass)
    {
      CPageBench b;
      b.SetView(zoom, 60, 60);
      WriteProfileInt("AirBrush", "ModeZu300", 1);
      auto* tool = b.Start<CAirBrushTool>(AIRBRUSH_COMMAND);
      tool->m_nWidth = tool->m_nHeight = 24;
      tool->m_dots.m_nDensity = 4;
      tool->m_dots.m_nSize = 3;
      tool->m_dots.m_nShape = 1;
      // Two generators feed the dots, and both are seeded in each pass; otherwise the dots would
      // land differently and the comparison would mean nothing.
      g_paintContext.SeedRandom(11);
      ProgramRandom().Seed(5);
      if (pass == 0)
      {
        // The points are layer positions. ClientOf turns them into client positions for the
        // current zoom, so the same layer pixels are painted at zoom 1 and 2.
        const POINT c0 = b.Host().ClientOf(at[0].x, at[0].y), c1 = b.Host().ClientOf(at[1].x, at[1].y),
                    c2 = b.Host().ClientOf(at[2].x, at[2].y);
        b.Play(Script().Down(c0.x, c0.y).Move(c1.x, c1.y).Move(c2.x, c2.y).Up(c2.x, c2.y).Leave());
        EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
        scripted = ImageBytes(b.Layer());
      }
      else
      {
        // The direct calls skip the press, so its effect on the state is repeated here: the
        // generator is reseeded from its own next number and m_nPaint goes back to 0. Leaving
        // either out would put the dabs in another state than the scripted ones.
        ProgramRandom().Seed(static_cast<unsigned>(ProgramRandom().Next()));
        tool->m_nPaint = 0;
        for (const POINT& p : at)
          tool->SprayDotsDab(&b.Layer(), p.x, p.y);
        headless = ImageBytes(b.Layer());
      }
    }
    EXPECT_EQ(scripted, headless) << "air brush at zoom " << zoom;

    // Dry pen, clicked points against the render of the same points.
    std::vector<BYTE> clicked, rendered;
    for (int pass = 0; pass < 2; ++pass)
    {
      CPageBench b;
      b.SetView(zoom, 60, 60);
      WriteProfileInt("DryPen", "m_nType", 3);
      // A dither of 0 keeps random variation out of the comparison between the two passes.
      WriteProfileInt("DryPen", "m_nDiff", 0);
      auto* tool = b.Start<CDryPenTool>(DRYPEN_COMMAND);
      if (pass == 0)
      {
        Script s;
        for (const POINT& p : at)
          s.Click(b.Host().ClientOf(p.x, p.y));
        // The clicks only collect points; the space key ends the line and renders it, which pass 1
        // does by filling m_points and calling Render.
        b.Play(s.Key(' '));
        EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
        clicked = ImageBytes(b.Layer());
      }
      else
      {
        tool->m_points.assign(std::begin(at), std::end(at));
        tool->Render();
        rendered = ImageBytes(b.Layer());
      }
    }
    EXPECT_EQ(clicked, rendered) << "dry pen at zoom " << zoom;
  }
}

TEST_F(AirDryPagesTest, PicturesInEnglishAndChinese)
{
  for (const SHOTLANGUAGE& l : kShotLanguages)
  {
    // The language is set before the tools start, because the pages take their texts when they are
    // built.
    SetStringLanguage(l.language);
    CPageBench b;
    WriteProfileInt("AirBrush", "ModeZu300", 1);
    auto* dots = b.Start<CAirBrushTool>(AIRBRUSH_COMMAND);
    Shot(*dynamic_cast<QWidget*>(dots->GetPage()), std::string("airbrush_dots_page_") + l.tag, QSize(280, 200));
    WriteProfileInt("AirBrush", "ModeZu300", 0);
    auto* templ = b.Start<CAirBrushTool>(AIRBRUSH_COMMAND);
    Shot(*dynamic_cast<QWidget*>(templ->GetPage()), std::string("airbrush_template_page_") + l.tag, QSize(280, 200));
    WriteProfileInt("DryPen", "m_nDryPenStyle", DRYPEN_DRYPEN);
    auto* dry = b.Start<CDryPenTool>(DRYPEN_COMMAND);
    auto* page = dynamic_cast<CCmdDryPen1Property*>(dry->GetPage());
    ASSERT_NE(page, nullptr);
    // The eighth shape has to have a name in each language; a missing string would leave an empty
    // entry in the box.
    EXPECT_FALSE(page->m_pShape->itemText(7).isEmpty());
    Shot(*page, std::string("drypen_page_") + l.tag, QSize(280, 200));
  }
}
} // namespace
