#pragma once
// The smudge tool's page (203 "Smudge": mode, hardness and strength
// sliders, the hidden stylus-pressure options) and the smudge stroke tool's
// modeless dialog (171: Mode, Soft, Ellipse, Cancel). Both edit their
// tool's settings in place.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/brushes/BrushTool.h"

#include <QDialog>

class CSmudgeStrokeTool;
class CSmudgeTool;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

class CCmdSmudgeProperty : public CPropertyPage, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 203;
  explicit CCmdSmudgeProperty(CSmudgeTool& tool);
  void RefreshControls() override;

  QRadioButton* m_pMode[3] = {}; // 1118 Normal, 1119 Lighten, 1120 Dark
  QSlider* m_pHardness = nullptr; // 1148
  QLabel* m_pHardnessText = nullptr; // 1144
  QSlider* m_pStrength = nullptr; // 1147
  QLabel* m_pStrengthText = nullptr; // 1143
  QCheckBox* m_pSize = nullptr;     // 1045, hidden
  QCheckBox* m_pPressure = nullptr; // 1145, hidden

private:
  CSmudgeTool& m_tool;
};

class CSmudgeStrokeDlg : public QDialog, public CToolPage, public CBrushPageLink
{
public:
  static constexpr UINT IDD = 171;
  explicit CSmudgeStrokeDlg(CSmudgeStrokeTool& tool);
  void RefreshControls() override;

  QSpinBox* m_pMode = nullptr;    // 1102 with 1105
  QCheckBox* m_pSoft = nullptr;    // 1069
  QCheckBox* m_pEllipse = nullptr; // 1082
  QPushButton* m_pCancel = nullptr; // 2

protected:
  // Cancel and Esc end the tool.
  void reject() override;

private:
  CSmudgeStrokeTool& m_tool;
};
