#pragma once
// CCmdSelectMergeColorProperty: the select-and-merge-colour tool's page
// (dialog 220 "Select and Merge Color"): the target colour with its index,
// the work colour of the preview, the grid of the set (a left drag switches
// entries off and on, a right click takes one out), "Preview", "Ok" (merge
// and clear), "Cancel" (clear) and the hidden "Reset".
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/selection/MergeColorTool.h"

#include <QWidget>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;

// The grid control 1158: cells of 10 by 10 pixels, each entry of the set an
// 11 by 11 square in its palette colour; an entry that is off has two white
// frames inside its square.
class CMergeColorGrid : public QWidget
{
public:
  CMergeColorGrid(CSelectMergeColorTool& tool, QWidget* parent);
  static constexpr int kPitch = 10;
  static constexpr int kCell = 11;
  int Columns() const { return width() / kPitch; }
  int Rows() const { return height() / kPitch; }
  // The list position under a point of the grid, -1 outside the cells.
  int PositionAt(QPoint p) const;
  // Switches every entry whose square meets the rectangle (grid pixels,
  // corners included) between on and off.
  void ToggleInRect(QRect rect);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Changed();
  CSelectMergeColorTool& m_tool;
  bool m_bDragging = false;
  QPoint m_ptDown, m_ptLast;
};

class CCmdSelectMergeColorProperty : public CPropertyPage, public CToolPage, public CMergeColorPageLink
{
public:
  static constexpr UINT IDD = 220;

  explicit CCmdSelectMergeColorProperty(CSelectMergeColorTool& tool);

  void RefreshPage(BOOL erase) override;
  BOOL IsPageVisible() override { return isVisible(); }

  CMergeColorGrid* m_pGrid = nullptr;
  QLabel* m_pTargetIndex = nullptr; // 1156
  QCheckBox* m_pPreview = nullptr;  // 1093
  QPushButton* m_pOk = nullptr;     // 1141
  QPushButton* m_pCancel = nullptr; // 1137
  QPushButton* m_pReset = nullptr;  // 1138, hidden

protected:
  // Esc cancels the page as the tool property sheet's cancel does.
  void keyPressEvent(QKeyEvent* event) override;

private:
  CSelectMergeColorTool& m_tool;
  QWidget* m_pTargetSwatch = nullptr; // 1155
  QWidget* m_pWorkSwatch = nullptr;   // 1157
};
