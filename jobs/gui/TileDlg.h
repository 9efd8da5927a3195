#pragma once
// CTileDlg: the modeless Tile window (dialog 10018) of the print-job view's
// Edit > Tile (20048). Two numbered lists hold the columns and rows the
// selected image is cut into (jobs/JobTiling.h, kept in the program's unit
// while the window is up, jobs/TileDialogRules.h); the tile preview beside
// it shows them over the image. Enter applies the focused value edit (an
// overlap edit passes the focus on); OK (1557) tiles the image as one undo
// step. While the window is up the main window is disabled; it gets its
// input back however the window ends (OK, Cancel, the close box of either
// window, or the view going away).
#include "jobs/JobTiling.h"

#include <QDialog>
#include <QPointer>
#include <QTreeWidget>

#include <vector>

class CPrintInterfaceView;
class CTilePreviewDlg;
class QLabel;
class QLineEdit;
class QPushButton;

// A numbered list of the Tile window: entry number and value ("%7.2f" in the
// program's unit), one entry chosen at a time.
class CNumberedListCtrl : public QTreeWidget
{
public:
  // The list with control id id, its two columns headed by the strings word
  // ("Column", "Row") and value ("Width", "Height").
  CNumberedListCtrl(QWidget* parent, int id, int word, int value);
  // One entry a value, numbered from 1; the entry chosen current when there
  // is one.
  void Fill(const std::vector<double>& values, int chosen);
};

class CTileDlg : public QDialog
{
public:
  static constexpr int IDD = 10018;
  static constexpr int IDC_TOTAL_H = 1563;
  static constexpr int IDC_TOTAL_V = 1566;
  static constexpr int IDC_COL_VALUE = 1564;
  static constexpr int IDC_ROW_VALUE = 1567;
  static constexpr int IDC_OVERLAP_H = 1572;
  static constexpr int IDC_OVERLAP_V = 1576;
  static constexpr int IDC_COL_LABEL = 1570;
  static constexpr int IDC_ROW_LABEL = 1569;
  static constexpr int IDC_COL_LIST = 1575;
  static constexpr int IDC_ROW_LIST = 1577;
  static constexpr int IDC_APPLY = 1557;

  CTileDlg(CPrintInterfaceView* view, CTilePreviewDlg* preview);
  ~CTileDlg() override;

  // Edit > Tile: the cuts of the view's selected image, the two windows
  // shown side by side and centred, the main window disabled.
  void Open();
  // Whether the window is up (and the main window disabled by it).
  bool IsOpen() const { return m_bOpen; }

  // Enter with the focus on that control.
  void OnEnter(QWidget* focus);
  void OnApply();
  void OnOverlapHChange();
  void OnOverlapVChange();
  // The entry of a list chosen (from 0).
  void ChooseColumn(int index);
  void ChooseRow(int index);
  void FillColumnList();
  void FillRowList();
  // Ends the window: both hidden, the main window enabled again.
  void End();
  // Enter (IDOK) with no button: the focused edit applied. Cancel: End.
  void accept() override;
  void reject() override;

  CTileCuts m_cuts; // in the program's unit
  int m_nUnits = 2;
  int m_nCol = 0, m_nRow = 0;
  QLineEdit* m_pTotalH = nullptr;
  QLineEdit* m_pTotalV = nullptr;
  QLineEdit* m_pColValue = nullptr;
  QLineEdit* m_pRowValue = nullptr;
  QLineEdit* m_pOverlapH = nullptr;
  QLineEdit* m_pOverlapV = nullptr;
  QLabel* m_pColLabel = nullptr;
  QLabel* m_pRowLabel = nullptr;
  CNumberedListCtrl* m_pColList = nullptr;
  CNumberedListCtrl* m_pRowList = nullptr;
  QPushButton* m_pApply = nullptr;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void ShowCuts();
  void SetMainWindowEnabled(bool on);
  CPrintInterfaceView* m_pView;
  CTilePreviewDlg* m_pPreview;
  // The window Open disabled; given back when the window ends.
  QPointer<QWidget> m_pMainWindow;
  bool m_bOpen = false;
  bool m_bFilling = false;
};
