#pragma once
// The tablet pressure curve: at most ten control points in percent (x the
// input pressure left to right, y measured from the top of the curve editor,
// so 0 is full output), kept in the profile section "PressurePenAdjust" as
// "ControlPointsCount" and "ControlPoints" ("%5d%5d " per point), and the
// 256-entry table traced from them that maps a raw pressure to the pressure
// the brushes see. The Pressure Pen Adjust dialog edits the curve through
// this object; at start-up the same object builds the application's table.
#include "platform/core/Types.h"

#include <vector>

class CPressureCurve
{
public:
  // The most points the curve editor keeps.
  static constexpr int kMaxPoints = 10;

  CPressureCurve();

  // The stored curve: a count of 2 or less, an empty text or a text with
  // fewer pairs than its count give the default curve; a longer list keeps
  // its first kMaxPoints points.
  void LoadControlPoints();
  // Writes the points as the stored curve.
  void SaveControlPoints() const;
  // The default curve (0, 100), (50, 75), (100, 0).
  void ResetCurve();
  // Keeps the first kMaxPoints points, each clamped into the editor's 0..100.
  void SetPoints(const POINT* points, int count);
  const std::vector<POINT>& Points() const { return m_points; }

  // Traces the points into the table: 0, or -1 when the curve cannot be
  // traced (the table then keeps what it held).
  int BuildPressureTable();
  const int* Table() const { return m_table; }

  // The table of the stored curve, or of the default curve when the stored
  // one cannot be traced, so that a damaged profile never maps every
  // pressure to nothing.
  static void BuildStartupTable(int out[256]);

private:
  std::vector<POINT> m_points;
  int m_table[256] = {};
};
