#pragma once
// CPrintMarksSetDlg: "Print Marks Set" (dialog 449). From a print-job view
// (20176) it edits the view's mark settings and "Default Setting" writes
// them to the profile; from File > Print Marks Set (20167) it edits the
// profile's defaults and Default Setting is hidden. The "Field>>" buttons
// open the field menu (450) and insert its code at the caret of their text.
// Values and effects: jobs/MarksSetRules.h.
#include "jobs/MarksSetRules.h"

#include <QDialog>

#include <functional>

class CJobLayout;
class CMainFrame;
class CPrintInterfaceView;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class CPrintMarksSetDlg : public QDialog
{
public:
  static constexpr int IDD = 449;
  static constexpr int IDC_HEAD = 1677;
  static constexpr int IDC_FOOT = 1678;
  static constexpr int IDC_FIELD_FOOT = 1679;
  static constexpr int IDC_FIELD_HEAD = 1680;
  static constexpr int IDC_PRINT = 1681;
  static constexpr int IDC_DISTANCE = 1686;
  static constexpr int IDC_FONT_SIZE = 1634;
  static constexpr int IDC_GAP = 1687;
  static constexpr int IDC_DEFAULT = 1688;
  static constexpr int IDR_FIELD_MENU = 450;

  // layout: the view's, or null for the File menu's dialog.
  explicit CPrintMarksSetDlg(CJobLayout* layout, QWidget* parent = nullptr);
  ~CPrintMarksSetDlg() override;

  // The field menu of a "Field>>" button opens through this (tests pick an
  // item); it gets the menu and where it opens and returns the action chosen.
  using FieldMenuRunner = std::function<QAction*(QMenu* menu, const QPoint& at)>;
  static FieldMenuRunner SetFieldMenuRunner(FieldMenuRunner runner);

  // A field code into the head (TRUE) or foot text at its caret.
  void InsertField(BOOL bHead, UINT nID);
  void OnFieldButton(BOOL bHead);
  void OnDefaultSetting();

  JOBMARKSSETDLG m_values;
  int m_nChangeCode = 0; // what the view's OK did
  QPlainTextEdit* m_pHead = nullptr;
  QPlainTextEdit* m_pFoot = nullptr;
  QCheckBox* m_pPrint = nullptr;
  QLineEdit* m_pDistance = nullptr;
  QLineEdit* m_pFontSize = nullptr;
  QLineEdit* m_pGap = nullptr;
  QPushButton* m_pFieldHead = nullptr;
  QPushButton* m_pFieldFoot = nullptr;
  QPushButton* m_pDefault = nullptr;

  void accept() override;

private:
  // The controls into m_values; FALSE (the field refused) when a number is
  // missing.
  BOOL ReadControls();
  void EnableTexts();
  CJobLayout* m_pLayout;
};

// 20176 from the view; 20167 from the main frame (installed at start-up),
// its dialog owned by the program's main window.
void RunPrintMarksSet(CPrintInterfaceView& view);
void RunPrintMarksSetDefaults(CMainFrame* frame);
