#pragma once
// CSmudgeTool: drags paint along the mouse on the active layer. Every step
// blends a round soft dab at the previous position onto the dab at the new
// one, weighted by the dab profile (diameter = the pen bar's width,
// hardness) and the strength; Lighten and Dark keep only the pixels that
// lighten or darken in their own place. Rows are taken in the order that
// never reads a row already written. 24-bit layers and 8-bit separation
// layers only; a whole drag is one undo step.
#include "tools/brushes/BrushTool.h"

#include <vector>

constexpr UINT SMUDGE_COMMAND = 720;
constexpr const char* SMUDGE_PAGE = "CCmdSmudgeProperty";
// "Could not use smudge tool because it does not work with Indexed Color
// Images."
constexpr int SMUDGE_STRING_INDEXED = 38;
constexpr int SMUDGE_CURSOR = 204;

enum SmudgeMode
{
  SMUDGE_NORMAL = 0,
  SMUDGE_LIGHTEN = 1,
  SMUDGE_DARK = 2,
};

class CSmudgeTool : public CBrushTool
{
public:
  CSmudgeTool();
  ~CSmudgeTool() override;

  void OnNotify(int code, int a, int b) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;

  // The dab profile of the diameter and hardness: size s0 = 2 (d / 2),
  // weights 0..255; empty below a diameter of 2.
  void BuildProfile();
  // The source and destination points of one mouse move (layer pixels).
  std::vector<POINT> Path(POINT a, POINT b) const;
  // One dab step from a to b with dab size s and strength 0..100.
  void Step(CTiledImage* layer, POINT a, POINT b, int s, int strength);
  // The whole move from a to b, pressures going from p0 to p1 (0..255).
  void Move(CTiledImage* layer, POINT a, POINT b, int p0, int p1);

  // The page's settings (section "Smudge").
  int m_nDiameter = 40;
  int m_nMode = SMUDGE_NORMAL;
  int m_nHardness = 0;
  int m_nStrength = 100;
  BOOL m_bSize = FALSE;
  BOOL m_bPressure = FALSE;

  std::vector<int> m_profile;
  int m_nProfile = 0;

private:
  int m_nOldPenWidth = 0;
  POINT m_ptLast = {0, 0};
  int m_nLastPressure = 0;
  bool m_bDragging = false;
};
