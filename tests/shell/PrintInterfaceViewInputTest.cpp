// The print-job view's mouse and keys on an offscreen view of known zoom and
// scroll: each gesture's effect on the layout and its undo history, and
// after each gesture the back buffer is what a fresh redraw gives.
#include "imaging/TiledImage.h"
#include "jobs/JobViewGestures.h"
#include "platform/core/StringTable.h"
#include "tests/shell/PrintViewFixture.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Drives the view with synthetic mouse and key events, so each gesture passes through the widget's
// own handlers. Images are put straight into the layout, without undo steps, which lets a test
// count the steps of the gesture alone. Distances are given in centimetres on the media and turned
// into client pixels by Client().
class PrintInterfaceViewInputTest : public PrintViewFixture
{
protected:
  void SetUp() override
  {
    PrintViewFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the view is used.
    if (HasFatalFailure())
      return;
    ShowView();
    // Takes the place of the popup menu: it notes the items by command id, counts the menu and
    // returns m_nPick as the user's choice. Clearing m_menu first means it describes only the
    // latest menu. Separators carry no command and are left out.
    m_oldRunner = CPrintInterfaceView::SetContextMenuRunner([this](QWidget* menu, const QPoint&) {
      auto* m = qobject_cast<QMenu*>(menu);
      m_menu.clear();
      for (QAction* a : m->actions())
        if (!a->isSeparator())
          m_menu[a->data().toUInt()] = {a->text().toStdString(), a->isEnabled(), a->isChecked()};
      m_nMenuShown++;
      Shot(menu, "menu_" + std::to_string(m_nMenuShown));
      return m_nPick;
    });
  }
  void TearDown() override
  {
    // The runner captures this fixture and has to go before the base class takes the view down.
    CPrintInterfaceView::SetContextMenuRunner(m_oldRunner);
    PrintViewFixture::TearDown();
  }

  CJobLayout& Layout() { return m_view->m_layout; }

  // A plain image x, y, w, h cm with a small coloured display image.
  CPlacedImage* At(double x, double y, double w, double h)
  {
    // The picture has 6 x 4 pixels with inclusive edges 5 and 3, and a row is 6 * 3 = 18 bytes.
    // The size also becomes the base size, so the image starts unscaled. As with the names a1.bmp
    // and a2.bmp, the counter keeps the images apart.
    auto* p = new CPlacedImage;
    p->m_dResolution = 254;
    p->m_nSrcRight = p->m_nImageRight = 5;
    p->m_nSrcBottom = p->m_nImageBottom = 3;
    p->m_dWidth = p->m_dBaseWidth = w;
    p->m_dHeight = p->m_dBaseHeight = h;
    p->m_pszFileName = std::make_shared<std::string>("a" + std::to_string(++m_nImages) + ".bmp");
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(6, 4, 24, 4, 0, 0);
    std::vector<BYTE> row(18);
    for (int r = 0; r < 4; ++r)
    {
      // Image number, row and byte all enter the value, so a wrong image or a shifted row shows up
      // in the pixel comparison. Row 1 of the first image starts at 40 + 20 = 60. Values above 255
      // wrap around, which does no harm here.
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(40 * m_nImages + 20 * r + i);
      image->WriteRow(row.data(), r);
    }
    p->m_pImage = image;
    p->m_dX = x;
    p->m_dY = y;
    // The view rectangle is derived from position and size, so both must be set before this. The
    // view is not told about a direct PushImage, which is why it is invalidated afterwards.
    Layout().UpdateViewRect(p);
    Layout().PushImage(p);
    m_view->Invalidate(TRUE);
    return p;
  }
  void Group(std::vector<CPlacedImage*> members, int n)
  {
    for (CPlacedImage* v : members)
      v->m_nGroup = n;
    // Keeps the highest group number at least as large as the one just given out by hand, so the
    // layout's own count does not lag behind the groups present.
    Layout().m_nLastGroup = std::max(Layout().m_nLastGroup, n);
  }

  // The client point of a point on the media (cm).
  QPoint Client(double x, double y)
  {
    // Goes from centimetres to canvas and from there to the client, following the current zoom and
    // scroll. Rounding to whole pixels costs up to half a pixel, so positions that depend on it
    // are compared with a tolerance.
    JOBPOINT c;
    m_view->CanvasToClient(m_view->CmToCanvas(x), m_view->CmToCanvas(y), &c);
    return QPoint(static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y)));
  }
  // Reads the image's present place, so after a drag it gives the new centre. Points passed to
  // HoldDrag are worked out before the drag begins and all refer to the starting place.
  QPoint Centre(const CPlacedImage* p) { return Client(p->m_dX + p->m_dWidth / 2, p->m_dY + p->m_dHeight / 2); }

  void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    QTest::mouseMove(m_view, at);
    QTest::mouseClick(m_view, Qt::LeftButton, mods, at);
  }
  // Press, hold past the drag timer, move along the path, release at its end.
  void HoldDrag(QPoint from, std::vector<QPoint> path, const char* shot = nullptr)
  {
    // The path must hold at least one point, as the button is released at its last one. The
    // optional picture is taken while the button is still down, so it shows the drag in progress.
    QTest::mouseMove(m_view, from);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
    // The drag starts on the view's hold timer, which a busy machine can
    // deliver late: wait for the drag itself, not for a fixed time.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_view->m_bDragging != FALSE; }, 10000))
        << "the hold did not start a drag";
    for (const QPoint& p : path)
      QTest::mouseMove(m_view, p);
    if (shot)
      Shot(m_view, shot);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, path.back());
  }
  // Press and release at once: a rubber band (or a zoom rectangle).
  void Band(QPoint from, QPoint to)
  {
    QTest::mouseMove(m_view, from);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
  }

  // What the view shows after the gesture is what it draws afresh.
  void ExpectFreshRedraw(const char* what)
  {
    // repaint() works at once and brings the back buffer up to date. The buffer is cut to the
    // client area and compared with a complete new drawing, so a region some gesture forgot to
    // redraw counts as differing pixels.
    m_view->repaint();
    RECT rc;
    m_view->GetClientRect(&rc);
    const QImage back = m_view->GetDrawingSurface()->copy(0, 0, rc.right, rc.bottom);
    const QImage fresh = Draw();
    // The loops below read both images at the same coordinates, so the sizes have to agree first.
    ASSERT_EQ(back.size(), fresh.size()) << what;
    int differ = 0;
    for (int y = 0; y < back.height(); ++y)
      for (int x = 0; x < back.width(); ++x)
        differ += back.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differ, 0) << what;
  }

  // Screenshots for review, when ORVO_SHOT_DIR names a folder.
  static void Shot(QWidget* w, const std::string& name)
  {
    const char* dir = std::getenv("ORVO_SHOT_DIR");
    if (!dir)
      return;
    std::filesystem::create_directories(dir);
    w->adjustSize();
    // The language number is part of the name, so a test that runs through several languages does
    // not overwrite its own pictures.
    w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + "_" +
                                          std::to_string(GetStringLanguage()) + ".png"));
  }

  struct MenuItem
  {
    std::string text;
    // A lookup with [] creates a missing item as enabled and unchecked. Expecting it disabled or
    // checked therefore fails for a missing item too, but expecting it enabled would pass, so such
    // checks ask count() first.
    bool enabled = true;
    bool checked = false;
  };
  std::map<UINT, MenuItem> m_menu;
  int m_nMenuShown = 0;
  // The command the next context menu returns; 0 chooses nothing.
  UINT m_nPick = 0;
  int m_nImages = 0;
  CPrintInterfaceView::ContextMenuRunner m_oldRunner;
};

TEST_F(PrintInterfaceViewInputTest, AQuickClickSelectsAndMovesNothingWithoutAStep)
{
  CPlacedImage* a = At(20, 20, 10, 10);
  ExpectFreshRedraw("before");
  QTest::mouseMove(m_view, Centre(a));
  QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, Centre(a));
  // The pointer moves 40 by 30 pixels, but the button is not held long enough to start a drag. The
  // press still selects the image, and its place, the history and the modified flag stay as they
  // were.
  QTest::mouseMove(m_view, Centre(a) + QPoint(40, 30));
  QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, Centre(a) + QPoint(40, 30));
  EXPECT_EQ(Layout().m_pSelImage, a);
  EXPECT_DOUBLE_EQ(a->m_dX, 20);
  EXPECT_DOUBLE_EQ(a->m_dY, 20);
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);
  EXPECT_FALSE(Layout().m_bModified);
  ExpectFreshRedraw("quick click");
}

TEST_F(PrintInterfaceViewInputTest, AHoldDragIsOneStepAndStopsAtTheLeftMargin)
{
  CPlacedImage* a = At(20, 20, 10, 10);
  Click(Centre(a));
  const QPoint from = Centre(a);
  // The second point lies far beyond the left margin, so x stops there, while y follows the
  // pointer's last offset of 22 pixels, or 22 * 2.54 / dpi cm. The earlier offset of 10 is not
  // added, and both moves make one undo step.
  HoldDrag(from, {from + QPoint(-40, 10), from + QPoint(-300, 22)}, "drag");
  EXPECT_DOUBLE_EQ(a->m_dX, Layout().m_dLeftMargin);
  EXPECT_NEAR(a->m_dY, 20 + 22 * 2.54 / Layout().m_nCanvasDpi, 1e-9);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  EXPECT_TRUE(Layout().m_bModified);
  ExpectFreshRedraw("drag");
  Layout().OnUndo();
  EXPECT_DOUBLE_EQ(a->m_dX, 20);
  EXPECT_DOUBLE_EQ(a->m_dY, 20);
}

TEST_F(PrintInterfaceViewInputTest, ADropOnAnOccupiedBoxGoesBesideIt)
{
  At(50, 50, 20, 20);
  CPlacedImage* a = At(10, 10, 10, 10);
  Click(Centre(a));
  // The occupied box spans 50 to 70 both ways, and the dropped one would cover 65 to 75 across and
  // 55 to 65 down. Clearing it takes 5 cm to the right but 15 up or down and 25 to the left.
  HoldDrag(Centre(a), {Client(70, 60)}); // top-left aimed at (65, 55)
  EXPECT_NEAR(a->m_dX, 70, 1e-9);        // right of it: the shorter step
  // The height comes from a rounded pointer position and gets a wide tolerance, while x is taken
  // from the other image's edge and is exact.
  EXPECT_NEAR(a->m_dY, 55, 0.1);
  ExpectFreshRedraw("drop");
}

TEST_F(PrintInterfaceViewInputTest, DraggingPastTheCanvasEndGrowsItByTheOvershootPlusTen)
{
  // At a quarter of the size one client pixel is four canvas pixels, so the 40 pixels below amount
  // to 160 on the canvas. That is enough to carry the image from 10 cm above the end to beyond it.
  m_view->SetZoom(-4); // the whole canvas in the window
  const double length = Layout().GetCanvasLength();
  CPlacedImage* a = At(20, length - 20, 10, 10);
  Click(Centre(a));
  HoldDrag(Centre(a), {Centre(a) + QPoint(0, 20), Centre(a) + QPoint(0, 40)});
  const double bottom = a->m_dY + a->m_dHeight;
  ASSERT_GT(bottom, length);
  // The new length is the image's bottom edge in canvas pixels plus 10. It is kept as a whole
  // number, so a difference of 1 is allowed.
  EXPECT_NEAR(Layout().m_nCanvasHeight, bottom * Layout().m_nCanvasDpi * JOB_INCH_PER_CM + 10, 1);
  ExpectFreshRedraw("grown");
}

TEST_F(PrintInterfaceViewInputTest, HandleOneDraggedPastRowZeroKeepsTheTopAndNarrowsTheWidth)
{
  CPlacedImage* a = At(20, 2, 20, 10);
  Click(Centre(a));
  m_view->repaint(); // the frame's handles are where the selection was drawn
  const POINT h = m_view->m_aptHandles[0];
  QTest::mouseMove(m_view, QPoint(h.x, h.y));
  EXPECT_TRUE(m_view->m_bOnHandle);
  EXPECT_EQ(m_view->cursor().shape(), Qt::SizeBDiagCursor);
  QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(h.x, h.y));
  // The pointer goes far right and above the canvas. The top stops at 0 and the bottom stays at 12
  // cm, so the height becomes 12 and the 2 : 1 shape allows a width of about 24, less than the 300
  // pixels asked for. No hold is needed on a handle.
  QTest::mouseMove(m_view, QPoint(h.x + 300, h.y - 100));
  QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(h.x + 300, h.y - 100));
  EXPECT_DOUBLE_EQ(a->m_dX, 20);
  EXPECT_DOUBLE_EQ(a->m_dY, 0);
  EXPECT_NEAR(a->m_dWidth / a->m_dHeight, 2, 1e-9);
  EXPECT_NEAR(a->m_dY + a->m_dHeight, 12, 0.2); // the bottom stays
  EXPECT_LT(a->m_dWidth, 300 * 2.54 / Layout().m_nCanvasDpi);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  ExpectFreshRedraw("resize");
}

TEST_F(PrintInterfaceViewInputTest, RubberBandsGiveOneEntryPerGroupOrTheSingleSelection)
{
  CPlacedImage* g1 = At(10, 10, 10, 10);
  CPlacedImage* g2 = At(25, 10, 10, 10);
  CPlacedImage* g3 = At(60, 60, 10, 10);
  CPlacedImage* loose = At(40, 10, 10, 10);
  Group({g1, g2, g3}, 1);
  // The band covers g1, g2 and the loose image but not g3. The two members count as one entry for
  // their group, which makes two blocks.
  Band(Client(5, 5), Client(55, 30));
  EXPECT_EQ(Layout().m_aSelBlocks.size(), 2u);
  EXPECT_EQ(Layout().m_pSelImage, nullptr);
  ExpectFreshRedraw("two blocks");
  // Only the loose image, from 40 to 50 across, lies in this band. A single hit becomes the
  // ordinary selection, and the block list is emptied.
  Band(Client(38, 8), Client(52, 22));
  EXPECT_TRUE(Layout().m_aSelBlocks.empty());
  EXPECT_EQ(Layout().m_pSelImage, loose);
  EXPECT_FALSE(Layout().m_bModified);
  ExpectFreshRedraw("one image");
}

TEST_F(PrintInterfaceViewInputTest, CtrlClickTogglesAGroupsEntryAndAPlainClickLeavesTheJobUnchanged)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* g1 = At(30, 10, 10, 10);
  CPlacedImage* g2 = At(45, 10, 10, 10);
  Group({g1, g2}, 1);
  Click(Centre(a));
  // The image selected by the plain click joins the list together with the group, which is
  // represented by the member that was clicked.
  Click(Centre(g1), Qt::ControlModifier);
  EXPECT_EQ(Layout().m_aSelBlocks, (std::vector<CPlacedImage*>{a, g1}));
  ExpectFreshRedraw("two blocks");
  // Another member of the same group takes the group's entry out again, although the list holds g1
  // and not g2.
  Click(Centre(g2), Qt::ControlModifier);
  EXPECT_EQ(Layout().m_aSelBlocks, std::vector<CPlacedImage*>{a});
  Click(Centre(g1), Qt::ControlModifier);
  // A plain click in the block selection selects without changing the job.
  Click(Centre(a));
  EXPECT_TRUE(Layout().m_aSelBlocks.empty());
  EXPECT_EQ(Layout().m_pSelImage, a);
  EXPECT_FALSE(Layout().m_bModified);
  ExpectFreshRedraw("plain click");
}

TEST_F(PrintInterfaceViewInputTest, TheZoomToolsClickOrZoomIntoTheRectangleAndShiftZSwapsThem)
{
  m_view->OnZoomInTool();
  // One side being too short is enough to make this a click, however long the other is, so the
  // zoom goes up by one ordinary step.
  Band(QPoint(300, 200), QPoint(304, 300)); // 4 x 100: a click
  EXPECT_DOUBLE_EQ(m_view->m_dZoom, JobZoomIn(1.0));
  ExpectFreshRedraw("click");
  // The expected zoom depends on the window and on the ruler, so it is worked out by the same rule
  // from the zoom before the gesture.
  const double before = m_view->m_dZoom;
  RECT rc;
  m_view->GetClientRect(&rc);
  Band(QPoint(200, 200), QPoint(400, 300));
  EXPECT_DOUBLE_EQ(m_view->m_dZoom, JobZoomToolResult(before, true, {200, 200}, {400, 300}, rc.right, rc.bottom,
                                                      m_app->m_bShowRuler != FALSE, m_view->m_nRulerSize));
  ExpectFreshRedraw("rectangle");

  QTest::keyClick(m_view, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_FALSE(m_view->m_bZoomInTool);
  EXPECT_TRUE(m_view->m_bZoomOutTool);
  // The zoom-out tool is on at this point, so calling it again switches it off. With neither tool
  // active, Shift+Z has nothing to swap and must not turn one on.
  m_view->OnZoomOutTool();
  QTest::keyClick(m_view, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_FALSE(m_view->m_bZoomInTool || m_view->m_bZoomOutTool);
}

TEST_F(PrintInterfaceViewInputTest, DeleteRunsDeleteTileBlockDeleteOrDelete)
{
  CPlacedImage* t1 = At(10, 10, 10, 10);
  CPlacedImage* t2 = At(25, 10, 10, 10);
  // Both images name t1 as head, t1 itself included, and share one file name, which makes them a
  // tile set.
  t1->m_pTileHead = t2->m_pTileHead = t1;
  t2->m_pszFileName = t1->m_pszFileName;
  CPlacedImage* g1 = At(10, 40, 10, 10);
  CPlacedImage* g2 = At(25, 40, 10, 10);
  Group({g1, g2}, 1);
  CPlacedImage* b1 = At(10, 70, 10, 10);
  CPlacedImage* b2 = At(25, 70, 10, 10);
  auto count = [this] { return CountPlacedImages(Layout().m_pImages); };

  // Six images at the start. Delete takes only the selected tile and leaves 5, then both blocks
  // and leaves 3, then the whole group although only g1 was clicked, and leaves t1.
  Click(Centre(t2));
  QTest::keyClick(m_view, Qt::Key_Delete);
  EXPECT_EQ(count(), 5); // the tile alone
  Click(Centre(b1));
  Click(Centre(b2), Qt::ControlModifier);
  QTest::keyClick(m_view, Qt::Key_Delete);
  EXPECT_EQ(count(), 3);
  Click(Centre(g1));
  QTest::keyClick(m_view, Qt::Key_Delete);
  EXPECT_EQ(count(), 1);
  ExpectFreshRedraw("deleted");
}

TEST_F(PrintInterfaceViewInputTest, ContextMenusShowTheirItemStatesAndSendTheChosenCommand)
{
  const std::string longPath = "/home/user/textiles/2026/spring/collection/panel-12.tif";
  AddToRecentImages(longPath);
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* g1 = At(30, 10, 10, 10);
  CPlacedImage* g2 = At(45, 10, 10, 10);
  Group({g1, g2}, 1);
  for (int language : {0, 1, 2})
  {
    SetStringLanguage(language);
    // A left click on the bare media drops the block selection left by the previous language, so
    // each pass opens the same four menus.
    Click(Client(100, 100));
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, Client(100, 100));
    ASSERT_TRUE(m_menu.count(ID_JOB_RECENT_IMAGE_FIRST)) << language;
    // The long path is shortened in the middle: the first folder and the file name stay readable.
    EXPECT_EQ(m_menu[ID_JOB_RECENT_IMAGE_FIRST].text, "/home/.../panel-12.tif");
    a->m_bMirror = TRUE;
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, Centre(a));
    EXPECT_EQ(Layout().m_pSelImage, a);
    EXPECT_TRUE(m_menu[20057].checked) << language;
    EXPECT_FALSE(m_menu[20061].enabled);
    EXPECT_FALSE(m_menu[20158].enabled);
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, Centre(g1));
    EXPECT_EQ(Layout().m_pSelGroup, g1);
    EXPECT_TRUE(m_menu.count(20130)) << "the group menu";
    Click(Centre(a));
    Click(Centre(g1), Qt::ControlModifier);
    // The list holds the group through g1, yet a right click on g2 counts as inside the selection
    // and keeps both blocks.
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, Centre(g2));
    EXPECT_TRUE(m_menu.count(20093)) << "the block menu";
    EXPECT_EQ(Layout().m_aSelBlocks.size(), 2u);
  }
  SetStringLanguage(0);
  // Four right clicks in each of three languages.
  EXPECT_EQ(m_nMenuShown, 12);

  // The chosen command reaches the view: Mirror.
  Click(Centre(a));
  // The mirror flag was set by hand above, so choosing the command must clear it. This shows that
  // the menu's answer is carried out and not just returned.
  m_nPick = 20057;
  QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, Centre(a));
  EXPECT_FALSE(a->m_bMirror);
  ExpectFreshRedraw("mirrored");
}

TEST_F(PrintInterfaceViewInputTest, ContextMenuItemsAreOffWhereTheCommandRouteDisablesThem)
{
  // The menu offers a command exactly as the main menu's command route
  // does: Position, Output Size, Duplicate and Tile open their dialogs on a
  // selected image or group; what the view runs keeps the gesture rules'
  // state.
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* g1 = At(30, 10, 10, 10);
  CPlacedImage* g2 = At(45, 10, 10, 10);
  Group({g1, g2}, 1);
  const struct
  {
    CPlacedImage* on;
    UINT id;
    bool enabled;
  } cases[] = {
      {a, 20050, true},   {a, 20052, true},   {a, 20053, true},   {a, 20048, true},
      {a, 20160, true},   {a, 20058, true},   {a, 20059, true},   {a, 20060, true},
      {a, 20057, true},   {a, 20055, true},
      {a, 20061, false}, // handled, but grayed by the rule for a record outside a tile set
      {g1, 20050, true},  {g1, 20052, true},  {g1, 20053, true},  {g1, 20058, true},
      {g1, 20055, true},  {g1, 20130, true},
      // Mirror runs on a plain group's menu no more than in the main menu:
      // the command state allows it for a repeat group only.
      {g1, 20057, false},
  };
  for (const auto& c : cases)
  {
    // The right click itself selects the image or the group, so the cases need no left click
    // before them.
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, Centre(c.on));
    ASSERT_TRUE(m_menu.count(c.id)) << c.id;
    EXPECT_EQ(m_menu[c.id].enabled, c.enabled) << c.id;
  }

}

TEST_F(PrintInterfaceViewInputTest, AutoScrollStepsAnEighthOfThePageAndStopsAtTheTop)
{
  RECT rc;
  m_view->GetClientRect(&rc);
  // The step comes from the same rule the view uses, for zoom 1 and the present page and canvas
  // heights. One step down followed by two up would end above the top, so the position must stop
  // at 0.
  const int step = JobAutoScrollStep(1.0, rc.bottom, Layout().m_nCanvasHeight);
  m_view->AutoScrollStep(FALSE);
  EXPECT_EQ(m_view->GetScrollPosition(true), step);
  m_view->AutoScrollStep(TRUE);
  m_view->AutoScrollStep(TRUE);
  EXPECT_EQ(m_view->GetScrollPosition(true), 0);
  ExpectFreshRedraw("scrolled");
}

TEST_F(PrintInterfaceViewInputTest, PageAndArrowKeysScrollByPagesAndLines)
{
  RECT rc;
  m_view->GetClientRect(&rc);
  QTest::keyClick(m_view, Qt::Key_PageDown);
  // Page and line steps are worked out for zoom 1. Up takes one line off the page just scrolled,
  // and Right moves the horizontal position by one line from 0.
  const int page = JobScrollPageStep(1.0, rc.bottom, Layout().m_nCanvasHeight);
  EXPECT_EQ(m_view->GetScrollPosition(true), page);
  QTest::keyClick(m_view, Qt::Key_Up);
  EXPECT_EQ(m_view->GetScrollPosition(true), page - JobScrollLineStep(1.0));
  QTest::keyClick(m_view, Qt::Key_Right);
  EXPECT_EQ(m_view->GetScrollPosition(false), JobScrollLineStep(1.0));
  ExpectFreshRedraw("keys");
}

} // namespace
