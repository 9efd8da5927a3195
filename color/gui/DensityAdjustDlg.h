#pragma once
// CDensityAdjustDlg: dialog 10112 "Density Adjust". Five density curves (all
// channels, cyan, magenta, yellow, black) edited on a curve control, saved
// as a .cha file (color/ChannelCurves.h holds the curves and the file).
// Save keeps the dialog open; its close box also clears the tools (745).
#include "color/ChannelCurves.h"
#include "platform/gui/CurveCtrl.h"

#include <QDialog>

class QComboBox;
class QLabel;

class CDensityAdjustDlg : public QDialog, public CCurveCtrlOwner, public CChannelCurves
{
public:
  static constexpr int IDC_CHANNEL = 1121;
  static constexpr int IDC_RESET_CURRENT = 1141;
  static constexpr int IDC_RESET_ALL = 1645;
  static constexpr int IDC_SAVE_AS = 1644;

  explicit CDensityAdjustDlg(QWidget* parent = nullptr);

  // The control shows the current channel's curve; ALL is selected.
  void OnInitDialog();
  // Input and output beside the readouts, for the mouse at (x, y) in the
  // control's client pixels.
  void OnCurveMouse(int x, int y) override;
  void OnSelChangeChannel();
  void OnResetCurrent();
  void OnResetAll();
  // Save (button 1): the control's points into the current curve, written to
  // the curve file. A file that cannot be written says "Open File Fail!" and
  // the curves stay as they are.
  void OnOK();
  void OnSaveAs();
  // The control's points back into the current curve.
  void TakeControlPoints();

  QComboBox* m_comboChannel = nullptr;
  CCurveCtrl* m_curveCtrl = nullptr;
  QLabel* m_pInput = nullptr;      // static 115
  QLabel* m_pOutput = nullptr;     // static 116
  QLabel* m_pInputPct = nullptr;   // static 117
  QLabel* m_pOutputPct = nullptr;  // static 119

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void ShowCurrent();
  bool Save(const std::string& file);
};
