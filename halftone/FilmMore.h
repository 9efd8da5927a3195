#pragma once
// The "Trans More" dialog's values and rules, without a window: the values a
// film generator lends it (ratios with the net sizes they give, the colour
// label, the crosses), the net-size arithmetic, the cross points' text, and
// which controls the generator's state enables. The dialog copies them back
// into the generator only on OK.
#include "halftone/FilmTrans.h"

#include <string>

struct TRANSMOREVALUES
{
  double dOldWidth = 0, dOldHeight = 0; // mm
  double dNewWidth = 0, dNewHeight = 0; // mm
  double dRatioX = 1.0, dRatioY = 1.0;
  BOOL bResizeX = FALSE, bResizeY = FALSE, bEqualResize = TRUE;
  int nLabelNo = 1;
  int nLabelSide = 0;
  int nLabelGapX = 20, nLabelGapY = 30; // mm
  BOOL bVerticalCross = FALSE;
  int nRozidPairs = 3;
  int nCrossFX = 0, nCrossFY = 0;
  int nSelfCrossCount = 0;
  POINT aSelfCross[FILM_MAX_SELF_CROSSES] = {};
  // Enabling only.
  int nCrossMode = CROSS_NONE;
  int nOperateMode = FILM_SINGLE;
  BOOL bColorLabel = FALSE;
};

// The generator's values; the old net size is its net size in mm at the
// film's resolution (2 decimals; 0 without a resolution). The points only up
// to the count.
TRANSMOREVALUES TransMoreValuesOf(const CTransDlg& generator);
// OK: every value back, the count and that many points.
void ApplyTransMoreValues(const TRANSMOREVALUES& values, CTransDlg& generator);

// Ratios to 5 decimals, new net sizes = old x ratio to 2 decimals.
void ComputeNetSizes(TRANSMOREVALUES& v);
// A ratio edit left: with equal ratios the other one follows.
void OnRatioLeft(TRANSMOREVALUES& v, bool x);
// A new-net-size edit left: ratio = new / old where old is not 0.
void OnNetSizeLeft(TRANSMOREVALUES& v, bool x);
// A typed cross count: above 20 becomes 20.
int ClampSelfCrossCount(int count);
// "%d, %d" into point (a number that cannot be read keeps its old value);
// "%6d, %6d" back.
void ParseCrossPoint(const std::string& text, POINT* point);
std::string FormatCrossPoint(const POINT& point);

struct TRANSMORESTATES
{
  bool bColorLabel;   // the "Color Label" group
  bool bResize;       // the "Resize Size" group
  bool bResizeX;      // the width row
  bool bResizeY;      // the height row
  bool bCross;        // the "Cross" group
  bool bRozid;        // "Vertical ", pairs edit and spin, "Pair"
  bool bFirstPosition;
  bool bSelf;         // count edit and spin, "Cross", the point list
};
TRANSMORESTATES TransMoreStates(const TRANSMOREVALUES& v);
