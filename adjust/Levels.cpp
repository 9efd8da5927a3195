/*
 * Turns levels settings into lookup tables and supplies the window-free arithmetic of the dialog.
 * LevelsMapValue fills a 256-entry table, which CLevelsMap takes once at construction, so changed
 * settings need a new map. Grey-ramp layers get a second table running from index to level and
 * back. The histogram, marker and edit functions keep no state between calls.
 */
#include "adjust/Levels.h"

#include "imaging/ColorModels.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

int LevelsMapValue(const LEVELSSETTINGS& s, int v)
{
  const int black = s.nInputBlack, white = s.nInputWhite;
  const int low = s.nOutputBlack, high = s.nOutputWhite;
  const int span = white - black;
  // The mid point lies 1 / (gamma + 1) of the way from black to white, rounded. At the defaults
  // mid is 128 and half is 127, so 64 gives 64 * 127 / 128 = 63.
  const int mid = int(span / (s.dGamma + 1.0) + 0.5);
  const int midInput = black + mid;
  const int rest = span - mid;
  const int half = (high - low) / 2;
  const int midOut = (low + high) / 2;
  // With black at or above white, every v leaves by one of these two returns, so the divisions
  // below run only for black < v < white.
  if (v >= white)
    return high;
  if (v <= black)
    return low;
  if (v <= midInput)
    return mid ? low + (v - black) * half / mid : low;
  return rest ? midOut + (v - midInput) * half / rest : midOut;
}

void BuildLevelsTable(const LEVELSSETTINGS& s, BYTE table[256])
{
  for (int v = 0; v < 256; ++v)
    table[v] = BYTE(LevelsMapValue(s, v));
}

BOOL BuildGreyRamp(const CTiledImage& image, GREYRAMP* ramp)
{
  *ramp = GREYRAMP();
  const int first = image.m_aSepRange[0].first;
  int count = image.m_aSepRange[0].count;
  if (first < 0 || first > 255)
    return FALSE;
  count = std::min(count, 256 - first);
  // The level formula divides by count - 1. In a 16-entry ramp offset 1 gets level 17, and level
  // 17 gives offset 1 back.
  if (count < 2)
    return FALSE;
  ramp->nFirst = first;
  ramp->nCount = count;
  for (int i = 0; i < count; ++i)
    ramp->abLevel[first + i] = BYTE(int(i * 255.0 / (count - 1)));
  for (int v = 0; v < 256; ++v)
    ramp->abIndex[v] = BYTE((count - 1) * v / 255);
  return TRUE;
}

CLevelsMap::CLevelsMap(const LEVELSSETTINGS& s, const CTiledImage* image)
{
  BYTE table[256];
  BuildLevelsTable(s, table);
  Set(table, s.nChannel);
  GREYRAMP ramp;
  if (image && AdjustKindOf(*image) == AdjustKind::GreyRamp && BuildGreyRamp(*image, &ramp))
  {
    m_bRamp = TRUE;
    // An index outside the ramp has level 0, so it lands where the ramp's first colour does.
    for (int p = 0; p < 256; ++p)
      m_abRamp[p] = BYTE(ramp.nFirst + ramp.abIndex[table[ramp.abLevel[p]]]);
  }
}

void CLevelsMap::MapDisplayIndices(BYTE* indices, int count) const
{
  // Names the base version because this class's own MapIndices uses the ramp table, or does
  // nothing without a ramp.
  CToneTableMap::MapIndices(indices, count);
}

void CLevelsMap::MapIndices(BYTE* indices, int count) const
{
  if (!m_bRamp)
    return;
  for (int i = 0; i < count; ++i)
    indices[i] = m_abRamp[indices[i]];
}

namespace
{

// Lowers the tallest of bins 0..count-1 (the first on ties) to the tallest
// before it, so that one dominant tone does not flatten the display.
void LowerTallestBin(int bins[256], int count)
{
  int tallest = 0;
  for (int i = 1; i < count; ++i)
    if (bins[i] > bins[tallest])
      tallest = i;
  // Bins 5, 9, 3 become 5, 5, 3. If bin 0 is the tallest, nothing precedes it and it drops to 0.
  int before = 0;
  for (int i = 0; i < tallest; ++i)
    before = std::max(before, bins[i]);
  bins[tallest] = before;
}

} // namespace

BOOL ComputeLevelsHistograms(CTiledImage* image, int histogram[4][256])
{
  std::memset(histogram, 0, sizeof(int) * 4 * 256);
  // The bins are already zero, so no image or a 1-bit layer counts as success with empty
  // histograms.
  if (!image || image->m_nBits == 1 || image->m_nWidth <= 0)
    return TRUE;
  const int width = image->m_nWidth, height = image->m_nHeight;
  const bool rgb = image->m_nBits == 24;
  const bool ramp = AdjustKindOf(*image) == AdjustKind::GreyRamp;
  int count = 256;
  BYTE level[256] = {};
  if (!rgb)
  {
    const RGBQUAD* pal = image->m_pPalette;
    if (ramp)
    {
      count = image->m_aSepRange[0].count;
      if (count < 2 || count > 256)
        count = 2;
      for (int i = 0; i < count; ++i)
        level[i] = BYTE(int(i * 255.0 / (count - 1)));
    }
    else
      for (int p = 0; p < 256; ++p)
        level[p] = pal ? BYTE(RgbToGray(pal[p].rgbRed, pal[p].rgbGreen, pal[p].rgbBlue)) : BYTE(p);
  }
  std::vector<BYTE> row(size_t(width) * (rgb ? 3 : 1) + 1);
  CTimedProgressCtrl progress(height, nullptr);
  for (int y = 0; y < height; ++y)
  {
    if (progress.Step(y) == VK_ESCAPE)
      return FALSE;
    int x = 0, n = width;
    image->GetRowClipped(&x, y, &n, row.data());
    if (rgb)
      for (int i = 0; i < n; ++i)
      {
        const BYTE* p = &row[size_t(i) * 3];
        ++histogram[LEVELS_HIST_LEVEL][GetLightness(p[0] | p[1] << 8 | p[2] << 16)];
        ++histogram[LEVELS_HIST_BLUE][p[0]];
        ++histogram[LEVELS_HIST_GREEN][p[1]];
        ++histogram[LEVELS_HIST_RED][p[2]];
      }
    else
    {
      const RGBQUAD* pal = image->m_pPalette;
      for (int i = 0; i < n; ++i)
      {
        const BYTE p = row[size_t(i)];
        ++histogram[LEVELS_HIST_LEVEL][level[p]];
        if (pal)
        {
          ++histogram[LEVELS_HIST_RED][pal[p].rgbRed];
          ++histogram[LEVELS_HIST_GREEN][pal[p].rgbGreen];
          ++histogram[LEVELS_HIST_BLUE][pal[p].rgbBlue];
        }
      }
    }
  }
  if (ramp)
    for (int h = 0; h < 4; ++h)
      LowerTallestBin(histogram[h], count);
  return TRUE;
}

void HistogramColumnTops(const int bins[256], int panelTop, int panelBottom, int tops[256])
{
  int top = *std::max_element(bins, bins + 256);
  if (top <= 0)
    top = 1;
  // The product needs 64 bits, as pixel counts times the panel height can pass the int range. In a
  // panel from 0 to 80, half the tallest bin gives top 40.
  for (int i = 0; i < 256; ++i)
    tops[i] = std::max(panelTop, panelBottom - int(int64_t(panelBottom - panelTop) * bins[i] / top));
}

int LevelToMarkerX(int value, int scaleLeft, int scaleWidth)
{
  return scaleLeft + value * scaleWidth / 255;
}

int MarkerXToLevel(int x, int scaleLeft, int scaleWidth)
{
  // Both directions truncate, so a round trip can lose a level: at width 256, level 128 is drawn
  // at offset 128, which reads back as 127.
  return scaleWidth > 0 ? (x - scaleLeft) * 255 / scaleWidth : 0;
}

int GammaMarkerX(int blackX, int whiteX, double g)
{
  // Undoes DragGamma up to truncation: between 0 and 200, gamma 3 sits at 50, and (200 - 50) / (50
  // - 0) is 3 again.
  return blackX + int((whiteX - blackX) / (g + 1.0));
}

int NearestInputMarker(int x, int blackX, int gammaX, int whiteX)
{
  const int db = std::abs(x - blackX), dg = std::abs(x - gammaX), dw = std::abs(x - whiteX);
  if (dg <= db && dg <= dw)
    return LEVELS_MARKER_GAMMA;
  return db <= dw ? LEVELS_MARKER_IN_BLACK : LEVELS_MARKER_IN_WHITE;
}

int NearestOutputMarker(int x, int blackX, int whiteX)
{
  return std::abs(x - whiteX) < std::abs(x - blackX) ? LEVELS_MARKER_OUT_WHITE : LEVELS_MARKER_OUT_BLACK;
}

int DragInputBlackX(int x, int scaleLeft, int whiteX)
{
  if (x < scaleLeft)
    return scaleLeft;
  // Stays two pixels short of white so that the gamma marker fits between them: with white at 100,
  // 99 becomes 98.
  return whiteX - x > 1 ? x : whiteX - 2;
}

int DragInputWhiteX(int x, int scaleRight, int blackX)
{
  return x - blackX > 1 ? std::min(x, scaleRight) : blackX + 2;
}

double ClampGamma(double g)
{
  return std::clamp(g, 0.10, 9.99);
}

// The markers must be at least two pixels apart, or the bounds given to std::clamp cross. The
// clamp also keeps the divisor at 1 or more.
double DragGamma(int* x, int blackX, int whiteX)
{
  *x = std::clamp(*x, blackX + 1, whiteX - 1);
  return ClampGamma(double(whiteX - *x) / double(*x - blackX));
}

std::string FormatGamma(double g)
{
  // The C locale whatever the desktop's: the edit shows a point.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, g, std::chars_format::fixed, 2).ptr;
  return std::string(text, end);
}

int ClampLevelsEdit(int id, int value)
{
  switch (id)
  {
  // The two input edits are not compared with each other: black 200 and white 100 both pass.
  case 1102:
    return std::clamp(value, 0, 253);
  case 1104:
    return std::clamp(value, 2, 255);
  case 1127:
  case 1128:
    return std::clamp(value, 0, 255);
  default:
    return value;
  }
}

GAMMAEDIT FilterGammaText(const std::string& text)
{
  GAMMAEDIT out;
  std::string kept;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.')
      kept += c;
    else
      out.nRejected = int(i);
  }
  out.strText = text;
  // nRejected holds the last rejected position, so "a1b" gives 2 and is rewritten as "1". Only a
  // lone bad first character ends here, with bGammaValid still FALSE.
  if (out.nRejected == 0)
  {
    out.bSelectFirst = TRUE;
    return out;
  }
  if (out.nRejected > 0)
  {
    out.strText = kept;
    out.bRewrite = TRUE;
  }
  const char* begin = out.strText.c_str();
  // Reading stops where the number ends, so "1.2.3" counts as 1.2. Empty text or a lone point
  // fails and gives 0, which is out of range.
  if (std::from_chars(begin, begin + out.strText.size(), out.dGamma).ec != std::errc())
    out.dGamma = 0.0;
  out.bGammaValid = out.dGamma >= 0.1 && out.dGamma <= 9.99;
  return out;
}
