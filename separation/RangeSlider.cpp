/*
 * Keeps a low and a high value together with the pixel positions of their handles. SetSelection
 * works from values to pixels, SetHandlePos from pixels to values, and the mouse methods end in
 * one of the two. LeftDown chooses what is dragged and Drag then applies pointer movement to it,
 * so LeftDown has to come first.
 */
#include "separation/RangeSlider.h"

#include <algorithm>

void CRangeSliderModel::SetWidth(int width)
{
  // The values survive a resize and the positions are worked out anew from them.
  m_nWidth = width;
  SetSelection(m_nLow, m_nHigh);
}

void CRangeSliderModel::SetRange(int min, int max)
{
  m_nMin = min;
  m_nMax = max;
}

void CRangeSliderModel::GetRange(int* min, int* max) const
{
  *min = m_nMin;
  *max = m_nMax;
}

void CRangeSliderModel::SetSelection(int low, int high)
{
  m_nLow = std::max(low, m_nMin);
  m_nHigh = std::min(high, m_nMax);
  m_nLowPos = ValueToPixel(m_nLow);
  m_nHighPos = ValueToPixel(m_nHigh);
}

void CRangeSliderModel::GetSelection(int* low, int* high) const
{
  *low = m_nLow;
  *high = m_nHigh;
}

void CRangeSliderModel::GetHandlePos(int* lowPos, int* highPos) const
{
  *lowPos = m_nLowPos;
  *highPos = m_nHighPos;
}

void CRangeSliderModel::SetHandlePos(int lowPos, int highPos)
{
  // High is handled before low, so a refused high move also drops the low move of the same call.
  if (highPos != -1)
  {
    if (highPos < m_nLowPos)
      return;
    m_nHighPos = highPos;
    m_nHigh = PixelToValue(highPos);
  }
  if (lowPos != -1)
  {
    if (lowPos > m_nHighPos)
      return;
    m_nLowPos = lowPos;
    m_nLow = PixelToValue(lowPos);
  }
  // Truncation can reverse the values although the pixels are in order. With width 50 and range
  // 0..100, low 51 sits at pixel 25; moving high to pixel 25 reads back as 50, so low follows to
  // 50.
  if (m_nHigh < m_nLow)
  {
    m_nLow = m_nHigh;
    m_nLowPos = m_nHighPos;
  }
}

int CRangeSliderModel::ValueToPixel(int value) const
{
  if (m_nMax == m_nMin)
    return 0;
  return static_cast<int>(static_cast<double>(m_nWidth) * (value - m_nMin) / (m_nMax - m_nMin));
}

int CRangeSliderModel::PixelToValue(int pixel) const
{
  if (m_nWidth <= 0)
    return m_nMin;
  // Truncated as well, so a value need not survive the trip to pixels and back when there are
  // fewer pixels than values.
  return m_nMin + static_cast<int>(static_cast<double>(m_nMax - m_nMin) * pixel / m_nWidth);
}

BOOL CRangeSliderModel::LeftDown(int x)
{
  // The 40 % of the span next to each handle belongs to that handle, the middle fifth to both.
  // With handles at 100 and 200, x = 130 pulls low to 130, 170 pulls high to 170, and 140 to 160
  // drags the pair.
  const double b = 0.4 * (m_nHighPos - m_nLowPos);
  if (x <= m_nLowPos)
    m_chDrag = 'L', SetHandlePos(x, -1);
  else if (x >= m_nHighPos)
    m_chDrag = 'R', SetHandlePos(-1, x);
  else if (x < m_nLowPos + b)
    m_chDrag = 'L', SetHandlePos(x, -1);
  else if (x > m_nHighPos - b)
    m_chDrag = 'R', SetHandlePos(-1, x);
  else
    m_chDrag = 'M';
  m_nLastX = x;
  return TRUE;
}

BOOL CRangeSliderModel::Drag(int x)
{
  const int d = x - m_nLastX;
  switch (m_chDrag)
  {
  case 'L': SetHandlePos(std::clamp(m_nLowPos + d, 0, m_nHighPos), -1); break;
  case 'R': SetHandlePos(-1, std::clamp(m_nHighPos + d, m_nLowPos, m_nWidth)); break;
  case 'M': {
    // Limiting the shift keeps the pixel span intact at both edges, and keeps positions from
    // reaching -1, which SetHandlePos takes as "leave".
    const int dd = std::clamp(d, -m_nLowPos, m_nWidth - m_nHighPos);
    // Move the leading handle first so that the two never cross.
    if (dd > 0)
      SetHandlePos(-1, m_nHighPos + dd), SetHandlePos(m_nLowPos + dd, -1);
    else
      SetHandlePos(m_nLowPos + dd, -1), SetHandlePos(-1, m_nHighPos + dd);
    break;
  }
  default: return FALSE;
  }
  m_nLastX = x;
  return TRUE;
}

BOOL CRangeSliderModel::RightDown(int x)
{
  // A click outside the handles widens the selection by one value, a click between them narrows it
  // at the nearer end.
  int low = m_nLow, high = m_nHigh;
  if (x <= m_nLowPos)
    --low;
  else if (x >= m_nHighPos)
    ++high;
  else if (x > (m_nLowPos + m_nHighPos) / 2)
    --high;
  else
    ++low;
  SetSelection(low, high);
  return TRUE;
}

int CRangeSliderModel::CursorAt(int x) const
{
  // These zones must match LeftDown's: the cursor shows which way a click at x would move the
  // handle.
  const double b = 0.4 * (m_nHighPos - m_nLowPos);
  if (x == m_nLowPos || x == m_nHighPos)
    return IDC_RANGE_ON_HANDLE;
  if (x < m_nLowPos || (m_nHighPos - b < x && x < m_nHighPos))
    return IDC_RANGE_MOVE_LEFT;
  if (x > m_nHighPos || (m_nLowPos < x && x < m_nLowPos + b))
    return IDC_RANGE_MOVE_RIGHT;
  return IDC_RANGE_MOVE_BOTH;
}
