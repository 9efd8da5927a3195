#pragma once
// CManualInkMeasureDlg: dialog 377 "Manual Measure Colors Of Inks". The user
// picks the paper and each ink on the colour wheel at a lightness chosen with
// the slider, or makes an ink a light ink of another; the dialog derives the
// curve points and ink tables (color/ManualInkModel.h) and shows the ten
// points as swatches. LOAD and SAVE use InkColorData.ini. The owner fills the
// model's inputs before running it and reads the outputs after OK.
#include "color/ManualInkModel.h"

#include <QDialog>

class CColorWheelWnd;
class CCurveDisplayCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CManualInkMeasureDlg : public QDialog
{
public:
  explicit CManualInkMeasureDlg(QWidget* parent = nullptr);

  // The ink list from the model's names; after the owner filled them.
  void OnInitDialog();
  // The wheel's pick (message 0x467): the colour and its hue.
  void OnWheelColorPicked(COLORREF colour, int hue);
  // A curve point dragged (0x468) to pixel y at ink step.
  void OnCurvePointMoved(int step, int y);
  // The curve changed (0x469).
  void OnCurveChanged();
  // The slider's page keys and thumb (up = lighter value lower).
  void OnPageUp();
  void OnPageDown();
  void OnThumbTrack(int position);
  void OnSelchangeInk();
  void OnLightInk();
  void OnLightInkChange();
  void OnReset();
  void OnLoad();
  void OnSave();
  void OnSelchangeSection();

  CManualInkModel m_model;
  CColorWheelWnd* m_pWheel = nullptr;
  CCurveDisplayCtrl* m_pCurve = nullptr;
  QSlider* m_pSlider = nullptr;
  QComboBox* m_pInks = nullptr;
  QCheckBox* m_pLightInk = nullptr;
  QComboBox* m_pMainInk = nullptr;
  QLineEdit* m_pRatio = nullptr;
  QComboBox* m_pSections = nullptr;
  QPushButton* m_pReset = nullptr;
  QLabel* m_pStep = nullptr;  // static 115
  QLabel* m_pLight = nullptr; // static 116
  QLineEdit* m_pReadout[8] = {}; // R, G, B, L, H, S, a, b
  QWidget* m_pStrip = nullptr;
  QWidget* m_pSwatch = nullptr;
  int m_nSlider = 65;
  COLORREF m_currentColor = 0;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void ShowPoint(const LabColor& c, int j);
  void ShowReadouts(const LabColor& c, COLORREF colour, int hue, int chroma);
  void CurveToControl();
  void CurveFromControl();
  void SetLightInkMode(bool light);
  void FillMainInks(int e);
  void ShowEntry(int e);
  int Selection() const;
  COLORREF m_strip[10] = {};
  bool m_bStrip = false;
};

// The Measure Color dialog's "Manual" measurement: the model handed in and
// out; IDOK or IDCANCEL.
int RunManualInkMeasureDlg(QWidget* parent, CManualInkModel* model);
