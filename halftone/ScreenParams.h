#pragma once
// The Raster Parameter and Correction Table dialogs' rules, without a
// window: which controls a screen method enables, how the dialog's values
// reach a screening (copied and regenerated only when something changed, or
// when the screening has no matrix yet), and when a correction table may be
// written.
#include "halftone/Screening.h"

#include <string>

// What the Raster Parameter dialog enables for one method. The method also
// decides "Auto Reverse": checked for the standard screen, cleared for the
// others, whatever the profile held.
struct SCREENPARAMSTATES
{
  bool bSandSize;     // group "Sand Size", its labels and both edits
  bool bLpi;          // "LPI" label and edit, "Degree" label
  bool bAngle;        // the angle edit
  bool bShape;        // "Shape :" and the dot shape list
  bool bAutoReverse;  // the check box is enabled
  int nAutoReverse;   // the value the check box takes
  bool bPattern;      // group "Pattern", "Browse...", "Ratio :", ratio and path edits
};
SCREENPARAMSTATES ScreenParamStates(int method);

// The dialog's values, as the screening holds them.
struct SCREENPARAMS
{
  int bAutoReverse = 0;
  double dAngle = 45.0;
  double dLpi = 50.0;
  std::string strPatternFile;
  int nDpiIn = 300;
  int nDpiOut = 600;
  int nSandSizeMax = 20;
  int nSandSizeMin = 10;
  int nMethod = CScreening::METHOD_STANDARD;
  double dRatioX = 1.0;
  double dRatioY = 1.0;
  int nDotShape = -1;
};
SCREENPARAMS ScreenParamsOf(const CScreening& screening);
bool SameScreenParams(const SCREENPARAMS& a, const CScreening& screening);

// Preview and Ok: when any value differs from the screening, all of them are
// copied into it and it regenerates (mode 0); when none differs but it has
// no matrix it regenerates as it is. Returns the screening's m_bRegenerate
// afterwards: set when the matrix could be made (or was kept).
int ApplyScreenParams(const SCREENPARAMS& params, CScreening& screening);

// The correction table's inputs, in percent, in the order of its edits.
constexpr int SCREEN_CORRECTION_POINTS = 13;
extern const int kScreenCorrectionInputs[SCREEN_CORRECTION_POINTS];
// A table may be written when its first output is at least 0, its last at
// most 100 and no output is below the one before (equal ones are allowed).
bool IsScreenCorrectionValid(const SCREENCORRECTPOINT* points, int count);
