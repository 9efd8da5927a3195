// The Navigator panel of the main frame, offscreen: its size follows the
// layer's preview plus the button strip, a drag scrolls the view (the
// bottom-right corner to W (w - 1) / w, never past the layer), the strip
// does not scroll, the view frame is a cross when the layer repeats, "+"
// and "-" zoom the view, the buttons reach the view, and without a
// document the panel is plain grey.
#include "adjust/gui/NavigatorDlg.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// The keys the view hands to the current tool.
class CKeyTool : public CPaintTool
{
public:
  explicit CKeyTool(std::vector<UINT>* keys) : m_keys(keys) {}
  void OnKeyDown(UINT key, UINT, UINT) override { m_keys->push_back(key); }
  std::vector<UINT>* m_keys;
};

class NavigatorDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
  CNavigatorDlg& Nav() { return Frame()->m_dlgNavigator; }
  COstrelView* Shown(int w, int h)
  {
    COstrelDoc* doc = NewDesign(8, w, h);
    Frame()->resize(700, 500);
    Frame()->show();
    QApplication::processEvents();
    Nav().show();
    Nav().FitToImage(doc->GetActiveLayer());
    QApplication::processEvents();
    return doc->GetFirstDesignView();
  }
};

TEST_F(NavigatorDlgTest, ArithmeticOfTheFrameAndTheScrollPosition)
{
  // The bottom-right corner of a 240 x 120 preview of a 3000 x 1500 layer.
  const RECT area = {0, 0, 240, 120};
  POINT p = NavigatorScrollPosition({500, 500}, area, 3000, 1500);
  EXPECT_EQ(p.x, 2988); // 3000 x 239 / 240 = 2987.5, rounded
  EXPECT_EQ(p.y, 1488); // 1500 x 119 / 120 = 1487.5
  p = NavigatorScrollPosition({-9, 60}, area, 3000, 1500);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 750);

  NAVIGATORFRAME f = NavigatorFrame(3000, 1500, 240, 120, {-50, 300}, {4000, 900}, {0, 0}, FALSE);
  EXPECT_FALSE(f.bCross);
  EXPECT_EQ(f.rc.left, 0);
  EXPECT_EQ(f.rc.top, 24);
  EXPECT_EQ(f.rc.right, 239);
  EXPECT_EQ(f.rc.bottom, 72);
  // With the repeat on, the centre is wrapped into the preview.
  f = NavigatorFrame(3000, 1500, 240, 120, {0, 0}, {0, 0}, {3100, -100}, TRUE);
  EXPECT_TRUE(f.bCross);
  EXPECT_EQ(f.xc, 8);   // 248 mod 240
  EXPECT_EQ(f.yc, 112); // -8 wrapped
}

TEST_F(NavigatorDlgTest, PanelSizeDragsKeysAndButtons)
{
  // Without a document: light grey.
  Nav().show();
  QApplication::processEvents();
  EXPECT_EQ(Nav().grab().toImage().pixelColor(5, 5), QColor(192, 192, 192));

  COstrelView* view = Shown(3000, 1500);
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  ASSERT_EQ(layer->m_pPreview->width, 240);
  EXPECT_EQ(Nav().width(), 240);
  EXPECT_EQ(Nav().height(), 120 + NAVIGATOR_STRIP);
  for (QPushButton* b : Nav().m_apButton)
    EXPECT_EQ(b->y(), Nav().height() - NAVIGATOR_STRIP);
  if (PictureFolder() != nullptr)
    Nav().grab().save(PicturePath("navigator172"));

  // A press in the strip scrolls nothing.
  const VIEWGEOMETRY before = view->GetGeometry();
  QTest::mousePress(&Nav(), Qt::LeftButton, {}, QPoint(200, 130));
  QTest::mouseRelease(&Nav(), Qt::LeftButton, {}, QPoint(200, 130));
  EXPECT_EQ(view->GetGeometry().hpos, before.hpos);
  EXPECT_EQ(view->GetGeometry().vpos, before.vpos);
  // A drag to the middle puts the view's position there, scrolled as far as
  // the view allows.
  QTest::mousePress(&Nav(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(&Nav(), QPoint(120, 60));
  QTest::mouseRelease(&Nav(), Qt::LeftButton, {}, QPoint(120, 60));
  const VIEWGEOMETRY after = view->GetGeometry();
  EXPECT_NE(after.hpos, before.hpos);
  EXPECT_LE(after.hpos, 1500);
  EXPECT_LE(after.vpos, 750);

  const int zoom = view->m_nZoom;
  QTest::keyClick(&Nav(), '+');
  EXPECT_NE(view->m_nZoom, zoom) << "+ zooms in";
  QTest::keyClick(&Nav(), '-');
  EXPECT_EQ(view->m_nZoom, zoom) << "- zooms out again";
  Nav().m_apButton[1]->click();
  EXPECT_NE(view->m_nZoom, zoom);
  Nav().m_apButton[0]->click();
  EXPECT_EQ(view->m_nZoom, zoom);

  // " Space" and "Esc" reach the current tool as those keys; other
  // characters typed on the panel reach the view as if typed there.
  std::vector<UINT> keys;
  g_paintContext.m_pTool = new CKeyTool(&keys);
  Nav().m_apButton[2]->click();
  Nav().m_apButton[3]->click();
  QTest::keyClick(&Nav(), 'x');
  EXPECT_EQ(keys, (std::vector<UINT>{0x20, 0x1B, 'X'}));
}

TEST_F(NavigatorDlgTest, ViewFrameIsARectangleOrAWrappedCross)
{
  COstrelView* view = Shown(3000, 1500);
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  view->SetScrollPositions(0, 0);
  // The frame's corner at the preview's origin: black over the red of the
  // wider pen beside it.
  QImage shown = Nav().grab().toImage();
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(255, 0, 0));
  // With the repeat on, a red cross through the view's centre.
  layer->m_bRepeat = TRUE;
  RECT client{0, 0, 0, 0};
  view->GetClientRect(&client);
  POINT c{0, 0};
  view->ClientToImage(client.right / 2, client.bottom / 2, &c, layer);
  const NAVIGATORFRAME f = NavigatorFrame(3000, 1500, 240, 120, {0, 0}, {0, 0}, c, TRUE);
  shown = Nav().grab().toImage();
  EXPECT_EQ(shown.pixelColor(f.xc, 3), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(3, f.yc), QColor(255, 0, 0));
  EXPECT_NE(shown.pixelColor(0, 0), QColor(0, 0, 0)) << "no rectangle while the layer repeats";
}

TEST_F(NavigatorDlgTest, ClicksMapWithTheNarrowPreviewNotTheWiderPanel)
{
  // A tall layer has a preview narrower than the button strip: the panel is
  // wider than the picture, and clicks must still map with the picture.
  COstrelView* view = Shown(1000, 10000);
  ASSERT_NE(view, nullptr);
  const IMAGEPREVIEW& preview = *view->GetActiveLayer()->m_pPreview;
  ASSERT_LT(preview.width, Nav().width());
  view->SetScrollPositions(0, 0);
  QTest::mouseClick(&Nav(), Qt::LeftButton, {}, QPoint(preview.width - 1, 0));
  EXPECT_NEAR(view->GetGeometry().hpos, 1000 * (preview.width - 1) / preview.width, 1);
  // Beside the picture there is nothing to pick.
  view->SetScrollPositions(0, 0);
  QTest::mouseClick(&Nav(), Qt::LeftButton, {}, QPoint(preview.width + 10, 5));
  EXPECT_EQ(view->GetGeometry().hpos, 0);
  EXPECT_EQ(view->GetGeometry().vpos, 0);
}

} // namespace

// The panel follows the active layer without a zoom: a turn that puts a
// layer of other sides in its place, another layer made active, and a
// command that changes the pixels in place (the panel repaints).
TEST_F(NavigatorDlgTest, FollowsTheActiveLayerItsSizeAndItsPixels)
{
  COstrelView* view = Shown(3000, 1500);
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  auto fits = [&](const char* what) {
    const IMAGEPREVIEW* p = doc->GetActiveLayer()->m_pPreview.get();
    ASSERT_NE(p, nullptr) << what;
    EXPECT_EQ(Nav().height(), p->height + NAVIGATOR_STRIP) << what;
    EXPECT_EQ(Nav().width(), std::max(p->width, 144)) << what;
  };
  ASSERT_EQ(Nav().height(), 120 + NAVIGATOR_STRIP);

  ASSERT_TRUE(Frame()->SendCommand(20037)); // turn 90 degrees
  QApplication::processEvents();
  ASSERT_EQ(doc->GetActiveLayer()->m_nHeight, 3000);
  fits("after the turn");
  if (PictureFolder() != nullptr)
  {
    const char* languages[] = {"en", "zh_CN", "zh_TW"};
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
    {
      SetStringLanguage(language);
      Frame()->OnIdleUpdateCmdUI();
      QApplication::processEvents();
      Nav().grab().save(PicturePath(QStringLiteral("navigator_turned_%1").arg(languages[language])));
    }
    SetStringLanguage(LANGUAGE_ENGLISH);
  }

  doc->AddLayer(Pattern(400, 20, 8, 1).release(), TRUE);
  QApplication::processEvents();
  fits("a wide layer made active");
  doc->SetActiveLayer(0, TRUE);
  QApplication::processEvents();
  fits("the turned layer active again");

  struct PaintCounter : QObject
  {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
      n += e->type() == QEvent::Paint;
      return false;
    }
  } paints;
  Nav().installEventFilter(&paints);
  QApplication::processEvents();
  paints.n = 0;
  ASSERT_TRUE(Frame()->SendCommand(32921)); // invert the layer
  QApplication::processEvents();
  EXPECT_GE(paints.n, 1);
  Nav().removeEventFilter(&paints);
}
