// The adjustment dialogs offscreen: the three commands' tools make their
// dialogs; typed values, marker drags, curve edits and handle turns reach
// the tool and repaint the view; OK ends levels and curves and leaves colour
// replace open. Screenshots of each dialog in the three languages go to
// the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/AdjustDialogs.h"
#include "adjust/gui/ColorReplaceDlg.h"
#include "adjust/gui/CurvesDlg.h"
#include "adjust/gui/LevelsDlg.h"
#include "imaging/ToolFactory.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/LanguagePictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Drives the dialogs through widget events and handler calls, and checks that what happens in them
// reaches the tool and the view. A test starts a tool on the bench, takes the dialog from the
// tool's m_pDialog, works its controls and then compares the tool's settings and the host's record
// of invalidated areas. The dialog factories, the current tool in g_paintContext and the string
// language outlive a single test, so SetUp registers the dialogs before a tool can start and
// TearDown clears all three again.
class AdjustDialogsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustDialogs();
    m_bench.App().AllocateScreenBuffer(1 << 20);
    m_layer = MakeFixture(24, 64, 48);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 32, 24, 60, 40);
  }
  void TearDown() override
  {
    // The tool goes first, while the layer and the bench it works on still exist; the fixture's
    // members are destroyed after TearDown.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // The tests take this count before an action and expect a larger one after it, so they ask
  // whether something was repainted, not which area.
  size_t Invalidations() { return m_bench.Host().m_invalidated.size(); }
  // The current language is the index into kLang, so the language constants have to be 0, 1 and 2
  // in the order of that table.
  static void Shot(QWidget& w, const char* name)
  {
    if (!PictureFolder())
      return;
    static const char* const kLang[] = {"en", "zhCN", "zhTW"};
    w.adjustSize();
    w.grab().save(PicturePath(QString("%1_%2").arg(name, kLang[GetStringLanguage()])));
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

} // namespace

TEST_F(AdjustDialogsTest, CommandsMakeToolsWithDialogs)
{
  // SetUp leaves out the tool factories because the other tests create their tools with
  // m_bench.Start; this test looks them up, so it registers them and resets them at its end.
  RegisterAdjustTools();
  struct
  {
    UINT id;
    const char* cls;
  } rows[] = {{20007, "CLevelsTool"}, {32909, "CCurvesTool"}, {20024, "CColorReplaceTool"}};
  for (const auto& row : rows)
  {
    const TOOLFACTORYROW* factory = FindToolFactory(row.id, row.cls);
    ASSERT_TRUE(factory) << row.cls;
    TOOLARGS args;
    std::unique_ptr<CPaintTool> tool = factory->factory(args);
    CToolPage* dialog = nullptr;
    // The factory returns a plain CPaintTool, so the concrete class has to be found to reach
    // m_pDialog. A tool of another class leaves dialog null, the cast below passes the null on,
    // and the assertion names the row.
    if (auto* t = dynamic_cast<CLevelsTool*>(tool.get()))
      dialog = t->m_pDialog.get();
    else if (auto* c = dynamic_cast<CCurvesTool*>(tool.get()))
      dialog = c->m_pDialog.get();
    else if (auto* r = dynamic_cast<CColorReplaceTool*>(tool.get()))
      dialog = r->m_pDialog.get();
    auto* widget = dynamic_cast<QDialog*>(dialog);
    ASSERT_TRUE(widget) << row.cls;
    EXPECT_TRUE(widget->isVisible());
  }
  ResetToolFactories();
}

TEST_F(AdjustDialogsTest, LevelsTypedValuesDragsAndOk)
{
  CLevelsTool* tool = m_bench.Start<CLevelsTool>(20007);
  auto* dlg = dynamic_cast<CLevelsDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->m_pGamma->text(), "1.00");
  int total = 0;
  for (int v : dlg->m_aHistogram[0])
    total += v;
  // Channel 0 has to count each pixel once: 64 x 48 = 3072.
  EXPECT_EQ(total, 64 * 48) << "the histogram covers the layer";

  size_t before = Invalidations();
  dlg->m_pOutputBlack->setText("300");
  EXPECT_EQ(tool->m_settings.nOutputBlack, 255) << "clamped";
  EXPECT_EQ(dlg->m_pOutputBlack->text(), "255");
  EXPECT_GT(Invalidations(), before);
  dlg->m_pOutputBlack->setText("40");

  // Drag the input black marker right by 64 pixels.
  const int y = dlg->m_pPanel->InputMarkerY() + 3;
  before = Invalidations();
  QTest::mousePress(dlg->m_pPanel, Qt::LeftButton, {}, QPoint(CLevelsPanel::kLeft, y));
  // The move is built by hand so that it carries the left button as held while naming no button as
  // its cause, which is how Qt reports a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(CLevelsPanel::kLeft + 64, y), QPointF(), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dlg->m_pPanel, &move);
  QTest::mouseRelease(dlg->m_pPanel, Qt::LeftButton, {}, QPoint(CLevelsPanel::kLeft + 64, y));
  // The 64 pixels end on level 63, so one panel pixel is not exactly one level.
  EXPECT_EQ(tool->m_settings.nInputBlack, 63);
  EXPECT_EQ(dlg->m_pInputBlack->text(), "63");
  EXPECT_GT(Invalidations(), before);

  // Typed gamma with a letter: the letter goes, the caret stays there.
  dlg->m_pGamma->setFocus();
  dlg->m_pGamma->selectAll();
  QTest::keyClicks(dlg->m_pGamma, "2.5x");
  EXPECT_EQ(dlg->m_pGamma->text(), "2.5");
  EXPECT_DOUBLE_EQ(tool->m_settings.dGamma, 2.5);

  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    // A second dialog on the same tool is built after the language switch, so its texts come out
    // in that language while the open dialog is left alone.
    CLevelsDlg shot(*tool);
    Shot(shot, "levels");
  }
  SetStringLanguage(LANGUAGE_ENGLISH);

  // Taken right before OK, so that a difference from this state can only come from the commit.
  CUndoCheck check(*m_layer);
  dlg->OnOK();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(check.Restored()) << "OK commits";
}

TEST_F(AdjustDialogsTest, LevelsPreviewCheckAndReset)
{
  CLevelsTool* tool = m_bench.Start<CLevelsTool>(20007);
  auto* dlg = dynamic_cast<CLevelsDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  dlg->m_pPreview->click();
  EXPECT_FALSE(tool->m_settings.bPreview);
  dlg->m_pInputWhite->setText("100");
  dlg->m_pChannel->setCurrentIndex(2);
  dlg->OnReset();
  EXPECT_EQ(tool->m_settings.nInputWhite, 255);
  EXPECT_EQ(tool->m_settings.nChannel, 0);
  EXPECT_FALSE(tool->m_settings.bPreview) << "Reset keeps Preview";
  // Reset has to move the drawn markers along with the settings: input white 255 belongs at the
  // right end, and marker 3 returns to the middle.
  EXPECT_EQ(dlg->m_pPanel->m_x[4], CLevelsPanel::kLeft + CLevelsPanel::kWidth);
  EXPECT_EQ(dlg->m_pPanel->m_x[3], CLevelsPanel::kLeft + CLevelsPanel::kWidth / 2);
}

TEST_F(AdjustDialogsTest, CurvesEditRebuildsTableAndOkCommits)
{
  CCurvesTool* tool = m_bench.Start<CCurvesTool>(32909);
  auto* dlg = dynamic_cast<CCurvesDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  ASSERT_TRUE(tool->m_pTable);
  const int mid = tool->m_pTable[128];
  // A straight curve passes through (50, 50). Here y 0 is the light end, so moving the middle to
  // 20 lifts it to 80 of 100, about 204 of 255 instead of 128, well past the 40 levels asked for
  // below.
  POINT points[3] = {{0, 100}, {50, 20}, {100, 0}};
  dlg->m_pCurve->SetPoints(points, 3);
  // Counted after SetPoints, so the repaint checked below belongs to BuildLookupTable.
  const size_t before = Invalidations();
  dlg->BuildLookupTable();
  EXPECT_GT(tool->m_pTable[128], mid + 40);
  EXPECT_GT(Invalidations(), before) << "the preview follows the curve";

  // The top right corner of the curve area is the lightest input and output: level 255 and no ink.
  dlg->OnCurveMouse(dlg->m_pCurve->InnerWidth(), 0);
  EXPECT_EQ(dlg->m_pInput->text(), "255");
  EXPECT_EQ(dlg->m_pOutputInk->text(), "0%");

  // Sampling on the image toggles the marker; releasing removes it.
  const POINT at = m_bench.Host().ClientOf(10, 10);
  m_bench.Play(Script().Down(at.x, at.y));
  EXPECT_EQ(dlg->m_markers.size(), 1u);
  m_bench.Play(Script().Up(at.x, at.y));
  EXPECT_TRUE(dlg->m_markers.empty());

  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    CCurvesDlg shot(*tool);
    Shot(shot, "curves");
  }
  // The temporary dialogs above took over the tool's marker sink, so it has to point at the open
  // dialog again before work goes on.
  tool->m_pMarkerSink = dlg;
  SetStringLanguage(LANGUAGE_ENGLISH);

  CUndoCheck check(*m_layer);
  dlg->OnOK();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(check.Restored());
}

TEST_F(AdjustDialogsTest, ColorReplaceHandlesRestRuleAndOkStaysOpen)
{
  CColorReplaceTool* tool = m_bench.Start<CColorReplaceTool>(20024);
  auto* dlg = dynamic_cast<CColorReplaceDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  dlg->m_pWheel->resize(dlg->m_pWheel->sizeHint());
  // Qt sends no resize event when the size stays the same, so one is sent by hand to make sure the
  // wheel is laid out before its radius and handles are read.
  QResizeEvent resize(dlg->m_pWheel->size(), QSize());
  QApplication::sendEvent(dlg->m_pWheel, &resize);
  EXPECT_EQ(tool->m_state.nBaseRadius, (115 - 11) / 2);
  EXPECT_FALSE(dlg->m_pDisplayArea->isVisibleTo(dlg));

  // Turn the hue handle a quarter: the view repaints only after the rest.
  const QPoint hue = dlg->m_pWheel->HueHandle();
  EXPECT_EQ(dlg->m_pWheel->HandleAt(hue), 1);
  QTest::mousePress(dlg->m_pWheel, Qt::LeftButton, {}, hue);
  const POINT c = dlg->m_wheel.ptCentre;
  // A point straight below the centre stands for 90 degrees, whatever the exact spot where the
  // handle was grabbed.
  QMouseEvent move(QEvent::MouseMove, QPointF(c.x, c.y + 60), QPointF(), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(dlg->m_pWheel, &move);
  EXPECT_EQ(tool->m_state.nTargetHue, 90);
  // Ticks are fed in by hand instead of waiting for a clock. Twenty of them must leave the count
  // alone, and the 21st adds exactly one update.
  const int updates = m_bench.Host().CountOf("UpdateView");
  for (int i = 0; i < 20; ++i)
    dlg->OnTimer();
  EXPECT_EQ(m_bench.Host().CountOf("UpdateView"), updates) << "not before the rest";
  dlg->OnTimer();
  EXPECT_EQ(m_bench.Host().CountOf("UpdateView"), updates + 1) << "after more than 20 ticks";
  const size_t before = Invalidations();
  QTest::mouseRelease(dlg->m_pWheel, Qt::LeftButton, {}, QPoint(c.x, c.y + 60));
  EXPECT_GT(Invalidations(), before);

  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    CColorReplaceDlg shot(*tool);
    Shot(shot, "colorreplace");
  }
  // The temporary dialogs replaced this callback too; without the new one the tool would not reach
  // the open dialog's wheel.
  tool->m_onSourceChanged = [dlg] { dlg->m_pWheel->update(); };
  SetStringLanguage(LANGUAGE_ENGLISH);

  dlg->OnOK();
  EXPECT_TRUE(dlg->isVisible()) << "OK leaves the dialog open";
}
