#pragma once
// Bow and skew correction of 1-bit images (Screen adjustment, command 32962):
// the image is enlarged by an integer zoom, placed some rows down in a taller
// result, and every column is lifted: by i x L / W ("Pattern adjustment", a
// skew) or by 2 x L x min(i, W - i) / W ("Angle adjustment", a bow toward
// the middle), so that a known distortion of the printed fabric is
// compensated. L is given as a distance in millimetres or as an angle.
//
// The source is a 1-bit layer or a 1-bit TIFF file streamed row by row; only
// the result is ever held whole. Headless: the dialog (adjust/gui/LaTuoLaXie)
// checks, plans, builds and delivers.
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>

class CTiledImage;

constexpr int IDS_SOURCE_NOT_ONE_BIT_TIFF = 141; // "Only Support Tiff Format 1-bit B/W Image"
constexpr int IDS_SOURCE_FILE_MISSING = 143;     // "Source File  must be specified"
constexpr int IDS_NO_DEST_FILE = 138;            // "No Dest File Specified"
constexpr int IDS_ZOOM_TIME_ERROR = 184;         // "Zoom Time Error(1-8)"
constexpr int IDS_BAD_SHIFT_LENGTH = 185;        // "Please specify correct length"
constexpr int IDS_SCAN_FAILURE = 105;            // "Scan failure"

constexpr int BOWSKEW_BOW = 0;  // "Angle adjustment": columns rise toward the middle
constexpr int BOWSKEW_SKEW = 1; // "Pattern adjustment": columns rise with x
constexpr int BOWSKEW_DISTANCE = 0;
constexpr int BOWSKEW_ANGLE = 1;

struct BOWSKEWPARAMS
{
  int nOperator = BOWSKEW_BOW;
  int nMeasure = BOWSKEW_DISTANCE;
  double dDistance = 10.0; // millimetres
  double dDegree = 0.0;
  int nZoom = 1; // 1..8
};

// What a correction makes of a w x h source at dpi.
struct BOWSKEWPLAN
{
  int nShift = 0;  // L, the shift the user asked for, in result pixels
  int nTop = 0;    // rows above the enlarged source: the largest column shift, at least L
  int nWidth = 0;  // W = zoom x w
  int nHeight = 0; // H = zoom x h + nTop
  int nDpi = 0;    // zoom x dpi
  int nZoom = 1;
  int nOperator = BOWSKEW_BOW;
};

// The column's lift (integer arithmetic, truncated): i x L / W for the skew,
// 2 x L x (i < W / 2 ? i : W - i) / W for the bow.
std::int64_t BowSkewColumnShift(int op, std::int64_t i, std::int64_t L, std::int64_t W);

// L before any check: distance mode trunc(zoom x dpi x distance / 25.4 + 0.5);
// angle mode with the angle brought into 0 <= a < 360 and
// t = tan(a degrees) x zoom x w: trunc(t + 0.5) for the skew, trunc((t + 1) / 2)
// for the bow. A double, so that huge or negative values can be judged.
double BowSkewShiftLength(const BOWSKEWPARAMS& params, int w, int dpi);

// The checks of Apply that concern the numbers, in order: zoom outside 1..8
// gives IDS_ZOOM_TIME_ERROR; L <= 1, or a result whose sides do not fit an
// int or that the image model cannot lay out, gives IDS_BAD_SHIFT_LENGTH. 0
// and the plan otherwise. Nothing is allocated.
int PlanBowSkew(const BOWSKEWPARAMS& params, int w, int h, int dpi, BOWSKEWPLAN* plan);

// The result of the plan from the rows of a 1-bit layer of the planned
// source size: a new 1-bit image, all 0 (white) where no source pixel lands.
// Esc in the column pass throws IDS_USER_BREAK and nothing is returned.
std::unique_ptr<CTiledImage> BuildBowSkewFromLayer(CTiledImage* source, const BOWSKEWPLAN& plan);
// The same from a 1-bit TIFF streamed row by row (progress "Loading  <name><ext>",
// Esc in either pass throws IDS_USER_BREAK). A file that is no longer a
// 1-bit TIFF of the planned size throws IDS_SOURCE_NOT_ONE_BIT_TIFF.
std::unique_ptr<CTiledImage> BuildBowSkewFromFile(const char* path, const BOWSKEWPLAN& plan);

// The column pass alone, in place on an image whose enlarged source starts at
// row plan.nTop. windowBytes bounds the rows the pass keeps in memory; when
// the largest shift does not fit, columns are moved one at a time.
void ShiftBowSkewColumns(CTiledImage* image, const BOWSKEWPLAN& plan, std::int64_t windowBytes = 64LL << 20);
