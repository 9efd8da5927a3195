// The warp tools' dialogs: each command opens its dialog, Esc and the close
// box end the tools or only hide the dialog, the controls reach the tools,
// and their pictures in English and both Chinese scripts (written to
// $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/selection/gui/WarpDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Starts each warp tool on an 80 x 60 layer, takes the dialog from the tool and drives it with
// clicks and keys, then reads the tool's fields, the undo count or the message boxes.
// RegisterWarpDialogs must run before a tool is started, or the tool would have no dialog to
// return. The host only records a request to end the tool, so a dialog can still be used after Esc
// or a close. Each new Start makes another tool current, and TearDown deletes the last one while
// its layer still exists.
class WarpDialogsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(24, 80, 60);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 40, 30, 80, 60); // layer pixel = client point
    RegisterWarpDialogs();
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Searches the whole list of calls and not just the last one. A test that checks several tools
  // must clear the list in between, or the request of an earlier tool would count for the next.
  bool Ended()
  {
    const auto& calls = m_bench.Host().m_calls;
    return std::find(calls.begin(), calls.end(), "PostToolCommand 745") != calls.end();
  }
  static void Shot(QWidget& dlg, const std::string& name)
  {
    const char* dir = std::getenv("ORVO_SHOT_DIR");
    if (!dir)
      return;
    dlg.resize(dlg.sizeHint().expandedTo(dlg.minimumSize()));
    dlg.show();
    QApplication::processEvents();
    dlg.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  }
  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer;
};
} // namespace

TEST_F(WarpDialogsTest, EachCommandOpensItsDialog)
{
  auto* stretch = m_bench.Start<CStretchTool>(32910);
  auto* s = dynamic_cast<CStretchDlg*>(stretch->GetDialog());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(s->windowTitle(), "Stretch");
  // From here on the stretch tool and its dialog are no longer touched, since another tool has
  // become the current one.
  auto* skew = m_bench.Start<CSkewTool>(32916);
  auto* k = dynamic_cast<CSkewDlg*>(skew->GetDialog());
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->windowTitle(), "Skew");
  EXPECT_TRUE(k->m_pHor->isChecked());
  auto* distort = m_bench.Start<CDistortTool>(32911);
  auto* d = dynamic_cast<CDistortDlg*>(distort->GetDialog());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Distort");
  // The tool's starting value, and also what the field goes back to when a typed value is refused.
  EXPECT_EQ(d->m_pXPixel->text(), "30");
  auto* rect = m_bench.Start<CSkewRectTool>(32906);
  auto* r = dynamic_cast<CSkewRectDlg*>(rect->GetDialog());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->windowTitle(), "Skew Dialog");
}

TEST_F(WarpDialogsTest, EscEndsStretchAndRectangleSkewButOnlyHidesSkewAndDistort)
{
  auto* stretch = m_bench.Start<CStretchTool>(32910);
  QTest::keyClick(dynamic_cast<QDialog*>(stretch->GetDialog()), Qt::Key_Escape);
  EXPECT_TRUE(Ended());
  m_bench.Host().m_calls.clear();

  auto* rect = m_bench.Start<CSkewRectTool>(32906);
  QTest::keyClick(dynamic_cast<QDialog*>(rect->GetDialog()), Qt::Key_Escape);
  EXPECT_TRUE(Ended());
  m_bench.Host().m_calls.clear();

  auto* skew = m_bench.Start<CSkewTool>(32916);
  auto* k = dynamic_cast<QDialog*>(skew->GetDialog());
  QTest::keyClick(k, Qt::Key_Escape);
  EXPECT_FALSE(k->isVisible());
  EXPECT_FALSE(Ended());
  // Esc has hidden the dialog, so it is shown again to try closing it from the state a user would
  // see.
  k->show();
  // close() delivers the same close event as the window's close box. QDialog by itself answers
  // that event with the reject that Esc also causes, so this dialog has to tell the two apart.
  k->close();
  EXPECT_TRUE(Ended());
  m_bench.Host().m_calls.clear();

  auto* distort = m_bench.Start<CDistortTool>(32911);
  auto* d = dynamic_cast<QDialog*>(distort->GetDialog());
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(Ended());
  d->show();
  d->close();
  EXPECT_TRUE(Ended());
}

TEST_F(WarpDialogsTest, StretchControlsDriveTheTool)
{
  auto* tool = m_bench.Start<CStretchTool>(32910);
  auto* dlg = dynamic_cast<CStretchDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  // Out of range: the framework's range box, and the field becomes 3.
  dlg->m_pXGrid->clear();
  // The field is checked at every key: 1 and 10 are accepted and only the third key goes over 100.
  // The single box also shows that emptying the field raises none.
  QTest::keyClicks(dlg->m_pXGrid, "101");
  ASSERT_EQ(m_dialogs.m_boxes.size(), 1u);
  EXPECT_NE(m_dialogs.m_boxes[0].text.find("between 1 and 100"), std::string::npos);
  EXPECT_EQ(tool->m_XPointNum, 3);
  dlg->m_pYGrid->clear();
  // The value reaches the tool while it is being typed, without Enter or a change of focus.
  QTest::keyClicks(dlg->m_pYGrid, "5");
  EXPECT_EQ(tool->m_YPointNum, 5);
  // "Group" off disables "Same" and "Not Same".
  dlg->m_pGroup->click();
  EXPECT_FALSE(tool->m_bGroup);
  EXPECT_FALSE(dlg->m_pNotSame->isEnabled());
  // A rectangle, Space from the dialog, then OK applies and resets.
  m_bench.Play(Script().Move(10, 10).Down(10, 10).Move(50, 40).Up(50, 40));
  // The key goes to the dialog, not to the view, and still has to fix the rectangle, which ends
  // rectangle mode.
  QTest::keyClick(dlg, Qt::Key_Space);
  EXPECT_FALSE(tool->m_bRectMode);
  // Taken after the rectangle is fixed, so the one step added below belongs to OK alone.
  const int undos = m_bench.App().m_undo.GetUndoCount();
  dlg->m_pOk->click();
  EXPECT_TRUE(tool->m_bRectMode);
  EXPECT_EQ(m_bench.App().m_undo.GetUndoCount(), undos + 1);
  EXPECT_TRUE(tool->m_bGroup); // Reset checks "Group" again
  EXPECT_TRUE(dlg->m_pGroup->isChecked());
}

TEST_F(WarpDialogsTest, DirectionClicksAreUndoneOnceTheRectangleIsFixed)
{
  auto* tool = m_bench.Start<CSkewRectTool>(32906);
  auto* dlg = dynamic_cast<CSkewRectDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  // No rectangle is fixed yet, so this click is accepted and sets the direction that the later one
  // must not change.
  dlg->m_pVer->click();
  EXPECT_EQ(tool->m_nDirection, 1);
  // Key 32 is Space, which fixes the dragged rectangle. The ASSERT below makes sure of it, because
  // before that point a direction click is allowed.
  m_bench.Play(Script().Move(10, 10).Down(10, 10).Move(50, 40).Up(50, 40).Key(32));
  ASSERT_FALSE(tool->m_bRectMode);
  // Qt moves the check mark to the clicked radio button by itself, so the dialog has to put it
  // back on the vertical one as well as leave the tool alone.
  dlg->m_pHor->click();
  EXPECT_EQ(tool->m_nDirection, 1);
  EXPECT_TRUE(dlg->m_pVer->isChecked());
}

TEST_F(WarpDialogsTest, DistortFieldsRefuseValuesOutsideTheirRange)
{
  auto* tool = m_bench.Start<CDistortTool>(32911);
  auto* dlg = dynamic_cast<CDistortDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  dlg->m_pYPixel->clear();
  // Both 1 and 12 are within range, so the tool follows each key and no box appears.
  QTest::keyClicks(dlg->m_pYPixel, "12");
  EXPECT_EQ(tool->m_YPixel, 12);
  dlg->m_pXPixel->clear();
  QTest::keyClicks(dlg->m_pXPixel, "0");
  // Zero is refused: tool and field both go back to 30, the value this tool started with.
  EXPECT_EQ(tool->m_XPixel, 30);
  EXPECT_EQ(dlg->m_pXPixel->text(), "30");
  // One box for the whole test, so clearing the fields and typing 12 raised none.
  EXPECT_EQ(m_dialogs.m_boxes.size(), 1u);
}

TEST_F(WarpDialogsTest, Pictures)
{
  const struct
  {
    int lang;
    const char* suffix;
  } langs[] = {{LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}, {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  // All four dialogs are opened in each language even when no pictures are written. The language
  // is set first, so that each dialog is made with its texts.
  for (auto l : langs)
  {
    SetStringLanguage(l.lang);
    auto* stretch = m_bench.Start<CStretchTool>(32910);
    Shot(*dynamic_cast<QDialog*>(stretch->GetDialog()), std::string("stretch_218_") + l.suffix);
    auto* skew = m_bench.Start<CSkewTool>(32916);
    Shot(*dynamic_cast<QDialog*>(skew->GetDialog()), std::string("skew_223_") + l.suffix);
    auto* distort = m_bench.Start<CDistortTool>(32911);
    Shot(*dynamic_cast<QDialog*>(distort->GetDialog()), std::string("distort_219_") + l.suffix);
    auto* rect = m_bench.Start<CSkewRectTool>(32906);
    Shot(*dynamic_cast<QDialog*>(rect->GetDialog()), std::string("skewrect_222_") + l.suffix);
  }
  SUCCEED();
}
