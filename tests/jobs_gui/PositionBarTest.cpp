// The position/size bar of the main frame on a real print-job view: what it
// shows, Enter applying only the focused field, leaving a field dropping
// what was typed in it.
#include "jobs/gui/PositionBar.h"
#include "shell/MainFrame.h"
#include "tests/jobs_gui/PlacementDlgsFixture.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// Works on the bar that the main frame really holds, so Enter passes through the frame's own
// wiring to the view. Of the fields used here, index 0 is X0, 2 the width and 3 the height.
class PositionBarTest : public PlacementDlgsTest
{
protected:
  // Gives null if the main window is not a CMainFrame or its position bar holds another kind of
  // panel.
  CPositionSizeBar* Bar()
  {
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    return frame ? dynamic_cast<CPositionSizeBar*>(frame->m_wndPositionBar.GetPanel()) : nullptr;
  }
  QLineEdit* Field(int i) { return Bar()->m_apEdit[i]; }
  void Type(int i, const QString& text)
  {
    Field(i)->selectAll();
    QTest::keyClicks(Field(i), text);
  }
  // Sends the focus-out event straight to the field, so the result does not depend on whether the
  // test's window is active on the desktop.
  void Leave(int i)
  {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Field(i), &out);
  }
};

TEST_F(PositionBarTest, TheBarShowsTheSelectionAndEnterInWidthResizesInProportion)
{
  ASSERT_TRUE(Bar());
  CPlacedImage* p = Import("a.bmp", 20, 10);
  // Import changes the layout directly, without a view command, so the bar has to be refreshed by
  // hand.
  m_view->UpdatePositionBar();
  EXPECT_EQ(Field(2)->text(), "20");
  EXPECT_EQ(Field(3)->text(), "10");
  EXPECT_TRUE(Field(2)->isEnabled());

  const int steps = Steps();
  Type(2, "10");
  QTest::keyClick(Field(2), Qt::Key_Return);
  // Read again because the resize may have put another object in place of the one imported.
  p = Layout().m_pSelImage;
  EXPECT_DOUBLE_EQ(p->m_dBaseWidth, 10);
  EXPECT_DOUBLE_EQ(p->m_dBaseHeight, 5);
  EXPECT_EQ(Steps(), steps + 1);
  // No refresh is called here: Enter itself must bring the height field up to date, 10 * 10 / 20 =
  // 5.
  EXPECT_EQ(Field(3)->text(), "5");
}

TEST_F(PositionBarTest, TabDropsTheTypedValueAndEnterElsewhereChangesNothing)
{
  Import("a.bmp", 20, 10);
  m_view->UpdatePositionBar();
  const int steps = Steps();
  Type(2, "10");
  Leave(2);
  EXPECT_EQ(Field(2)->text(), "20");
  EXPECT_DOUBLE_EQ(Layout().m_pSelImage->m_dBaseWidth, 20);

  // The hidden default button with the focus on no field of the bar.
  Bar()->OnEnter(nullptr);
  EXPECT_EQ(Steps(), steps);
}

TEST_F(PositionBarTest, EnterInX0MovesTheGroupAndWithoutSelectionNothing)
{
  CPlacedImage* a = Import("a.bmp", 20, 10);
  CPlacedImage* b = Import("b.bmp", 10, 10);
  // The single selection is cleared and both images are listed as selected blocks, which is what
  // OnGroup joins into a group.
  Layout().m_pSelImage = nullptr;
  Layout().m_aSelBlocks = {a, b};
  Layout().OnGroup();
  ASSERT_TRUE(Layout().m_pSelGroup);
  m_view->UpdatePositionBar();
  // The distance between the two images must survive the move, which shows that the group shifted
  // as a whole.
  const double dx = b->m_dX - a->m_dX;
  Type(0, "40");
  QTest::keyClick(Field(0), Qt::Key_Return);
  JOBBOUNDS box;
  Layout().GetBlockBounds(Layout().m_pSelGroup, &box, FALSE);
  EXPECT_DOUBLE_EQ(box.left, 40);
  EXPECT_DOUBLE_EQ(b->m_dX - a->m_dX, dx);

  Layout().m_pSelGroup = nullptr;
  m_view->UpdatePositionBar();
  EXPECT_FALSE(Field(0)->isEnabled());
  const std::string before = Layout().FormatJobFile();
  // Called directly because a disabled field takes no key presses; the handler itself must do
  // nothing without a selection.
  Bar()->OnEnter(Field(0));
  EXPECT_EQ(Layout().FormatJobFile(), before);
}

} // namespace
