// What the tool view host draws itself: the drag frame of the seed colour
// picker, the tool cursors' pictures (written to $ORVO_SHOT_DIR when it is
// set, eight times enlarged) and the tools' primitives on a real view.
#include "platform/gui/Dc.h"
#include "design/DesignPaintHost.h"
#include "design/ToolViewHost.h"
#include "tests/shell/DesignFixture.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The image's pixels as rows of '#' (changed from white) and '.'.
std::vector<std::string> Changed(const QImage& image)
{
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y)
  {
    std::string row;
    for (int x = 0; x < image.width(); ++x)
      row += image.pixel(x, y) == qRgb(255, 255, 255) ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

QImage White(int w, int h)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

TEST(ToolViewHostTest, DragFrameLiesInsideTheRectangleInTheHalftoneAndComesOffAgain)
{
  QImage image = White(8, 6);
  CDC dc(&image);
  const RECT box = {1, 1, 6, 5};
  DrawDragFrame(dc, &box, nullptr);
  // The right edge is column 5 and the bottom row 4; every other pixel.
  EXPECT_EQ(Changed(image), (std::vector<std::string>{"........", //
                                                       ".#.#.#..", //
                                                       "........", //
                                                       ".#...#..", //
                                                       "..#.#...", //
                                                       "........"}));
  DrawDragFrame(dc, nullptr, &box);
  EXPECT_EQ(Changed(image), std::vector<std::string>(6, "........"));
  // An empty rectangle (the press) shows nothing.
  const RECT press = {3, 3, 3, 3};
  DrawDragFrame(dc, &press, nullptr);
  EXPECT_EQ(Changed(image), std::vector<std::string>(6, "........"));
}

TEST(ToolViewHostTest, DragFrameReplacesTheLastOneAsRemovingAndDrawingDo)
{
  const RECT last = {0, 0, 5, 4}, next = {0, 0, 7, 6};
  QImage once = White(8, 7), twice = White(8, 7);
  CDC a(&once), b(&twice);
  DrawDragFrame(a, &last, nullptr);
  DrawDragFrame(a, &next, &last);
  DrawDragFrame(b, &next, nullptr);
  EXPECT_EQ(Changed(once), Changed(twice));
}

TEST(ToolViewHostTest, ToolCursorsHaveTheirOwnPicturesAndHotSpots)
{
  const struct
  {
    int id;
    QPoint hot;
  } cursors[] = {{TOOL_CURSOR_PICK, {1, 30}}, {205, {12, 12}}, {216, {12, 12}}, {217, {12, 12}},
                 {219, {12, 12}},             {218, {15, 15}}, {213, {4, 4}},   {214, {4, 4}},
                 {215, {4, 4}},               {221, {4, 4}},   {206, {15, 15}}, {222, {15, 15}},
                 {134, {12, 12}}};
  std::vector<QImage> pictures;
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  for (const auto& c : cursors)
  {
    SCOPED_TRACE(c.id);
    const QCursor cursor = ToolCursor(c.id);
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), c.hot);
    const QImage picture = cursor.pixmap().toImage();
    for (const QImage& other : pictures)
      EXPECT_NE(picture, other); // each mode looks different
    pictures.push_back(picture);
    // Something is drawn near the hot spot.
    int near = 0;
    for (int y = c.hot.y() - 3; y <= c.hot.y() + 3; ++y)
      for (int x = c.hot.x() - 3; x <= c.hot.x() + 3; ++x)
        near += picture.valid(x, y) && qAlpha(picture.pixel(x, y)) != 0;
    EXPECT_GT(near, 0);
    if (dir)
      picture.scaled(picture.size() * 8).save(QString("%1/cursor%2.png").arg(dir).arg(c.id));
  }
  EXPECT_EQ(ToolCursor(999).shape(), Qt::CrossCursor); // the brushes' own ids keep the cross
}

class ToolViewHostViewTest : public DesignFixture
{
protected:
  // The design view of a 24-bit pattern, shown; its drawing surface holds
  // what the screen shows.
  COstrelView* ShowPattern()
  {
    if (!Start())
      return nullptr;
    return OpenShown(WritePattern("host.bmp", 24, 3, 60, 50), 600, 550);
  }
  static QImage Screen(COstrelView* view) { return view->GetDrawingSurface()->copy(); }
  // Draws on a view DC of the host in raster operation rop, pen colour 0xFF.
  static void OnDC(COstrelView* view, int rop, const std::function<void(CPaintHost&, CDC*)>& draw)
  {
    CPaintHost& host = DesignPaintHost();
    CDC* dc = host.GetViewDC(view, rop, RGB(255, 0, 0));
    ASSERT_NE(dc, nullptr);
    draw(host, dc);
    host.ReleaseViewDC(view, dc);
  }
};

// Every primitive in XOR changes the screen and drawing it again gives back
// the screen as it was, pixel for pixel.
TEST_F(ToolViewHostViewTest, XorPrimitivesDrawnTwiceLeaveTheScreenAsItWas)
{
  COstrelView* view = ShowPattern();
  ASSERT_NE(view, nullptr);
  static const BYTE block24[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const BYTE block8[] = {10, 200, 30, 0, 40, 50, 255, 0};
  const POINT tri[] = {{30, 30}, {50, 34}, {36, 48}};
  const struct
  {
    const char* what;
    std::function<void(CPaintHost&, CDC*)> draw;
  } cases[] = {
      {"filled rect", [](CPaintHost& h, CDC* dc) { h.SelectDCBrush(dc, RGB(0, 255, 0)); h.DrawDCRect(dc, 5, 5, 25, 20); }},
      {"dotted rect", [](CPaintHost& h, CDC* dc) {
         h.SelectDCPen(dc, DC_PEN_DOT, 1, 0);
         h.SelectDCBrush(dc, 0xC0C0C0);
         h.DrawDCRect(dc, 25, 20, 5, 5);
       }},
      {"wide ellipse", [](CPaintHost& h, CDC* dc) { h.SelectDCPen(dc, DC_PEN_SOLID, 3, RGB(0, 0, 255)); h.DrawDCEllipse(dc, 4, 4, 30, 22); }},
      {"dashed ellipse", [](CPaintHost& h, CDC* dc) {
         h.SelectDCPen(dc, DC_PEN_DASH, 1, 0);
         h.SelectDCBrush(dc, 0xC0C0C0);
         h.DrawDCEllipse(dc, 10, 10, 19, 19);
       }},
      {"polygon", [&](CPaintHost& h, CDC* dc) { h.SelectDCBrush(dc, RGB(0, 0, 255)); h.DrawDCPolygon(dc, tri, 3); }},
      {"24-bit block", [](CPaintHost& h, CDC* dc) { h.DrawDCBitmap(dc, 40, 5, 3, 2, 24, block24, nullptr); }},
      {"8-bit block", [](CPaintHost& h, CDC* dc) { h.DrawDCBitmap(dc, 40, 5, 3, 2, 8, block8, nullptr); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const QImage before = Screen(view);
    OnDC(view, R2_XORPEN, c.draw);
    EXPECT_NE(Screen(view), before);
    OnDC(view, R2_XORPEN, c.draw);
    EXPECT_EQ(Screen(view), before);
  }
}

// Opaque primitives: the pen on the rectangle's edge, the brush inside, a
// hollow brush keeps the inside, a dotted pen leaves every other edge pixel,
// text in the pen's colour, blocks as their pixels say.
TEST_F(ToolViewHostViewTest, OpaquePrimitivesShowPenBrushTextAndPixels)
{
  COstrelView* view = ShowPattern();
  ASSERT_NE(view, nullptr);
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
  QImage before = Screen(view);
  OnDC(view, R2_COPYPEN, [](CPaintHost& h, CDC* dc) {
    h.SelectDCBrush(dc, RGB(0, 255, 0));
    h.DrawDCRect(dc, 10, 10, 20, 18);
  });
  QImage after = Screen(view);
  for (const QPoint& p : {QPoint(10, 10), QPoint(19, 10), QPoint(19, 17), QPoint(10, 17), QPoint(15, 10)})
    EXPECT_EQ(after.pixel(p), red) << p.x() << "," << p.y();
  for (const QPoint& p : {QPoint(11, 11), QPoint(18, 16), QPoint(15, 14)})
    EXPECT_EQ(after.pixel(p), green) << p.x() << "," << p.y();
  for (const QPoint& p : {QPoint(20, 10), QPoint(10, 18), QPoint(9, 9)})
    EXPECT_EQ(after.pixel(p), before.pixel(p)) << p.x() << "," << p.y();

  before = after;
  OnDC(view, R2_COPYPEN, [](CPaintHost& h, CDC* dc) {
    h.SelectDCPen(dc, DC_PEN_DOT, 1, RGB(255, 0, 0));
    h.SelectDCBrush(dc, DC_HOLLOW_BRUSH);
    h.DrawDCRect(dc, 30, 10, 40, 18);
  });
  after = Screen(view);
  int red_edge = 0, kept_edge = 0;
  for (int x = 30; x < 40; ++x)
  {
    red_edge += after.pixel(x, 10) == red;
    kept_edge += after.pixel(x, 10) == before.pixel(x, 10);
  }
  EXPECT_GT(red_edge, 2);
  EXPECT_GT(kept_edge, 2) << "a dotted edge leaves gaps";
  for (int y = 11; y < 17; ++y)
    for (int x = 31; x < 39; ++x)
      ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y << ": a hollow brush fills nothing";

  before = after;
  OnDC(view, R2_COPYPEN, [](CPaintHost& h, CDC* dc) { h.DrawDCText(dc, 5, 25, "12.5 cm"); });
  after = Screen(view);
  int inked = 0, changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y))
      {
        ++changed;
        inked += after.pixel(x, y) == red;
        EXPECT_TRUE(x >= 5 && y >= 25 && y < 25 + 30) << x << "," << y;
      }
  EXPECT_GT(inked, 5);

  static const BYTE block24[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  static const BYTE block8[] = {10, 200, 30, 0, 40, 50, 255, 0};
  OnDC(view, R2_COPYPEN, [](CPaintHost& h, CDC* dc) {
    h.DrawDCBitmap(dc, 45, 30, 3, 2, 24, block24, nullptr);
    h.DrawDCBitmap(dc, 45, 35, 3, 2, 8, block8, nullptr);
  });
  after = Screen(view);
  EXPECT_EQ(after.pixel(45, 30), red);
  EXPECT_EQ(after.pixel(46, 30), green);
  EXPECT_EQ(after.pixel(47, 30), qRgb(0, 0, 255));
  EXPECT_EQ(after.pixel(45, 31), qRgb(3, 2, 1)); // B, G, R in the row's order
  EXPECT_EQ(after.pixel(46, 35), qRgb(200, 200, 200));
  EXPECT_EQ(after.pixel(47, 36), qRgb(255, 255, 255));
}

// The clip box of a paint on the view's surface, as the tools see it: the
// surface lies under the scroll bars too, and a full repaint must still give
// the client rectangle, or a tool that turns partial repaints into full ones
// would repaint for ever.
TEST_F(ToolViewHostViewTest, ClipBoxOfAPaintIsCutToTheClientArea)
{
  COstrelView* view = ShowPattern();
  ASSERT_NE(view, nullptr);
  CPaintHost& host = DesignPaintHost();
  RECT client;
  view->GetClientRect(&client);
  QImage* surface = view->GetDrawingSurface();
  ASSERT_GT(surface->width(), client.right);
  const struct
  {
    const char* what;
    RECT clip; // right 0: no clip but the surface
    RECT expected;
  } cases[] = {
    {"whole surface", {0, 0, 0, 0}, client},
    {"part of the client area", {10, 20, 60, 80}, {10, 20, 60, 80}},
    {"reaching under the scroll bar", {10, 20, surface->width(), surface->height()}, {10, 20, client.right, client.bottom}},
    {"only the scroll bar", {client.right, 0, surface->width(), 40}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    CDC dc(surface);
    if (c.clip.right)
      dc.IntersectClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    RECT box{-1, -1, -1, -1};
    ASSERT_TRUE(host.GetDCClipBox(&dc, &box));
    EXPECT_TRUE(box.left == c.expected.left && box.top == c.expected.top && box.right == c.expected.right &&
                box.bottom == c.expected.bottom)
      << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  }
  QImage other = White(8, 8);
  CDC stray(&other);
  RECT box;
  EXPECT_FALSE(host.GetDCClipBox(&stray, &box));
  EXPECT_FALSE(host.GetDCClipBox(nullptr, &box));
}

} // namespace
