#pragma once
// The monochrome tool's page "Monochrome" (249): the strip of the chosen
// colours (a cell dragged onto the recycle bin leaves the list), their count,
// OK (makes the layer, as Space in the view) and Exit (ends the tool). The
// list is the tool's; the page shows it.
#include "adjust/MonochromeTool.h"
#include "adjust/gui/AdjustDialog.h"

#include <QPoint>
#include <QRect>

class QLabel;
class QPushButton;
class QRubberBand;

class CCmdMonoChromeProperty : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 249;
  explicit CCmdMonoChromeProperty(CMonochromeTool& tool);
  ~CCmdMonoChromeProperty() override;
  CMonochromeTool& Tool() { return static_cast<CMonochromeTool&>(m_tool); }

  // The count, OK's state and the strip.
  void ShowState();
  // A press on the strip at x (strip pixels): FALSE when it hits no cell.
  BOOL BeginDrag(int x, QPoint at);
  void MoveDrag(QPoint at);
  // The release at a page point: on the bin the pressed colour leaves.
  void EndDrag(QPoint at);
  QRect BinRect() const;

  QWidget* m_pStrip = nullptr;         // 10002, the colour strip
  QLabel* m_pCount = nullptr;          // 1159
  QLabel* m_pBin = nullptr;            // 1161
  QPushButton* m_pOK = nullptr;        // 1
  QPushButton* m_pExit = nullptr;      // 2
  int m_nPressed = -1;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  QRubberBand* m_pDragFrame = nullptr;
};
