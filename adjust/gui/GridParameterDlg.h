#pragma once
// CGridParameterDlg: dialog 326 "Grid parameter" of File > System Setup >
// Grid parameter. It edits the grid the design view draws (colour, line
// style, spacing and its unit, small-grid count) and applies every change at
// once: the grid settings it was given, the profile section "ParameterGrid"
// and a repaint of the active view, so the user watches the grid change. The
// command that runs it (RunGridParameterCommand) puts everything back on
// Cancel.
#include "platform/core/Types.h"
#include "workbench/ProgramState.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QLabel;

class CGridParameterDlg : public QDialog
{
public:
  static constexpr int IDC_SWATCH = 1403;
  static constexpr int IDC_STYLE = 1121;
  static constexpr int IDC_UNIT = 1077;
  static constexpr int IDC_SPACE = 1012;
  static constexpr int IDC_SMALL = 1103;

  // grid: the settings the dialog changes as the user edits.
  explicit CGridParameterDlg(GRIDSETTINGS& grid, QWidget* parent = nullptr);

  // The controls take the members; the spacing text is applied as if typed.
  void OnInitDialog();
  void OnStyleChanged(int index);
  void OnUnitChanged(int index);
  // Spacing typed: read like "%lf" (nothing happens without a number),
  // raised to the unit's least spacing, applied and written as "%0.4f"; the
  // edit keeps what was typed.
  void OnSpaceChanged(const QString& text);
  // Small-grid count typed: read like "%d" (kept without a number), 1..100.
  void OnSmallChanged(const QString& text);
  // A click on the swatch: the colour chooser; its choice applies at once.
  void OnPickColor();

  // The members (filled by the command before the dialog runs).
  COLORREF m_crColor = 0;
  double m_dSpace = 0;
  int m_nLineStyle = -1;
  int m_nUnit = -1;
  QString m_strSpace; // at most 15 characters
  int m_nSmall = 1;

  // Asks for a colour: TRUE with the choice. The colour dialog by default;
  // tests answer it themselves.
  std::function<BOOL(COLORREF* colour)> m_pickColor;

  QComboBox* m_pStyle = nullptr;
  QComboBox* m_pUnit = nullptr;
  QLineEdit* m_pSpace = nullptr;
  QLineEdit* m_pSmall = nullptr;
  QLabel* m_pSwatch = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ShowColor();
  void Redraw();
  GRIDSETTINGS& m_grid;
  bool m_bFilling = false;
};

// The least grid spacing of a unit (0 pixel, 1 mm, 2 cm, 3 inch); 0 for
// another unit index, which leaves a spacing as it is.
double MinimumGridSpacing(int unit);

// File > System Setup > Grid parameter: keeps the grid settings, runs the
// dialog on grid (RunModalDialog), then on IDOK writes the five
// "ParameterGrid" keys from grid; on any other result writes the kept values
// and puts them back into grid. Returns the dialog's result.
int RunGridParameterCommand(GRIDSETTINGS& grid, QWidget* parent);
// Writes the five keys of section "ParameterGrid" from grid.
void WriteGridSettings(const GRIDSETTINGS& grid);
