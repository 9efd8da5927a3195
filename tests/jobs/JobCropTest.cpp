#include "jobs/JobCrop.h"

#include <gtest/gtest.h>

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
