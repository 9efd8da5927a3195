#pragma once
// CColorBlockMeasureDlg: dialog 10114 "Color Block Measure". Measured colour
// blocks become rows of L, a, b and the printer's C, M, Y, K through an
// output ICC profile; the rows and a copy of the profile are saved as a
// colour sample file (.sam) and loaded again. The rules and the file are
// color/SampleFile.h's.
#include "color/SampleFile.h"

#include "color/gui/MeasureDlgCommon.h"

#include <QDialog>

#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class CColorBlockMeasureDlg : public QDialog
{
public:
  static constexpr int IDC_LIST = 1473;
  static constexpr int IDC_SWATCH = 1144;
  static constexpr int IDC_PROFILE = 1700;
  static constexpr int IDC_BROWSE = 1694;
  static constexpr int IDC_SAMPLE_FILE = 1212;
  static constexpr int IDC_SAVE = 1213;

  // The program folder holds the default output profile and Sample.icm (the
  // program's own folder when empty).
  explicit CColorBlockMeasureDlg(QWidget* parent = nullptr, const std::string& programFolder = std::string());
  ~CColorBlockMeasureDlg() override;

  void OnConnect();
  void OnMeterResult(const METERRECORD& record);
  void OnDeleteBlock();
  void OnListSelection();
  void OnBrowseProfile();
  // False when the file choice was cancelled or the file not written.
  bool OnSaveSample();
  void OnLoadSample();
  void accept() override; // Return
  void reject() override;

  CBlockMeasureTable m_table;
  std::string m_strProfilePath;
  int m_bModified = 0;
  CBlockMeasureListCtrl* m_pList = nullptr;
  QWidget* m_pSwatch = nullptr;
  QLineEdit* m_pProfile = nullptr;
  METERBUTTONS m_meter;
  CColorMeter* GetMeter() const { return m_pMeter.get(); }

private:
  void ShowTable();
  void DropMeter();
  std::string m_strProgramFolder;
  std::unique_ptr<CColorMeter> m_pMeter;
};

// The print-job view's command 20184.
int RunColorBlockMeasureDlg(QWidget* parent);
