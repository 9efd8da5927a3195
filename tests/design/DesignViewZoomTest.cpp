// Zoom, scroll positions and the mouse wheel of the design view in the
// running program. With ORVO_SHOT_DIR set, a zoomed-out large design is
// saved as a picture.
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QWheelEvent>

namespace {

class DesignViewZoomTest : public DesignFixture
{
protected:
  COstrelView* OpenView(const std::string& path) { return OpenShown(path, 800, 600); }

  static void Wheel(COstrelView* view, QPoint angle)
  {
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
  }
};

} // namespace

// One notch of the wheel scrolls a page step of the scroll bar (a quarter of
// a design up to three client spans, else 3/4 of the span), at every zoom;
// the finer turns of a touch pad scroll in proportion, at least a line.
TEST_F(DesignViewZoomTest, AWheelNotchScrollsAPageStep)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("big.bmp", 8, 1, 3000, 2000));
  ASSERT_NE(view, nullptr);
  for (int zoom : {1, 2, -2, -8})
  {
    SCOPED_TRACE(zoom);
    view->SetZoom(zoom);
    view->SetScrollPositions(1500, 1000);
    const VIEWGEOMETRY g = view->GetGeometry();
    const int vpage = ScrollPageStep(2000, ViewSpan(zoom, g.cy)), hpage = ScrollPageStep(3000, ViewSpan(zoom, g.cx));
    Wheel(view, QPoint(0, -120)); // towards the user: down
    EXPECT_EQ(view->GetGeometry().vpos, 1000 + vpage);
    Wheel(view, QPoint(0, 240));
    EXPECT_EQ(view->GetGeometry().vpos, 1000 - vpage);
    Wheel(view, QPoint(-120, 0));
    EXPECT_EQ(view->GetGeometry().hpos, 1500 + hpage);
    EXPECT_EQ(view->GetGeometry().vpos, 1000 - vpage);
  }
  EXPECT_EQ(WheelScrollStep(1, 2000, 400, 12), 30); // 300 a notch
  EXPECT_EQ(WheelScrollStep(-4, 2000, 1600, 1), 4); // at least a line of 1:4
  // The ends hold, as the scroll bar's do.
  view->SetZoom(1);
  view->SetScrollPositions(1500, 1990);
  Wheel(view, QPoint(0, -120 * 5));
  EXPECT_EQ(view->GetGeometry().vpos, 1999);
}

// Zoom keeps the scroll positions (the pixel at the centre of the window),
// so the picture zooms about the window's centre; the positions stay within
// the design. A design opened smaller than the window is centred, a larger
// one shows its top-left corner.
TEST_F(DesignViewZoomTest, ZoomKeepsTheCentrePixelWithinTheDesign)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("big.bmp", 8, 1, 3000, 2000));
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  POINT corner;
  view->ImageToClient(0, 0, &corner, layer);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
  const VIEWGEOMETRY opened = view->GetGeometry();
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Frame()->SendCommand(32777));
  EXPECT_EQ(view->m_nZoom, -16);
  EXPECT_EQ(view->GetGeometry().hpos, opened.hpos);
  EXPECT_EQ(view->GetGeometry().vpos, opened.vpos);
  if (PictureFolder())
    view->grab().save(QString::fromUtf8(PictureFolder()) + "/zoomed_out_design.png");
  // Ctrl+End and Ctrl+PageDown put the last pixel at the centre; zooming in
  // from there keeps it.
  view->OnJumpCommand(32779);
  view->OnJumpCommand(32782);
  EXPECT_TRUE(Frame()->SendCommand(32811));
  EXPECT_EQ(view->GetGeometry().hpos, 2999);
  EXPECT_EQ(view->GetGeometry().vpos, 1999);

  COstrelView* small = OpenView(WritePattern("small.bmp", 8, 1, 60, 40));
  ASSERT_NE(small, nullptr);
  const VIEWGEOMETRY g = small->GetGeometry();
  POINT centre;
  small->ImageToClient(30, 20, &centre, small->GetActiveLayer());
  EXPECT_EQ(centre.x, g.cx / 2);
  EXPECT_EQ(centre.y, g.cy / 2);
}
