/*
 * Carries a dialog's values to and from a screening and decides when that costs a rebuild.
 * ScreenParamsOf takes the snapshot, and ApplyScreenParams compares it with the screening through
 * SameScreenParams and, on a difference, copies it back and generates. These three functions list
 * the same twelve fields, so a field added to one has to be added to the others.
 */
#include "halftone/ScreenParams.h"

const int kScreenCorrectionInputs[SCREEN_CORRECTION_POINTS] = {5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95};

SCREENPARAMSTATES ScreenParamStates(int method)
{
  SCREENPARAMSTATES s{};
  const bool lined = method == CScreening::METHOD_STANDARD || method == CScreening::METHOD_NSERIES ||
                     method == CScreening::METHOD_BEENEST;
  s.bSandSize = method == CScreening::METHOD_SAND;
  s.bLpi = lined;
  s.bAngle = method != CScreening::METHOD_SAND;
  s.bShape = method == CScreening::METHOD_STANDARD;
  s.bAutoReverse = method == CScreening::METHOD_STANDARD;
  s.nAutoReverse = method == CScreening::METHOD_STANDARD ? 1 : 0;
  s.bPattern = method == CScreening::METHOD_PATTERN;
  return s;
}

SCREENPARAMS ScreenParamsOf(const CScreening& s)
{
  SCREENPARAMS p;
  p.bAutoReverse = s.m_bAutoReverse;
  p.dAngle = s.m_dAngle;
  p.dLpi = s.m_dLpi;
  p.strPatternFile = s.m_strPatternFile;
  p.nDpiIn = s.m_nDpiIn;
  p.nDpiOut = s.m_nDpiOut;
  p.nSandSizeMax = s.m_nSandSizeMax;
  p.nSandSizeMin = s.m_nSandSizeMin;
  p.nMethod = s.m_nMethod;
  p.dRatioX = s.m_dRatioX;
  p.dRatioY = s.m_dRatioY;
  p.nDotShape = s.m_nDotShape;
  return p;
}

bool SameScreenParams(const SCREENPARAMS& p, const CScreening& s)
{
  // Doubles are compared exactly, so the smallest change counts; a NaN never equals itself and
  // therefore always forces a rebuild.
  return p.bAutoReverse == s.m_bAutoReverse && p.dAngle == s.m_dAngle && p.dLpi == s.m_dLpi &&
         p.strPatternFile == s.m_strPatternFile && p.nDpiIn == s.m_nDpiIn && p.nDpiOut == s.m_nDpiOut &&
         p.nSandSizeMax == s.m_nSandSizeMax && p.nSandSizeMin == s.m_nSandSizeMin && p.nMethod == s.m_nMethod &&
         p.dRatioX == s.m_dRatioX && p.dRatioY == s.m_dRatioY && p.nDotShape == s.m_nDotShape;
}

int ApplyScreenParams(const SCREENPARAMS& p, CScreening& s)
{
  if (!SameScreenParams(p, s))
  {
    s.m_bAutoReverse = p.bAutoReverse;
    s.m_dAngle = p.dAngle;
    s.m_dLpi = p.dLpi;
    s.m_strPatternFile = p.strPatternFile;
    s.m_nDpiIn = p.nDpiIn;
    s.m_nDpiOut = p.nDpiOut;
    s.m_nSandSizeMax = p.nSandSizeMax;
    s.m_nSandSizeMin = p.nSandSizeMin;
    s.m_nMethod = p.nMethod;
    s.m_dRatioX = p.dRatioX;
    s.m_dRatioY = p.dRatioY;
    s.m_nDotShape = p.nDotShape;
    // Generate frees the matrix first and builds nothing while this flag is 0, the state a failed
    // build leaves behind.
    s.m_bRegenerate = 1;
    s.Generate(0);
  }
  else if (!s.m_bMatrixReady)
  {
    s.m_bRegenerate = 1;
    s.Generate(0);
  }
  return s.m_bRegenerate;
}

bool IsScreenCorrectionValid(const SCREENCORRECTPOINT* points, int count)
{
  if (count <= 0)
    return false;
  // Testing the two ends is enough for the range, because the loop below proves that the outputs
  // never fall: 5, 5, 12 passes, while 5, 4 stops at the second point.
  if (points[0].nOutput < 0 || points[count - 1].nOutput > 100)
    return false;
  for (int i = 1; i < count; ++i)
    if (points[i].nOutput < points[i - 1].nOutput)
      return false;
  return true;
}
