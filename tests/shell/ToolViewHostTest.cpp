// What the tool view host draws itself: the drag frame of the seed colour
// picker and the tool cursors' pictures (written to $ORVO_SHOT_DIR when it
// is set, eight times enlarged).
#include "platform/gui/Dc.h"
#include "shell/ToolViewHost.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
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
                 {215, {4, 4}},               {221, {4, 4}}};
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

} // namespace
