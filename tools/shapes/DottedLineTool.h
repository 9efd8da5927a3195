#pragma once
// CPointLineTool (701): a row of dots along a smooth curve through control
// points, placed as with the curve tool. Diameter and distance run linearly
// from a begin to an end value along the curve, each optionally jittered; a
// base line of the pen width in the background colour may lie under the
// dots. The row is live: stamped as one undo step and stamped again when a
// control point moves. Mode 2 collects a freehand polyline that only the
// page's OK or a right drag stamps.
#include "tools/shapes/CurveTool.h"

constexpr const char* POINTLINE_PAGE = "CCmdPointLineProperty";

// The page's range check: sizes and steps 1..300 (else 100), jitters 0..100
// (else 0).
void ValidateDotRow(DOTROW& row);

class CPointLineTool : public CLiveCurveTool
{
public:
  CPointLineTool();
  ~CPointLineTool() override;

  // The page's OK: the row stamped again over the earlier one, which stays.
  void Restamp();

  DOTROW m_row;
  BOOL m_bBasicLine = FALSE;

protected:
  void Paint() override;
  BOOL PolylineMode() const override { return m_nMode == 2; }
  BOOL ContinuesOnSpace() const override { return m_nMode == 3; }
  BOOL ControlsShown() const override { return m_bShowControls && m_nMode != 2; }
  void MoveWithoutCapture(int x, int y) override { m_ptLastClient = POINT{x, y}; }
};
