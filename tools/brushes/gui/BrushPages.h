#pragma once
// The brushes' property pages: the soft brush (144 "Brush Property"), the
// pressure pen (269 "Pressure Pen") and the spray (276 "Spray"). Each page
// edits its tool's settings in place; the tool writes them to the profile
// when it ends. The pressure check boxes are enabled only with a tablet.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/brushes/BrushTool.h"

class CPenBrushTool;
class CPencilTool;
class CSprayTool;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;

// A slider with its number ("%0d%c" with "%").
struct BRUSHSLIDER
{
  QSlider* slider = nullptr;
  QLabel* value = nullptr;
};

class CCmdPenBrushProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 144;
  explicit CCmdPenBrushProperty(CPenBrushTool& tool);
  void RefreshControls() override;

  BRUSHSLIDER m_diameter, m_spacing, m_hardness, m_opacity, m_minDiameter;
  QLabel* m_pMinLabel = nullptr;
  QCheckBox* m_pSize = nullptr;
  QRadioButton* m_pMode[3] = {};

private:
  CPenBrushTool& m_tool;
};

class CCmdPencilProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 269;
  explicit CCmdPencilProperty(CPencilTool& tool);
  void RefreshControls() override;

  QCheckBox* m_pSize = nullptr;

private:
  CPencilTool& m_tool;
};

class CCmdSprayProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 276;
  explicit CCmdSprayProperty(CSprayTool& tool);
  void RefreshControls() override;

  BRUSHSLIDER m_spacing, m_hardness;
  QCheckBox* m_pSize = nullptr;
  QCheckBox* m_pColor = nullptr;

private:
  CSprayTool& m_tool;
};
