#pragma once
// CCheckBarSettingDlg: "CheckBar Setting" (dialog 408) of the print-job
// view's Check Bar Set (20078): the check bar's colour strength, patch
// width, distance from the images and side. The values and the OK's effect
// are jobs/CheckBarSetting.h.
#include "jobs/CheckBarSetting.h"

#include <QDialog>

class CPrintInterfaceView;
class QComboBox;
class QLabel;
class QLineEdit;

class CCheckBarSettingDlg : public QDialog
{
public:
  static constexpr int IDD = 408;
  static constexpr int IDC_COLOR = 1562;
  static constexpr int IDC_WIDTH = 1563;
  static constexpr int IDC_POS = 1564;
  static constexpr int IDC_DISTANCE = 1565;
  static constexpr int IDC_WIDTH_UNIT = 1588;
  static constexpr int IDC_DISTANCE_UNIT = 1589;

  // Shows values in the unit of nUnits (CAppState::m_nUnits).
  CCheckBarSettingDlg(const CHECKBARSETTING& shown, int nUnits, QWidget* parent = nullptr);
  ~CCheckBarSettingDlg() override;

  // After OK: the values as typed, width and distance in millimetres.
  CHECKBARSETTING m_result;

  QLineEdit* m_pColor = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pDistance = nullptr;
  QComboBox* m_pPos = nullptr;
  QLabel* m_pWidthUnit = nullptr;
  QLabel* m_pDistanceUnit = nullptr;

  void accept() override;

private:
  int m_nUnits;
};

// Check Bar Set (20078) on the view: the dialog, then on OK the layout's bar,
// margins and patches, the whole view drawn again.
void RunCheckBarSetting(CPrintInterfaceView& view);
