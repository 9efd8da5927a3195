// The tool palette, its fly-out, the pen panel and the pictures of the
// bars' buttons: the group table and its first start, the profile round
// trip, cycling, the hold that opens the fly-out and the click that does
// not, where the fly-out goes and what the palette hears of its release,
// the buttons' update rule, right clicks over disabled members, the Tools
// menu beside the palette (the same tools, pictures and states) and the
// commands without a button there, the pen panel's corrections and width
// bar, and pictures that follow the palette's colours. With ORVO_SHOT_DIR
// set it saves pictures of the bars and the Tools menu in each language.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Resources.h"
#include "shell/MainFrameMenus.h"
#include "shell/PenColorSheet.h"
#include "shell/PenWidthDlg.h"
#include "shell/ToolCommands.h"
#include "shell/ToolPalette.h"
#include "tests/shell/DesignFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// A palette whose buttons are all available (or none), and which records
// the commands it sends instead of running them.
class CTestPalette : public CMainToolsBar
{
public:
  BOOL m_bAvailable = TRUE;
  std::vector<UINT> m_sent;

protected:
  BOOL IsToolAvailable(UINT) override { return m_bAvailable; }
  void SendToFrame(UINT nID) override { m_sent.push_back(nID); }
};

class CNotedTool : public CPaintTool
{
public:
  void OnNotify(int code, int a, int b) override { m_notes.push_back({code, a, b}); }
  std::vector<std::array<int, 3>> m_notes;
};

// Records where a widget hears mouse releases.
class CReleaseLog : public QObject
{
public:
  std::vector<QPoint> m_releases;

protected:
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == QEvent::MouseButtonRelease)
      m_releases.push_back(static_cast<QMouseEvent*>(e)->position().toPoint());
    return false;
  }
};

void RegisterPagedTools();

QAbstractButton* ButtonOf(CToolBar& bar, int index)
{
  return qobject_cast<QAbstractButton*>(bar.widgetForAction(bar.GetButtonAction(index)));
}

class ToolPaletteTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    m_palette.reset();
    DesignFixture::TearDown();
    ResetToolFactories();
  }

  // The frame shown, with a test palette docked beside the real one.
  CTestPalette& StartWithPalette()
  {
    EXPECT_TRUE(Start());
    m_palette = std::make_unique<CTestPalette>();
    m_palette->Create(Frame(), WS_CHILD | WS_VISIBLE, 9130);
    m_palette->setOrientation(Qt::Vertical);
    Frame()->resize(900, 700);
    Frame()->show();
    QApplication::processEvents();
    return *m_palette;
  }

  // The frame shown with its own palette; every palette tool is a stand-in
  // that names its class on its page.
  void StartShownWithPagedTools()
  {
    ASSERT_TRUE(Start());
    RegisterPagedTools();
    Frame()->resize(900, 700);
    Frame()->show();
    QApplication::processEvents();
  }

  std::unique_ptr<CTestPalette> m_palette;
};

} // namespace

TEST_F(ToolPaletteTest, FirstStartShowsEachGroupsDefaultMember)
{
  const auto& groups = DefaultToolGroups();
  for (int g = 0; g < TOOL_GROUP_COUNT; ++g)
  {
    const TOOLGROUP& group = groups[g];
    ASSERT_GE(group.nMemberCount, 1);
    ASSERT_LE(group.nMemberCount, 6);
    for (int m = 0; m < group.nMemberCount; ++m)
      EXPECT_TRUE(IsPaletteToolCommand(group.aMembers[m].nID)) << group.aMembers[m].nID;
  }

  ASSERT_TRUE(Start());
  CMainToolsBar& palette = Frame()->m_wndMainToolsBar;
  ASSERT_EQ(palette.GetCount(), TOOL_GROUP_COUNT);
  for (int g = 0; g < TOOL_GROUP_COUNT; ++g)
  {
    // Curve in the line group, the first member everywhere else.
    const UINT expected = g == 6 ? 673 : groups[g].aMembers[0].nID;
    EXPECT_EQ(palette.GetItemID(g), expected) << "group " << g;
    EXPECT_EQ(palette.GetButtonStyle(g), groups[g].nStyle) << "group " << g;
    EXPECT_FALSE(palette.GetButtonAction(g)->text().isEmpty()) << "group " << g;
  }
}

TEST_F(ToolPaletteTest, CurrentMembersSurviveARestart)
{
  SetProfilePath(ProfileFile());
  {
    CMainToolsBar palette;
    palette.m_groups[2].nCurrent = 4;
    palette.m_groups[6].nCurrent = 0;
    palette.m_groups[9].nCurrent = 5;
  }
  EXPECT_EQ(GetProfileInt("MainToolsBar", "2", -1), 4u);
  EXPECT_EQ(GetProfileInt("MainToolsBar", "16", -1), 0u); // every group is written
  // A damaged entry falls back to the group's default.
  WriteProfileString("MainToolsBar", "5", "9");
  WriteProfileString("MainToolsBar", "10", "-1");
  CMainToolsBar palette;
  EXPECT_EQ(palette.m_groups[2].nCurrent, 4);
  EXPECT_EQ(palette.m_groups[6].nCurrent, 0);
  EXPECT_EQ(palette.m_groups[9].nCurrent, 5);
  EXPECT_EQ(palette.m_groups[5].nCurrent, 0);
  EXPECT_EQ(palette.m_groups[10].nCurrent, 0);
}

TEST_F(ToolPaletteTest, RightClicksCycleAGroupAndOneMemberGroupsStayPut)
{
  CTestPalette& palette = StartWithPalette();
  auto rightClick = [&](int group) {
    QTest::mouseClick(ButtonOf(palette, group), Qt::RightButton);
    QApplication::processEvents();
  };

  // Curve -> Line -> Curve, each running the new member's command, even
  // when the command is not available.
  palette.m_bAvailable = FALSE;
  rightClick(6);
  EXPECT_EQ(palette.m_groups[6].nCurrent, 0);
  EXPECT_EQ(palette.GetItemID(6), 671u);
  rightClick(6);
  EXPECT_EQ(palette.m_groups[6].nCurrent, 1);
  EXPECT_EQ(palette.GetItemID(6), 673u);
  EXPECT_EQ(palette.m_sent, (std::vector<UINT>{671, 673}));

  // One member: no cycling, no command, and holding opens no fly-out.
  palette.m_bAvailable = TRUE;
  palette.m_sent.clear();
  for (int group : {1, 3, 4, 12, 14, 15, 16})
  {
    rightClick(group);
    QTest::mousePress(ButtonOf(palette, group), Qt::LeftButton);
    palette.OnTimer(TOOL_FLYOUT_TIMER);
    EXPECT_FALSE(Frame()->m_wndToolFlyout.isVisible()) << "group " << group;
    QTest::mouseRelease(ButtonOf(palette, group), Qt::LeftButton);
    EXPECT_EQ(palette.m_groups[group].nCurrent, 0);
  }
  EXPECT_TRUE(palette.m_sent.empty());
}

TEST_F(ToolPaletteTest, ReleaseBeforeTheHoldTimeIsAPlainClick)
{
  CTestPalette& palette = StartWithPalette();
  QAbstractButton* button = ButtonOf(palette, 5);
  int clicks = 0;
  QObject::connect(palette.GetButtonAction(5), &QAction::triggered, [&] { ++clicks; });

  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_EQ(palette.m_nPressedGroup, 5);
  EXPECT_TRUE(palette.HasTimer(TOOL_FLYOUT_TIMER));
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_FALSE(palette.HasTimer(TOOL_FLYOUT_TIMER));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Frame()->m_wndToolFlyout.isVisible());
}

TEST_F(ToolPaletteTest, HoldingOpensTheGroupAndTheReleasePicksAMember)
{
  CTestPalette& palette = StartWithPalette();
  CToolFlyoutBar& flyout = Frame()->m_wndToolFlyout;
  QAbstractButton* brush = ButtonOf(palette, 5);
  CReleaseLog log;
  brush->installEventFilter(&log);

  QTest::mousePress(brush, Qt::LeftButton);
  palette.OnTimer(TOOL_FLYOUT_TIMER); // 450 ms later
  ASSERT_TRUE(flyout.isVisible());
  EXPECT_FALSE(palette.HasTimer(TOOL_FLYOUT_TIMER));
  EXPECT_FALSE(brush->isDown()) << "the fly-out took the mouse, the palette's press ends without a click";
  ASSERT_EQ(flyout.GetCount(), 4);
  EXPECT_EQ(flyout.GetItemID(2), 32825u);
  EXPECT_EQ(flyout.GetButtonStyle(0), TBBS_CHECKGROUP);
  EXPECT_EQ(flyout.GetButtonStyle(3), TBBS_CHECKBOX);
  EXPECT_EQ(flyout.m_nHovered, 0);
  EXPECT_TRUE(flyout.GetButtonAction(0)->isChecked());
  // The palette docks at the frame's left: the fly-out opens at the
  // button's top right.
  const QRect r = palette.GetItemRect(5);
  EXPECT_EQ(flyout.pos(), palette.mapToGlobal(QPoint(r.left() + r.width(), r.top())));

  // The mouse moves onto the third member and the button goes up there.
  QAbstractButton* dryPen = ButtonOf(flyout, 2);
  QTest::mouseMove(dryPen);
  EXPECT_EQ(flyout.m_nHovered, 2);
  EXPECT_TRUE(flyout.GetButtonAction(2)->isChecked());
  EXPECT_FALSE(flyout.GetButtonAction(0)->isChecked());
  log.m_releases.clear();
  QTest::mouseRelease(dryPen, Qt::LeftButton);

  EXPECT_FALSE(flyout.isVisible());
  EXPECT_EQ(palette.m_groups[5].nCurrent, 2);
  EXPECT_EQ(palette.GetItemID(5), 32825u);
  EXPECT_EQ(palette.m_sent, std::vector<UINT>{32825});
  // The palette hears of the release at its button's centre (the button is
  // new now: the old one had the event).
  EXPECT_EQ(log.m_releases, std::vector<QPoint>{QPoint(r.width() / 2, r.height() / 2)});

  // Released outside the fly-out: it closes and nothing is picked.
  QTest::mousePress(ButtonOf(palette, 5), Qt::LeftButton);
  palette.OnTimer(TOOL_FLYOUT_TIMER);
  ASSERT_TRUE(flyout.isVisible());
  flyout.OnLButtonUp(-5, flyout.height() / 2);
  EXPECT_FALSE(flyout.isVisible());
  EXPECT_EQ(palette.m_groups[5].nCurrent, 2);
  EXPECT_EQ(palette.m_sent.size(), 1u);

  // Nothing available: no fly-out.
  palette.m_bAvailable = FALSE;
  QTest::mousePress(ButtonOf(palette, 9), Qt::LeftButton);
  palette.OnTimer(TOOL_FLYOUT_TIMER);
  EXPECT_FALSE(flyout.isVisible());
  QTest::mouseRelease(ButtonOf(palette, 9), Qt::LeftButton);
}

TEST_F(ToolPaletteTest, FlyoutOpensBesideItsButtonAndLeftOfItNearTheRightEdge)
{
  struct Case
  {
    RECT button;
    int width;
    POINT expected;
  };
  const Case cases[] = {
    {{0, 40, 24, 64}, 100, {24, 40}},
    {{488, 10, 512, 34}, 100, {512, 10}}, // right edge at 512: still to the right
    {{489, 10, 513, 34}, 100, {389, 10}},
    {{900, 300, 924, 324}, 130, {770, 300}},
  };
  for (const Case& c : cases)
  {
    const POINT p = FlyoutPosition(c.button, c.width);
    EXPECT_EQ(p.x, c.expected.x) << c.button.right;
    EXPECT_EQ(p.y, c.expected.y) << c.button.right;
  }
}

TEST_F(ToolPaletteTest, ButtonStateRule)
{
  struct Case
  {
    UINT id;
    TOOLBUTTONFACTS facts;
    BOOL enabled, checked;
  };
  const Case cases[] = {
    {661, {FALSE, 0, FALSE, 661}, FALSE, FALSE}, // not available: never checked
    {661, {TRUE, 0, FALSE, 661}, TRUE, TRUE},
    {661, {TRUE, 0, FALSE, 662}, TRUE, FALSE},
    {661, {TRUE, 0, FALSE, 0}, TRUE, FALSE},
    {630, {TRUE, 2, FALSE, 0}, TRUE, TRUE},
    {631, {TRUE, 1, FALSE, 0}, TRUE, TRUE},
    {631, {TRUE, 0, FALSE, 631}, TRUE, FALSE},
    {631, {TRUE, -1, FALSE, 0}, TRUE, FALSE}, // no active layer
    {32770, {TRUE, 0, TRUE, 0}, TRUE, TRUE},
    {32770, {TRUE, 0, FALSE, 32770}, TRUE, FALSE},
    {32770, {FALSE, 0, TRUE, 0}, FALSE, FALSE},
  };
  for (const Case& c : cases)
  {
    const TOOLBUTTONSTATE s = PaletteButtonState(c.id, c.facts);
    EXPECT_EQ(s.bEnabled, c.enabled) << c.id;
    EXPECT_EQ(s.bChecked, c.checked) << c.id;
  }
  EXPECT_EQ(FlyoutButtonState(TRUE, TRUE).bChecked, TRUE);
  EXPECT_EQ(FlyoutButtonState(FALSE, TRUE).bChecked, FALSE);
}

TEST_F(ToolPaletteTest, UpdatingTheColourButtonsLeavesTheViewsPickModeAlone)
{
  CTestPalette& palette = StartWithPalette();
  COstrelDoc* doc = NewDesign(8);
  ASSERT_NE(doc, nullptr);
  COstrelView* view = doc->GetFirstDesignView();
  CTiledImage* layer = doc->GetActiveLayer();
  layer->m_nColorMaskMode = 0;
  view->m_nModeFlags = 2; // picking protected colours

  for (UINT id : {630u, 631u})
  {
    CCmdUI ui;
    ui.m_nID = id;
    palette.OnUpdateTool(&ui);
    EXPECT_EQ(ui.m_nCheck, 0);
    EXPECT_EQ(view->m_nModeFlags, 2) << id;
  }
  layer->m_nColorMaskMode = 2;
  CCmdUI ui;
  ui.m_nID = 630;
  palette.OnUpdateTool(&ui);
  EXPECT_EQ(ui.m_nCheck, 1);

  // A current tool checks its own button.
  g_paintContext.m_pTool = new CNotedTool;
  g_paintContext.m_pTool->m_nCommandID = 680;
  palette.OnUpdateCmdUI(Frame(), TRUE);
  EXPECT_TRUE(palette.GetButtonAction(7)->isChecked());
  EXPECT_FALSE(palette.GetButtonAction(5)->isChecked());
}

TEST_F(ToolPaletteTest, DoubleClickTogglesThePropertyWindowOverToolGroupsOnly)
{
  struct CToggleHost : CPaintHost
  {
    void ToggleToolsDialog() override { ++m_nToggles; }
    int m_nToggles = 0;
  } host;
  CTestPalette& palette = StartWithPalette();
  CPaintHost* old = AppState().m_pPaintHost;
  AppState().m_pPaintHost = &host;
  for (int group : {0, 1, 14, 15})
  {
    const QPoint c = palette.GroupButtonCentre(group);
    palette.OnLButtonDblClk(c.x(), c.y());
  }
  EXPECT_EQ(host.m_nToggles, 0);
  palette.OnLButtonDblClk(-10, -10);
  EXPECT_EQ(host.m_nToggles, 0);
  const QPoint c = palette.GroupButtonCentre(5);
  palette.OnLButtonDblClk(c.x(), c.y());
  EXPECT_EQ(host.m_nToggles, 1);
  AppState().m_pPaintHost = old;
}

TEST_F(ToolPaletteTest, PenPanelCorrectsWhatIsTyped)
{
  SetProfilePath(ProfileFile());
  CPenWidthDlg pen;
  pen.OnInitDialog();
  auto* tool = new CNotedTool;
  g_paintContext.m_pTool = tool;
  auto* width = qobject_cast<QLineEdit*>(pen.GetDlgItem(IDC_PEN_WIDTH));
  auto* opacity = qobject_cast<QLineEdit*>(pen.GetDlgItem(IDC_PEN_OPACITY));
  ASSERT_TRUE(width && opacity);

  struct Case
  {
    bool isWidth;
    const char* typed;
    int value;
    size_t boxes; // the range check's message
  };
  const Case cases[] = {
    {true, "0", 3, 1}, {true, "201", 3, 1}, {true, "57", 57, 0}, {true, "200", 200, 0},
    {false, "35", 35, 0}, {false, "100", 100, 0}, {false, "150", 100, 1}, {false, "0", 0, 0},
  };
  for (const Case& c : cases)
  {
    m_boxes.clear();
    tool->m_notes.clear();
    QLineEdit* edit = c.isWidth ? width : opacity;
    edit->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text().toInt(), c.value) << c.typed;
    EXPECT_EQ(m_boxes.size(), c.boxes) << c.typed;
    const int code = c.isWidth ? TOOL_NOTIFY_PEN_WIDTH : TOOL_NOTIFY_OPACITY;
    EXPECT_EQ(tool->m_notes, (std::vector<std::array<int, 3>>{{code, c.value, c.value}})) << c.typed;
    EXPECT_EQ(c.isWidth ? AppState().m_nPenWidth : AppState().m_nPenOpacity, c.value) << c.typed;
    EXPECT_EQ(GetProfileInt("Orvo", c.isWidth ? "m_nWidth" : "m_nOpacity", -1), static_cast<UINT>(c.value));
  }

  // The profile's values come back, a damaged one as the correction says.
  WriteProfileInt("Orvo", "m_nWidth", 0);
  WriteProfileInt("Orvo", "m_nOpacity", 35);
  CPenWidthDlg again;
  EXPECT_EQ(again.m_nWidth, 3);
  EXPECT_EQ(again.m_nOpacity, 35);
  EXPECT_EQ(AppState().m_nPenWidth, 3);
}

TEST_F(ToolPaletteTest, WidthBarShowsTheWidthAtTheViewsZoom)
{
  struct Case
  {
    int width, zoom, bar, pixels;
  };
  const Case cases[] = {{2, -4, 100, 1}, {50, 3, 100, 100}, {50, 3, 200, 150}, {7, 1, 100, 7},
                        {9, -2, 100, 4}, {200, 16, 100, 100}, {1, -16, 100, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(PenBarPixels(c.width, c.zoom, c.bar), c.pixels) << c.width << " at " << c.zoom;

  ASSERT_TRUE(Start());
  CPenWidthDlg* pen = Frame()->m_pPenBar;
  ASSERT_NE(pen, nullptr);
  pen->m_nWidth = 50;
  EXPECT_EQ(pen->GetWidthBarPixels(), 50); // no active layer: 1:1
  COstrelDoc* doc = NewDesign(8);
  ASSERT_NE(doc, nullptr);
  COstrelView* view = doc->GetFirstDesignView();
  const int barWidth = pen->GetDlgItem(IDC_PEN_WIDTH_BAR)->width();
  for (const Case& c : {Case{2, -4, barWidth, 1}, Case{50, 3, barWidth, std::min(150, barWidth)}})
  {
    view->m_nZoom = c.zoom;
    pen->m_nWidth = c.width;
    EXPECT_EQ(pen->GetWidthBarPixels(), c.pixels);
    // What the bar draws: that many dark pixels from its left edge.
    const QImage shot = pen->GetDlgItem(IDC_PEN_WIDTH_BAR)->grab().toImage();
    int dark = 0;
    for (int x = 0; x < shot.width(); ++x)
      dark += qAlpha(shot.pixel(x, shot.height() / 2)) > 200 && qGray(shot.pixel(x, shot.height() / 2)) < 64;
    EXPECT_EQ(dark, c.pixels);
  }
}

TEST_F(ToolPaletteTest, ToolsReachThePenPanelThroughThePaintContext)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8); // the first view brings the design workspace to the engine
  ASSERT_NE(doc, nullptr);
  CPenWidthDlg* pen = Frame()->m_pPenBar;
  ASSERT_NE(pen, nullptr);
  g_paintContext.EnablePenBar(FALSE, TRUE);
  for (int id : {IDC_PEN_WIDTH_LABEL, IDC_PEN_WIDTH, IDC_PEN_WIDTH_SPIN, IDC_PEN_WIDTH_BAR})
    EXPECT_FALSE(pen->GetDlgItem(id)->isEnabled()) << id;
  for (int id : {IDC_PEN_OPACITY_LABEL, IDC_PEN_OPACITY, IDC_PEN_OPACITY_SPIN})
    EXPECT_TRUE(pen->GetDlgItem(id)->isEnabled()) << id;
  EXPECT_FALSE(pen->GetDlgItem(IDC_PEN_TIP)->isEnabled());

  g_paintContext.SetPenWidthOpacity(17, 42);
  EXPECT_EQ(qobject_cast<QLineEdit*>(pen->GetDlgItem(IDC_PEN_WIDTH))->text(), QStringLiteral("17"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(pen->GetDlgItem(IDC_PEN_OPACITY))->text(), QStringLiteral("42"));
  EXPECT_EQ(GetProfileInt("Orvo", "m_nWidth", -1), 17u);

  // The tip choice takes clicks only while it shows.
  QWidget* tip = pen->GetDlgItem(IDC_PEN_TIP);
  const QPoint right = tip->geometry().center() + QPoint(tip->width() / 4, 0);
  const QPoint left = tip->geometry().center() - QPoint(tip->width() / 4, 0);
  AppState().m_bSquareTip = FALSE;
  QTest::mouseClick(pen, Qt::LeftButton, {}, right);
  EXPECT_FALSE(AppState().m_bSquareTip);
  g_paintContext.EnablePenTipShape(TRUE);
  QTest::mouseClick(pen, Qt::LeftButton, {}, right);
  EXPECT_TRUE(AppState().m_bSquareTip);
  QTest::mouseClick(pen, Qt::LeftButton, {}, left);
  EXPECT_FALSE(AppState().m_bSquareTip);

  // Enter and Esc in the panel give the keyboard back to the design.
  g_paintContext.EnablePenBar(TRUE, TRUE);
  Frame()->ShowControlBar(&Frame()->m_wndToolBar, TRUE);
  Frame()->show();
  QApplication::processEvents();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
  {
    QWidget* edit = pen->GetDlgItem(key == Qt::Key_Return ? IDC_PEN_WIDTH : IDC_PEN_OPACITY);
    edit->setFocus();
    ASSERT_EQ(Frame()->focusWidget(), edit);
    QTest::keyClick(edit, key);
    EXPECT_EQ(Frame()->focusWidget(), doc->GetFirstDesignView()) << key;
  }
}

TEST_F(ToolPaletteTest, EveryButtonHasAPictureInTheColoursOfThePalette)
{
  std::vector<UINT> ids;
  for (UINT bar : {128u, 130u, 229u, 408u})
    for (UINT id : FindToolBarResource(bar)->buttons)
      if (id != ID_SEPARATOR && id != 32923 && id != 20146 && id != 641 && id != 660 && id != 670 && id != 682 &&
          id != 692 && id != 693 && id != 702 && id != 721 && id != 722 && id != 731)
        ids.push_back(id);
  for (const TOOLGROUP& g : DefaultToolGroups())
    for (int m = 0; m < g.nMemberCount; ++m)
      ids.push_back(g.aMembers[m].nID);
  for (UINT id : ids)
    EXPECT_TRUE(HasCommandIcon(id)) << id;

  // Drawn in the button-text colour of the palette in force: dark on a
  // light palette, light on a dark one, sharp at twice the size.
  const QPalette light = QApplication::palette();
  auto meanInk = [](const QIcon& icon, int size) {
    const QImage img = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    long long sum = 0, count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) > 200)
        {
          sum += qGray(img.pixel(x, y));
          ++count;
        }
    return count ? static_cast<int>(sum / count) : -1;
  };
  QPalette dark = light;
  dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
  dark.setColor(QPalette::Button, QColor(40, 40, 40));
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  for (UINT id : {661u, 57601u, 20016u})
  {
    QApplication::setPalette(light);
    const int onLight = meanInk(LoadCommandIcon(id), 16);
    EXPECT_GE(onLight, 0) << id;
    EXPECT_LT(onLight, 100) << id;
    QApplication::setPalette(dark);
    EXPECT_GT(meanInk(LoadCommandIcon(id), 16), 180) << id;
    // On a screen of twice the density the picture is drawn at twice the
    // pixels, not enlarged.
    const QPixmap dense = LoadCommandIcon(id).pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(dense.size(), QSize(32, 32)) << id;
    EXPECT_EQ(dense.devicePixelRatio(), 2.0) << id;
  }
  QApplication::setPalette(light);
  // A command without a picture of its own still gets a picture.
  EXPECT_FALSE(HasCommandIcon(641));
  EXPECT_FALSE(LoadCommandIcon(641).pixmap(16, 16).toImage().isNull());
}

namespace {

class CPlainTool : public CPaintTool
{
};

// Every palette command gets a tool, so that the pictures show its buttons
// enabled.
void RegisterPlainTools()
{
  for (const TOOLGROUP& g : DefaultToolGroups())
    for (int m = 0; m < g.nMemberCount; ++m)
      if (const TOOLCOMMAND* row = FindToolCommand(g.aMembers[m].nID))
        RegisterToolFactory(row->nID, row->pszClass, MakeToolFactory<CPlainTool>());
  RegisterToolFactory(661, BRUSH_CLASS_OTHER, MakeToolFactory<CPlainTool>());
}

// The bars, the fly-out of the brush group beside the palette, and below
// them every button's picture with its tooltip.
QImage ComposeBars(CMainFrame* frame)
{
  CMainToolsBar& palette = frame->m_wndMainToolsBar;
  CToolFlyoutBar& flyout = frame->m_wndToolFlyout;
  const QImage tools = frame->m_wndToolBar.grab().toImage();
  const QImage view = frame->m_wndViewBar.grab().toImage();
  // The palette as high as its buttons (its dock is as high as the frame).
  const QImage column = palette.grab(QRect(QPoint(0, 0), QSize(palette.width(), palette.sizeHint().height()))).toImage();
  QTest::mousePress(ButtonOf(palette, 5), Qt::LeftButton);
  palette.OnTimer(TOOL_FLYOUT_TIMER);
  QApplication::processEvents();
  const QImage fly = flyout.grab().toImage();
  const QRect brush = palette.GetItemRect(5);
  flyout.OnLButtonUp(-5, -5);

  std::vector<UINT> ids;
  for (CToolBar* bar : {static_cast<CToolBar*>(&frame->m_wndToolBar), static_cast<CToolBar*>(&frame->m_wndViewBar)})
    for (int i = 0; i < bar->GetCount(); ++i)
      if (bar->GetButtonStyle(i) != TBBS_SEPARATOR)
        ids.push_back(bar->GetItemID(i));
  for (const TOOLGROUP& g : DefaultToolGroups())
    for (int m = 0; m < g.nMemberCount; ++m)
      ids.push_back(g.aMembers[m].nID);

  const QPalette pal = QApplication::palette();
  const int rowHeight = 20, columns = 4, columnWidth = 240;
  const int rows = (static_cast<int>(ids.size()) + columns - 1) / columns;
  const int top = tools.height() + view.height() + 12;
  const int listTop = top + std::max(column.height(), brush.top() + fly.height()) + 12;
  QImage out(std::max({tools.width(), view.width(), columns * columnWidth}) + 8, listTop + rows * rowHeight + 8,
             QImage::Format_RGB32);
  out.fill(pal.color(QPalette::Window));
  QPainter p(&out);
  p.drawImage(4, 4, tools);
  p.drawImage(4, 8 + tools.height(), view);
  p.drawImage(4, top, column);
  p.drawImage(4 + brush.left() + brush.width(), top + brush.top(), fly);
  p.setPen(pal.color(QPalette::WindowText));
  for (size_t i = 0; i < ids.size(); ++i)
  {
    const int x = 4 + static_cast<int>(i) / rows * columnWidth;
    const int y = listTop + static_cast<int>(i) % rows * rowHeight;
    p.drawPixmap(x, y + 2, LoadCommandIcon(ids[i]).pixmap(16, 16));
    p.drawText(QRect(x + 22, y, columnWidth - 24, rowHeight), Qt::AlignVCenter,
               QString::fromStdString(GetCommandTip(ids[i])));
  }
  return out;
}

} // namespace

namespace {

// A tool that hands the sheet a page named after its class.
class CPagedTool : public CPaintTool
{
public:
  explicit CPagedTool(const std::string& name)
  {
    auto page = std::make_unique<CToolPropertyPage>(0, name);
    m_pToolPage = page.get();
    AttachPage(std::move(page));
  }
  CToolPropertyPage* m_pToolPage = nullptr;
};

void RegisterPagedTools()
{
  for (const TOOLGROUP& g : DefaultToolGroups())
    for (int m = 0; m < g.nMemberCount; ++m)
      if (const TOOLCOMMAND* row = FindToolCommand(g.aMembers[m].nID))
      {
        const std::string name = row->pszClass;
        RegisterToolFactory(row->nID, row->pszClass,
                            [name](TOOLARGS&) -> std::unique_ptr<CPaintTool> { return std::make_unique<CPagedTool>(name); });
      }
  RegisterToolFactory(661, BRUSH_CLASS_OTHER, [](TOOLARGS&) -> std::unique_ptr<CPaintTool> {
    return std::make_unique<CPagedTool>(BRUSH_CLASS_OTHER);
  });
}

} // namespace

TEST_F(ToolPaletteTest, ClickingEachGroupMakesItsToolCurrentWithItsPage)
{
  ASSERT_NO_FATAL_FAILURE(StartShownWithPagedTools());
  CMainFrame* frame = Frame();
  CMainToolsBar& palette = frame->m_wndMainToolsBar;

  struct Case
  {
    int group;
    const char* on8;  // the class made on an 8-bit design, null: the button is disabled
    const char* on24;
  };
  const Case cases[] = {
    {2, "CLassoTool", "CLassoTool"},
    {3, "CEraserTool", "CEraserTool"},
    {4, "CSeedFillTool", "CSeedFillTool"},
    {5, "CPencilTool", "CPenBrushTool"},
    {6, "CCurveTool", "CCurveTool"},
    {7, "CStrokeTool", "CStrokeTool"},
    {8, "CBlockTool", "CBlockTool"},
    {9, "CPatternLineTool", "CPatternLineTool"},
    {10, "CGradientTool", "CGradientTool"},
    {11, "CSmudgeTool", "CSmudgeTool"},
    {12, "CCopyPenTool", "CCopyPenTool"},
    {13, "CHandMoveTool", "CHandMoveTool"},
  };
  for (int bits : {24, 8})
  {
    ASSERT_NE(NewDesign(bits), nullptr);
    QApplication::processEvents();
    for (const Case& c : cases)
    {
      g_paintContext.DeleteCurrentTool();
      frame->OnIdleUpdateCmdUI();
      QTest::mouseClick(ButtonOf(palette, c.group), Qt::LeftButton);
      QApplication::processEvents();
      const char* expected = bits == 8 ? c.on8 : c.on24;
      auto* tool = dynamic_cast<CPagedTool*>(g_paintContext.m_pTool);
      if (!expected)
      {
        EXPECT_FALSE(palette.GetButtonAction(c.group)->isEnabled()) << c.group << " on " << bits;
        EXPECT_EQ(tool, nullptr) << c.group << " on " << bits;
        continue;
      }
      ASSERT_NE(tool, nullptr) << c.group << " on " << bits;
      EXPECT_EQ(static_cast<UINT>(tool->m_nCommandID), palette.GetItemID(c.group));
      EXPECT_EQ(tool->m_pToolPage->GetCaption(), expected);
      // The sheet shows the tool's page; the colour page stays beside it for
      // a 24-bit design only.
      CPenColorSheet* sheet = m_app->m_pPenColorSheet;
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(sheet->GetActivePage(), tool->m_pToolPage) << c.group << " on " << bits;
      EXPECT_EQ(sheet->GetPageCount(), bits == 24 ? 2 : 1) << c.group << " on " << bits;
      frame->OnIdleUpdateCmdUI();
      EXPECT_TRUE(palette.GetButtonAction(c.group)->isChecked()) << c.group << " on " << bits;
    }
    m_app->CloseAllDocuments(TRUE);
  }
}

TEST_F(ToolPaletteTest, RightClicksCyclePastAMemberTheImageDisables)
{
  ASSERT_NO_FATAL_FAILURE(StartShownWithPagedTools());
  CMainFrame* frame = Frame();
  CMainToolsBar& palette = frame->m_wndMainToolsBar;
  // Smudge and Spray need continuous tones: on a 1-bit design their buttons
  // are disabled, and the next right click must still move the group on.
  ASSERT_NE(NewDesign(1), nullptr);
  QApplication::processEvents();
  struct Case
  {
    int group;
    std::vector<UINT> members; // after each right click, from the first member
  };
  const Case cases[] = {
    {11, {694, 720, 694, 720}},
    {5, {662, 32825, 32967, 661, 662}},
  };
  for (const Case& c : cases)
  {
    palette.m_groups[c.group].nCurrent = 0;
    palette.SetButtonInfo(c.group, palette.m_groups[c.group].aMembers[0].nID, palette.m_groups[c.group].nStyle, 0);
    for (UINT expected : c.members)
    {
      g_paintContext.DeleteCurrentTool();
      frame->OnIdleUpdateCmdUI();
      QTest::qWait(20); // the bars laid out
      // Through the window, as the window system delivers a click.
      QAbstractButton* button = ButtonOf(palette, c.group);
      QTest::mouseClick(frame->windowHandle(), Qt::RightButton, {}, button->mapTo(frame, button->rect().center()));
      QApplication::processEvents();
      ASSERT_EQ(palette.GetItemID(c.group), expected) << "group " << c.group;
      // No menu of the bars comes up to take the next click.
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << expected;
      frame->OnIdleUpdateCmdUI();
      const bool available = frame->IsToolAvailable(expected) != FALSE;
      EXPECT_EQ(palette.GetButtonAction(c.group)->isEnabled(), available) << expected;
      // A member the image disables makes no tool; the others become current.
      CPaintTool* tool = g_paintContext.m_pTool;
      EXPECT_EQ(tool ? static_cast<UINT>(tool->m_nCommandID) : 0u, available ? expected : 0u) << expected;
    }
  }
  m_app->CloseAllDocuments(TRUE);
}

namespace {

// The state a menu item shows once its menu is about to open.
QAction* UpdatedMenuItem(CMainFrame* frame, UINT id)
{
  QAction* item = frame->FindMenuAction(id);
  if (auto* menu = item ? qobject_cast<QMenu*>(item->parent()) : nullptr)
    frame->UpdateMenu(menu);
  return item;
}

// The class and command of the current tool ("" without one).
std::string CurrentTool()
{
  auto* tool = dynamic_cast<CPagedTool*>(g_paintContext.m_pTool);
  return tool ? tool->m_pToolPage->GetCaption() + " " + std::to_string(tool->m_nCommandID) : std::string();
}

} // namespace

TEST_F(ToolPaletteTest, ToolsMenuMakesWhatEachPaletteButtonMakesAndShowsItsState)
{
  ASSERT_NO_FATAL_FAILURE(StartShownWithPagedTools());
  CMainFrame* frame = Frame();
  CMainToolsBar& palette = frame->m_wndMainToolsBar;
  // 24 bits take every tool; a 1-bit design disables the gradients, smudge
  // and spray on the palette and in the menu alike.
  for (int bits : {24, 1})
  {
    ASSERT_NE(NewDesign(bits), nullptr);
    QApplication::processEvents();
    for (int g = 0; g < TOOL_GROUP_COUNT; ++g)
      for (int m = 0; m < palette.m_groups[g].nMemberCount; ++m)
      {
        const UINT id = palette.m_groups[g].aMembers[m].nID;
        if (!FindToolCommand(id) && id != 32770)
          continue;
        QAction* item = frame->FindMenuAction(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(HasCommandIcon(id)) << id;
        EXPECT_FALSE(item->icon().isNull()) << id << ": the palette's picture";
        EXPECT_FALSE(item->text().isEmpty()) << id;

        // The button first: the group shows the member, which runs.
        g_paintContext.DeleteCurrentTool();
        palette.m_nPressedGroup = g;
        palette.SelectMember(m);
        const std::string byButton = CurrentTool();
        frame->OnIdleUpdateCmdUI();
        UpdatedMenuItem(frame, id);
        QAction* button = palette.GetButtonAction(g);
        EXPECT_EQ(item->isEnabled(), button->isEnabled()) << id << " on " << bits;
        EXPECT_EQ(item->isChecked(), button->isChecked()) << id << " on " << bits;

        // Then the menu, from no tool.
        g_paintContext.DeleteCurrentTool();
        if (id == 32770)
          continue;
        UpdatedMenuItem(frame, id)->trigger();
        EXPECT_EQ(CurrentTool(), byButton) << id << " on " << bits;
        EXPECT_EQ(byButton.empty(), !button->isEnabled()) << id << " on " << bits;
      }
    m_app->CloseAllDocuments(TRUE);
  }
}

TEST_F(ToolPaletteTest, EveryToolCommandAndCommandWithoutButtonIsInTheDesignMenus)
{
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  ASSERT_NE(NewDesign(8), nullptr);
  QApplication::processEvents();
  // Every tool command, whether its class is built or not: a command whose
  // tool comes later is there, disabled.
  for (const TOOLCOMMAND& row : ToolCommandTable())
    EXPECT_NE(frame->FindMenuAction(row.nID), nullptr) << row.nID;
  // The frame's commands that have no button either.
  for (UINT id : {32774u, 32815u, 32816u, 32817u, 32773u, 20009u, 32908u, 32932u, 32948u, 32951u, 32957u, 32958u,
                  32962u, 32969u})
  {
    QAction* item = frame->FindMenuAction(id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_FALSE(item->statusTip().isEmpty()) << id << ": its prompt in the status bar";
  }

  // A dialog of another library stays disabled while it has no runner, then
  // its entry runs the runner installed.
  const MenuCommandRunner old = SetMenuCommandRunner(32948, nullptr);
  EXPECT_FALSE(UpdatedMenuItem(frame, 32948)->isEnabled());
  int runs = 0;
  SetMenuCommandRunner(32948, [&](CMainFrame*) { ++runs; });
  ASSERT_TRUE(UpdatedMenuItem(frame, 32948)->isEnabled());
  frame->FindMenuAction(32948)->trigger();
  EXPECT_EQ(runs, 1);
  SetMenuCommandRunner(32948, old);

  // Built tools without a button: polygon select makes the lasso under its
  // own command.
  if (HasToolFactory(32903, nullptr))
  {
    ASSERT_TRUE(UpdatedMenuItem(frame, 32903)->isEnabled());
    frame->FindMenuAction(32903)->trigger();
    ASSERT_NE(g_paintContext.m_pTool, nullptr);
    EXPECT_EQ(g_paintContext.m_pTool->m_nCommandID, 32903);
  }
  m_app->CloseAllDocuments(TRUE);
}

namespace {

// The Tools menu open, each of its submenus beside it.
QImage ComposeToolsMenu(CMainFrame* frame)
{
  auto* tools = qobject_cast<QMenu*>(frame->FindMenuAction(601)->parent());
  std::vector<QMenu*> menus = {tools};
  for (size_t i = 0; i < menus.size(); ++i)
    for (QAction* a : menus[i]->actions())
      if (a->menu())
        menus.push_back(a->menu());
  std::vector<QPixmap> shots;
  int width = 0, height = 0;
  for (QMenu* menu : menus)
  {
    frame->UpdateMenu(menu);
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    shots.push_back(menu->grab());
    menu->hide();
    width += shots.back().width() + 8;
    height = std::max(height, shots.back().height());
  }
  QImage out(width, height, QImage::Format_RGB32);
  out.fill(QColor(200, 200, 200));
  QPainter p(&out);
  int x = 0;
  for (const QPixmap& shot : shots)
  {
    p.drawPixmap(x, 0, shot);
    x += shot.width() + 8;
  }
  return out;
}

} // namespace

TEST_F(ToolPaletteTest, PicturesOfTheBarsInEachLanguage)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  const QPalette light = QApplication::palette();
  for (bool darkPalette : {false, true})
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
    {
      if (darkPalette && language != LANGUAGE_ENGLISH)
        continue;
      QPalette pal = light;
      if (darkPalette)
        for (auto [role, colour] : {std::pair{QPalette::Window, QColor(45, 45, 48)}, {QPalette::Button, QColor(55, 55, 58)},
                                    {QPalette::WindowText, QColor(235, 235, 235)}, {QPalette::ButtonText, QColor(235, 235, 235)},
                                    {QPalette::Base, QColor(30, 30, 30)}, {QPalette::Text, QColor(235, 235, 235)}})
          pal.setColor(role, colour);
      if (darkPalette)
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
          pal.setColor(QPalette::Disabled, role, QColor(115, 115, 118));
      QApplication::setPalette(pal);
      WritePrivateProfileString("General", "Language", std::to_string(language).c_str(), ProfileFile().c_str());
      ASSERT_TRUE(Start());
      RegisterPlainTools();
      ASSERT_NE(NewDesign(24), nullptr);
      g_paintContext.EnablePenTipShape(TRUE); // the pen panel with its tip choice
      CMainFrame* frame = Frame();
      frame->ShowControlBar(&frame->m_wndToolBar, TRUE);
      frame->ShowControlBar(&frame->m_wndViewBar, TRUE);
      // The two bars of the two workspaces rarely show together; here each
      // gets a row of its own, so that neither is cut short.
      frame->insertToolBarBreak(&frame->m_wndViewBar);
      frame->resize(1400, 800);
      frame->show();
      QApplication::processEvents();
      frame->OnIdleUpdateCmdUI();
      QApplication::processEvents();
      const QString name = QStringLiteral("/toolbars_%1%2.png").arg(names[language], darkPalette ? "_dark" : "");
      EXPECT_TRUE(ComposeBars(frame).save(QString::fromLatin1(dir) + name));
      if (!darkPalette)
      {
        // Curve current: its entry shows checked.
        frame->m_wndMainToolsBar.m_nPressedGroup = 6;
        frame->m_wndMainToolsBar.SelectMember(1);
        EXPECT_TRUE(ComposeToolsMenu(frame).save(QStringLiteral("%1/tools_menu_%2.png").arg(dir, names[language])));
      }
      m_app->CloseAllDocuments(TRUE);
      Stop();
      ResetToolFactories();
    }
  QApplication::setPalette(light);
  SetStringLanguage(LANGUAGE_ENGLISH);
}
