/*
 * Moves values between the generator and the plain struct the "Trans More" dialog edits, and keeps
 * its ratios and net sizes in step. TransMoreValuesOf fills the struct, the two OnLeft handlers
 * react to an edit, and ApplyTransMoreValues writes the result back. Both handlers end in
 * ComputeNetSizes, so the new sizes follow from the rounded ratios.
 */
#include "halftone/FilmMore.h"

#include "imaging/PaintContext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double Round(double value, int digits)
{
  CPaintContext::RoundToDecimals(&value, digits);
  return value;
}

// One integer at text, blanks before it skipped; false when there is none.
bool ReadInt(const char*& text, int* value)
{
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text)
    return false;
  text = end;
  *value = static_cast<int>(v);
  return true;
}

} // namespace

TRANSMOREVALUES TransMoreValuesOf(const CTransDlg& g)
{
  TRANSMOREVALUES v;
  const int dpi = g.m_Geo.dpi;
  // 3000 pixels at 300 dpi give 254.00 mm. A size of 0 makes OnNetSizeLeft leave the ratio alone.
  v.dOldWidth = dpi > 0 ? Round(g.m_Geo.netW * 25.4 / dpi, 2) : 0.0;
  v.dOldHeight = dpi > 0 ? Round(g.m_Geo.netH * 25.4 / dpi, 2) : 0.0;
  v.dRatioX = g.m_dRatioX;
  v.dRatioY = g.m_dRatioY;
  v.bResizeX = g.m_bResizeX;
  v.bResizeY = g.m_bResizeY;
  v.bEqualResize = g.m_bEqualResize;
  v.nLabelNo = g.m_nLabelNo;
  v.nLabelSide = g.m_nLabelSide;
  v.nLabelGapX = g.m_nLabelGapX;
  v.nLabelGapY = g.m_nLabelGapY;
  v.bVerticalCross = g.m_bVerticalCross;
  v.nRozidPairs = g.m_nRozidPairs;
  v.nCrossFX = g.m_nCrossFX;
  v.nCrossFY = g.m_nCrossFY;
  v.nSelfCrossCount = g.m_nSelfCrossCount;
  // The clamp keeps the copy inside both arrays, whatever the generator's count is.
  std::copy_n(g.m_aSelfCross, std::clamp(g.m_nSelfCrossCount, 0, FILM_MAX_SELF_CROSSES), v.aSelfCross);
  v.nCrossMode = g.m_nCrossMode;
  v.nOperateMode = g.m_nOperateMode;
  v.bColorLabel = g.m_bColorLabel;
  ComputeNetSizes(v);
  return v;
}

// The resize flags, the equal-ratio flag, the modes and the colour-label flag are not written
// back; the generator keeps its own.
void ApplyTransMoreValues(const TRANSMOREVALUES& v, CTransDlg& g)
{
  g.m_dRatioX = v.dRatioX;
  g.m_dRatioY = v.dRatioY;
  g.m_nLabelNo = v.nLabelNo;
  g.m_nLabelSide = v.nLabelSide;
  g.m_nLabelGapX = v.nLabelGapX;
  g.m_nLabelGapY = v.nLabelGapY;
  g.m_bVerticalCross = v.bVerticalCross;
  g.m_nRozidPairs = v.nRozidPairs;
  g.m_nCrossFX = v.nCrossFX;
  g.m_nCrossFY = v.nCrossFY;
  g.m_nSelfCrossCount = std::clamp(v.nSelfCrossCount, 0, FILM_MAX_SELF_CROSSES);
  std::copy_n(v.aSelfCross, g.m_nSelfCrossCount, g.m_aSelfCross);
}

void ComputeNetSizes(TRANSMOREVALUES& v)
{
  v.dRatioX = Round(v.dRatioX, 5);
  v.dRatioY = Round(v.dRatioY, 5);
  v.dNewWidth = Round(v.dOldWidth * v.dRatioX, 2);
  v.dNewHeight = Round(v.dOldHeight * v.dRatioY, 2);
}

void OnRatioLeft(TRANSMOREVALUES& v, bool x)
{
  if (v.bEqualResize)
    (x ? v.dRatioY : v.dRatioX) = x ? v.dRatioX : v.dRatioY;
  ComputeNetSizes(v);
}

void OnNetSizeLeft(TRANSMOREVALUES& v, bool x)
{
  const double old = x ? v.dOldWidth : v.dOldHeight;
  // A zero old size would divide by zero. Otherwise old 254 and typed 127 give ratio 0.5.
  if (old != 0)
  {
    double& ratio = x ? v.dRatioX : v.dRatioY;
    ratio = (x ? v.dNewWidth : v.dNewHeight) / old;
    if (v.bEqualResize)
      (x ? v.dRatioY : v.dRatioX) = ratio;
  }
  // The typed size may move slightly here: old 3000 and typed 1000 give ratio 0.33333, hence
  // 999.99.
  ComputeNetSizes(v);
}

int ClampSelfCrossCount(int count)
{
  return std::min(count, FILM_MAX_SELF_CROSSES);
}

void ParseCrossPoint(const std::string& text, POINT* point)
{
  const char* p = text.c_str();
  int x = 0, y = 0;
  if (!ReadInt(p, &x))
    return;
  point->x = x;
  while (*p == ' ')
    ++p;
  // x is already stored at this point, so "12" changes x and keeps y, while "abc, 5" changes
  // neither.
  if (*p != ',')
    return;
  ++p;
  if (ReadInt(p, &y))
    point->y = y;
}

std::string FormatCrossPoint(const POINT& point)
{
  // Two numbers of at most 11 characters, the separator and the terminator need 25 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "%6d, %6d", static_cast<int>(point.x), static_cast<int>(point.y));
  return text;
}

TRANSMORESTATES TransMoreStates(const TRANSMOREVALUES& v)
{
  TRANSMORESTATES s{};
  s.bColorLabel = v.bColorLabel != 0;
  s.bResizeX = v.bResizeX != 0;
  s.bResizeY = v.bResizeY != 0;
  s.bResize = s.bResizeX || s.bResizeY;
  s.bRozid = v.nCrossMode == CROSS_ROZID;
  s.bSelf = v.nCrossMode == CROSS_SELF;
  s.bCross = s.bRozid || s.bSelf;
  s.bFirstPosition = s.bRozid && v.nOperateMode == FILM_REPEAT_MASK;
  return s;
}
