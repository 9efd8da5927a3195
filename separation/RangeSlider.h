#pragma once
// The rules of the two-handle range slider: an integer range, a low and a
// high value inside it, and their handle positions in pixels from the left
// edge of the usable width (the client width less 5 pixels on each side).
// The widget feeds it mouse positions already shifted by the 5-pixel inset.
#include "platform/core/Types.h"

#include <cstdint>

// Message to the parent after every change made with the mouse.
constexpr UINT WM_RANGE_SLIDER_CHANGED = 1125;
// The cursors the slider shows.
constexpr int IDC_RANGE_MOVE_BOTH = 134;
constexpr int IDC_RANGE_MOVE_LEFT = 137;
constexpr int IDC_RANGE_MOVE_RIGHT = 138;
constexpr int IDC_RANGE_ON_HANDLE = -1; // the horizontal double arrow

// wParam of 1125: low in the low 16 bits, high in the high 16 bits, each a
// signed 16-bit number.
constexpr DWORD PackRangeSelection(int low, int high)
{
  return static_cast<DWORD>(static_cast<std::uint16_t>(static_cast<std::int16_t>(low))) |
         (static_cast<DWORD>(static_cast<std::uint16_t>(static_cast<std::int16_t>(high))) << 16);
}
constexpr int UnpackRangeLow(DWORD packed)
{
  return static_cast<std::int16_t>(packed & 0xFFFF);
}
constexpr int UnpackRangeHigh(DWORD packed)
{
  return static_cast<std::int16_t>(packed >> 16);
}

class CRangeSliderModel
{
public:
  // Usable width in pixels.
  void SetWidth(int width);
  int GetWidth() const { return m_nWidth; }
  // Stores the range only: the handles stay until SetSelection.
  void SetRange(int min, int max);
  void GetRange(int* min, int* max) const;
  void SetSelection(int low, int high);
  void GetSelection(int* low, int* high) const;
  void GetHandlePos(int* lowPos, int* highPos) const;
  // -1 leaves a handle; a crossing move is refused.
  void SetHandlePos(int lowPos, int highPos);

  int ValueToPixel(int value) const;
  int PixelToValue(int pixel) const;

  // Mouse rules; x is relative to the usable width. Each returns TRUE when
  // the parent is to be told (1125).
  BOOL LeftDown(int x);
  BOOL Drag(int x);
  BOOL RightDown(int x);
  char GetDragMode() const { return m_chDrag; }
  // The cursor for x: one of the IDC_RANGE_ values.
  int CursorAt(int x) const;

private:
  int m_nMin = 0, m_nMax = 100;
  int m_nLow = 0, m_nHigh = 0;
  int m_nLowPos = 0, m_nHighPos = 0;
  int m_nWidth = 0;
  char m_chDrag = 0;
  int m_nLastX = 0;
};
