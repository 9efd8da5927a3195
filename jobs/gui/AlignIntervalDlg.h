#pragma once
// The Align and Interval panel (dialog 429, the main frame's m_dlgAlign): four
// alignment buttons and the horizontal and vertical interval buttons with
// their gaps in millimetres. It acts on the active print-job view; its
// buttons show their own pictures, greyed while no view has a selected
// block. The rules are jobs/AlignPanel.h.
#include "jobs/AlignPanel.h"

#include <QWidget>

class CModelessPanel;
class CPrintInterfaceView;
class QLineEdit;
class QTimer;
class QToolButton;

class CAlignIntervalDlg : public QWidget
{
public:
  static constexpr int IDD = 429;
  static constexpr int IDC_HDIS = 1141;
  static constexpr int IDC_VDIS = 1608;
  static constexpr int IDC_HGAP = 1609;
  static constexpr int IDC_VGAP = 1610;

  explicit CAlignIntervalDlg(QWidget* parent);

  // The active print-job view, or null.
  static CPrintInterfaceView* ActiveJobView();
  // Button looks and edits for the active view's selection (what the
  // panel's paint did); runs on a timer while the panel shows.
  void UpdatePanelState();
  void OnAlignButton(UINT nID);
  void OnHorizontalInterval();
  void OnVerticalInterval();

  QToolButton* m_apAlign[4] = {};
  QToolButton* m_pHDis = nullptr;
  QToolButton* m_pVDis = nullptr;
  QLineEdit* m_pHGap = nullptr;
  QLineEdit* m_pVGap = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  QTimer* m_pTimer = nullptr;
};

// Fills the main frame's empty panel 429 (the frame's panel builder).
void BuildAlignPanel(CModelessPanel& panel);
// Installs the panel's builder and the main frame's File > Print Marks Set
// (20167): what start-up calls for the print-job layout dialogs.
void InstallJobLayoutDialogs();
