#pragma once
// CCurvesDlg (dialog 217 "Curves Adjust"): channel, the curve editor, the
// input / output readouts, Reset and Preview. Every repaint rebuilds the
// tool's table from the editor's points (the editor repaints the dialog
// when they change); the tone the tool samples on the image shows as a
// circle on the curve. OK commits and ends the tool, Cancel ends it.
#include "adjust/CurvesTool.h"
#include "adjust/gui/AdjustDialog.h"
#include "platform/gui/CurveCtrl.h"

class QCheckBox;
class QComboBox;
class QLabel;

class CCurvesDlg : public CAdjustDialog, public CCurveCtrlOwner, public CCurveMarkerSink
{
public:
  static constexpr UINT IDD = 217;
  explicit CCurvesDlg(CCurvesTool& tool);
  ~CCurvesDlg() override;

  CCurvesTool& Tool() { return static_cast<CCurvesTool&>(m_tool); }
  void BuildLookupTable();
  void OnOK();
  void OnCancel();
  void OnReset();
  // WM_CURVE_MOUSE (0x46D): readouts for the editor's cursor.
  void OnCurveMouse(int x, int y) override;
  // The level marker, drawn with XOR: twice at one level removes it.
  void ToggleLevelMarker(int level) override;

  QComboBox* m_pChannel = nullptr; // 1121
  QCheckBox* m_pPreview = nullptr; // 1065
  CCurveCtrl* m_pCurve = nullptr;  // 1023
  QLabel* m_pInput = nullptr;      // 115
  QLabel* m_pOutput = nullptr;     // 116
  QLabel* m_pInputInk = nullptr;   // 117
  QLabel* m_pOutputInk = nullptr;  // 119
  std::vector<int> m_markers;      // levels shown now

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  void ShowReadout(const CURVEREADOUT& r);
  QWidget* m_pMarkerLayer = nullptr;
};
