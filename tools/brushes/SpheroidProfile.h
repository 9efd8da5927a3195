#pragma once
// The soft elliptic falloff of the box tools (clone pen, layer smudge,
// mirror): a curve through four control points becomes a 256-entry table by
// distance from the centre, and the table a weight mask of the box size
// (0 = full effect, 255 = none). All instances share one curve in the profile
// file; the last one destroyed writes it.
#include "platform/core/Types.h"

#include <functional>
#include <vector>

class CSpheroidProfile
{
public:
  static constexpr const char* kSection = "Spheroid";
  static constexpr const char* kKey = "Ctrl";
  static constexpr const char* kDefault = "0,255,112,194,173,64,255,0";

  CSpheroidProfile(int width, int height);
  ~CSpheroidProfile();
  CSpheroidProfile(const CSpheroidProfile&) = delete;
  CSpheroidProfile& operator=(const CSpheroidProfile&) = delete;

  // The mask byte of box pixel (x, y); callers keep inside the box.
  BYTE GetWeight(int x, int y) const { return m_mask[static_cast<size_t>(y) * m_nWidth + x]; }
  // Reallocates and rebuilds the mask unless the size is unchanged. When the
  // allocation fails the profile is 0 x 0 until a later resize succeeds.
  void SetSize(int width, int height);
  void BuildCurve();
  void BuildMask();
  // Runs the Shape dialog on a copy of the points; on OK takes them and
  // rebuilds table and mask.
  void EditShape();

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  const BYTE* Table() const { return m_table; }
  const POINT* Points() const { return m_points; }
  void SetPoints(const POINT* points);

  // "x0,y0,...,y3" into four points; missing or unreadable values keep the
  // default's.
  static void ParsePoints(const char* text, POINT* points);

  // The Shape dialog, installed by the window side: edits the four points in
  // place and returns true on OK. Without one EditShape changes nothing.
  static std::function<bool(POINT* points)>& ShapeEditor();

private:
  std::vector<BYTE> m_mask;
  BYTE m_table[256] = {};
  POINT m_points[4] = {};
  int m_nWidth = 0;
  int m_nHeight = 0;
};
