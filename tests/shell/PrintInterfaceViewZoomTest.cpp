// Zoom and display commands of the print-job view offscreen: the commands,
// the zoom combo of the main frame, the fit commands and scrolling to the
// selection.
#include "platform/gui/CmdTarget.h"
#include "tests/shell/PrintViewFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

class PrintInterfaceViewZoomTest : public PrintViewFixture
{
protected:
  void SetUp() override
  {
    PrintViewFixture::SetUp();
    m_app->m_pActiveView = m_view;
    m_combo = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd)->m_pZoomCombo;
    ASSERT_TRUE(m_combo);
  }

  // Types text into the combo's field key by key, as the user does.
  void Type(const char* text)
  {
    QLineEdit* edit = m_combo->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }

  int Check(UINT id)
  {
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(m_view, TRUE);
    return ui.m_nCheck;
  }

  QComboBox* m_combo = nullptr;
};

TEST_F(PrintInterfaceViewZoomTest, TextNotConfirmedIsDiscardedWhenTheComboLosesTheFocus)
{
  QLineEdit* edit = m_combo->lineEdit();
  QTest::keyClicks(edit, QStringLiteral("400"));
  EXPECT_TRUE(m_app->m_bZoomTextEdited);
  m_view->OnZoomComboKillFocus();
  EXPECT_FALSE(m_app->m_bZoomTextEdited);
  EXPECT_EQ(m_view->m_dZoom, 1.0);
  EXPECT_EQ(m_combo->currentText().toStdString(), "  100%");
}

TEST_F(PrintInterfaceViewZoomTest, KeysTypedInTheComboStayInItsField)
{
  // "-" and "+" are the main window's Zoom Out and Zoom In keys, the arrows
  // its scroll keys; typed into the field they edit the text.
  m_view->SetZoom(2);
  const struct
  {
    const char* typed;
    double zoom; // after Enter; a negative percentage by its size
  } cases[] = {{"-50", -2}, {"+400%", 4}, {"12.5", -8}};
  for (const auto& c : cases)
  {
    const double before = m_view->m_dZoom;
    Type(c.typed);
    EXPECT_EQ(m_combo->lineEdit()->text().toStdString(), c.typed);
    EXPECT_EQ(m_view->m_dZoom, before) << c.typed << ": a zoom key ran";
    EXPECT_TRUE(m_app->m_bZoomTextEdited) << c.typed;
    QTest::keyClick(m_combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(m_view->m_dZoom, c.zoom) << c.typed;
  }
  Type("25");
  const int x = m_view->GetScrollPosition(false);
  QTest::keyClick(m_combo->lineEdit(), Qt::Key_Left);
  QTest::keyClick(m_combo->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(m_combo->lineEdit()->text().toStdString(), "5");
  EXPECT_EQ(m_view->GetScrollPosition(false), x);

  // Outside the field the keys keep their commands.
  const double z = m_view->m_dZoom;
  QTest::keyClick(m_view, Qt::Key_Minus);
  EXPECT_EQ(m_view->m_dZoom, JobZoomOut(z));
}

TEST_F(PrintInterfaceViewZoomTest, ChoosingAListItemSetsItsZoom)
{
  const int item = m_combo->findText(QStringLiteral("25%"));
  ASSERT_GE(item, 0);
  m_combo->setCurrentIndex(item);
  emit m_combo->activated(item);
  EXPECT_EQ(m_view->m_dZoom, -4.0);
  EXPECT_EQ(Check(20110), 1);
  EXPECT_EQ(Check(20108), 0);
}

TEST_F(PrintInterfaceViewZoomTest, CommandsStepAndCheck)
{
  const struct
  {
    UINT id;
    double zoom;
  } steps[] = {
    {32777, -2}, {32777, -4}, {32811, -2}, {32811, 1}, {32811, 1.25}, {20102, 16}, {32811, 16}, {20112, -16},
    {32777, -16}, {20106, 1.5}, {20115, 1},
  };
  for (const auto& s : steps)
  {
    EXPECT_TRUE(SendCommand(m_view, s.id)) << s.id;
    EXPECT_EQ(m_view->m_dZoom, s.zoom) << s.id;
  }
  EXPECT_EQ(Check(20115), 1);
  EXPECT_EQ(Check(20108), 1);
  EXPECT_TRUE(SendCommand(m_view, 32811));
  EXPECT_EQ(Check(20115), 0);

  EXPECT_TRUE(SendCommand(m_view, 20116));
  EXPECT_TRUE(m_view->m_bZoomInTool);
  EXPECT_TRUE(SendCommand(m_view, 20117));
  EXPECT_FALSE(m_view->m_bZoomInTool);
  EXPECT_TRUE(m_view->m_bZoomOutTool);
  EXPECT_EQ(Check(20117), 1);
}

TEST_F(PrintInterfaceViewZoomTest, FitCommandsFollowTheRulers)
{
  // An empty job is shown at actual size by Adapt to Height.
  m_view->SetZoom(4);
  EXPECT_TRUE(SendCommand(m_view, 20114));
  EXPECT_EQ(m_view->m_dZoom, 1.0);
  EXPECT_TRUE(m_view->m_bFitHeight);
  EXPECT_EQ(m_view->m_nCanvasTop, 20);

  ASSERT_TRUE(m_app->m_bShowRuler);
  const int canvasWidth = m_view->GetCanvas()->m_nWidth;
  EXPECT_TRUE(SendCommand(m_view, 20113));
  EXPECT_TRUE(m_view->m_bFitWidth);
  EXPECT_FALSE(m_view->m_bFitHeight);
  EXPECT_EQ(m_view->m_dZoom, JobFitZoom(kWidth, true, 16, canvasWidth));
  EXPECT_EQ(m_view->m_nCanvasLeft, 20);
  // Display Ruler re-fits without the ruler strip.
  EXPECT_TRUE(SendCommand(m_view, 20012));
  EXPECT_FALSE(m_app->m_bShowRuler);
  EXPECT_EQ(m_view->m_dZoom, JobFitZoom(kWidth, false, 16, canvasWidth));
  EXPECT_EQ(m_view->m_nCanvasLeft, 4);
  EXPECT_TRUE(m_view->m_bFitWidth);
  // A resize fits again.
  Resize(kWidth / 2, kHeight);
  EXPECT_EQ(m_view->m_dZoom, JobFitZoom(kWidth / 2, false, 16, canvasWidth));
  EXPECT_EQ(m_combo->currentText().toStdString(), JobZoomText(m_view->m_dZoom));

  EXPECT_TRUE(SendCommand(m_view, 20100));
  EXPECT_TRUE(g_bShowCheckBar);
  EXPECT_EQ(Check(20100), 1);
  EXPECT_TRUE(SendCommand(m_view, 20100));
  EXPECT_FALSE(g_bShowCheckBar);
}

// A selection already in the window stays; one wholly outside comes with its
// left (top) edge to the reference point.
TEST_F(PrintInterfaceViewZoomTest, ScrollToSelectionMovesOnlyWhatIsOutside)
{
  CJobLayout& layout = m_view->m_layout;
  auto* p = new CPlacedImage;
  p->m_dX = 10;
  p->m_dY = 5;
  p->m_dWidth = 20;
  p->m_dHeight = 10;
  layout.PushImage(p);
  layout.m_pSelImage = p;
  m_view->ScrollToSelection();
  EXPECT_EQ(m_view->GetScrollPosition(false), 0);
  EXPECT_EQ(m_view->GetScrollPosition(true), 0);

  // Far down the roll: the image's top comes to 2 cm from the roll's start.
  p->m_dY = 400;
  m_view->ScrollToSelection(1, 2);
  EXPECT_EQ(layout.m_nCanvasHeight, static_cast<int>(std::lround(410 * layout.m_nCanvasDpi / 2.54)) + 10);
  EXPECT_EQ(m_view->GetScrollPosition(true), static_cast<int>(std::lround(398 * layout.m_nCanvasDpi / 2.54)));
  EXPECT_EQ(m_view->GetScrollPosition(false), 0);
}

} // namespace
