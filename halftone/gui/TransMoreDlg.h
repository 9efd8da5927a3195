#pragma once
// "Trans More" (dialog 1550): the film generators' resize ratios with their
// net sizes, colour label, Rozid cross arrangement and self-defined cross
// points. It works on a copy of the generator's values (halftone/FilmMore.h)
// that goes back only on OK.
#include "halftone/FilmMore.h"

#include <QDialog>
#include <QTreeWidget>

class QComboBox;
class QCheckBox;

// The self-defined cross points: one row per point in use, "%6d, %6d",
// edited in place; the list owns all 20 points.
class CCrossPointListCtrl : public QTreeWidget
{
public:
  explicit CCrossPointListCtrl(QWidget* parent = nullptr);
  // count rows from the points.
  void Fill(int count);
  // The end of an in-place edit of row: read back into its point.
  void OnEndLabelEdit(QTreeWidgetItem* item);
  POINT m_aPoints[FILM_MAX_SELF_CROSSES] = {};

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  bool m_bFilling = false;
};

class CTransMoreDlg : public QDialog
{
public:
  enum
  {
    IDC_CROSS_LIST = 1173,
    IDC_CROSS_COUNT = 1175,
    IDC_CROSS_COUNT_SPIN = 1176,
    IDC_LABEL_SIDE = 1177,
    IDC_LABEL_GROUP = 1225,
    IDC_GAP_X = 1239,
    IDC_GAP_Y = 1240,
    IDC_COLOR_NO = 1241,
    IDC_COLOR_NO_SPIN = 1242,
    IDC_RESIZE_GROUP = 1243,
    IDC_NEW_WIDTH = 1244,
    IDC_NEW_HEIGHT = 1245,
    IDC_OLD_WIDTH = 1246,
    IDC_OLD_HEIGHT = 1247,
    IDC_RATIO_X = 1248,
    IDC_RATIO_Y = 1249,
    IDC_OK = 1252,
    IDC_OLD_LABEL = 1253,
    IDC_NEW_LABEL = 1254,
    IDC_RATIO_LABEL = 1255,
    IDC_CROSS_GROUP = 1260,
    IDC_PAIRS = 1262,
    IDC_PAIRS_SPIN = 1263,
    IDC_VERTICAL = 1264,
    IDC_FIRST_X = 1266,
    IDC_FIRST_Y = 1267,
  };

  CTransMoreDlg(const TRANSMOREVALUES& values, QWidget* parent = nullptr);

  void OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate);
  void OnRatioLeft(bool x);
  void OnNetSizeLeft(bool x);
  void OnCrossCountLeft();
  // Reads and range-checks every control; closes only when all pass.
  void accept() override;

  QWidget* Item(int id) const;
  TRANSMOREVALUES m_values;
  CCrossPointListCtrl* m_pList = nullptr;

private:
  void ShowNetSizes();
  QCheckBox* m_pVertical = nullptr;
  QComboBox* m_pSide = nullptr;
};

// The generators' "More...": the dialog on the generator's values; on OK
// they go back and the marks are laid out again. The dialog's result.
int RunTransMoreDlg(QWidget* parent, CTransDlg& generator);
