/*
 * Works out what the film dialogs enable and how clicks and missing resources change the
 * generator's state. FilmControlStates and the caption only read that state, while the settling,
 * strip and resize functions write corrections straight into the CTransDlg they are given. The
 * strip functions share one range test, and a click's x position is meant to be turned into a cell
 * by FilmStripCell first.
 */
#include "halftone/FilmControls.h"

#include "halftone/FilmRounding.h"
#include "halftone/Screening.h"
#include "imaging/PaintContext.h"

#include <cstdio>

namespace {

bool HasRuns(const CTiledImage* s, int list)
{
  return !GetMaskRuns(s, list).empty();
}

bool ColorSource(const CTransDlg& g, bool raster)
{
  const CTiledImage* s = g.GetSource();
  return s && s->m_nBits == 8 && (!raster || s->m_nSepType == 1);
}

} // namespace

FILMCONTROLSTATES FilmControlStates(const CTransDlg& g, bool raster)
{
  // Everything starts out false, so each mode below sets only what it enables.
  FILMCONTROLSTATES st{};
  const CTiledImage* s = g.GetSource();
  st.bSourcePath = g.m_bSourceFile != 0;
  st.bDestPath = g.m_bDestFile != 0;
  st.bColorGroup = ColorSource(g, raster);
  st.bExpand = st.bColorGroup && g.m_bExpandReduct;
  switch (g.m_nOperateMode)
  {
  case FILM_REPEAT:
    st.bTimes = st.bPictureSize = st.bFinalSize = !s || s->m_nRepeatType == 1 || s->m_nRepeatType == 2;
    break;
  case FILM_REPEAT_MASK:
    st.bTimes = true;
    st.bMaskGroups = true;
    st.bMaskLR = HasRuns(s, 0);
    st.bMaskTD = HasRuns(s, 1);
    break;
  default:
    break;
  }
  // These are the two cross modes in which PlaceCrosses looks at m_bCentralCross.
  st.bCentralCross = g.m_nCrossMode == CROSS_DEFAULT || g.m_nCrossMode == CROSS_ROZID;
  st.bMore = g.m_bColorLabel || g.m_bResizeX || g.m_bResizeY || g.m_nCrossMode == CROSS_ROZID ||
             g.m_nCrossMode == CROSS_SELF;
  return st;
}

void SettleMaskModes(CTransDlg& g)
{
  const CTiledImage* s = g.GetSource();
  if (!HasRuns(s, 0))
    g.m_nMaskModeLR = MASK_PICTURE;
  if (!HasRuns(s, 1))
    g.m_nMaskModeTD = MASK_PICTURE;
}

// Returns the enable states and also corrects g to match. A missing cross is tested first and sets
// None by itself, even in Raster, where bBigSmall can still be true because it depends on the big
// cross alone.
FILMMARKSTATES SettleMissingMarks(CTransDlg& g, bool raster, bool hasTrade, bool hasCross, bool hasBigCross)
{
  // Raster keeps "Big Small" for the big cross alone.
  FILMMARKSTATES st{hasTrade, hasCross, hasBigCross && (raster || hasCross)};
  if (!hasTrade)
    g.m_bTradeMark = FALSE;
  if (!hasCross)
    g.m_nCrossMode = CROSS_NONE;
  else if (!hasBigCross && (raster || g.m_nCrossMode == CROSS_SELF || g.m_nCrossMode == CROSS_BIG_SMALL))
    g.m_nCrossMode = CROSS_NONE;
  return st;
}

FILMMARKSTATES SettleMissingMarks(CTransDlg& g, bool raster)
{
  const CPaintContext& pc = g_paintContext;
  return SettleMissingMarks(g, raster, pc.m_pLogoBits != nullptr, pc.m_pCrossBits != nullptr,
                            pc.m_pBCrossBits != nullptr);
}

bool RepeatOkEnabled(const CScreening* screen)
{
  if (!screen)
    return false;
  // The sand screen counts as unrotated whatever angle is stored. The comparison is exact, so even
  // 90 degrees disables the control.
  const double rotation = screen->m_nMethod == CScreening::METHOD_SAND ? 0.0 : screen->m_dAngle;
  return rotation == 0.0;
}

std::string FilmSourceCaption(const CTiledImage* s)
{
  if (!s)
    return {};
  char text[256];
  const int dpi = s->m_nDpi;
  // 25.4 mm make an inch: 3000 pixels at 300 dpi give 254 mm. Without a usable dpi the size reads
  // 0 mm instead of dividing by zero.
  const auto mm = [dpi](int pixels) { return dpi > 0 ? RoundHalfUp(pixels * 25.4 / dpi) : 0; };
  std::snprintf(text, sizeof text, "%d X %d [%dmm X %dmm]  %d dpi  ,", s->m_nWidth, s->m_nHeight, mm(s->m_nWidth),
                mm(s->m_nHeight), dpi);
  std::string caption = text;
  const bool whole = s->m_nDropNum == s->m_nDropDen;
  switch (s->m_nRepeatType)
  {
  case 0:
    caption += "Non Repeat";
    break;
  case 1:
  case 2:
    if (whole)
      caption += s->m_nRepeatType == 1 ? "1/1, 1/1 Repeat" : "1/1 Repeat";
    else
    {
      std::snprintf(text, sizeof text, s->m_nRepeatType == 1 ? "X %d/%d Repeat" : "Y %d/%d Repeat", s->m_nDropNum,
                    s->m_nDropDen);
      caption += text;
    }
    break;
  case 3:
    caption += "Symmetric Scarf";
    break;
  case 4:
    caption += "Rotate Scarf";
    break;
  default:
    caption += "unsupport Repeat Mode";
    break;
  }
  const bool lr = HasRuns(s, 0), td = HasRuns(s, 1);
  if (lr && td)
    caption += "  ,Double Masking";
  else if (td)
    caption += "  ,Top-Down Masking";
  else if (lr)
    caption += "  ,Left-Right Masking";
  return caption;
}

// Multiplying before dividing spreads the remainder over the strip: at width 110 the separators
// fall at 0, 5, 11, 16, 22 and so on. From left 0, x = 6 to 10 is then cell 1, while 5 and 11 give
// -1.
int FilmStripCell(int x, int left, int width)
{
  if (width < FILM_STRIP_CELLS)
    return -1;
  for (int i = 0; i < FILM_STRIP_CELLS; ++i)
  {
    const int from = left + i * width / FILM_STRIP_CELLS;
    const int to = left + (i + 1) * width / FILM_STRIP_CELLS;
    if (x > from && x < to)
      return i;
  }
  return -1;
}

bool FilmStripsActive(const CTransDlg& g, bool raster)
{
  return ColorSource(g, raster);
}

namespace {

bool ChipInRange(const CTransDlg& g, int cell, bool raster)
{
  // Both limits matter: a source may have more colours than the strip has cells, or fewer.
  return FilmStripsActive(g, raster) && cell >= 0 && cell < FILM_STRIP_CELLS && cell < g.ColorCount();
}

} // namespace

bool ColorChipDown(CTransDlg& g, int cell, bool raster)
{
  if (!ChipInRange(g, cell, raster))
    return false;
  g.m_anColorState[cell] = g.m_anColorState[cell] == 0 ? 1 : 0;
  return true;
}

// Works only on a chip that is 0. If the first press has already gone through ColorChipDown, a
// chip that was 1 or -1 is now 0 and becomes -1, while one that was 0 is now 1 and stays so.
bool ColorChipDoubleClick(CTransDlg& g, int cell, bool raster)
{
  if (!ChipInRange(g, cell, raster) || g.m_anColorState[cell] != 0)
    return false;
  g.m_anColorState[cell] = -1;
  return true;
}

bool ExpandCellDown(CTransDlg& g, int cell, int expandEdit, bool raster)
{
  if (!g.m_bExpandReduct || !ChipInRange(g, cell, raster))
    return false;
  int& v = g.m_anExpand[cell];
  // An edit value of 35 is stored as 20. With 0 in the edit, a cell at 0 does not change and the
  // answer is false.
  const int next = v != 0 ? 0 : std::clamp(expandEdit, -20, 20);
  if (next == v)
    return false;
  v = next;
  return true;
}

void ApplyResizeCheck(CTransDlg& g, int which)
{
  if (!g.m_bEqualResize)
    return;
  if (which == 0)
  {
    // The state is copied whichever way it went, so clearing one resize clears the other too.
    g.m_bResizeY = g.m_bResizeX;
    g.m_dRatioY = g.m_dRatioX;
  }
  else if (which == 1)
  {
    g.m_bResizeX = g.m_bResizeY;
    g.m_dRatioX = g.m_dRatioY;
  }
  else if (g.m_bResizeX)
  {
    g.m_dRatioY = g.m_dRatioX;
    g.m_bResizeY = TRUE;
  }
  else if (g.m_bResizeY)
  {
    g.m_dRatioX = g.m_dRatioY;
    g.m_bResizeX = TRUE;
  }
}
