// The image preview window: where an image is fitted, what the picture
// shows for each depth, and that the window owns its image. With
// ORVO_SHOT_DIR set, a picture of it.
#include "workbench/ImagePreviewWnd.h"

#include "tests/imaging/TileMemoryFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ImagePreviewFitTest, ImagesFitAndCentre)
{
  struct Case
  {
    int iw, ih, cw, ch;
    QRect fit;
  } cases[] = {
    {1000, 100, 200, 200, QRect(0, 90, 200, 20)}, // wider: as wide as the client, centred vertically
    {100, 1000, 200, 200, QRect(90, 0, 20, 200)},
    {400, 400, 200, 100, QRect(50, 0, 100, 100)},
    {300, 200, 150, 100, QRect(0, 0, 150, 100)},  // the same shape fills the client
    {10, 10, 200, 100, QRect(50, 0, 100, 100)},   // small images are enlarged
    {100000, 1, 200, 200, QRect(0, 99, 200, 1)},  // a thin image stays a line
    {0, 10, 200, 200, QRect()},
    {10, 10, 0, 200, QRect()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewFitRect(c.iw, c.ih, c.cw, c.ch), c.fit) << c.iw << "x" << c.ih << " in " << c.cw << "x" << c.ch;
}

using ImagePreviewWndTest = TileMemoryTest;

TEST_F(ImagePreviewWndTest, PictureShowsTheImageOnGrey)
{
  const QRgb grey = qRgb(188, 188, 188);
  EXPECT_EQ(RenderPreviewPicture(nullptr, 20, 10).pixel(5, 5), grey);

  auto* indexed = new CTiledImage;
  indexed->Create(1000, 100, 8, 5);
  indexed->m_pPalette[5] = RGBQUAD{0, 0, 255, 0}; // red
  auto* rgb = new CTiledImage;
  rgb->Create(1000, 100, 24, RGB(0, 128, 255));
  auto* bilevel = new CTiledImage;
  bilevel->Create(1000, 100, 1, 1);
  bilevel->m_pPalette[1] = RGBQUAD{0, 255, 0, 0}; // green
  struct Case
  {
    CTiledImage* image;
    QRgb inside;
  } cases[] = {{indexed, qRgb(255, 0, 0)}, {rgb, qRgb(0, 128, 255)}, {bilevel, qRgb(0, 255, 0)}};
  for (const Case& c : cases)
  {
    const QImage picture = RenderPreviewPicture(c.image, 200, 200);
    SCOPED_TRACE(testing::Message() << c.image->m_nBits << "-bit");
    for (QPoint inside : {QPoint(0, 90), QPoint(199, 109), QPoint(100, 100)})
      EXPECT_EQ(picture.pixel(inside), c.inside) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(100, 89), QPoint(100, 110), QPoint(0, 0), QPoint(199, 199)})
      EXPECT_EQ(picture.pixel(outside), grey) << outside.x() << "," << outside.y();
  }

  // The window deletes the image it holds.
  {
    CImagePreviewWnd wnd;
    wnd.m_pImage = indexed;
    wnd.resize(200, 200);
    const QImage shown = wnd.grab().toImage();
    EXPECT_EQ(shown.pixel(100, 100), qRgb(255, 0, 0));
    if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
    {
      EXPECT_TRUE(wnd.grab().save(QString::fromUtf8(dir) + "/image_preview.png"));
    }
  }
  delete rgb;
  delete bilevel;
}
