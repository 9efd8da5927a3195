// The pattern line page and its shape editor, and the stroke page of the
// stroke and multi-stroke tools, in the running program: the commands make
// their tools and pages, a pattern drawn in the editor with the mouse is the
// pattern the headless input makes and stamps alike, the stroke page stores
// an edited profile when it repaints and its buttons start a new set, and
// pictures of the pages in English and Chinese (written to $ORVO_SHOT_DIR
// when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CurveCtrl.h"
#include "shell/ToolCommands.h"
#include "shell/ToolPalette.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/MultiStrokeTool.h"
#include "tools/shapes/PatternLineTool.h"
#include "tools/shapes/PatternShape.h"
#include "tools/shapes/ShapeTools.h"
#include "tools/shapes/StrokeTool.h"
#include "tools/shapes/gui/PatternPages.h"
#include "tools/shapes/gui/ShapeToolPages.h"
#include "tests/tools/shapes_gui/PageShot.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Tools are made through RunToolCommand, as the program's commands do, but they work on a bench
// with a single 8-bit layer of 200 x 90 pixels. The tool and page factories are global, so SetUp
// registers them and TearDown clears them again.
class PatternPagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterShapeTools();
    RegisterShapeToolPages();
    m_layer = MakeFixture(8, 200, 90);
    m_bench.SetLayers({m_layer.get()});
    m_bench.App().AllocateScreenBuffer(1 << 22);
  }
  void TearDown() override
  {
    // The tool goes first, while the layer, the bench and the factories are still in place.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Runs a command and returns its tool and page, with null for either one that is missing or of
  // another class, so callers check both before use. A pair should be done with before the next
  // Run, which puts another tool in its place.
  template <class Tool, class Page> std::pair<Tool*, Page*> Run(UINT id)
  {
    CPaintTool* tool = RunToolCommand(id, [](BOOL) {});
    auto* t = dynamic_cast<Tool*>(tool);
    auto* p = tool ? dynamic_cast<Page*>(tool->GetPage()) : nullptr;
    // The command knows nothing of the bench, so the tool is tied to the bench's view here;
    // scripts played later then reach the layer through it.
    if (t)
      t->m_pView = m_bench.Host().View();
    return {t, p};
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

TEST_F(PatternPagesTest, CommandsMakeTheirToolsAndPages)
{
  auto [pattern, patternPage] = Run<CPatternLineTool, CCmdPatternLineProperty>(700);
  ASSERT_TRUE(pattern && patternPage);
  EXPECT_EQ(patternPage->m_pEditor->parentWidget(), patternPage->m_pFrame) << "the editor lies over frame 1171";
  auto [stroke, strokePage] = Run<CStrokeTool, CCmdStrokeProperty>(680);
  ASSERT_TRUE(stroke && strokePage);
  // isVisibleTo tells whether the control would show if the page did, so the page itself need not
  // be on screen.
  EXPECT_TRUE(strokePage->m_apTypes[0]->isVisibleTo(strokePage));
  EXPECT_FALSE(strokePage->m_pTwoEdges->isVisibleTo(strokePage));
  QTest::mouseClick(strokePage->m_apTypes[3], Qt::LeftButton);
  EXPECT_EQ(stroke->m_nType, 3) << "the radio sends its key";
  auto [multi, multiPage] = Run<CMultiStrokeTool, CCmdStrokeProperty>(681);
  ASSERT_TRUE(multi && multiPage);
  // Both stroke tools use the same page class. The multi-stroke tool hides the type buttons and
  // shows the two edges switch, the reverse of the stroke tool above.
  EXPECT_FALSE(multiPage->m_apTypes[0]->isVisibleTo(multiPage));
  EXPECT_TRUE(multiPage->m_pTwoEdges->isVisibleTo(multiPage));
  EXPECT_EQ(multiPage->m_pDiffer->value(), 3);

  // The menu commands and the palette buttons are enabled on every kind of
  // layer, and each button sits in the palette.
  for (const int bits : {1, 8, 24})
  {
    const std::unique_ptr<CTiledImage> layer = MakeFixture(bits, 16, 16);
    for (const UINT id : {700u, 680u, 681u})
    {
      EXPECT_TRUE(IsToolCommandEnabled(id, layer.get(), 1)) << id << " on " << bits << " bits";
      EXPECT_TRUE(IsToolAvailableFor(id, layer.get(), m_bench.App().m_undo)) << id << " on " << bits << " bits";
    }
  }
  for (const UINT id : {700u, 680u, 681u})
  {
    EXPECT_TRUE(IsPaletteToolCommand(id)) << id;
    // One hit in any group is enough; the loops only gather whether the command occurs.
    bool placed = false;
    for (const TOOLGROUP& group : DefaultToolGroups())
      for (int i = 0; i < group.nMemberCount; ++i)
        placed = placed || group.aMembers[i].nID == id;
    EXPECT_TRUE(placed) << id;
  }
}

// Lines mode: a press, moves and a release in the editor window make the
// pattern the headless input makes of the same points; stamped along one
// curve both paint alike, and the editor shows the stroke and the cross.
TEST_F(PatternPagesTest, PatternDrawnInTheEditorStampsAsTheHeadlessPattern)
{
  // Written before the command so that the tool starts with these modes. The headless shape gets
  // the same drawing mode 1 through SetDrawMode.
  WriteProfileInt("PatternLine", "PatternMode", 1);
  WriteProfileInt("PatternLine", "Mode", 3);
  auto [tool, page] = Run<CPatternLineTool, CCmdPatternLineProperty>(700);
  ASSERT_TRUE(tool && page);
  // Points left from an earlier pattern would upset the comparison of the counts.
  tool->m_shape.Clear();
  // The editor gets its final place and size when the page is shown, and the mouse points below
  // depend on its contents rectangle.
  page->show();
  QApplication::processEvents();
  CPatternShapeEditor* editor = page->m_pEditor;
  // The drawing area begins inside the widget's frame. Adding its corner makes the click at
  // path[0] arrive as (20,10), the same numbers the headless input gets.
  const QPoint origin = editor->contentsRect().topLeft();
  const POINT path[] = {{20, 10}, {24, 20}, {30, 26}, {40, 30}};
  QTest::mousePress(editor, Qt::LeftButton, {}, origin + QPoint(path[0].x, path[0].y));
  for (int i = 1; i < 4; ++i)
    QTest::mouseMove(editor, origin + QPoint(path[i].x, path[i].y));
  // The release is at the last move's point, so it brings no new position. The double click
  // follows on the same spot, as LButtonDblClk does in the headless run.
  QTest::mouseRelease(editor, Qt::LeftButton, {}, origin + QPoint(path[3].x, path[3].y));
  QTest::mouseDClick(editor, Qt::LeftButton, {}, origin + QPoint(path[3].x, path[3].y));
  // The button arms the hotspot pick, so the next click in the editor sets the base point and adds
  // nothing to the pattern. BeginBasePointPick does the same headless.
  QTest::mouseClick(page->m_pHotspot, Qt::LeftButton);
  QTest::mouseClick(editor, Qt::LeftButton, {}, origin + QPoint(20, 20));

  CPatternShape headless;
  // The input object works on the shape it is given, so what it draws is read from headless
  // afterwards.
  CPatternShapeInput input(headless);
  headless.SetDrawMode(1);
  input.LButtonDown(path[0].x, path[0].y, FALSE);
  for (int i = 1; i < 4; ++i)
    input.MouseMove(path[i].x, path[i].y);
  input.LButtonUp(path[3].x, path[3].y);
  input.LButtonDblClk();
  headless.BeginBasePointPick();
  input.LButtonDown(20, 20, FALSE);
  // The counts are asserted because the loop below indexes both shapes with the headless count.
  ASSERT_EQ(tool->m_shape.m_nPoints, headless.m_nPoints);
  ASSERT_EQ(tool->m_shape.m_nStroke, headless.m_nStroke);
  for (int i = 0; i < headless.m_nPoints; ++i)
    EXPECT_TRUE(tool->m_shape.m_aPoints[i].x == headless.m_aPoints[i].x &&
                tool->m_shape.m_aPoints[i].y == headless.m_aPoints[i].y) << i;
  EXPECT_TRUE(tool->m_shape.m_ptBase.x == 20 && tool->m_shape.m_ptBase.y == 20);

  // The rendered image starts at the drawing area's corner, so pixels are addressed by pattern
  // points without adding origin.
  const QImage shown = editor->Render();
  // (20,10) is the first point of the path.
  EXPECT_EQ(shown.pixel(20, 10), qRgb(0, 0, 0)) << "the stroke";
  // Four pixels left of the hotspot at (20,20), on the arm of the cross. The stroke runs to the
  // right from x = 20, so it cannot have coloured this pixel.
  EXPECT_EQ(shown.pixel(16, 20), qRgb(255, 0, 0)) << "the cross at the hotspot";

  m_bench.App().m_nPenWidth = 2;
  m_bench.App().m_nForeIndex = 6;
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  // The two clicks fall on (10,50) and (190,52), the same points as the curve stamped directly
  // below.
  m_bench.Play(Script().Click(m_bench.Host().ClientOf(10, 50)).Click(m_bench.Host().ClientOf(190, 52)));
  const std::vector<BYTE> viaPage = ImageBytes(*m_layer);
  EXPECT_NE(viaPage, before);
  // Both stamps have to start from the same layer, so the first is undone and the bytes are
  // checked before the second.
  m_bench.App().m_undo.Undo();
  ASSERT_EQ(ImageBytes(*m_layer), before);

  int n = 0, mode = 0, s = 0;
  // GetPattern is told no buffer sizes, so both buffers are made for the largest pattern; n and s
  // then say how much of them is filled.
  std::vector<POINT> points(kPatternMaxPoints);
  std::vector<PATTERNSTROKE> strokes(kPatternMaxStrokes + 1);
  ASSERT_TRUE(headless.GetPattern(points.data(), &n, &mode, strokes.data(), &s));
  PATTERNSOURCE source;
  source.nKind = 1;
  // The source points into the two vectors, which therefore have to stay alive and unresized until
  // the stamping is done.
  source.pPoints = points.data(), source.nPoints = n;
  source.pStrokes = strokes.data(), source.nStrokes = s;
  source.ptBase = headless.m_ptBase;
  const POINT curve[] = {{10, 50}, {190, 52}};
  // The line settings come from the page's tool, so the pattern itself is what the comparison puts
  // to the test.
  ASSERT_TRUE(StampPatternAlongCurve(*m_layer, curve, 2, tool->m_line, source, 2, nullptr));
  EXPECT_TRUE(ImageBytes(*m_layer) == viaPage) << "the page's pattern stamps as the headless one";
}

TEST_F(PatternPagesTest, StrokePageStoresTheEditedProfileAndItsButtonsStartANewSet)
{
  // The text holds the number of points and then a pair for each: here (0,40), (50,100) and
  // (100,40).
  WriteProfileString("Stroke", "PS_Shape2", "3 0 40 50 100 100 40");
  auto [tool, page] = Run<CMultiStrokeTool, CCmdStrokeProperty>(681);
  ASSERT_TRUE(tool && page);
  // Choosing entry 2 loads PS_Shape2, so the three points show that the stored text was read. The
  // choice itself is stored as m_nSelect.
  page->m_pShape->setCurrentIndex(2);
  EXPECT_EQ(tool->m_settings.shape.size(), 3u);
  EXPECT_EQ(GetProfileInt("Stroke", "m_nSelect", 0), 2);
  const POINT edited[] = {{0, 0}, {30, 10}, {100, 90}};
  // SetPoints changes the curve control alone. The profile is written when the page paints, which
  // the grab forces without a window on screen.
  page->m_pCurve->SetPoints(edited, 3);
  page->grab(); // a repaint
  // The profile trims a value's trailing blank on reading, as INI files do.
  EXPECT_EQ(GetProfileString("Stroke", "PS_Shape2", ""), "3 0 100 30 90 100 10");

  // Set by hand as if one edge had already been drawn, so that the return to 0 can be seen.
  tool->m_nEdges = 1;
  // The switch may start on or off, so the test asks for a change and not for a certain value.
  const int before = tool->m_settings.bIs2Edges;
  QTest::mouseClick(page->m_pTwoEdges, Qt::LeftButton);
  EXPECT_NE(tool->m_settings.bIs2Edges, before);
  EXPECT_EQ(tool->m_nEdges, 0) << "the switch sends Esc: a new set";
}

TEST_F(PatternPagesTest, PicturesInEachLanguage)
{
  for (const int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Comes before the commands, so that the pages made in this round take their texts from the
    // new language.
    SetStringLanguage(language);
    const std::string suffix = language == LANGUAGE_ENGLISH ? "en" : language == LANGUAGE_CHINESE_SIMPLIFIED ? "zh" : "zh_tw";
    WriteProfileInt("PatternLine", "PatternMode", 2);
    auto [pattern, patternPage] = Run<CPatternLineTool, CCmdPatternLineProperty>(700);
    ASSERT_TRUE(patternPage);
    // Bound to the tool's own shape, so the three presses draw the pattern which the page then
    // shows.
    CPatternShapeInput input(pattern->m_shape);
    pattern->m_shape.Clear();
    // The points form a peak from (20,60) over (60,20) to (100,60). The base point set afterwards,
    // (60,60), lies midway between the two ends.
    for (const POINT p : {POINT{20, 60}, POINT{60, 20}, POINT{100, 60}})
      input.LButtonDown(p.x, p.y, FALSE);
    input.LButtonDblClk();
    pattern->m_shape.SetBasePoint(60, 60);
    Shot(*patternPage, "pattern_line_page_" + suffix);
    EXPECT_EQ(QString::fromStdString(patternPage->GetCaption()),
              language == LANGUAGE_ENGLISH                ? QString("Pattern Line")
              : language == LANGUAGE_CHINESE_SIMPLIFIED ? QString::fromUtf8("图案线")
                                                        : QString::fromUtf8("圖案線"));
    auto [stroke, strokePage] = Run<CStrokeTool, CCmdStrokeProperty>(680);
    ASSERT_TRUE(strokePage);
    Shot(*strokePage, "stroke_page_" + suffix);
    auto [multi, multiPage] = Run<CMultiStrokeTool, CCmdStrokeProperty>(681);
    ASSERT_TRUE(multiPage);
    Shot(*multiPage, "multi_stroke_page_" + suffix);
  }
}
} // namespace
