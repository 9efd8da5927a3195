#pragma once
// Image Metric (dialog 413, command 20099 of the main frame): the unit every
// length of the program is shown in. The main frame's command runs it; the
// unit it leaves is written to "PrintSetting"/"Metric" whatever closed it.
#include <QDialog>

class CMainFrame;
class QRadioButton;

class CMetricUnitDlg : public QDialog
{
public:
  static constexpr int IDD = 413;
  static constexpr int IDC_MM = 1027;
  static constexpr int IDC_CM = 1052;
  static constexpr int IDC_INCH = 1053;

  explicit CMetricUnitDlg(int unit, QWidget* parent = nullptr);

  int m_nUnit = -1; // radio index 0..2
  QRadioButton* m_apRadio[3] = {};

protected:
  void accept() override;
};

// The command: the dialog, then the unit into m_nUnits and the profile, the
// active view redrawn and its position bar updated. A menu command runner:
// the dialog's owner is the program's main window, whichever frame runs it.
void RunImageMetricCommand(CMainFrame* frame);
// Installs the command's runner on the main frame.
void RegisterImageMetricCommand();
