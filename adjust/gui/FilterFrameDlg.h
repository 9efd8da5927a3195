#pragma once
// The dialogs of the filter frame: CDeleteNoiseDlg (161 "Delete noise"),
// CBlurDlg (168 "Blur") and CSeamColorDlg (162 "Seam color"). Modeless tool
// windows over the main window; their controls are read into the tool's
// settings once the dialog is initialised, a change repaints the view while
// Preview is on, OK hides the dialog and runs the tool's OK (apply, repaint,
// the command again), Cancel and Esc the frame's shared Cancel.
#include "adjust/FilterFrame.h"
#include "adjust/NoiseFilters.h"

#include <QDialog>

struct ADJUSTTEXT;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

// An integer edit with its spin arrows: the arrows step within the spin
// range, the edit accepts what the dialog's check accepts.
class CFilterSpinEdit : public QWidget
{
public:
  CFilterSpinEdit(QWidget* parent, int id, int spinId, int spinLow, int spinHigh);
  QLineEdit* m_pEdit = nullptr;
  int m_nSpinLow, m_nSpinHigh;

private:
  void Step(int delta);
};

class CFilterFrameDlg : public QDialog, public CFilterFramePage
{
public:
  void EnableOK(BOOL enable) override;
  void reject() override;

  void OnOK();
  // Reads the controls into the settings (only once initialised); a value
  // the dialog refuses is told with the framework's box and the setting
  // keeps its value. Repaints the view when Preview is on, or always
  // (the Preview box itself).
  void OnControlChanged(bool always);

  QPushButton* m_pOK = nullptr;
  QPushButton* m_pCancel = nullptr; // none on the seam colour dialog
  QCheckBox* m_pPreview = nullptr;
  CFilterSpinEdit* m_pValue = nullptr;
  BOOL m_bInitialised = FALSE;

protected:
  CFilterFrameDlg(CFilterFrameTool& tool, const char* const title[3]);
  // The edit's value when it is an integer in low..high, after the box
  // otherwise.
  bool ReadValue(int low, int high, int* value);
  // The value edit with its label in the first row (returned in
  // valueRow) and the Preview box, not yet laid out, in a new body.
  QVBoxLayout* Begin(const ADJUSTTEXT& label, int value, int spinHigh, BOOL preview, QHBoxLayout** valueRow);
  // A check box whose clicks read the controls.
  QCheckBox* Check(const ADJUSTTEXT& text, int id, BOOL checked);
  // Puts the controls, then OK (and Cancel) in a row below them.
  void Finish(QVBoxLayout* body, bool cancel);
  // FALSE when a value was refused (the box was shown).
  virtual bool ReadControls() = 0;

  CFilterFrameTool& m_tool;
};

class CDeleteNoiseDlg : public CFilterFrameDlg
{
public:
  static constexpr UINT IDD = 161;
  explicit CDeleteNoiseDlg(CDeleteNoiseTool& tool);
  CDeleteNoiseTool& Tool() { return static_cast<CDeleteNoiseTool&>(m_tool); }
  QCheckBox* m_pAverage = nullptr;  // 1071
  QPushButton* m_pBackColor = nullptr; // 1137, no function

protected:
  bool ReadControls() override;
};

class CBlurDlg : public CFilterFrameDlg
{
public:
  static constexpr UINT IDD = 168;
  explicit CBlurDlg(CBlurTool& tool);
  CBlurTool& Tool() { return static_cast<CBlurTool&>(m_tool); }
  QCheckBox* m_pOutline = nullptr; // 1080

protected:
  bool ReadControls() override;
};

class CSeamColorDlg : public CFilterFrameDlg
{
public:
  static constexpr UINT IDD = 162;
  explicit CSeamColorDlg(CSeamColorTool& tool);
  CSeamColorTool& Tool() { return static_cast<CSeamColorTool&>(m_tool); }
  QCheckBox* m_pSoft = nullptr;    // 1069
  QListWidget* m_pList = nullptr;  // 1079: "Back" and the grey layers; no effect

protected:
  bool ReadControls() override;
};
