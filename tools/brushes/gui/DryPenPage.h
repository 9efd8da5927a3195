#pragma once
// The dry pen's page (225 "Dry Pen"): style (Gradient, Dry Pen, Template),
// dither, input mode, the numbered Shape curves and the GrayScale curve,
// the template buttons (load, larger, smaller, invert) and the preview of
// the style. It edits the tool's settings in place; the Mode box reaches
// the tool as the key of the mode, as the view's keys do.
#include "imaging/PaintTool.h"
#include "platform/gui/CurveCtrl.h"
#include "platform/gui/PropertySheet.h"
#include "tools/brushes/BrushTool.h"

class CDryPenTool;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CCmdDryPen1Property : public CPropertyPage, public CToolPage, public CBrushPageLink, public CCurveCtrlOwner
{
public:
  static constexpr UINT IDD = 225;
  explicit CCmdDryPen1Property(CDryPenTool& tool);
  ~CCmdDryPen1Property() override;
  void RefreshControls() override;
  void OnCurveMouse(int x, int y) override;
  // What the page's paint does: the template buttons of the style shown,
  // both curves stored, the preview drawn.
  void UpdatePage();

  QComboBox* m_pStyle = nullptr;
  QSpinBox* m_pDither = nullptr;
  QSpinBox* m_pWidth = nullptr;
  QComboBox* m_pMode = nullptr;
  QComboBox* m_pShape = nullptr;
  CCurveCtrl* m_pShapeCurve = nullptr;
  CCurveCtrl* m_pGreyCurve = nullptr;
  QPushButton* m_pLoad = nullptr;
  QPushButton* m_pLarger = nullptr;
  QPushButton* m_pSmaller = nullptr;
  QPushButton* m_pInvert = nullptr;
  QLabel* m_pPreview = nullptr;

private:
  void LoadShapeCurve();
  void StoreCurves();
  CDryPenTool& m_tool;
};
