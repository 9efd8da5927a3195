#pragma once
// CUndoConfigDlg: the "Config Undo" dialog (dialog 149) of command 32816.
// It sets the size of the undo history's pool in KB and whether a change
// larger than the pool may grow it. It has OK and Restore but no Cancel
// button; Esc closes it without a change. The undo manager opens it through
// the paint host (CUndoManager::Configure) and applies what OK leaves in
// the values: the pool's new size, the growth switch, an empty history and
// the profile ("Undo"/"UndoSize" in bytes, "Undo"/"EnablaeAdd").
#include "platform/core/Types.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
struct UNDOCONFIG;

class CUndoConfigDlg : public QDialog
{
public:
  static constexpr int IDD = 149;
  static constexpr int IDC_UNDO_SIZE = 1001;  // digits only, KB
  static constexpr int IDC_ENABLE_ADD = 1002; // pool growth allowed
  static constexpr int IDC_RESTORE = 1027;

  explicit CUndoConfigDlg(QWidget* parent = nullptr);
  ~CUndoConfigDlg() override;

  // The check box, then the size; a size outside 100..32767 becomes 4096,
  // in the member and in the edit, without a message, in both directions.
  // FALSE when the edit holds no number (the framework's message said so).
  BOOL UpdateData(BOOL bSaveAndValidate);
  // "Restore": 4096 KB without growth, shown at once.
  void OnRestore();

  int m_nUndoSize = 4096; // KB
  BOOL m_bEnableAdd = TRUE;

  QLineEdit* m_pUndoSize = nullptr;
  QCheckBox* m_pEnableAdd = nullptr;

protected:
  // OK: the controls into the members, then close; the dialog stays open
  // on a size that is not a number.
  void accept() override;
};

// Runs the dialog on config (shown first, read back after OK); TRUE when it
// closed with OK.
BOOL RunUndoConfigDlg(UNDOCONFIG& config, QWidget* parent);
