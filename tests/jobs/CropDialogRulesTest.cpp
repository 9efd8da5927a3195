#include "jobs/CropDialogRules.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(CropDialogRulesTest, CanvasSizeKeepsTheFrameWithinTheWorkArea)
{
  // Work area 1200 x 900: maxW 1000, maxH 600; frame 10 x 30 px.
  struct
  {
    double width, height;
    LONG cx, cy;
  } const cases[] = {
      {40, 20, 656, 328},  // wide: 2 x 1000 / 3 - 10 across
      {40, 39, 585, 570},  // nearly square: the height limit, width from it
      {20, 40, 285, 570},  // tall: maxH - 30 down
      {10, 100, 57, 570},  // tall and narrow
      {100, 100, 570, 570},
  };
  for (const auto& c : cases)
  {
    const SIZE s = JobCropCanvasClientSize(c.width, c.height, 1200, 900, 10, 30);
    EXPECT_EQ(s.cx, c.cx) << c.width << "x" << c.height;
    EXPECT_EQ(s.cy, c.cy) << c.width << "x" << c.height;
  }
  // A tall frame on a narrow screen: the width limit, height from it.
  const SIZE narrow = JobCropCanvasClientSize(30, 40, 600, 2000, 10, 30);
  EXPECT_EQ(narrow.cx, 323); // 2 x 500 / 3 - 10
  EXPECT_EQ(narrow.cy, 431);
  EXPECT_EQ(JobCropCanvasHeightFor(400, 40, 20), 200);
}

TEST(CropDialogRulesTest, DragsAndHandlesStayOnTheCanvas)
{
  const JOBCROPCANVAS c{400, 200, 40, 20};
  const RECT rc = {100, 50, 300, 150};
  struct
  {
    const char* name;
    RECT got, want;
  } const cases[] = {
      {"new rectangle normalised", JobCropNewRect(c, {300, 150}, {100, 50}), {100, 50, 300, 150}},
      {"new rectangle ending outside", JobCropNewRect(c, {100, 50}, {900, -40}), {100, 0, 400, 50}},
      {"move pushed back inside", JobCropMovedRect(c, rc, {200, 100}, {500, 20}), {200, 0, 400, 100}},
      {"left handle past the right edge", JobCropResizedRect(c, rc, 7, {350, 100}), {300, 50, 300, 150}},
      {"left handle within 2 px", JobCropResizedRect(c, rc, 0, {299, 20}), {300, 20, 300, 150}},
      {"bottom-right corner off the canvas", JobCropResizedRect(c, rc, 4, {999, 999}), {100, 50, 400, 200}},
      {"top middle moves only the top", JobCropResizedRect(c, rc, 1, {0, 10}), {100, 10, 300, 150}},
  };
  for (const auto& k : cases)
    EXPECT_TRUE(Same(k.got, k.want)) << k.name << ": " << Text(k.got);
}

TEST(CropDialogRulesTest, HandlesAndWhatLiesUnderTheCursor)
{
  const RECT rc = {100, 50, 300, 151};
  POINT h[8];
  JobCropHandles(rc, h);
  EXPECT_EQ(h[1].x, 200);
  EXPECT_EQ(h[3].y, 100); // (50 + 151) / 2
  EXPECT_EQ(h[6].x, 100);
  EXPECT_EQ(h[6].y, 151);
  int handle = 0;
  EXPECT_EQ(JobCropHitTest(rc, {100, 50}, &handle), JobCropHit::Inside);
  EXPECT_EQ(JobCropHitTest(rc, {303, 47}, &handle), JobCropHit::Handle);
  EXPECT_EQ(handle, 2);
  EXPECT_EQ(JobCropHitTest(rc, {300, 100}, &handle), JobCropHit::Handle); // right edge is outside
  EXPECT_EQ(handle, 3);
  EXPECT_EQ(JobCropHitTest(rc, {304, 100}, &handle), JobCropHit::None);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(JobCropHitTest(RECT{10, 10, 10, 40}, {10, 10}, &handle), JobCropHit::None); // empty: no handles
}

TEST(CropDialogRulesTest, TypedValuesMoveTheRectangleAndTheBoxReadsBack)
{
  const JOBCROPCANVAS c{400, 200, 40, 20}; // 10 px per cm
  const RECT rc = {100, 50, 300, 150};
  bool pushed = false;
  EXPECT_TRUE(Same(JobCropTypedPosition(c, rc, 35, 2, &pushed), {200, 20, 400, 120}));
  EXPECT_TRUE(pushed); // 35 + 20 cm passes the 40 cm frame
  EXPECT_TRUE(Same(JobCropTypedPosition(c, rc, 1.98, 2, &pushed), {20, 20, 220, 120}));
  EXPECT_FALSE(pushed); // inside: the typed values stay as the user wrote them
  // A width beyond the frame: the far edge on the canvas edge, the near one
  // moved back, never past 0.
  EXPECT_TRUE(Same(JobCropTypedSize(c, rc, 35, 10), {50, 50, 400, 150}));
  EXPECT_TRUE(Same(JobCropTypedSize(c, rc, 1e300, 10), {0, 50, 400, 150}));
  const RECT r = JobCropRectFromBox(c, {1.25, 2, 10, 5.04});
  EXPECT_TRUE(Same(r, {13, 20, 113, 70})) << Text(r);

  const JOBCROPCANVAS odd{300, 200, 40, 20};
  const JOBCROPBOX box = JobCropBoxFromRect(odd, {1, 1, 299, 200});
  EXPECT_DOUBLE_EQ(box.x, 0.13); // 0.1333 to 0.01 cm
  EXPECT_DOUBLE_EQ(box.width, 39.73);
  EXPECT_DOUBLE_EQ(box.height, 19.9);
  const JOBCROPBOX mm = JobCropShownBox(odd, {1, 1, 299, 200}, 1);
  EXPECT_DOUBLE_EQ(mm.width, 397.3);
  EXPECT_NEAR(JobCropBoxFromShown(mm, 1).width, 39.73, 1e-12);
  EXPECT_DOUBLE_EQ(JobCropShown(1.23456, 2), 1.23);
  EXPECT_DOUBLE_EQ(JobCropShown(1.23456, 1), 12.35);
  EXPECT_DOUBLE_EQ(JobCropShown(2.54, 3), 1);
  EXPECT_DOUBLE_EQ(JobCropShown(1, 3), 0.3937);
}

} // namespace
