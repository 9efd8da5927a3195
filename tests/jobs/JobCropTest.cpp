#include "jobs/JobCrop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A record of a 100 x 50 pixel image, whole, shown at `angle`: 20 x 10 cm
// upright, 10 x 20 cm turned a quarter.
CPlacedImage WholeRecord(int angle, BOOL mirror)
{
  CPlacedImage p;
  p.m_nImageAngle = p.m_nAngle = angle;
  p.m_bMirror = mirror;
  p.m_nImageRight = p.m_nSrcRight = 99;
  p.m_nImageBottom = p.m_nSrcBottom = 49;
  const bool quarter = angle == 90 || angle == 270;
  p.m_dBaseWidth = p.m_dWidth = quarter ? 10 : 20;
  p.m_dBaseHeight = p.m_dHeight = quarter ? 20 : 10;
  return p;
}

TEST(JobCropTest, APrintedPartIsFoundAgainWhereItWasSetAtEveryTurnAndMirror)
{
  for (int angle : {0, 90, 180, 270})
    for (BOOL mirror : {FALSE, TRUE})
    {
      CPlacedImage p = WholeRecord(angle, mirror);
      const double x1 = 2, x2 = 6, y1 = 3, y2 = 8;
      SetPrintedPart(&p, x1, x2, y1, y2);
      EXPECT_NEAR(p.m_dWidth, x2 - x1, 0.2) << angle << mirror;
      EXPECT_NEAR(p.m_dHeight, y2 - y1, 0.2) << angle << mirror;
      EXPECT_LE(p.m_nSrcLeft, p.m_nSrcRight);
      EXPECT_LE(p.m_nSrcTop, p.m_nSrcBottom);
      EXPECT_GE(p.m_nSrcLeft, 0);
      EXPECT_LE(p.m_nSrcRight, 99);
      EXPECT_LE(p.m_nSrcBottom, 49);
      double x = -1, y = -1;
      GetPrintedPartOffset(&p, &x, &y);
      EXPECT_NEAR(x, x1, 0.3) << angle << mirror;
      EXPECT_NEAR(y, y1, 0.3) << angle << mirror;
      // The frame itself is left alone.
      EXPECT_DOUBLE_EQ(p.m_dBaseWidth, WholeRecord(angle, mirror).m_dBaseWidth);
    }
}

TEST(JobCropTest, PixelsOfThePrintedPartUpright)
{
  CPlacedImage p = WholeRecord(0, FALSE);
  SetPrintedPart(&p, 5, 15, 2, 8);
  EXPECT_EQ(p.m_nSrcLeft, 25);
  EXPECT_EQ(p.m_nSrcRight, 74);
  EXPECT_EQ(p.m_nSrcTop, 10);
  EXPECT_EQ(p.m_nSrcBottom, 39);
  EXPECT_DOUBLE_EQ(p.m_dWidth, 10);
  EXPECT_DOUBLE_EQ(p.m_dHeight, 6);
  // Mirrored, the same box of the picture is taken from the other side.
  CPlacedImage m = WholeRecord(0, TRUE);
  SetPrintedPart(&m, 2, 10, 0, 10);
  // Upright it would be columns 10..49.
  EXPECT_EQ(m.m_nSrcLeft, 99 - 49);
  EXPECT_EQ(m.m_nSrcRight, 99 - 10);
}

TEST(JobCropTest, AFrameStartingInsideTheImageCountsFromItsFirstPixel)
{
  // A record cut from columns 40..89 and rows 10..29 of a larger image.
  CPlacedImage p;
  p.m_nCropLeft = 40;
  p.m_nCropRight = 89;
  p.m_nCropTop = 10;
  p.m_nCropBottom = 29;
  p.m_dCropWidth = 10;
  p.m_dCropHeight = 4;
  p.m_nImageLeft = 50;
  p.m_nImageRight = 89;
  p.m_nImageTop = 10;
  p.m_nImageBottom = 29;
  double x = 0, y = 0;
  GetCropOffset(&p, &x, &y);
  EXPECT_NEAR(x, 10.0 * 10 / 49, 1e-12);
  EXPECT_DOUBLE_EQ(y, 0);
  SetPrintedPart(&p, 0, 5, 0, 4);
  EXPECT_EQ(p.m_nSrcLeft, 40);
  EXPECT_EQ(p.m_nSrcRight, 64);
  EXPECT_EQ(p.m_nSrcTop, 10);
  EXPECT_EQ(p.m_nSrcBottom, 29);
  // Never cropped: no offset.
  CPlacedImage whole = WholeRecord(0, FALSE);
  GetCropOffset(&whole, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

} // namespace

namespace {

int Rnd(double v)
{
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct PixelBox
{
  int left, right, top, bottom;
  bool operator==(const PixelBox&) const = default;
};

// The printed part by the crop table for a frame of pw x ph pixels starting
// at pixel 0, the only frame the table is written for.
PixelBox TableAtZero(int angle, bool mirror, int pw, int ph, double ow, double oh, double x1, double x2, double y1,
                     double y2)
{
  const int right = pw - 1, bottom = ph - 1;
  PixelBox b{};
  switch (angle)
  {
  case 0:
    b = {Rnd(pw * x1 / ow), Rnd(pw * x2 / ow) - 1, Rnd(ph * y1 / oh), Rnd(ph * y2 / oh) - 1};
    break;
  case 180:
    b = {right - Rnd(pw * x2 / ow) + 1, right - Rnd(pw * x1 / ow), bottom - Rnd(ph * y2 / oh) + 1,
         bottom - Rnd(ph * y1 / oh)};
    break;
  case 90:
    b = {Rnd(pw * y1 / oh), Rnd(pw * y2 / oh) - 1, bottom - Rnd(ph * x2 / ow) + 1, bottom - Rnd(ph * x1 / ow)};
    break;
  default: // 270
    b = {right - Rnd(pw * y2 / oh) + 1, right - Rnd(pw * y1 / oh), Rnd(ph * x1 / ow), Rnd(ph * x2 / ow) - 1};
    break;
  }
  if (mirror)
    b = {right - b.right, right - b.left, b.top, b.bottom};
  return b;
}

TEST(JobCropTest, AFrameNotStartingAtPixelZeroCutsAsTheTableDoesShiftedToItAtEveryTurnAndMirror)
{
  // A record whose whole-image frame is columns 30..129 and rows 7..56 of
  // its display image: every cut must be the table's cut of a frame at 0,
  // moved by (30, 7), mirrored about the frame's own middle.
  const int pw = 100, ph = 50, ol = 30, ot = 7;
  const struct
  {
    double x1, x2, y1, y2; // fractions of the frame
  } boxes[] = {{0.1, 0.3, 0.3, 0.8}, {0, 1, 0, 1}, {0.55, 1, 0, 0.25}};
  for (int angle : {0, 90, 180, 270})
    for (BOOL mirror : {FALSE, TRUE})
      for (const auto& box : boxes)
      {
        const bool quarter = angle == 90 || angle == 270;
        const double ow = quarter ? 10 : 20, oh = quarter ? 20 : 10;
        CPlacedImage p;
        p.m_nImageAngle = p.m_nAngle = angle;
        p.m_bMirror = mirror;
        p.m_nCropLeft = p.m_nImageLeft = ol;
        p.m_nCropRight = p.m_nImageRight = ol + pw - 1;
        p.m_nCropTop = p.m_nImageTop = ot;
        p.m_nCropBottom = p.m_nImageBottom = ot + ph - 1;
        p.m_dCropWidth = p.m_dBaseWidth = ow;
        p.m_dCropHeight = p.m_dBaseHeight = oh;
        const double x1 = box.x1 * ow, x2 = box.x2 * ow, y1 = box.y1 * oh, y2 = box.y2 * oh;
        SetPrintedPart(&p, x1, x2, y1, y2);
        PixelBox expected = TableAtZero(angle, mirror, pw, ph, ow, oh, x1, x2, y1, y2);
        expected = {expected.left + ol, expected.right + ol, expected.top + ot, expected.bottom + ot};
        const PixelBox actual{p.m_nSrcLeft, p.m_nSrcRight, p.m_nSrcTop, p.m_nSrcBottom};
        EXPECT_EQ(actual, expected) << angle << " mirror " << mirror << " box " << x1 << ".." << x2;
        double x = -1, y = -1;
        GetPrintedPartOffset(&p, &x, &y);
        // Within about a pixel of the frame (0.2 cm across at a quarter turn).
        EXPECT_NEAR(x, x1, 0.3) << angle << " mirror " << mirror;
        EXPECT_NEAR(y, y1, 0.3) << angle << " mirror " << mirror;
      }
}

} // namespace
