#pragma once
// CSplitterWnd: a dynamic splitter of up to nMaxRows x nMaxCols panes, each a
// view of the same class on the same document. Splitting adds a row or a
// column of new views; deleting one removes its views.
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Wnd.h"

#include <QWidget>

#include <vector>

class CView;
class CMDIChildWnd;
class QSplitter;

class CSplitterWnd : public QWidget, public CWnd
{
public:
  CSplitterWnd();
  ~CSplitterWnd() override;

  // The first pane's view comes from the context; nID is its control id.
  BOOL Create(CMDIChildWnd* pParent, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
              DWORD dwStyle, UINT nID);

  int GetRowCount() const { return static_cast<int>(m_panes.size()); }
  int GetColumnCount() const { return m_panes.empty() ? 0 : static_cast<int>(m_panes[0].size()); }
  int GetMaxRowCount() const { return m_nMaxRows; }
  int GetMaxColumnCount() const { return m_nMaxCols; }
  CView* GetPane(int row, int col) const;
  // Control id of a pane: the first pane's id + 16 x row + column.
  UINT IdFromRowCol(int row, int col) const { return m_nFirstID + 16 * row + col; }

  // cyBefore / cxBefore: size of the existing row or column (0: half).
  BOOL SplitRow(int cyBefore = 0);
  BOOL SplitColumn(int cxBefore = 0);
  void DeleteRow(int row);
  void DeleteColumn(int col);
  // Window > Split: all panes when unsplit, back to one pane when split.
  void ToggleSplit();

private:
  CView* MakePane(int row, int col, QSplitter* parent);
  void DeleteView(CView* view);

  CMDIChildWnd* m_pFrame = nullptr;
  CCreateContext m_context;
  QSplitter* m_pRows = nullptr;
  std::vector<QSplitter*> m_rows;
  std::vector<std::vector<CView*>> m_panes;
  int m_nMaxRows = 1, m_nMaxCols = 1;
  SIZE m_sizeMin = {10, 10};
  UINT m_nFirstID = 0;
  DWORD m_dwStyle = 0;
};
