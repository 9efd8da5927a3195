// The whole-image frame of a record: offsets of its frame and printed part,
// and the printed part set from a box of that frame.
#include "jobs/JobCrop.h"

#include <cmath>

namespace {

// A record's whole-image frame: pixel box and size in cm.
struct Frame
{
  int left, top, right, bottom;
  double width, height;
};

Frame CropFrame(const CPlacedImage* p)
{
  return {p->m_nCropLeft, p->m_nCropTop, p->m_nCropRight, p->m_nCropBottom, p->m_dCropWidth, p->m_dCropHeight};
}

Frame WholeFrame(const CPlacedImage* p)
{
  if (p->IsCropped())
    return CropFrame(p);
  return {p->m_nImageLeft, p->m_nImageTop, p->m_nImageRight, p->m_nImageBottom, p->m_dBaseWidth, p->m_dBaseHeight};
}

double Ratio(double part, int span)
{
  return span != 0 ? part / span : 0;
}

// Where the pixel box left..right by top..bottom starts inside the frame, in
// the frame's cm, as the record shows it turned and mirrored.
void BoxOffset(const CPlacedImage* p, const Frame& f, int left, int right, int top, int bottom, double* x, double* y)
{
  const int a = p->m_bMirror ? f.right - right : left;
  const int b = p->m_bMirror ? f.right - left : right;
  const int across = f.right - f.left;
  const int along = f.bottom - f.top;
  switch (p->m_nImageAngle)
  {
  case 90:
    *x = f.width * Ratio(f.bottom - bottom, along);
    *y = f.height * Ratio(a - f.left, across);
    break;
  case 180:
    *x = f.width * Ratio(f.right - b, across);
    *y = f.height * Ratio(f.bottom - bottom, along);
    break;
  case 270:
    *x = f.width * Ratio(top - f.top, along);
    *y = f.height * Ratio(f.right - b, across);
    break;
  default:
    *x = f.width * Ratio(a - f.left, across);
    *y = f.height * Ratio(top - f.top, along);
    break;
  }
}

int Round(double v)
{
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace

void GetCropOffset(const CPlacedImage* p, double* x, double* y)
{
  *x = *y = 0;
  if (p->IsCropped())
    BoxOffset(p, CropFrame(p), p->m_nImageLeft, p->m_nImageRight, p->m_nImageTop, p->m_nImageBottom, x, y);
}

void GetPrintedPartOffset(const CPlacedImage* p, double* x, double* y)
{
  BoxOffset(p, WholeFrame(p), p->m_nSrcLeft, p->m_nSrcRight, p->m_nSrcTop, p->m_nSrcBottom, x, y);
}

void SetPrintedPart(CPlacedImage* p, double x1, double x2, double y1, double y2)
{
  const Frame f = WholeFrame(p);
  if (!(f.width > 0) || !(f.height > 0))
    return;
  const int pw = f.right - f.left + 1;
  const int ph = f.bottom - f.top + 1;
  const double cx1 = pw * x1 / f.width, cx2 = pw * x2 / f.width; // columns of x (rows at 90, 270: ph)
  int left = 0, right = 0, top = 0, bottom = 0;
  bool turned = false;
  // The frame need not start at pixel 0: every range is counted from its
  // first pixel.
  switch (p->m_nImageAngle)
  {
  case 90:
    turned = true;
    left = f.left + Round(pw * y1 / f.height);
    right = f.left + Round(pw * y2 / f.height) - 1;
    top = f.bottom - Round(ph * x2 / f.width) + 1;
    bottom = f.bottom - Round(ph * x1 / f.width);
    break;
  case 180:
    left = f.right - Round(cx2) + 1;
    right = f.right - Round(cx1);
    top = f.bottom - Round(ph * y2 / f.height) + 1;
    bottom = f.bottom - Round(ph * y1 / f.height);
    break;
  case 270:
    turned = true;
    left = f.right - Round(pw * y2 / f.height) + 1;
    right = f.right - Round(pw * y1 / f.height);
    top = f.top + Round(ph * x1 / f.width);
    bottom = f.top + Round(ph * x2 / f.width) - 1;
    break;
  default:
    left = f.left + Round(cx1);
    right = f.left + Round(cx2) - 1;
    top = f.top + Round(ph * y1 / f.height);
    bottom = f.top + Round(ph * y2 / f.height) - 1;
    break;
  }
  // Width and height counted along the axis that carries them.
  const auto size = [](int start, int end, double cm, int pixels) {
    return start < end ? (end - start + 1) * cm / pixels : 0.0;
  };
  p->m_dWidth = turned ? size(top, bottom, f.width, ph) : size(left, right, f.width, pw);
  p->m_dHeight = turned ? size(left, right, f.height, pw) : size(top, bottom, f.height, ph);
  if (p->m_bMirror)
  {
    const int mirroredLeft = f.right - right;
    right = f.right - left;
    left = mirroredLeft;
  }
  p->m_nSrcLeft = left;
  p->m_nSrcRight = right;
  p->m_nSrcTop = top;
  p->m_nSrcBottom = bottom;
}
