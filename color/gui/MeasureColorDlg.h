#pragma once
// CMeasureColorDlg: dialog 358 "MeasureColor" of File > Measure Color. The
// current printer's ink data are made here: the user names the inks and
// marks which are used and which prints the card labels, prints the ink,
// colour and user-defined cards, measures a printed ink card (with a meter
// through the ink parameter measurement, or by hand), and loads and saves
// the printer's .clr file. The dialog owns a printer session; its colour
// data hold what is being edited and are written only by Save, which refuses
// data none of whose used inks was measured. Settings are stored per printer
// on Return.
#include "color/InkCardMeasure.h"
#include "rip/PrinterSession.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class CInkListCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The ink parameter measurement that Measure Ink Card runs with a meter:
// it shows and edits the rows and ink records (and may drop rows); IDOK
// or IDCANCEL. CInkParameterMeasureDlg unless replaced.
using InkParameterMeasure = std::function<int(QWidget* parent, INKMEASUREDATA& set)>;
InkParameterMeasure SetInkParameterMeasure(InkParameterMeasure measure);

class CMeasureColorDlg : public QDialog
{
public:
  static constexpr int IDD = 358;
  static constexpr int IDC_PAGE_WIDTH = 1470;
  static constexpr int IDC_MIRROR = 1488;
  static constexpr int IDC_GRAY_LIMIT = 1490;
  static constexpr int IDC_BLACK_LIMIT = 1492;
  static constexpr int IDC_IDEAL_TOTAL = 1491;
  static constexpr int IDC_PERMIT_TOTAL = 1105;
  static constexpr int IDC_ADJUST_INK = 1526;
  static constexpr int IDC_HALFTONE = 1479;
  static constexpr int IDC_INK_LIST = 1473;
  static constexpr int IDC_PRINT_INK_CARD = 1442;
  static constexpr int IDC_PRINT_COLOR_CARD = 1444;
  static constexpr int IDC_PRINT_DEFINE_CARD = 1482;
  static constexpr int IDC_MEASURE_INK_CARD = 1441;
  static constexpr int IDC_MEASURE_COLOR_CARD = 1443;
  static constexpr int IDC_PRINT_TEST_SAMPLE = 1481;
  static constexpr int IDC_BLOCK_PARAMETER = 1503;
  static constexpr int IDC_LOAD = 1212;
  static constexpr int IDC_SAVE = 1213;

  explicit CMeasureColorDlg(QWidget* parent = nullptr);
  ~CMeasureColorDlg() override;

  // The printer's defaults, settings and .clr file; false when there is no
  // printer (the dialog is not shown then).
  bool OnInitDialog();

  // Controls to members (range messages when report is set); false when a
  // field failed its range.
  bool SaveData(bool report);
  void ShowData();
  // The ink list's names, Used marks and (unless only names) text ink into
  // the device.
  void ApplyInkList(bool textInk = true);
  // The halftone chosen, "ErrorDiffusion" while the list has no selection.
  std::string HalftoneName() const;
  // The ink list from three texts per channel at texts[4c + 1 .. 4c + 3]
  // (c = 1 .. channels).
  void FillInkList(const std::vector<std::string>& texts);
  std::vector<std::string> DeviceTexts() const;

  void OnPrintInkCard();
  void OnPrintColorCard();
  void OnPrintDefineCard();
  void OnMeasureInkCard();
  void MeasureManually();
  void OnColorBlockParameter();
  void OnLoad();
  void OnSave();
  // Return: the settings into the printer's section, then OK.
  void accept() override;

  CPrinterSession& Session() { return *m_pSession; }

  int m_nPageWidth = 210;
  int m_nMirror = 1;
  int m_nGrayLimit = 30;
  int m_nBlackLimit = 40;
  int m_nIdealTotal = 100;
  int m_nPermitTotal = 400;
  int m_nAdjustInk = 0;

  QLineEdit* m_pPageWidth = nullptr;
  QCheckBox* m_pMirror = nullptr;
  QLineEdit* m_pGrayLimit = nullptr;
  QLineEdit* m_pBlackLimit = nullptr;
  QLineEdit* m_pIdealTotal = nullptr;
  QLineEdit* m_pPermitTotal = nullptr;
  QCheckBox* m_pAdjustInk = nullptr;
  QComboBox* m_pHalftone = nullptr;
  CInkListCtrl* m_pInkList = nullptr;

private:
  // Save's check of the data against the list's Used marks: false after
  // saying so when no used ink holds a measurement, or when the user does
  // not want to save with some used inks unmeasured.
  bool ConfirmMeasured(const std::vector<std::string>& cells);
  // Runs a card print keeping the measurements in memory across it.
  void PrintKeepingMeasurements(const std::function<void()>& print);
  void SelectHalftone(const std::string& name, bool firstWhenNone);

  std::unique_ptr<CPrinterSession> m_pSession;
  std::string m_strSection;
};

// File > Measure Color: IDOK or IDCANCEL (at once without a printer).
int RunMeasureColorDlg(QWidget* parent);
