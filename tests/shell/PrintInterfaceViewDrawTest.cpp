// The print-job view offscreen: mappings and scrolling at a known zoom and
// scroll, and what a drawing of a known layout shows.
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Dc.h"
#include "design/ViewMapping.h"
#include "tests/shell/PrintViewFixture.h"

namespace {

using PrintInterfaceViewDrawTest = PrintViewFixture;

TEST_F(PrintInterfaceViewDrawTest, MappingsFollowZoomAndScroll)
{
  const struct
  {
    double zoom;
    double cx, cy;      // client
    double x, y;        // canvas
  } cases[] = {
    {1.0, 48, 20, 0, 0},
    {2.0, 58, 30, 5, 5},
    {-4.0, 148, 120, 400, 400},
  };
  for (const auto& c : cases)
  {
    m_view->SetZoom(c.zoom);
    JOBPOINT p;
    ASSERT_TRUE(m_view->ClientToCanvas(c.cx, c.cy, &p));
    if (c.zoom > 0)
    {
      EXPECT_DOUBLE_EQ(p.x, c.x) << c.zoom;
      EXPECT_DOUBLE_EQ(p.y, c.y) << c.zoom;
    }
    JOBPOINT back;
    ASSERT_TRUE(m_view->CanvasToClient(p.x, p.y, &back));
    EXPECT_NEAR(back.x, c.cx, 1e-9);
    EXPECT_NEAR(back.y, c.cy, 1e-9);
  }
}

// Positions run 0 .. extent - 1 whatever the page; a page down at the end
// stops at the last row.
TEST_F(PrintInterfaceViewDrawTest, ScrollBarsTakeCanvasPositions)
{
  CTiledImage* canvas = m_view->GetCanvas();
  ASSERT_TRUE(canvas);
  const int length = m_view->m_layout.m_nCanvasHeight;
  for (int i = 0; i < 1000 && m_view->GetScrollPosition(true) < length - 1; ++i)
    m_view->OnVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(m_view->GetScrollPosition(true), length - 1);
  m_view->OnVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(m_view->GetScrollPosition(true), length - 1);
  m_view->OnVScroll(SB_TOP, 0);
  EXPECT_EQ(m_view->GetScrollPosition(true), 0);
  m_view->OnHScroll(SB_RIGHT, 0);
  EXPECT_EQ(m_view->GetScrollPosition(false), canvas->m_nWidth - 1);
}

// An empty job: white canvas, the two media edges, the rulers.
TEST_F(PrintInterfaceViewDrawTest, EmptyJobShowsCanvasEdgesAndRulers)
{
  const QImage image = Draw();
  JOBPOINT right;
  m_view->CanvasToClient(m_view->CmToCanvas(m_view->m_layout.m_dMediaWidth), 0, &right);
  const int rx = static_cast<int>(std::lround(right.x));
  EXPECT_EQ(image.pixel(48, 200), qRgb(0, 0, 0));
  if (rx < image.width())
  {
    EXPECT_EQ(image.pixel(rx, 200), qRgb(0, 0, 0));
  }
  EXPECT_EQ(image.pixel(100, 200), qRgb(255, 255, 255));
  // The top ruler's baseline.
  EXPECT_EQ(image.pixel(100, 15), qRgb(0, 0, 0));
}

TEST_F(PrintInterfaceViewDrawTest, TheRulersUnitNameIsInTheProgramsLanguage)
{
  m_app->m_bShowRuler = TRUE;
  m_app->m_nUnits = (m_app->m_nUnits & ~0xF) | 2; // centimetres
  m_view->SetZoom(-16);                             // the media's right edge in view
  const auto topRuler = [this](int language) {
    SetStringLanguage(language);
    const QImage image = Draw();
    return image.copy(0, 0, image.width(), m_view->m_nRulerSize);
  };
  const QImage english = topRuler(LANGUAGE_ENGLISH);
  EXPECT_EQ(topRuler(LANGUAGE_ENGLISH), english);
  // The name is the only text that changes with the language.
  const QImage simplified = topRuler(LANGUAGE_CHINESE_SIMPLIFIED);
  const QImage traditional = topRuler(LANGUAGE_CHINESE_TRADITIONAL);
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_NE(simplified, english);
  EXPECT_NE(traditional, english);
  EXPECT_NE(traditional, simplified);
}

} // namespace
