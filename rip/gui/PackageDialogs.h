#pragma once
// The printer package dialogs of the design view: the Printer Package
// Generator (dialog 10113, command 20187) collects a printer, model, driver
// library, channel count and the .clr and .icm files to pack and writes a
// package; Install Printer (dialog 460, command 20188) installs one while
// logging every step; OverWrite File Info (dialog 461) is the question an
// install asks before it replaces an existing file. The work itself is
// CPrinterPackage's (rip/PrinterPackage.h).
#include "platform/core/Types.h"
#include "rip/PrinterPackage.h"

#include <QDialog>

#include <string>
#include <vector>

class CColumnListCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class COverwriteFileDlg : public QDialog
{
public:
  static constexpr int IDD = 461;
  static constexpr int IDC_TEXT = 1708;
  // The answers the buttons store.
  static constexpr int ANSWER_NO = 0;
  static constexpr int ANSWER_NO_TO_ALL = 1;
  static constexpr int ANSWER_YES = 2;
  static constexpr int ANSWER_YES_TO_ALL = 3;

  explicit COverwriteFileDlg(const std::string& path, QWidget* parent = nullptr);

  int GetAnswer() const { return m_nAnswer; }
  // The button of an answer (ANSWER_...).
  QPushButton* Button(int answer) const { return m_apButtons[answer]; }

  QLabel* m_pText = nullptr;

private:
  int m_nAnswer = ANSWER_NO;
  QPushButton* m_apButtons[4] = {};
};

// Asks about destination; a question closed without a button is Closed.
OverwriteAnswer AskOverwrite(const std::string& destination, QWidget* parent);

class CPackageGeneratorDlg : public QDialog
{
public:
  static constexpr int IDD = 10113;
  static constexpr int IDC_NAME = 1688;
  static constexpr int IDC_MODEL = 1689;
  static constexpr int IDC_LIBRARY = 1690;
  static constexpr int IDC_CHANNEL = 1687;
  static constexpr int IDC_CLR_LIST = 1119;
  static constexpr int IDC_ICM_LIST = 1693;
  static constexpr int IDC_ADD_FILES = 1692;
  static constexpr int IDC_CHECK_FILE = 1691;
  static constexpr int IDC_GENERATE = 1686;
  static constexpr UINT ID_DELETE_ICM = 20183;
  static constexpr UINT ID_DELETE_CLR = 20184;

  explicit CPackageGeneratorDlg(QWidget* parent = nullptr);
  ~CPackageGeneratorDlg() override;

  // "&Add Files": the chosen .clr and .icm files join their lists, once by
  // name (any case); other files are left out.
  void OnAddFiles();
  // Adds one chosen path as OnAddFiles does.
  void AddFile(const std::string& path);
  // "Delete File" of a list's pop-up menu: its first selected row goes.
  void OnDeleteFile(CColumnListCtrl* list);
  void OnGenerate();
  // The header Generate packs from the controls.
  PrinterPackageHeader Header() const;

  QComboBox* m_pName = nullptr;
  QLineEdit* m_pModel = nullptr;
  QLineEdit* m_pLibrary = nullptr;
  QComboBox* m_pChannel = nullptr;
  CColumnListCtrl* m_pClrList = nullptr;
  CColumnListCtrl* m_pIcmList = nullptr;

private:
  void ShowListMenu(CColumnListCtrl* list, UINT command, const QPoint& at);
};

class CInstallPrinterDlg : public QDialog
{
public:
  static constexpr int IDD = 460;
  static constexpr int IDC_PACKAGE = 1705;
  static constexpr int IDC_BROWSE = 1701;
  static constexpr int IDC_DELETE_ADD = 1704;
  static constexpr int IDC_OVERWRITE = 1703;
  static constexpr int IDC_OPTIONAL_OVERWRITE = 1702;
  static constexpr int IDC_LOG = 1700;
  static constexpr int IDC_INSTALL = 3;

  explicit CInstallPrinterDlg(QWidget* parent = nullptr);
  ~CInstallPrinterDlg() override;

  void OnBrowse();
  // Installs the package the field names; the dialog stays open.
  void OnInstall();

  QLineEdit* m_pPackage = nullptr;
  QRadioButton* m_pDeleteAdd = nullptr;
  QRadioButton* m_pOverwrite = nullptr;
  QRadioButton* m_pOptionalOverwrite = nullptr;
  QPlainTextEdit* m_pLog = nullptr;

private:
  void OnProgress();

  CPrinterPackage m_package;
};

void RunPackageGeneratorDlg(QWidget* parent);
void RunInstallPrinterDlg(QWidget* parent);
