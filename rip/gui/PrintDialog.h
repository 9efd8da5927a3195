#pragma once
// CPrintJobDlg: dialog 418 "Print", in which the user starts a print of the
// job layout. It shows the current printer, its mode and the job's size and
// position on the media in the program's length unit, and takes where the
// output goes (the printer, a RIP file, or both), the RIP file's name, the
// gap between copies and the number of copies.
//
// Its rules are plain functions beside it: the texts of size and position,
// the gap in millimetres, the ".rip" extension and the folder the file
// chooser starts in. The print job calls SetJobInfo and DoModal; tests drive
// the controls through the modal-dialog hook.
//
// User-interface thread only.
#include "platform/core/Types.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The unit texts of the dialog by the program's unit setting (its low four
// bits: 1 mm, 3 inch, 0 and 2 cm; anything else none): false for none.
// size: "<width><unit>*<length><unit>"; offset: "X:<left><unit>  Y:<top><unit>";
// numbers with two decimals in the C locale, millimetres converted to the
// unit.
bool FormatJobInfo(int units, double width, double length, double left, double top, std::string& size,
                   std::string& offset);
// The unit label: strings 61465 "mm", 61466 "cm", 61467 "inch"; empty for
// other units.
std::string JobUnitLabel(int units);
// A gap typed in the unit as millimetres: cm x 10, inch x 25.4, mm and the
// other units as typed.
double GapToMillimetres(double gap, int units);
// path with ".rip" appended unless it ends in ".rip" in any case.
std::string WithRipExtension(const std::string& path);
// Where the RIP file chooser starts: "RIPFile"/"RecentDir", else the program
// folder.
std::string RipFileStartFolder();

// What the user chose in the dialog.
struct PRINTJOBANSWER
{
  int nCopies = 1;
  double dGap = 0; // mm
  BOOL bPrinter = TRUE;
  BOOL bRipFile = FALSE;
  std::string strRipFile;
};

// The print job's dialog run: the job's width, length, left and top position
// in mm shown; false for Cancel, else the answer. parent null: no owner.
bool RunPrintJobDlg(double width, double length, double left, double top, PRINTJOBANSWER& answer,
                    QWidget* parent = nullptr);

class CPrintJobDlg : public QDialog
{
public:
  static constexpr int IDD = 418;
  static constexpr int IDC_PRINTER_NAME = 1576;
  static constexpr int IDC_MODE = 1577;
  static constexpr int IDC_JOB_SIZE = 1578;
  static constexpr int IDC_GAP = 1579;
  static constexpr int IDC_COPIES = 1580;
  static constexpr int IDC_GAP_UNIT = 1581;
  static constexpr int IDC_JOB_OFFSET = 1582;
  static constexpr int IDC_CHOOSE_RIP = 1594;
  static constexpr int IDC_RIP_FILE = 1595;
  static constexpr int IDC_TO_PRINTER = 1596;
  static constexpr int IDC_TO_RIP = 1597;
  static constexpr int IDC_TO_BOTH = 1598;
  static constexpr int IDC_COPIES_SPIN = 1105;
  static constexpr int MAX_COPIES = 100;
  static constexpr int IDS_SELECT_FILE = 57399; // "Please select a file!"
  static constexpr int IDS_ENTER_NUMBER = 61713; // "Please enter a number."

  explicit CPrintJobDlg(QWidget* parent = nullptr);
  ~CPrintJobDlg() override;

  // The job's width, length, left and top position on the media, mm.
  void SetJobInfo(double width, double length, double left, double top);
  // Fills the controls: output choice, the printer's name and mode (from a
  // colour data of its own, made and dropped here), size and position.
  void OnInitDialog();
  // OnInitDialog, then the modal run: IDOK or IDCANCEL.
  int DoModal();

  // The output radios: the printer alone takes gap and copies; a RIP file
  // takes the file chooser and prints one copy.
  void OnOutputChanged();
  // "->": the save dialog for the RIP file; its folder is remembered.
  void OnChooseRipFile();

  double m_dGap = 0; // in the unit while open; mm after OK
  int m_nCopies = 1;
  BOOL m_bPrinter = TRUE;
  BOOL m_bRip = FALSE;
  BOOL m_bBoth = FALSE;
  std::string m_strPrinterName;
  std::string m_strMode;
  std::string m_strJobSize;
  std::string m_strJobOffset;
  std::string m_strRipFile;
  double m_dJobWidth = 0, m_dJobLength = 0, m_dJobLeft = 0, m_dJobTop = 0; // mm

  QLabel* m_pPrinterName = nullptr;
  QLabel* m_pMode = nullptr;
  QLabel* m_pJobSize = nullptr;
  QLabel* m_pJobOffset = nullptr;
  QRadioButton* m_pToPrinter = nullptr;
  QRadioButton* m_pToRip = nullptr;
  QRadioButton* m_pToBoth = nullptr;
  QLineEdit* m_pRipFile = nullptr;
  QPushButton* m_pChooseRip = nullptr;
  QLineEdit* m_pGap = nullptr;
  QLabel* m_pGapUnit = nullptr;
  QSpinBox* m_pCopies = nullptr;

  // OK: reads the controls; the gap into millimetres; stays open (with string
  // 57399) when a RIP file is wanted but none is chosen, or when the gap is
  // not a number.
  void accept() override;
};
