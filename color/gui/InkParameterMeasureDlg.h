#pragma once
// CInkParameterMeasureDlg: dialog 369 "Ink Paramenter Measure". The
// colourist measures a printed ink card with a colour meter (results fill
// the current row of the patch list and move on), checks the densities and
// sets each ink's maximum ink value. The rules are CInkMeasureTable's
// (color/InkMeasureTable.h); the caller's INKMEASUREDATA is read at opening
// and written back on Return.
#include "color/InkMeasureTable.h"

#include "color/gui/MeasureDlgCommon.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

class CInkParameterMeasureDlg : public QDialog
{
public:
  static constexpr int IDC_LIST = 1473;
  static constexpr int IDC_SWATCH = 1144;
  static constexpr int IDC_MODE = 1695;
  static constexpr int IDC_CONNECT = 1488;
  static constexpr int IDC_WHITE_CALIBRATION = 1486;
  static constexpr int IDC_MEDIA_MEASURE = 1693;
  static constexpr int IDC_DENSITY_CHECK = 1694;
  static constexpr int IDC_INK_NAME = 1469;
  static constexpr int IDC_DENSITY = 1697;
  static constexpr int IDC_INK_VALUE = 1698;
  static constexpr int IDC_SLIDER = 1699;
  static constexpr int ID_DELETE_BLOCK = 20182;

  CInkParameterMeasureDlg(INKMEASUREDATA& measured, QWidget* parent = nullptr);
  ~CInkParameterMeasureDlg() override;

  void OnConnect();
  void OnModeChanged();
  void OnWhiteCalibration();
  void OnMediaMeasure();
  // Message 1932: the record's samples into the table.
  void OnMeterResult(const METERRECORD& record);
  void OnDensityCheck();
  void OnDeleteBlock();
  void OnListSelection();
  void OnInkValueEdited();
  void OnDensityEdited();
  void OnSliderMoved(int position);
  void OnInkChosen(int ink);
  void accept() override; // Return
  void reject() override; // Cancel, the close box, Esc

  CInkMeasureTable m_table;
  INKMEASUREDATA& m_data;
  CInkMeasureListCtrl* m_pList = nullptr;
  QWidget* m_pSwatch = nullptr;
  METERBUTTONS m_meter;
  QComboBox* m_pInks = nullptr;
  QLineEdit* m_pDensity = nullptr;
  QLineEdit* m_pInkValue = nullptr;
  QSlider* m_pSlider = nullptr;
  int m_nCurrentInk = 0;
  int m_bPaperMeasured = 0;
  int m_nInkValue = 100;
  double m_dDensity = 0;
  CColorMeter* GetMeter() const { return m_pMeter.get(); }

private:
  void OnInitDialog();
  void ShowTable();
  // The INK highlight and the density marks, without rebuilding the list.
  void ShowMarks();
  void ShowSwatch();
  void ShowValues();
  void TakeValues();
  void RefreshPaperDensity();
  void RecomputeMaxDensities();
  void DropMeter();
  std::unique_ptr<CColorMeter> m_pMeter;
};

// Runs the dialog modally on the caller's data; IDOK after Return.
int RunInkParameterMeasureDlg(QWidget* parent, INKMEASUREDATA& data);
