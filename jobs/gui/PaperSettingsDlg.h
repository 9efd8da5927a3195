#pragma once
// Page Setup: the "Print Paper Set" dialog (406, command 20077 of the main
// frame). It edits the job defaults of the profile's section "PrintSetting"
// in the program's unit (jobs/PaperSettingsRules.h); views already open
// keep their values. OK refuses a paper wider than 45 m with the message
// and keeps the dialog open; Cancel writes nothing.
#include "jobs/PaperSettingsRules.h"

#include <QDialog>

class CMainFrame;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CPrintPaperSetDlg : public QDialog
{
public:
  static constexpr int IDD = 406;
  static constexpr int IDC_MEDIA_WIDTH = 1558;
  static constexpr int IDC_LEFT_MARGIN = 1559;
  static constexpr int IDC_RIGHT_MARGIN = 1560;
  static constexpr int IDC_OVERLAP = 1561;
  static constexpr int IDC_BAR_COLOR = 1562;
  static constexpr int IDC_BAR_WIDTH = 1563;
  static constexpr int IDC_BAR_POS = 1564;
  static constexpr int IDC_BAR_DIS = 1565;
  static constexpr int IDC_IMAGE_LEFT = 1566;
  static constexpr int IDC_IMAGE_RIGHT = 1567;
  static constexpr int IDC_IMAGE_TOP = 1568;
  static constexpr int IDC_IMAGE_BOTTOM = 1569;
  static constexpr int IDC_MIRROR = 1662;
  static constexpr int IDC_FIRST_UNIT = 1582; // ten unit labels, 1582 .. 1591

  // nUnits: CAppState::m_nUnits; the dialog reads the profile.
  explicit CPrintPaperSetDlg(int nUnits, QWidget* parent = nullptr);
  ~CPrintPaperSetDlg() override;

  int m_nUnits;
  PAPERSETTINGS m_settings;
  QLineEdit* m_pMediaWidth = nullptr;
  QLineEdit* m_pLeftMargin = nullptr;
  QLineEdit* m_pRightMargin = nullptr;
  QLineEdit* m_pOverlap = nullptr;
  QLineEdit* m_pBarColor = nullptr;
  QLineEdit* m_pBarWidth = nullptr;
  QComboBox* m_pBarPos = nullptr;
  QLineEdit* m_pBarDis = nullptr;
  QCheckBox* m_pMirror = nullptr;
  QLineEdit* m_pImageLeft = nullptr;
  QLineEdit* m_pImageRight = nullptr;
  QLineEdit* m_pImageTop = nullptr;
  QLineEdit* m_pImageBottom = nullptr;

protected:
  void accept() override;
};

// The page setup dialog, owned by the program's main window (a menu command
// runner: the frame it gets is that window).
void RunPageSetupCommand(CMainFrame* frame);
// Installs the command's runner on the main frame.
void RegisterPageSetupCommand();
