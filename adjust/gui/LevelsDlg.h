#pragma once
// CLevelsDlg (dialog 309 "Levels"): channel, input black / gamma / white and
// output black / white edits, the histogram panel with the input scale, the
// gradient bar with the output scale, Reset and Preview. Every change goes
// into the tool's settings and repaints the view; OK commits and ends the
// tool, Cancel ends it.
#include "adjust/LevelsTool.h"
#include "adjust/gui/AdjustDialog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class CLevelsDlg;

// The histogram panel (1431) and gradient bar (1432) with their scales.
class CLevelsPanel : public QWidget
{
public:
  explicit CLevelsPanel(CLevelsDlg& dlg);
  static constexpr int kLeft = 8, kWidth = 256, kHistTop = 4, kHistHeight = 100;
  static constexpr int kBarTop = kHistTop + kHistHeight + 16, kBarHeight = 14;
  int HistBottom() const { return kHistTop + kHistHeight; }
  int InputMarkerY() const { return HistBottom() + 5; }
  int OutputMarkerY() const { return kBarTop + kBarHeight + 1; }
  QSize sizeHint() const override { return {kLeft * 2 + kWidth, OutputMarkerY() + 10}; }

  // Marker x positions: output black, output white, input black, gamma,
  // input white.
  int m_x[5] = {};
  void ResetMarkers();

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void DragTo(int x);
  CLevelsDlg& m_dlg;
};

class CLevelsDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 309;
  explicit CLevelsDlg(CLevelsTool& tool);

  CLevelsTool& Tool() { return static_cast<CLevelsTool&>(m_tool); }
  void OnOK();
  void OnCancel();
  void OnReset();
  void OnChannelChange();
  // EN_CHANGE of the integer edits and of the gamma edit.
  void OnLevelChanged(int id);
  void OnGammaChanged();
  void OnLevelKillFocus(int id);
  void OnGammaKillFocus();
  // Writes an edit as a marker drag does (the edit handlers then leave the
  // markers alone).
  void SetEditFromDrag(int id, int value);
  void SetGammaFromDrag(double g);
  QLineEdit* Edit(int id) const;

  BOOL m_bSettingGamma = FALSE;
  BOOL m_bReady = FALSE;
  int m_nDragMarker = LEVELS_MARKER_NONE;
  int m_aHistogram[4][256] = {};
  QComboBox* m_pChannel = nullptr; // 1121
  QCheckBox* m_pPreview = nullptr; // 1065
  QLineEdit* m_pInputBlack = nullptr;  // 1102
  QLineEdit* m_pGamma = nullptr;       // 1103
  QLineEdit* m_pInputWhite = nullptr;  // 1104
  QLineEdit* m_pOutputBlack = nullptr; // 1127
  QLineEdit* m_pOutputWhite = nullptr; // 1128
  CLevelsPanel* m_pPanel = nullptr;

private:
  void RefreshView() { Tool().RefreshView(); }
  // Inputs 0 / "1.00" / 255, outputs 0 / 255.
  void SetStartTexts();
};
