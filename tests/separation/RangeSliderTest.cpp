/*
 * Checks the arithmetic of a slider with two handles, as a model that needs no window: values to
 * pixels and back, presses and drags, cursor choice and the packed notification. The mouse tests
 * use a width of 100 for the range 0 to 100, so a pixel number is also the value. A press chooses
 * what moves, and later drags move it until it meets a limit.
 */
#include "separation/RangeSlider.h"

#include <gtest/gtest.h>

namespace {

// The selection comes last, because SetSelection clamps to the range in force and a later SetRange
// leaves the handles where they are.
CRangeSliderModel Slider(int min, int max, int width, int low, int high)
{
  CRangeSliderModel s;
  s.SetWidth(width);
  s.SetRange(min, max);
  s.SetSelection(low, high);
  return s;
}

std::pair<int, int> Sel(const CRangeSliderModel& s)
{
  int lo, hi;
  s.GetSelection(&lo, &hi);
  return {lo, hi};
}

std::pair<int, int> Pos(const CRangeSliderModel& s)
{
  int lo, hi;
  s.GetHandlePos(&lo, &hi);
  return {lo, hi};
}

TEST(RangeSliderTest, ValueAndPixelTruncate)
{
  CRangeSliderModel s = Slider(-180, 179, 300, -180, 179);
  // The fraction is cut off: value 0 gives 180 x 300 / 359 = 150.4, so pixel 150.
  struct Case
  {
    int value, pixel;
  } cases[] = {{-180, 0}, {179, 300}, {0, 150}, {-1, 149}, {10, 158}};
  for (const Case& c : cases)
    EXPECT_EQ(s.ValueToPixel(c.value), c.pixel) << c.value;
  // The cut comes before the minimum is added: pixel 150 gives 150 x 359 / 300 = 179.5, cut to
  // 179, and -180 + 179 = -1. Value 0 therefore does not survive the trip to pixels and back.
  struct Back
  {
    int pixel, value;
  } back[] = {{0, -180}, {300, 179}, {150, -1}, {1, -179}, {299, 177}};
  for (const Back& b : back)
    EXPECT_EQ(s.PixelToValue(b.pixel), b.value) << b.pixel;
}

TEST(RangeSliderTest, SetRangeAloneMovesNothingAndSelectionClamps)
{
  CRangeSliderModel s = Slider(0, 255, 255, 10, 200);
  s.SetRange(0, 100);
  EXPECT_EQ(Sel(s), std::make_pair(10, 200));
  EXPECT_EQ(Pos(s), std::make_pair(10, 200));
  s.SetSelection(-5, 300);
  EXPECT_EQ(Sel(s), std::make_pair(0, 100));
}

TEST(RangeSliderTest, SetHandlePosRefusesCrossing)
{
  CRangeSliderModel s = Slider(0, 100, 100, 20, 60);
  // A crossing request is refused whole, unlike a drag, which stops at the other handle.
  s.SetHandlePos(-1, 10); // high below low
  EXPECT_EQ(Sel(s), std::make_pair(20, 60));
  s.SetHandlePos(70, -1); // low above high
  EXPECT_EQ(Sel(s), std::make_pair(20, 60));
  s.SetHandlePos(30, 50);
  EXPECT_EQ(Sel(s), std::make_pair(30, 50));
}

TEST(RangeSliderTest, LeftPressPicksTheHandleAndDragsStopAtTheOther)
{
  // With b = 16, the zones beside the handles at 20 and 60 end near 36 and 44, so 40 falls between
  // them and grabs the whole selection, which does not move on the press itself.
  struct Case
  {
    int press;
    char mode;
    std::pair<int, int> afterPress;
  } cases[] = {
    {5, 'L', {5, 60}},   // left of the low handle: jumps
    {80, 'R', {20, 80}}, // right of the high handle
    {25, 'L', {25, 60}}, // inside, near low (b = 16)
    {50, 'R', {20, 50}}, // inside, near high
    {40, 'M', {20, 60}}, // the middle moves both
  };
  for (const Case& c : cases)
  {
    CRangeSliderModel s = Slider(0, 100, 100, 20, 60);
    EXPECT_TRUE(s.LeftDown(c.press));
    EXPECT_EQ(s.GetDragMode(), c.mode) << c.press;
    EXPECT_EQ(Sel(s), c.afterPress) << c.press;
  }
  // Dragging the low handle past the high one stops there.
  CRangeSliderModel s = Slider(0, 100, 100, 20, 60);
  s.LeftDown(20);
  s.Drag(95);
  EXPECT_EQ(Sel(s), std::make_pair(60, 60));
  // The high handle stops at the width; both together keep their span.
  s = Slider(0, 100, 100, 20, 60);
  s.LeftDown(60);
  s.Drag(200);
  EXPECT_EQ(Sel(s), std::make_pair(20, 100));
  s = Slider(0, 100, 100, 20, 60);
  s.LeftDown(40);
  // Going from 40 to 100 asks for +60, but the high handle has just 40 left, so both move by 40.
  // The drag to -100 then stops with the low handle at 0 and the span of 40 intact.
  s.Drag(100);
  EXPECT_EQ(Sel(s), std::make_pair(60, 100));
  s.Drag(-100);
  EXPECT_EQ(Sel(s), std::make_pair(0, 40));
}

TEST(RangeSliderTest, RightClickNudgesByOneAndClamps)
{
  // One handle moves one unit towards the click: outwards when the click is outside the selection,
  // inwards when it is inside.
  struct Case
  {
    int x;
    std::pair<int, int> after;
  } cases[] = {{10, {19, 60}}, {70, {20, 61}}, {45, {20, 59}}, {30, {21, 60}}};
  for (const Case& c : cases)
  {
    CRangeSliderModel s = Slider(0, 100, 100, 20, 60);
    s.RightDown(c.x);
    EXPECT_EQ(Sel(s), c.after) << c.x;
  }
  CRangeSliderModel s = Slider(0, 100, 100, 0, 60);
  s.RightDown(0);
  EXPECT_EQ(Sel(s), std::make_pair(0, 60)) << "below the minimum is clamped";
}

TEST(RangeSliderTest, CursorShowsWhatADragWouldMove)
{
  CRangeSliderModel s = Slider(0, 100, 100, 20, 60);
  struct Case
  {
    int x, cursor;
  } cases[] = {{20, IDC_RANGE_ON_HANDLE}, {60, IDC_RANGE_ON_HANDLE}, {5, IDC_RANGE_MOVE_LEFT},
               {50, IDC_RANGE_MOVE_LEFT}, {90, IDC_RANGE_MOVE_RIGHT}, {30, IDC_RANGE_MOVE_RIGHT},
               {40, IDC_RANGE_MOVE_BOTH}};
  for (const Case& c : cases)
    EXPECT_EQ(s.CursorAt(c.x), c.cursor) << c.x;
}

TEST(RangeSliderTest, NotificationPacksSignedHalves)
{
  // The low end fills the lower 16 bits: -30 is 0xFFE2 and 30 is 0x001E. The low half must be
  // masked before joining, or its sign bits would cover the high half, and unpacking has to extend
  // the sign again.
  struct Case
  {
    int low, high;
    DWORD packed;
  } cases[] = {{-30, 30, 0x001EFFE2u}, {-180, 179, 0x00B3FF4Cu}, {0, 255, 0x00FF0000u}, {-1, -1, 0xFFFFFFFFu}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(PackRangeSelection(c.low, c.high), c.packed);
    EXPECT_EQ(UnpackRangeLow(c.packed), c.low);
    EXPECT_EQ(UnpackRangeHigh(c.packed), c.high);
  }
}

} // namespace
