// The pages of the box tools and the smudge tools, the Shape dialog and the
// smudge stroke dialog: what the controls change in the tools, the colour
// strips' drag to the bin, the right-button box interaction shown on the
// pages at zoom 1 and 2, scripted drags against the headless operations,
// "Distributive" changing the next commit, and their pictures in English
// and Chinese (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/AppState.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/tools/brushes/BrushTestBench.h"
#include "tests/tools/brushes_gui/PageShot.h"
#include "tools/brushes/BrushTools.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/EraserTool.h"
#include "tools/brushes/SmudgeLayerTool.h"
#include "tools/brushes/SmudgeStrokeTool.h"
#include "tools/brushes/SmudgeTool.h"
#include "tools/brushes/gui/BoxToolPages.h"
#include "tools/brushes/gui/BrushToolPages.h"
#include "tools/brushes/gui/ShapeDlg.h"
#include "tools/brushes/gui/SmudgePages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace
{
class BoxPagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterBrushTools();
    RegisterBrushToolPages();
  }
  void TearDown() override
  {
    // The tool goes before the factories are reset. The shape editor is a static hook shared by
    // the profiles, so it is cleared too, and the language goes back because the picture test
    // changes it.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    CSpheroidProfile::ShapeEditor() = nullptr;
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
};

// The remainder by 256 fills the whole byte range, and neighbours differ by 7 across and 13 down,
// so a shift of one pixel shows. (60, 60) gives 1200 % 256 = 176.
DWORD Pattern(int x, int y)
{
  return static_cast<DWORD>((x * 7 + y * 13) % 256);
}

// A 24-bit or 8-bit bench whose layer holds a pattern, with the curve
// tracer's scratch buffer.
class CBoxBench : public CBrushBench
{
public:
  explicit CBoxBench(int bits = 24, int sepType = 0) : CBrushBench(bits, 160, 160, 0)
  {
    App().AllocateScreenBuffer(1 << 20);
    Layer().m_nSepType = static_cast<BYTE>(sepType);
    // On 24 bits the value is repeated in the three channels by the factor 0x010101, so 176
    // becomes the grey 0xB0B0B0; on 8 bits it is the index itself.
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 160; ++x)
        Layer().SetPixel(x, y, bits == 24 ? Pattern(x, y) * 0x010101 : Pattern(x, y));
  }
  // Takes layer points and turns them into client points for the current view, so SetView has to
  // come before this call. The first point is the press, the later ones are moves, and the release
  // repeats the last point. The list must hold at least one point.
  Script DragThrough(const std::vector<POINT>& at)
  {
    Script s;
    s.Down(Host().ClientOf(at[0].x, at[0].y).x, Host().ClientOf(at[0].x, at[0].y).y);
    for (size_t i = 1; i < at.size(); ++i)
    {
      const POINT c = Host().ClientOf(at[i].x, at[i].y);
      s.Move(c.x, c.y);
    }
    const POINT end = Host().ClientOf(at.back().x, at.back().y);
    return s.Up(end.x, end.y);
  }
};

// Two grey 120 x 120 layers, the current one a pattern, the other one
// plain, both in graded separation mode.
class CTwoLayerBench : public CToolBench
{
public:
  // The pattern is on the current layer and the flat 90 on the other, so pixels carried from one
  // to the other can be recognised.
  CTwoLayerBench()
  {
    App().AllocateScreenBuffer(1 << 20);
    for (CTiledImage* l : {&m_cur, &m_other})
    {
      l->Create(120, 120, 8, 200);
      l->m_nSepType = 2;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
          l->SetPixel(x, y, l == &m_cur ? Pattern(x, y) : 90u);
    }
    m_other.m_pszTitle = "Cyan";
    // The order matters to the tests: entry 0 is the current layer and entry 1 the one titled
    // Cyan, which the page's layer box lists second.
    SetLayers({&m_cur, &m_other});
    SetView(1, 60, 60, 120, 120);
    App().m_nPenOpacity = 60;
  }
  // The body of a destructor runs before the members are destroyed, so the tool ends while the two
  // layers it works on still exist.
  ~CTwoLayerBench() { g_paintContext.DeleteCurrentTool(); }
  CTiledImage m_cur, m_other;
};

// Returns null after a recorded failure when the page has another type. The check is an EXPECT
// because gtest's ASSERT macros return without a value and cannot be used in a function that gives
// back a pointer.
template <class Page>
Page* PageOf(CPaintTool* tool)
{
  auto* page = dynamic_cast<Page*>(tool->GetPage());
  EXPECT_NE(page, nullptr);
  return page;
}

// Sends a left press, a move and a release at page points to widget w (the
// release may lie outside w, as a drag's does).
void DragWithin(QWidget* page, QWidget* w, QPoint from, QPoint to)
{
  // Mouse events carry positions relative to the widget that gets them, so both page points are
  // mapped first. The end point may come out negative or beyond the widget's size.
  const QPoint a = w->mapFrom(page, from), b = w->mapFrom(page, to);
  QMouseEvent press(QEvent::MouseButtonPress, a, w->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // A move has no button of its own and reports the left one as held; the release names the left
  // button and reports none held. This matches what Qt sends in a real drag.
  QMouseEvent move(QEvent::MouseMove, b, w->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, b, w->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent handles each event before it returns, so the tool's state can be checked right after
  // this function.
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &move);
  QApplication::sendEvent(w, &release);
}

// The layout places the widgets when the page is shown and its events have run. Before that the
// geometry of the strip and the bin would not be usable for aiming a drag.
void ShowPage(QWidget* page)
{
  page->resize(320, 260);
  page->show();
  QApplication::processEvents();
}

// --- The Shape dialog -----------------------------------------------------------------------

TEST_F(BoxPagesTest, ShapeDialogMapsUnitsToPixelsAndBackWithTheHardnessOnPointZero)
{
  CBoxBench b;
  const POINT units[4] = {{51, 255}, {112, 194}, {173, 64}, {255, 0}};
  CShapeDlg dlg(units);
  const int h = dlg.m_rcArea.height();
  ASSERT_EQ(h, 255) << "one pixel a unit";
  EXPECT_EQ(dlg.m_pts[0].x, 51);
  // The dialog's y runs down and the units' y runs up, so a pixel is h - y: unit 255 lands on 0,
  // 194 on 61 and 0 on 255.
  EXPECT_EQ(dlg.m_pts[0].y, 0) << "full strength at the top";
  EXPECT_EQ(dlg.m_pts[1].y, h - 194);
  EXPECT_EQ(dlg.m_pts[3].y, h);
  // Point 0's x as a percentage of 255: 51 * 100 / 255 = 20.
  EXPECT_EQ(dlg.m_pHardness->value(), 51 * 100 / 255);

  // Typing the hardness moves x0 and pushes points 1 and 2 right of it.
  dlg.m_pHardness->setValue(80);
  EXPECT_EQ(dlg.m_pts[0].x, 204);
  EXPECT_EQ(dlg.m_pts[1].x, 204);
  EXPECT_EQ(dlg.m_pts[2].x, 204);
  POINT back[4];
  // The way back turns the pixels into units again, so what the caller receives has the same form
  // as the four points given to the constructor.
  ASSERT_TRUE(dlg.TakePoints(back));
  EXPECT_EQ(back[0].x, 204);
  EXPECT_EQ(back[0].y, 255);
  EXPECT_EQ(back[1].y, 194) << "the y survive the trip";
  EXPECT_EQ(back[2].y, 64);
  EXPECT_EQ(back[3].x, 255);
  EXPECT_EQ(back[3].y, 0);
}

TEST_F(BoxPagesTest, ShapeDialogDragsAreClampedBetweenTheNeighbours)
{
  CBoxBench b;
  POINT units[4];
  CSpheroidProfile::ParsePoints(CSpheroidProfile::kDefault, units);
  CShapeDlg dlg(units);
  // Hardness 40 puts point 0 at 102, away from the left edge, so there is room on both sides of it
  // for the drags below.
  dlg.m_pHardness->setValue(40);
  ASSERT_EQ(dlg.m_pts[0].x, 102);
  // Point 1 dragged left of point 0 stops at point 0's x but takes the y.
  ASSERT_EQ(dlg.ArmAt({static_cast<int>(dlg.m_pts[1].x) + 3, static_cast<int>(dlg.m_pts[1].y) - 4}), 1);
  dlg.DragTo({20, 150});
  EXPECT_EQ(dlg.m_pts[1].x, 102);
  EXPECT_EQ(dlg.m_pts[1].y, 150);
  // Point 2 dragged beyond point 3 stops at point 3's x.
  ASSERT_EQ(dlg.ArmAt({static_cast<int>(dlg.m_pts[2].x), static_cast<int>(dlg.m_pts[2].y)}), 2);
  // The target x of 400 lies outside the curve's area, so the limit has to come from point 3 at x
  // = 255.
  dlg.DragTo({400, 300});
  EXPECT_EQ(dlg.m_pts[2].x, dlg.m_pts[3].x);
  // Point 0 keeps its y, stops at point 1 and sets the hardness.
  ASSERT_EQ(dlg.ArmAt({102, 0}), 0);
  // Point 1 was left at x = 102, so point 0 cannot go further right and stays where it is. The y
  // of 90 is ignored: the first point remains at the top.
  dlg.DragTo({180, 90});
  EXPECT_EQ(dlg.m_pts[0].x, 102);
  EXPECT_EQ(dlg.m_pts[0].y, 0);
  // An x of 51 turns into 51 * 100 / 255 = 20, so dragging the handle also moves the hardness
  // control.
  dlg.DragTo({51, 90});
  EXPECT_EQ(dlg.m_pHardness->value(), 20);
  dlg.DragTo({-30, 90});
  EXPECT_EQ(dlg.m_pts[0].x, 0) << "never left of the axis";
  // No handle is near (60, 60): ArmAt returns -1 and also drops the point that was armed before,
  // so a later move drags nothing.
  EXPECT_EQ(dlg.ArmAt({60, 60}), -1) << "far from every handle";
  EXPECT_FALSE(dlg.m_bArmed);
}

TEST_F(BoxPagesTest, RestoreThenOkIsStoredWhenTheToolEnds)
{
  CBoxBench b;
  QObject guard;
  // The click below opens a modal dialog and does not return until it closes, so the answer has to
  // be queued first; the timer fires in the dialog's own event loop. The guard as context object
  // cancels the callback if the test ends before that.
  QTimer::singleShot(0, &guard, [] {
    if (auto* dlg = dynamic_cast<CShapeDlg*>(QApplication::activeModalWidget()))
    {
      dlg->m_pRestore->click();
      dlg->m_pOk->click();
    }
  });
  auto* tool = b.Start<CCopyPenTool>(COPYPEN_COMMAND);
  PageOf<CCmdCopyPenProperty>(tool)->m_pDistributive->click();
  // The restored curve is kept in the tool's profile object and is written when the tool and its
  // profile are destroyed, so the setting is read after this line.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(GetProfileString("Spheroid", "Ctrl", ""), "0,255,70,194,130,70,255,0");
}

// A scripted drag of the clone pen through its page against the headless
// commit; "Distributive" with hardness 100 makes the soft edge hard.
TEST_F(BoxPagesTest, DistributiveOkChangesTheNextCommit)
{
  std::vector<BYTE> result[3];
  // Pass 0 accepts the dialog unchanged, pass 1 sets the hardness to 100 first, and pass 2 turns
  // the soft edge off and commits directly. Passes 1 and 2 have to agree, and pass 0 has to
  // differ.
  for (int pass = 0; pass < 3; ++pass)
  {
    CBoxBench b;
    auto* tool = b.Start<CCopyPenTool>(COPYPEN_COMMAND);
    auto* page = PageOf<CCmdCopyPenProperty>(tool);
    ASSERT_TRUE(page->m_pDistributive->isEnabled()) << "24-bit layers blend";
    // The first drag of a clone pen is its Get: it fixes the offset between source and target,
    // here (30, 0), and copies nothing yet.
    b.Play(Script().Drag({60, 60}, {90, 60}));
    QObject guard;
    // Queued in the third pass as well, where no dialog opens; the cast then finds nothing to
    // click, or the guard drops the callback at the end of the pass.
    QTimer::singleShot(0, &guard, [pass] {
      if (auto* dlg = dynamic_cast<CShapeDlg*>(QApplication::activeModalWidget()))
      {
        if (pass == 1)
          dlg->m_pHardness->setValue(100);
        dlg->m_pOk->click();
      }
    });
    if (pass < 2)
    {
      page->m_pDistributive->click();
      b.Play(Script().Click({110, 100}).Leave());
      EXPECT_TRUE(b.Canvas().Clean()) << b.Canvas().Dump();
    }
    else
    {
      page->m_pSoft->click();
      ASSERT_FALSE(tool->m_bSoft);
      // The direct commit uses the point that the other passes click, (110, 100), and the offset
      // from the drag above.
      tool->Commit(&b.Layer(), {{110, 100}});
    }
    result[pass] = ImageBytes(b.Layer());
  }
  EXPECT_NE(result[0], result[1]) << "the soft edge of the default curve is gone";
  EXPECT_EQ(result[1], result[2]) << "hardness 100 copies the whole ellipse as a hard copy";
}

// --- Eraser ---------------------------------------------------------------------------------

TEST_F(BoxPagesTest, EraserStripDragsTheFirstOfThreeColoursToTheBin)
{
  CBoxBench b;
  auto* tool = b.Start<CEraserTool>(ERASER_COMMAND);
  auto* page = PageOf<CCmdEraserProperty>(tool);
  tool->m_colors = {{1, 0x0000FF}, {2, 0x00FF00}, {3, 0xFF0000}};
  // The colours were written into the tool directly, so the page has to be told before its count
  // and strip show them.
  page->RefreshControls();
  ShowPage(page);
  EXPECT_EQ(page->m_pCount->text(), "3 Colors");
  const QRect strip = page->m_pStrip->geometry();
  // The strip is divided evenly among the three colours, so a sixth of its width is the middle of
  // the first cell.
  const QPoint cell0 = page->m_pStrip->mapTo(page, QPoint(strip.width() / 6, strip.height() / 2));
  const QPoint bin = page->m_pBin->mapTo(page, page->m_pBin->rect().center());
  // A release away from the bin keeps the list.
  DragWithin(page, page->m_pStrip, cell0, cell0 + QPoint(0, 60));
  EXPECT_EQ(tool->m_colors.size(), 3u);
  // Just inside the grown bin: 9 pixels above it.
  DragWithin(page, page->m_pStrip, cell0, page->m_pBin->mapTo(page, QPoint(page->m_pBin->width() / 2, -9)));
  // Only the dragged colour goes; the other two move up and keep their order.
  ASSERT_EQ(tool->m_colors.size(), 2u);
  EXPECT_EQ(tool->m_colors[0].m_cr, 0x00FF00u);
  EXPECT_EQ(tool->m_colors[1].m_cr, 0xFF0000u);
  EXPECT_EQ(page->m_pCount->text(), "2 Colors");
  // A press outside the strip picks nothing.
  DragWithin(page, page, bin, bin);
  EXPECT_EQ(tool->m_colors.size(), 2u);
  page->hide();
}

TEST_F(BoxPagesTest, EraserPageFollowsTheToolAndTheMultiColourBox)
{
  CBoxBench b;
  b.App().m_crBackColor = 0x123456;
  auto* tool = b.Start<CEraserTool>(ERASER_COMMAND);
  auto* page = PageOf<CCmdEraserProperty>(tool);
  EXPECT_FALSE(page->m_pNewKind->isEnabled());
  // The tool's colour has red in the low byte and blue in the high one, so 0x123456 is red 0x56,
  // green 0x34 and blue 0x12.
  EXPECT_EQ(page->m_pReplace->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
  page->m_pMulti->setChecked(false);
  EXPECT_FALSE(tool->m_bMulti);
  // With the multi-colour box off, the notification leaves a single colour in the list, the one
  // just chosen.
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x00AA00, 4);
  ASSERT_EQ(tool->m_colors.size(), 1u) << "single mode replaces the list";
  EXPECT_EQ(page->m_pCount->text(), "1 Colors");
  // The setting is written as the tool ends. The default of 9 would show if nothing had been
  // stored.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(GetProfileInt("Eraser", "IsMultipleColors", 9), 0u);
}

// Right click toggles "Ellipse" on each box tool's page, a right drag
// resizes (in layer pixels) without toggling, at zoom 1 and 2.
TEST_F(BoxPagesTest, RightClickTogglesEllipseAndRightDragResizesAtZoomOneAndTwo)
{
  for (int zoom : {1, 2})
  {
    CBoxBench b;
    b.SetView(zoom, 80, 80);
    // The distance between the two points is 10 by 6 layer pixels at either zoom, though the mouse
    // covers twice that many client pixels at zoom 2.
    const POINT c = b.Host().ClientOf(80, 80), d = b.Host().ClientOf(90, 86);
    // Shared by the three box tools below. minSide is the smallest side the tool allows: 2 for the
    // eraser, 3 for the clone pen and 8 for the layer smudge. The expected size is the start size
    // plus the drag, but not below that limit.
    auto check = [&](CBoxTool* tool, QCheckBox* ellipse, int minSide) {
      const bool before = ellipse->isChecked();
      const int w = tool->m_nBoxW, h = tool->m_nBoxH;
      b.Play(Script().RDown(c.x, c.y).RUp(c.x, c.y));
      EXPECT_NE(ellipse->isChecked(), before) << zoom;
      EXPECT_EQ(tool->m_bEllipse != FALSE, ellipse->isChecked());
      b.Play(Script().RDown(c.x, c.y).Move(d.x, d.y).RUp(d.x, d.y));
      // The state is still compared with the one before the click, so being different means that
      // the drag left the toggled box alone.
      EXPECT_NE(ellipse->isChecked(), before) << "a right drag does not toggle";
      EXPECT_EQ(tool->m_nBoxW, std::max(minSide, w + 10)) << zoom;
      EXPECT_EQ(tool->m_nBoxH, std::max(minSide, h + 6)) << zoom;
      // The box toggled from the page is the box on screen.
      ellipse->click();
      EXPECT_EQ(tool->m_bEllipse != FALSE, ellipse->isChecked());
      // The move brings the outline back with the shape chosen on the page and the leave takes it
      // off. A shape that changed between drawing and erasing would leave traces that Clean would
      // report.
      b.Play(Script().Move(c.x, c.y).Leave());
      EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
    };
    // Each Start replaces the tool before it on the same bench, so the view and the points c and d
    // stay valid for the three checks.
    auto* eraser = b.Start<CEraserTool>(ERASER_COMMAND);
    check(eraser, PageOf<CCmdEraserProperty>(eraser)->m_pEllipse, 2);
    auto* copy = b.Start<CCopyPenTool>(COPYPEN_COMMAND);
    check(copy, PageOf<CCmdCopyPenProperty>(copy)->m_pEllipse, 3);
    auto* smudge = b.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND);
    check(smudge, PageOf<CCmdSmudgrLayerProperty>(smudge)->m_pEllipse, 8);
  }
}

// --- Scripted drags against the headless operations ------------------------------------

TEST_F(BoxPagesTest, ScriptedDragsAtZoomOneAndTwoEqualTheHeadlessOperations)
{
  // The steps differ, (8, 3), (9, 7) and (8, 2), so a swapped axis or a dropped point changes the
  // result.
  const std::vector<POINT> at = {{60, 60}, {68, 63}, {77, 70}, {85, 72}};
  for (int zoom : {1, 2})
  {
    // Slot 0 is the eraser, slot 1 the clone pen, and slots 2 and 3 the two layers of the layer
    // smudge. Pass 0 fills scripted and pass 1 fills headless.
    std::vector<BYTE> scripted[4], headless[4];
    for (int pass = 0; pass < 2; ++pass)
    {
      // Eraser: the listed pattern values under a 12 x 10 ellipse.
      {
        CBoxBench b(8, 0);
        b.SetView(zoom, 70, 70);
        auto* tool = b.Start<CEraserTool>(ERASER_COMMAND);
        PageOf<CCmdEraserProperty>(tool)->m_pEllipse->click();
        tool->m_nBoxW = 12, tool->m_nBoxH = 10;
        // The tool may start with colours of its own, so the list is emptied and then filled with
        // the 40 values 0, 3, up to 117. Pixels with other values have to survive.
        tool->m_colors.clear();
        for (BYTE v = 0; v < 120; v += 3)
          AddBoxColor(tool->m_colors, {v, 0}, false);
        tool->m_replace = {255, 0};
        if (pass == 0)
        {
          b.Play(b.DragThrough(at).Leave());
          EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
          scripted[0] = ImageBytes(b.Layer());
        }
        else
        {
          // The direct calls go round the mouse handling, so the test opens and closes the undo
          // step itself. There is one EraseAt for each point, matching the press and the three
          // moves; the release adds no erasing of its own.
          b.App().m_undo.BeginStep(FALSE);
          for (const POINT& p : at)
            tool->EraseAt(&b.Layer(), static_cast<int>(p.x), static_cast<int>(p.y));
          b.App().m_undo.EndStep();
          headless[0] = ImageBytes(b.Layer());
        }
      }
      // Clone pen: offset (30, 20), soft at opacity 60 on a 24-bit layer.
      {
        CBoxBench b(24);
        b.SetView(zoom, 70, 70);
        b.App().m_nPenOpacity = 60;
        auto* tool = b.Start<CCopyPenTool>(COPYPEN_COMMAND);
        if (pass == 0)
        {
          // This drag is the Get, and its offset is the end less the start: 90 - 60 = 30 and 90 -
          // 70 = 20. The second drag is the one that copies.
          b.Play(b.DragThrough({{60, 70}, {75, 80}, {90, 90}}));
          ASSERT_EQ(tool->m_ptOffset.x, 30);
          ASSERT_EQ(tool->m_ptOffset.y, 20);
          b.Play(b.DragThrough(at).Leave());
          EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
          scripted[1] = ImageBytes(b.Layer());
        }
        else
        {
          // Puts the tool into the state that the Get drag leaves: the offset is set and it is no
          // longer getting. The commit then receives the same path as the scripted drag.
          tool->m_ptOffset = {30, 20};
          tool->m_bGetting = FALSE;
          tool->Commit(&b.Layer(), at);
          headless[1] = ImageBytes(b.Layer());
        }
      }
      // Layer smudge: Move "To" with a soft box.
      {
        CTwoLayerBench b;
        b.SetView(zoom, 60, 60, 120, 120);
        auto* tool = b.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND);
        auto* page = PageOf<CCmdSmudgrLayerProperty>(tool);
        // The choices are made on the page in both passes, so they reach the tool in the same way.
        // Entry 1 of the direction box is "To", and entry 1 of the layer box is the second layer.
        page->m_pType->setCurrentIndex(SMUDGELAYER_MOVE);
        page->m_pDirection->setCurrentIndex(1);
        page->m_pLayer->setCurrentIndex(1);
        tool->m_nBoxW = tool->m_nBoxH = 16;
        if (pass == 0)
        {
          Script s;
          const POINT c0 = b.Host().ClientOf(at[0].x, at[0].y);
          s.Down(c0.x, c0.y);
          // The loop starts with the point already pressed, so the script moves to it once more.
          // The direct pass below repeats at[0] for the same reason; without that the two paths
          // would differ in length.
          for (const POINT& p : at)
            s.Move(b.Host().ClientOf(p.x, p.y).x, b.Host().ClientOf(p.x, p.y).y);
          const POINT e = b.Host().ClientOf(at.back().x, at.back().y);
          b.Play(s.Up(e.x, e.y).Leave());
          EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
          // The operation involves two layers, so both are compared: a wrong direction would show
          // in one of them even if the other happened to match.
          scripted[2] = ImageBytes(b.m_cur);
          scripted[3] = ImageBytes(b.m_other);
        }
        else
        {
          std::vector<POINT> points = {at[0]};
          points.insert(points.end(), at.begin(), at.end());
          tool->Operate(points);
          headless[2] = ImageBytes(b.m_cur);
          headless[3] = ImageBytes(b.m_other);
        }
      }
    }
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(scripted[k], headless[k]) << "operation " << k << " at zoom " << zoom;
  }
}

TEST_F(BoxPagesTest, SmudgeDragAtZoomOneAndTwoEqualsTheHeadlessMoves)
{
  const std::vector<POINT> at = {{50, 50}, {58, 54}, {66, 60}};
  for (int zoom : {1, 2})
  {
    std::vector<BYTE> scripted, headless;
    for (int pass = 0; pass < 2; ++pass)
    {
      CBoxBench b(24);
      b.SetView(zoom, 60, 60);
      // The dab's soft edge is jittered by the paint context's random
      // numbers, seeded from the clock: both passes must build the same dab.
      g_paintContext.SeedRandom(1);
      WriteProfileInt("Smudge", "m_nDiameter", 16);
      auto* tool = b.Start<CSmudgeTool>(SMUDGE_COMMAND);
      auto* page = PageOf<CCmdSmudgeProperty>(tool);
      page->m_pStrength->setValue(70);
      // Going to another mode and back leaves the tool in mode 0, by way of the page's buttons.
      page->m_pMode[1]->click();
      page->m_pMode[0]->click();
      if (pass == 0)
      {
        b.Play(b.DragThrough(at));
        EXPECT_TRUE(b.Canvas().Clean()) << zoom << b.Canvas().Dump();
        scripted = ImageBytes(b.Layer());
      }
      else
      {
        // The last two values carry on from one move to the next: the first goes from 0 to 25 and
        // the second starts at the 25 where that one ended. Starting the first at 25 would not
        // give what the scripted drag paints.
        tool->Move(&b.Layer(), at[0], at[1], 0, 25);
        tool->Move(&b.Layer(), at[1], at[2], 25, 25);
        headless = ImageBytes(b.Layer());
      }
    }
    EXPECT_EQ(scripted, headless) << "zoom " << zoom;
    // Two empty results would be equal as well, so this makes sure that an image was really taken.
    EXPECT_NE(scripted, std::vector<BYTE>()) << zoom;
  }
}

// --- Clone pen, layer smudge and smudge pages ---------------------------------------------

TEST_F(BoxPagesTest, CopyPenPageGetsAgainAndFollowsTheLayerKind)
{
  // Bits 8 with separation type 0 is the plain indexed layer, where blending is not offered; the
  // test later turns the same layer into a graded one.
  CBoxBench b(8, 0);
  auto* tool = b.Start<CCopyPenTool>(COPYPEN_COMMAND);
  auto* page = PageOf<CCmdCopyPenProperty>(tool);
  EXPECT_TRUE(page->m_pGet->isChecked());
  EXPECT_FALSE(page->m_pOpacity->isEnabled()) << "plain indexed layers copy unblended";
  EXPECT_FALSE(page->m_pDistributive->isEnabled());
  b.Play(Script().Drag({20, 20}, {50, 20}));
  EXPECT_FALSE(page->m_pGet->isChecked()) << "an accepted Get releases the button";
  // Pressing the button again puts the tool back into getting, so the next drag would set a new
  // offset instead of copying.
  page->m_pGet->click();
  EXPECT_TRUE(tool->m_bGetting);
  EXPECT_TRUE(page->m_pGet->isChecked());
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 7);
  EXPECT_EQ(page->m_pCount->text(), "1") << "the bare count";
  // The kind is changed behind the page's back. The controls follow only when the page looks at
  // the layer again, which RefreshControls makes it do.
  b.Layer().m_nSepType = 2;
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 7);
  page->RefreshControls();
  EXPECT_TRUE(page->m_pSoft->isEnabled()) << "graded layers blend";
  page->m_pOpacity->setValue(35);
  EXPECT_EQ(tool->m_nOpacity, 35);
}

TEST_F(BoxPagesTest, LayerSmudgePageStoresEveryChoiceAndShowsMoveAfterStartUp)
{
  CTwoLayerBench b;
  // The stored type is set to Darken first, so that opening on Move proves that WriteStartupType
  // has replaced it.
  WriteProfileInt(SMUDGELAYER_SECTION, "TypeSel", SMUDGELAYER_DARKEN);
  CSmudgeLayerTool::WriteStartupType();
  auto* tool = b.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND);
  auto* page = PageOf<CCmdSmudgrLayerProperty>(tool);
  EXPECT_EQ(page->m_pType->currentText(), "Move");
  ASSERT_EQ(page->m_pLayer->count(), 2);
  EXPECT_EQ(page->m_pLayer->itemText(0), "Current Layer");
  EXPECT_EQ(page->m_pLayer->itemText(1), "Cyan");
  // The opacity comes from the pen opacity of 60 that the bench sets.
  EXPECT_EQ(page->m_pOpacity->value(), 60);
  page->m_pType->setCurrentIndex(SMUDGELAYER_LIGHTEN);
  page->m_pDirection->setCurrentIndex(1);
  page->m_pLayer->setCurrentIndex(1);
  // Each choice is in the profile at once, while the tool is still running. The default of 9 is
  // none of the valid entries, so a missing value would be noticed.
  EXPECT_EQ(GetProfileInt(SMUDGELAYER_SECTION, "TypeSel", 9), static_cast<UINT>(SMUDGELAYER_LIGHTEN));
  EXPECT_EQ(GetProfileInt(SMUDGELAYER_SECTION, "Direction", 9), 1u);
  EXPECT_EQ(GetProfileInt(SMUDGELAYER_SECTION, "Layers", 9), 1u);
  EXPECT_EQ(tool->m_nLayerItem, 1);
  EXPECT_TRUE(page->m_pDistributive->isEnabled());
  b.m_cur.m_nSepType = 0;
  // Changing the layer's field alone does not reach the page; rebinding makes the tool look at the
  // layer again. That fills the layer box anew, and the selected entry has to survive it.
  tool->RebindActiveImage(&b.m_cur);
  EXPECT_FALSE(page->m_pSoft->isEnabled()) << "plain grey layers do not blend";
  EXPECT_EQ(page->m_pLayer->currentIndex(), 1) << "the rebuilt box keeps the choice";
}

TEST_F(BoxPagesTest, SmudgePageSlidersRebuildTheDabAndShowPercent)
{
  CBoxBench b;
  WriteProfileInt("Smudge", "m_nHardness", 30);
  // The option is stored as on, yet the page opens with it off and out of sight, so an old setting
  // cannot act unseen.
  WriteProfileInt("Smudge", "m_bSize", 1);
  auto* tool = b.Start<CSmudgeTool>(SMUDGE_COMMAND);
  auto* page = PageOf<CCmdSmudgeProperty>(tool);
  // The percent sign is added when a slider moves; on opening the text is just the stored number.
  EXPECT_EQ(page->m_pHardnessText->text(), "30") << "a bare number on opening";
  EXPECT_FALSE(page->m_pSize->isChecked()) << "the pressure options start cleared";
  EXPECT_TRUE(page->m_pSize->isHidden() || !page->m_pSize->isVisibleTo(page));
  // This is a copy of the table. The slider rebuilds m_profile in place, so a reference would
  // compare it with itself.
  const std::vector<int> soft = tool->m_profile;
  page->m_pHardness->setValue(100);
  EXPECT_EQ(tool->m_nHardness, 100);
  EXPECT_EQ(page->m_pHardnessText->text(), "100%");
  EXPECT_NE(tool->m_profile, soft);
  page->m_pStrength->setValue(45);
  EXPECT_EQ(tool->m_nStrength, 45);
  EXPECT_EQ(page->m_pStrengthText->text(), "45%");
  page->m_pMode[2]->click();
  EXPECT_EQ(tool->m_nMode, SMUDGE_DARK);
}

TEST_F(BoxPagesTest, SmudgeStrokeDialogTogglesTheOutlineAndCancelEndsTheTool)
{
  CBoxBench b(8, 2);
  auto* tool = b.Start<CSmudgeStrokeTool>(SMUDGESTROKE_COMMAND);
  auto* dlg = dynamic_cast<CSmudgeStrokeDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->m_pSoft->isChecked());
  // The pointer has to be over the canvas first, so that the toggle meets an outline that is
  // already shown.
  b.Play(Script().Move(40, 40));
  dlg->m_pEllipse->click();
  EXPECT_TRUE(tool->m_bEllipse);
  // The click turned the ellipse on and the right double click turns it off again, this time from
  // the tool's side, so the test covers both directions.
  b.Play(Script().RDblClk(40, 40));
  EXPECT_FALSE(dlg->m_pEllipse->isChecked()) << "the double click shows in the dialog";
  b.Play(Script().Leave());
  dlg->m_pCancel->click();
  EXPECT_FALSE(dlg->isVisible());
  // Cancel hides the dialog and posts a command; the tool is ended by whoever handles that
  // command, not inside the button's own handler.
  EXPECT_EQ(b.Host().CountOf("PostToolCommand 745"), 1);
}

// --- Pictures ------------------------------------------------------------------------------

TEST_F(BoxPagesTest, PicturesInEnglishAndChinese)
{
  for (const SHOTLANGUAGE& l : kShotLanguages)
  {
    SetStringLanguage(l.language);
    CBoxBench b;
    auto* eraser = b.Start<CEraserTool>(ERASER_COMMAND);
    eraser->m_colors = {{1, 0x2020C0}, {2, 0x20A020}, {3, 0xC08020}};
    eraser->m_replace = {0, 0xFFFFFF};
    // The sample colours were put straight into the tool, so the page is refreshed before its
    // picture is taken.
    PageOf<CCmdEraserProperty>(eraser)->RefreshControls();
    Shot(*dynamic_cast<QWidget*>(eraser->GetPage()), std::string("eraser_page_") + l.tag, QSize(280, 200));
    auto* copy = b.Start<CCopyPenTool>(COPYPEN_COMMAND);
    copy->m_colors = {{1, 0x2020C0}, {2, 0x20A020}};
    PageOf<CCmdCopyPenProperty>(copy)->RefreshControls();
    Shot(*dynamic_cast<QWidget*>(copy->GetPage()), std::string("copypen_page_") + l.tag, QSize(280, 200));
    auto* smudge = b.Start<CSmudgeTool>(SMUDGE_COMMAND);
    Shot(*dynamic_cast<QWidget*>(smudge->GetPage()), std::string("smudge_page_") + l.tag, QSize(280, 200));
    POINT units[4];
    CSpheroidProfile::ParsePoints(CSpheroidProfile::kDefault, units);
    // The dialog is only constructed, not run modally, so no timer is needed to close it.
    CShapeDlg shape(units);
    Shot(shape, std::string("shape_dialog_") + l.tag, QSize(200, 200));
    auto* stroke = b.Start<CSmudgeStrokeTool>(SMUDGESTROKE_COMMAND);
    auto* dlg = dynamic_cast<QWidget*>(stroke->GetDialog());
    ASSERT_NE(dlg, nullptr);
    Shot(*dlg, std::string("smudge_stroke_dialog_") + l.tag, QSize(200, 100));
    // The stroke tool is ended before the second bench sets up its own layers and view, so it is
    // not current while they change.
    g_paintContext.DeleteCurrentTool();
    CTwoLayerBench two;
    auto* layer = two.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND);
    Shot(*dynamic_cast<QWidget*>(layer->GetPage()), std::string("layer_smudge_page_") + l.tag, QSize(280, 200));
  }
}
} // namespace
