#pragma once
// CRepeatMapper maps points of the repeat plane into the image as MapRepeat
// does, and remembers which copy the point lay in, so that runs and points
// found inside the image can be carried back into that copy. One lives on the
// stack for one trace.
//
// Transform codes: 0 inside, 1 a drop shift by (dx, dy) (types 1 and 2), and
// 2..18 the copies of types 3..20 (2..9 types 5..12, 10..17 types 13..20, and
// 5/6/11/14/18 also the copies of types 3 and 4).
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

class CTiledImage;

class CRepeatMapper
{
public:
  virtual ~CRepeatMapper() = default;

  // MapRepeat's mapping and result; records the transform unless the result
  // is 4 (outside), which keeps the previous one.
  int MapPoint(CTiledImage* image, int* x, int* y);
  // Maps runs found inside the image back into the recorded copy; the result
  // is always a row run {y, x1, x2} in repeat space (mirrored copies give
  // x1 > x2). Column runs {x, y1, y2} go in for the transposing codes.
  void UnmapRuns(CTiledImage* image, SCANRUN* runs, int count) const;
  void UnmapPoints(CTiledImage* image, POINT* points, int count) const;

  int m_nTransform = 0;
  int m_dx = 0;
  int m_dy = 0;
};
