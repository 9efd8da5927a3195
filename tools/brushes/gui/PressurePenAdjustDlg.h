#pragma once
// CPressurePenAdjustDlg: the Pressure Pen Adjust dialog (312). The curve
// editor shapes the tablet pressure curve; the readouts show the input level
// under the mouse and its output; the test area draws with the pen width the
// curve gives, the horizontal position standing in for the pen pressure.
// OK stores the curve and copies its table into the application's; Cancel
// changes nothing.
#include "platform/gui/CurveCtrl.h"
#include "tools/brushes/PressureCurve.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// The white test area (1429): left-button strokes drawn in black.
class CPressureTestArea : public QWidget
{
public:
  CPressureTestArea(const int* table, QWidget* parent);
  void Clear();
  const QImage& Picture() const { return m_image; }
  // Width of a segment ending at x (client of the area).
  int PenWidthAt(int x) const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  const int* m_pTable;
  QImage m_image;
  QPoint m_last;
  bool m_bDrawing = false;
};

class CPressurePenAdjustDlg : public QDialog, public CCurveCtrlOwner
{
public:
  static constexpr UINT IDD = 312;
  explicit CPressurePenAdjustDlg(QWidget* parent = nullptr);

  // The input under the mouse (editor client x) and its output.
  void OnCurveMouse(int x, int y) override;
  // The table follows the editor's points.
  void RebuildTable();
  void OnOK();
  void OnReset();

  CPressureCurve m_curve;
  CCurveCtrl* m_pCurve = nullptr;
  QLabel* m_pInput = nullptr;  // 115
  QLabel* m_pOutput = nullptr; // 116
  CPressureTestArea* m_pTest = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pReset = nullptr;
  QPushButton* m_pClear = nullptr;

protected:
  void paintEvent(QPaintEvent* e) override;
};

// Command 20009: shows the dialog modally over parent.
void RunPressurePenAdjust(QWidget* parent);
