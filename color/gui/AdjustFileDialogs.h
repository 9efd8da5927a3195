#pragma once
// The two dialogs of the colour adjust data files (.caf): where a new file
// goes with its scanner, printer and comment texts (dialog 328), and which
// existing file an image is corrected with (dialog 329). Both remember the
// last file in the profile section ColorAdjust (DataFileNameWrite,
// DataFileNameRead) and open with their file dialog in front.
#include <QDialog>
#include <QString>

#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

constexpr int IDS_NOTHING_SELECTED = 199;
constexpr int IDS_NOT_ADJUST_FILE = 200;
constexpr int IDS_CANNOT_OPEN_FILE = 201;

// The program folder's "Adjust.caf".
std::string DefaultAdjustFile();

class CAdjustFileGenerateDlg : public QDialog
{
public:
  static constexpr int IDC_FILE_NAME = 1102;
  static constexpr int IDC_SCANNER = 1103;
  static constexpr int IDC_PRINTER = 1104;
  static constexpr int IDC_COMMENT = 1127;
  static constexpr int IDC_BROWSE = 1141;
  static constexpr int IDC_OK = 1094;

  explicit CAdjustFileGenerateDlg(QWidget* parent = nullptr);

  // The file dialog first, then the OK button's state.
  void OnInitDialog();
  // Chooses the file; an existing adjust data file offers its texts.
  void OnBrowse();
  // OK needs a file name, a scanner and a printer; the comment may be empty.
  void UpdateOkButton();
  void accept() override;

  // Preset by the caller; read after OK.
  std::string m_strFileName, m_strScanner, m_strPrinter, m_strComment;

  QLineEdit* m_pFileName = nullptr;
  QLineEdit* m_pScanner = nullptr;
  QLineEdit* m_pPrinter = nullptr;
  QPlainTextEdit* m_pComment = nullptr;
  QPushButton* m_pOk = nullptr;

private:
  void ShowMembers();
};

class CAdjustFileSelectDlg : public QDialog
{
public:
  static constexpr int IDC_FOLDER = 1102;
  static constexpr int IDC_SCANNER = 1103;
  static constexpr int IDC_PRINTER = 1104;
  static constexpr int IDC_COMMENT = 1127;
  static constexpr int IDC_BROWSE = 1141;
  static constexpr int IDC_FILE_LIST = 1116;

  explicit CAdjustFileSelectDlg(QWidget* parent = nullptr);

  void OnInitDialog();
  // Chooses a file (cancel keeps the remembered folder and name), lists the
  // folder's .caf files and selects the remembered one.
  void OnBrowse();
  // Reads the header of the selected file; only an adjust data file enables
  // OK, otherwise the comment box says why.
  void OnSelChangeFileList();
  void ClearFileInfo();
  void EnableOk(bool enable);

  std::string m_strFilePath; // the verified file the caller opens
  std::string m_strFolder;   // ends in '/'
  std::string m_strScanner, m_strPrinter, m_strComment;

  QLineEdit* m_pFolder = nullptr;
  QLineEdit* m_pScanner = nullptr;
  QLineEdit* m_pPrinter = nullptr;
  QPlainTextEdit* m_pComment = nullptr;
  QListWidget* m_pList = nullptr;
  QPushButton* m_pOk = nullptr;

private:
  void ShowMembers();
};

// The generate dialog for the command: the remembered file (or the default)
// preset; true after OK with the dialog's values.
bool RunAdjustFileGenerateDlg(QWidget* parent, std::string* file, std::string* scanner, std::string* printer,
                              std::string* comment);
// The select dialog: the chosen file, or "" after Cancel.
std::string RunAdjustFileSelectDlg(QWidget* parent);
