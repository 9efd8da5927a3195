#pragma once
// The modal dialogs of the print-job view's Edit menu that place the
// selection: Position (395), Output Size (10017, the Scale command) and
// Duplicate (10016). They hold controls only; what they open with and what
// OK does are the rules of jobs/PlacementRules.h. Each Run... function is
// the whole command on the view's layout: the dialog, then one undo step
// (or none on Cancel).
//
// Beside them the number fields every layout dialog of the job shares: a
// field that holds no number, or one outside the range its dialog takes,
// shows the framework's message and keeps the dialog open with the field
// focused.
#include "jobs/PlacementRules.h"
#include "platform/core/Types.h"

#include <QDialog>

class CPrintInterfaceView;
class QCheckBox;
class QComboBox;
class QLineEdit;

// A value as the fields show it: up to two decimals, no trailing zeros.
QString FieldNumber(double v);

class CPositionDlg : public QDialog
{
public:
  static constexpr int IDD = 395;
  static constexpr int IDC_H = 1580;
  static constexpr int IDC_V = 1581;
  static constexpr int IDC_UNIT = 1573;

  CPositionDlg(const JOBPOSITIONDLG& values, QWidget* parent = nullptr);
  ~CPositionDlg() override;

  JOBPOSITIONDLG m_values;
  QLineEdit* m_pH = nullptr;
  QLineEdit* m_pV = nullptr;
  QComboBox* m_pUnit = nullptr;

protected:
  void accept() override;

private:
  void OnUnitChanged(int unit);
};

class COutputSizeDlg : public QDialog
{
public:
  static constexpr int IDD = 10017;
  static constexpr int IDC_WIDTH = 1583;
  static constexpr int IDC_HEIGHT = 1584;
  static constexpr int IDC_CONSTRAIN = 1582;
  static constexpr int IDC_UNIT = 1574;

  // layout: a group's width is cut on OK to what the printable width holds.
  COutputSizeDlg(const JOBOUTPUTSIZEDLG& values, const CJobLayout& layout, QWidget* parent = nullptr);
  ~COutputSizeDlg() override;

  JOBOUTPUTSIZEDLG m_values;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QCheckBox* m_pConstrain = nullptr;
  QComboBox* m_pUnit = nullptr;

protected:
  void accept() override;

private:
  void OnWidthEdited();
  void OnHeightEdited();
  void OnUnitChanged(int unit);
  void ShowValues();
  const CJobLayout& m_layout;
  bool m_bShowing = false;
};

class CDuplicateDlg : public QDialog
{
public:
  static constexpr int IDD = 10016;
  static constexpr int IDC_TIMES = 1579;
  static constexpr int IDC_TILE = 1578;

  CDuplicateDlg(BOOL bTileEnabled, QWidget* parent = nullptr);
  ~CDuplicateDlg() override;

  int m_nTimes = 1;
  BOOL m_bDuplicateTile = FALSE;
  QLineEdit* m_pTimes = nullptr;
  QCheckBox* m_pTile = nullptr;

protected:
  void accept() override;
};

// Edit > Position (20050), Scale (20052) and Duplicate (20053) on the view's
// selection.
void RunPositionCommand(CPrintInterfaceView* view);
void RunScaleCommand(CPrintInterfaceView* view);
void RunDuplicateCommand(CPrintInterfaceView* view);
