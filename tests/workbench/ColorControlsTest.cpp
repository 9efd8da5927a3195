// The colour controls (swatch, spectrum, value slider): geometry and value
// arithmetic as plain functions and the controls' messages to their owner.
#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/TiledImage.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "workbench/ColorControls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The four edges are compared one by one; a mismatch shows only as false, so the callers add the
// client size to the failure message.
bool SameRect(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ColorControlsTest, SwatchGeometryFollowsTheClientSize)
{
  struct Case
  {
    int w, h;
    RECT fore, back, swap;
    POINT arrow;
    int foreBaseline, backBaseline;
  };
  // In each row the background square ends at the client's right and bottom edges and overlaps the
  // foreground square, and the arrow starts 3 right of and 2 below the swap corner's top left: for
  // 48 x 45 that is 28 + 3 = 31 and 0 + 2 = 2.
  const Case cases[] = {
    {48, 45, {0, 0, 30, 27}, {16, 16, 48, 45}, {28, 0, 48, 18}, {31, 2}, 18, 40},
    {55, 44, {0, 0, 35, 26}, {18, 16, 55, 44}, {33, 0, 55, 17}, {36, 2}, 17, 39},
    {11, 11, {0, 0, 7, 6}, {3, 4, 11, 11}, {6, 0, 11, 4}, {9, 2}, 4, 10},
  };
  for (const Case& c : cases)
  {
    const SWATCHLAYOUT l = GetSwatchLayout(c.w, c.h);
    EXPECT_TRUE(SameRect(l.rcFore, c.fore)) << c.w << "x" << c.h;
    EXPECT_TRUE(SameRect(l.rcBack, c.back)) << c.w << "x" << c.h;
    EXPECT_TRUE(SameRect(l.rcSwap, c.swap)) << c.w << "x" << c.h;
    EXPECT_EQ(l.ptArrow.x, c.arrow.x);
    EXPECT_EQ(l.ptArrow.y, c.arrow.y);
    EXPECT_EQ(l.nForeBaseline, c.foreBaseline);
    EXPECT_EQ(l.nBackBaseline, c.backBaseline);
  }
}

TEST(ColorControlsTest, SwatchClicksTestForegroundBackgroundThenTheShrunkSwapCorner)
{
  // 48 x 45: foreground click area (0,0)-(32,30), background (16,15)-(48,45),
  // swap corner (28,0)-(48,18), for single clicks (30,2)-(46,16).
  struct Case
  {
    POINT pt;
    SwatchHit single;
    BOOL inCorner;
  };
  // Points in overlapping areas fix the order of the tests: (30,5) is in the foreground area and
  // the shrunk corner and counts as foreground, (40,15) is in the background area and the shrunk
  // corner and counts as background. Right and bottom edges are exclusive, so (31,29) is
  // foreground but (32,29) background. (46,5) and (40,1) lie in the whole corner but outside the
  // shrunk one.
  const Case cases[] = {
    {{0, 0}, SWATCH_FORE, FALSE},    {{31, 29}, SWATCH_FORE, FALSE},   {{30, 5}, SWATCH_FORE, TRUE},
    {{32, 29}, SWATCH_BACK, FALSE},  {{47, 44}, SWATCH_BACK, FALSE},   {{40, 15}, SWATCH_BACK, TRUE},
    {{40, 5}, SWATCH_SWAP, TRUE},    {{45, 2}, SWATCH_SWAP, TRUE},     {{46, 5}, SWATCH_NOTHING, TRUE},
    {{40, 1}, SWATCH_NOTHING, TRUE}, {{5, 40}, SWATCH_NOTHING, FALSE}, {{48, 5}, SWATCH_NOTHING, FALSE},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(SwatchHitTest(48, 45, c.pt), c.single) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(SwatchInSwapCorner(48, 45, c.pt), c.inCorner) << c.pt.x << "," << c.pt.y;
  }
}

TEST(ColorControlsTest, SwatchTextTurnsBlackAboveLuminance127AndIndicesHideOnTrueColour)
{
  // The luminance of a grey equals its channel value, so 127 and 128 sit on either side of the
  // limit.
  EXPECT_TRUE(SwatchTextIsBlack(RGB(128, 128, 128)));
  EXPECT_FALSE(SwatchTextIsBlack(RGB(127, 127, 127)));
  EXPECT_FALSE(SwatchTextIsBlack(RGB(255, 0, 0)));  // 77
  EXPECT_TRUE(SwatchTextIsBlack(RGB(0, 255, 0)));   // 150
  EXPECT_TRUE(SwatchTextIsBlack(RGB(255, 255, 0))); // 227

  // The images get a depth but no pixels, as only the depth matters here. Having no image counts
  // like 24 bits: -1 means there is no index to show.
  CTiledImage rgb, indexed;
  rgb.m_nBits = 24;
  indexed.m_nBits = 8;
  EXPECT_EQ(SwatchShownIndex(17, nullptr), -1);
  EXPECT_EQ(SwatchShownIndex(17, &rgb), -1);
  EXPECT_EQ(SwatchShownIndex(17, &indexed), 17);
}

TEST(ColorControlsTest, TheSpectrumRunsFromBlackThroughTheHueToNearlyWhite)
{
  // 306 divides evenly by 3 and by 17, so the pure hues fall on whole columns 0, 102 and 204, and
  // each step of the loop below is exactly 17 x 360 / 306 = 20 degrees.
  const int w = 306, h = 21;
  EXPECT_EQ(SpectrumColorAt(0, 0, w, h), RGB(0, 0, 0));
  EXPECT_EQ(SpectrumColorAt(0, h / 2, w, h), RGB(255, 0, 0));
  EXPECT_EQ(SpectrumColorAt(w / 3, h / 2, w, h), RGB(0, 255, 0));
  EXPECT_EQ(SpectrumColorAt(2 * w / 3, h / 2, w, h), RGB(0, 0, 255));
  // Row 9 of 21: brightness trunc(9 x 256 / 21 x 2) = 219; the last row
  // saturation trunc(255 - 10 x 256 / 21 x 2) = 11.
  int hsv[3];
  RgbToHsv(ColorRefToStored(SpectrumColorAt(0, 9, w, h)), hsv);
  EXPECT_EQ(hsv[2], 219);
  RgbToHsv(ColorRefToStored(SpectrumColorAt(0, h - 1, w, h)), hsv);
  EXPECT_EQ(hsv[2], 255);
  EXPECT_NEAR(hsv[1], 11, 1);
  // The hue grows with the column across the whole field.
  int lastHue = -1;
  // The last column visited is 289, hue 340, so the hue does not wrap to 0 and can be checked as
  // never falling. The tolerance of 1 allows for rounding in the 8-bit channels.
  for (int x = 0; x < w; x += 17)
  {
    RgbToHsv(ColorRefToStored(SpectrumColorAt(x, h / 2, w, h)), hsv);
    EXPECT_GE(hsv[0], lastHue) << x;
    EXPECT_NEAR(hsv[0], x * 360 / w, 1) << x;
    lastHue = hsv[0];
  }
  // A field without width or height gives 0, black, instead of a division by zero.
  EXPECT_EQ(SpectrumColorAt(3, 3, 0, 0), 0u);
}

TEST(ColorControlsTest, ASliderReportsItsLimitsAtAndBeyondItsEdges)
{
  struct Case
  {
    int x, width, min, max, expected;
  };
  // Inside the width the value is min + x * (max - min) / width, cut to a whole number: 95 of 190
  // over 0 to 255 is 127.5, so 127. Beyond the edges the limits hold, and a width of 0 gives the
  // minimum.
  const Case cases[] = {
    {0, 190, 0, 255, 0},     {190, 190, 0, 255, 255}, {500, 190, 0, 255, 255}, {-40, 190, 0, 255, 0},
    {95, 190, 0, 255, 127},  {95, 190, 0, 359, 179},  {189, 190, 0, 359, 357}, {50, 100, 10, 20, 15},
    {-1, 100, -50, 50, -50}, {7, 0, 3, 9, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SliderValueAt(c.x, c.width, c.min, c.max), c.expected) << c.x << " of " << c.width;
}

// An owner that records what its controls tell it.
class COwner : public QWidget, public CColorControlOwner
{
public:
  void OnSwatchSideChanged(BOOL bFore) override { log.push_back("side " + std::to_string(bFore)); }
  void OnValueSliderChanged(int value, UINT nID) override
  {
    log.push_back("slider " + std::to_string(value) + " " + std::to_string(nID));
  }
  void OnColorPicked(COLORREF colour, int index) override
  {
    log.push_back("pick " + std::to_string(colour) + " " + std::to_string(index));
  }
  // All three kinds of message go into one list in order of arrival, so a test can check their
  // sequence and also that nothing was sent.
  std::vector<std::string> log;
};

// The controls work on the colours in AppState(), which outlives each test, so SetUp saves them
// before setting known, differing values and TearDown puts them back.
class ColorControlsWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAppState& app = AppState();
    // The braces fill Saved by position, so this order must match its fields: both colours, then
    // both indices.
    m_saved = {app.m_crForeColor, app.m_crBackColor, app.m_nForeIndex, app.m_nBackIndex};
    app.m_crForeColor = RGB(10, 20, 30);
    app.m_crBackColor = RGB(200, 210, 220);
    app.m_nForeIndex = 3;
    app.m_nBackIndex = 250;
    m_owner.resize(300, 100);
    m_owner.show();
  }
  void TearDown() override
  {
    CAppState& app = AppState();
    app.m_crForeColor = m_saved.fore;
    app.m_crBackColor = m_saved.back;
    app.m_nForeIndex = m_saved.foreIndex;
    app.m_nBackIndex = m_saved.backIndex;
    // The program's own card dialog comes back for the tests after this one.
    if (m_programCard)
      SetColorCardDialog(std::move(m_programCard));
  }
  struct Saved
  {
    COLORREF fore, back;
    int foreIndex, backIndex;
  } m_saved{};
  COwner m_owner;
  // Takes the dialog that SetColorCardDialog hands back; it stays empty in tests that install
  // none, and TearDown then changes nothing.
  ColorCardDialog m_programCard; // while a test answers the card dialog itself
};

TEST_F(ColorControlsWidgetTest, SwatchSquaresTellTheOwnerAndTheCornerSwapsColoursAndIndicesSilently)
{
  CColorSwatch swatch;
  ASSERT_TRUE(swatch.Create(QRect(5, 5, 48, 45), &m_owner, 1025));
  EXPECT_EQ(swatch.GetDlgCtrlID(), 1025u);
  QTest::mouseClick(&swatch, Qt::LeftButton, {}, QPoint(40, 30));
  EXPECT_FALSE(swatch.m_bForeActive);
  QTest::mouseClick(&swatch, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(swatch.m_bForeActive);
  EXPECT_EQ(m_owner.log, (std::vector<std::string>{"side 0", "side 1"}));

  m_owner.log.clear();
  // (40,6) is in the shrunk swap corner and outside both click areas, so the click swaps and
  // leaves the active side as it was.
  QTest::mouseClick(&swatch, Qt::LeftButton, {}, QPoint(40, 6));
  CAppState& app = AppState();
  EXPECT_EQ(app.m_crForeColor, RGB(200, 210, 220));
  EXPECT_EQ(app.m_crBackColor, RGB(10, 20, 30));
  EXPECT_EQ(app.m_nForeIndex, 250);
  EXPECT_EQ(app.m_nBackIndex, 3);
  EXPECT_TRUE(m_owner.log.empty());
  EXPECT_TRUE(swatch.m_bForeActive);

  // The picture shows the application's colours, whatever the setters said.
  swatch.SetForeColor(RGB(1, 2, 3));
  // Render reads AppState() again, which overwrites the colour just set. Of the points sampled
  // below, (4,20) is in the foreground square, and (44,20) is right of it and below the swap
  // corner, which ends at row 18.
  const QImage img = swatch.Render();
  EXPECT_EQ(swatch.m_crFore, RGB(200, 210, 220));
  EXPECT_EQ(QRgbToColorRef(img.pixel(4, 20)), RGB(200, 210, 220)); // inside the active foreground
  EXPECT_EQ(QRgbToColorRef(img.pixel(0, 0)), RGB(0, 0, 0));        // its outline
  EXPECT_EQ(QRgbToColorRef(img.pixel(44, 20)), RGB(10, 20, 30));   // the background square
}

TEST_F(ColorControlsWidgetTest, ASwatchDoubleClickTakesAColourCardCodeForTheActiveSide)
{
  CColorSwatch swatch;
  ASSERT_TRUE(swatch.Create(QRect(0, 0, 48, 45), &m_owner, 1025));
  int asked = 0;
  std::string answer = "Z512";
  // The lambda refers to asked and answer, so changing answer changes the next reply, and it must
  // not be called once the test body has ended.
  m_programCard = SetColorCardDialog([&](std::string* code) {
    ++asked;
    *code = answer;
    return TRUE;
  });
  swatch.OnLButtonDblClk({40, 1}); // the swap corner, unshrunk: nothing
  EXPECT_EQ(asked, 0);
  // The handler is called directly, with no click before it to choose a side, so the side is set
  // here.
  swatch.SetForeActive(FALSE);
  swatch.OnLButtonDblClk({40, 40});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(AppState().m_crBackColor, RGB(160, 165, 162));
  EXPECT_EQ(AppState().m_crForeColor, RGB(10, 20, 30));
  answer = "Q111"; // no card code: nothing changes
  swatch.OnLButtonDblClk({40, 40});
  EXPECT_EQ(AppState().m_crBackColor, RGB(160, 165, 162));
}

TEST_F(ColorControlsWidgetTest, ASliderDragKeepsReportingItsLimitAndTheSpectrumSendsThePixelColour)
{
  CValueSlider slider;
  ASSERT_TRUE(slider.Create(QRect(10, 10, 200, 18), &m_owner, 1030));
  slider.SetRange(0, 255);
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(0, 5));
  // A move during a drag names no changed button but the left one as held. Column 260 is past the
  // slider's width of 200.
  QMouseEvent drag(QEvent::MouseMove, QPointF(260, 5), slider.mapToGlobal(QPointF(260, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&slider, &drag);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(260, 5));
  EXPECT_EQ(slider.m_nPos, 255);
  // Three mouse events leave two entries: 0 from the press at the left edge and a single 255 for
  // the move and the release beyond the right one.
  EXPECT_EQ(m_owner.log, (std::vector<std::string>{"slider 0 1030", "slider 255 1030"}));

  m_owner.log.clear();
  CSpectrumPicker spectrum;
  ASSERT_TRUE(spectrum.Create(QRect(0, 40, 306, 21), &m_owner, 1023));
  // Column 102 is a third of 306, where the hue is green. The expected colour is read from the
  // rendered picture, so the message must match what is shown.
  QTest::mouseClick(&spectrum, Qt::LeftButton, {}, QPoint(102, 10));
  const QImage shown = spectrum.Render();
  ASSERT_EQ(m_owner.log.size(), 1u);
  EXPECT_EQ(m_owner.log[0], "pick " + std::to_string(QRgbToColorRef(shown.pixel(102, 10))) + " 0");
}

} // namespace
