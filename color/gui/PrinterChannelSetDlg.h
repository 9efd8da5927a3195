#pragma once
// CPrinterChannelSetDlg: dialog 441 "Printer Channel Set". Each printer
// channel Cha1..Cha8 picks the channel of a .clr file that feeds it, or
// "None"; Save writes the file over itself (after a question), Save As under
// a new name, both as Ver3 in the new order (color/ChannelSetFile.h).
// TestBar prints the printer's ink test bar. Lists beyond the file's
// channel count are hidden. Each list item carries its file channel, so two
// channels of one name stay apart.
#include "color/ChannelSetFile.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPrinterChannelSetDlg : public QDialog
{
public:
  static constexpr int IDD = 441;
  static constexpr int IDC_FILE = 1641;
  static constexpr int IDC_SAVE = 1642;
  static constexpr int IDC_SAVE_AS = 1643;
  static constexpr int IDC_TEST_BAR = 1676;
  static constexpr int kListIds[8] = {1634, 1635, 1636, 1637, 1125, 1126, 1127, 1128};
  static constexpr int kLabelIds[8] = {115, 116, 117, 119, 120, 122, 123, 124};
  static constexpr int kMoreIds[8] = {1638, 1639, 1640, 1140, 1142, 1143, 1144, 1145};

  explicit CPrinterChannelSetDlg(QWidget* parent = nullptr);
  ~CPrinterChannelSetDlg() override;

  // Remembers path and reads it: 1 when read (then the dialog may be shown),
  // 0 otherwise.
  int SetColorFile(const std::string& path);
  int ReadColorFile() { return m_file.ReadColorFile(m_strFile); }
  // The lists from the file SetColorFile read (it is not read again), each
  // selecting the file channel of its place.
  void OnInitDialog();
  // The file channel each printer channel takes (CChannelSetFile::NONE for
  // "None").
  std::vector<int> Sources() const;
  // 0 written; -1 after "Open File Fail!".
  int WriteColorFile(const std::string& path);
  void OnSave();
  void OnSaveAs();
  void OnTestBar();

  std::string m_strFile;
  CChannelSetFile m_file;
  QLineEdit* m_pFile = nullptr;
  QComboBox* m_pLists[8] = {};
  QLabel* m_pLabels[8] = {};
  QPushButton* m_pMore[8] = {}; // the "..." buttons, without an action
  QPushButton* m_pSave = nullptr;
  QPushButton* m_pSaveAs = nullptr;
  QPushButton* m_pTestBar = nullptr;
};

// The Printer Set dialog's Channel Set: shown only when the file reads.
int RunPrinterChannelSetDlg(QWidget* parent, const std::string& colorFile);
