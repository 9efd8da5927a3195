#pragma once
// CPositionSizeBar: the position/size bar of the main frame (dialog bar 405,
// m_wndPositionBar), shown while a print-job view is active. Its four edits
// show the selection's x0, y0, width and height in the program's unit; Enter
// (the bar's invisible default button 1612) applies the edit that has the
// focus to the active print-job view's selection (jobs/PositionBarRules.h),
// and leaving an edit puts the shown values back into all four, so a value
// typed without Enter is dropped.
#include "jobs/JobViewServices.h"
#include "jobs/PositionBarRules.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

class CPositionSizeBar : public QWidget, public CJobPositionBarFields
{
public:
  static constexpr int IDD = 405;
  static constexpr int IDC_X0 = 1551;
  static constexpr int IDC_Y0 = 1552;
  static constexpr int IDC_WIDTH = 1553;
  static constexpr int IDC_HEIGHT = 1554;
  static constexpr int IDC_ENTER = 1612;

  // Installs itself as the print-job views' position bar fields unless
  // some are installed already.
  explicit CPositionSizeBar(QWidget* parent = nullptr);
  ~CPositionSizeBar() override;

  void ShowFields(const JOBPOSITIONBARSTATE& state) override;
  // Button 1612 (or Enter in an edit): the four edits read into the
  // members, the one that has the focus applied.
  void OnEnter(QWidget* focus);
  // Which field an edit is.
  JobBarField FieldOf(const QWidget* widget) const;

  double m_dX0 = 0, m_dY0 = 0, m_dWidth = 0, m_dHeight = 0;
  QLineEdit* m_apEdit[4] = {};
  QPushButton* m_pEnter = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Members into the edits (what leaving an edit does).
  void WriteEdits();
  bool m_bHasSelection = false;
};
