#pragma once
// CJobPreviewBuilder: the small colour picture of a print job that its RIP
// file carries. Every placed image is scaled into its place on a white
// background (later records of the list on top), with the test bars beside
// them when the job prints them. The picture is `size` pixels wide, unless
// that would make it larger than 2 MB of 24-bit pixels: then it keeps the
// job's proportions at about 699051 pixels.
//
// The builder holds no data; it reads the layout's records and print
// settings and never changes them. It takes any values they hold: the
// geometry is computed in doubles and checked at every step, and pixel
// positions are kept far inside int before they are truncated, so an extent
// that is no number or beyond any roll makes no preview or a cut one, never
// an overflow.
#include "imaging/TiledImage.h"
#include "jobs/PlacedImage.h"

#include <memory>

// The test-bar settings of the job's print settings.
struct JOBPREVIEWBARS
{
  double dStripWidth = 0; // mm, one ink's strip
  int nTint = 0;          // percent
  int nPosition = 0;      // 0 none, 1 left, 2 right, 3 both
  double dDistance = 0;   // mm between the bar and the images
};

// Where things land in the preview. Lengths in centimetres, pixels per inch.
struct JOBPREVIEWGEOMETRY
{
  double dLeft = 0, dTop = 0, dRight = 0, dBottom = 0; // the extent, bars included
  double dPixelsPerInch = 0;
  int nWidth = 0, nHeight = 0;
  bool bLeftBar = false, bRightBar = false;
  double dLeftBarStart = 0, dRightBarStart = 0; // cm, where each bar's first strip begins
};

class CJobPreviewBuilder
{
public:
  static constexpr int STRIPS = 4;
  static constexpr long long MAX_BYTES = 2097152;

  // The geometry of the preview of a non-empty list; mediaWidth in cm.
  static JOBPREVIEWGEOMETRY ComputeGeometry(const CPlacedImage* images, const JOBPREVIEWBARS& bars,
                                            double mediaWidth, int size);

  // A new 24-bit image holding the preview, or null when the list is empty
  // (or its extent has no area). strips: the four strip images the layout
  // draws the test bars with, any of them null for a plain ink tint (cyan,
  // magenta, yellow, black at the bar's tint). Throws CMemoryException.
  static std::unique_ptr<CTiledImage> BuildPreview(const CPlacedImage* images, const JOBPREVIEWBARS& bars,
                                                   double mediaWidth, int size,
                                                   const CTiledImage* const* strips = nullptr);
};
