/*
 * Builds a grid of views from nested QSplitters: one vertical splitter stacks the rows, and each
 * row is a horizontal splitter holding that row's views. m_rows[r] and m_panes[r] describe the
 * same row and must change together, with every row of m_panes equally long. Create has to succeed
 * before a split, because it sets the frame, the context and row 0 that later panes are made from.
 * Splits append at the bottom or right, and deletions take views out of m_panes before destroying
 * them.
 */
#include "platform/gui/Splitter.h"

#include "platform/gui/Document.h"
#include "platform/gui/Frame.h"
#include "platform/gui/View.h"

#include <QSplitter>

#include <algorithm>
#include <QVBoxLayout>

CSplitterWnd::CSplitterWnd() : QWidget(nullptr), CWnd(this) {}

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::Create(CMDIChildWnd* pParent, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID)
{
  if (!pParent || !pContext || nMaxRows < 1 || nMaxCols < 1 || nMaxRows > 2 || nMaxCols > 2)
    return FALSE;
  m_pFrame = pParent;
  m_context = *pContext;
  m_nMaxRows = nMaxRows;
  m_nMaxCols = nMaxCols;
  m_sizeMin = sizeMin;
  m_nFirstID = nID;
  m_dwStyle = dwStyle;
  SetDlgCtrlID(nID);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_pRows = new QSplitter(Qt::Vertical, this);
  m_pRows->setChildrenCollapsible(false);
  layout->addWidget(m_pRows);
  auto* row = new QSplitter(Qt::Horizontal, m_pRows);
  row->setChildrenCollapsible(false);
  m_rows.push_back(row);
  m_panes.push_back({});
  CView* first = MakePane(0, 0, row);
  if (!first)
    return FALSE;
  m_panes[0].push_back(first);
  return TRUE;
}

CView* CSplitterWnd::MakePane(int row, int col, QSplitter* parent)
{
  // The id depends on the position: row 1, column 1 gives m_nFirstID + 17. The caller records the
  // view in m_panes.
  CView* view = m_pFrame->CreateView(&m_context, parent, IdFromRowCol(row, col));
  if (!view)
    return nullptr;
  view->setMinimumSize(m_sizeMin.cx, m_sizeMin.cy);
  parent->addWidget(view);
  return view;
}

CView* CSplitterWnd::GetPane(int row, int col) const
{
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount())
    return nullptr;
  return m_panes[row][col];
}

BOOL CSplitterWnd::SplitRow(int cyBefore)
{
  if (GetRowCount() >= m_nMaxRows)
    return FALSE;
  int row = GetRowCount();
  auto* splitter = new QSplitter(Qt::Horizontal, m_pRows);
  splitter->setChildrenCollapsible(false);
  m_rows.push_back(splitter);
  m_panes.push_back({});
  // The new row gets as many panes as row 0, because GetColumnCount looks at row 0 alone.
  const int cols = std::max(1, static_cast<int>(m_panes[0].size()));
  for (int c = 0; c < cols; ++c)
  {
    CView* v = MakePane(row, c, splitter);
    if (!v)
      return FALSE;
    m_panes[row].push_back(v);
    v->OnInitialUpdate();
  }
  int total = m_pRows->height();
  // With a height of 400 and cyBefore 0, both rows get 200; with cyBefore 395 and a minimum of 10,
  // the new row asks for 10 instead of 5.
  int first = cyBefore > 0 ? cyBefore : total / 2;
  m_pRows->setSizes({first, std::max(m_sizeMin.cy, total - first)});
  if (CDocument* doc = m_context.m_pCurrentDoc)
    doc->UpdateFrameCounts();
  return TRUE;
}

BOOL CSplitterWnd::SplitColumn(int cxBefore)
{
  if (GetColumnCount() >= m_nMaxCols)
    return FALSE;
  // Taken before the loop: GetColumnCount reads row 0, which grows on the first pass.
  int col = GetColumnCount();
  for (int r = 0; r < GetRowCount(); ++r)
  {
    CView* v = MakePane(r, col, m_rows[r]);
    if (!v)
      return FALSE;
    m_panes[r].push_back(v);
    v->OnInitialUpdate();
    int total = m_rows[r]->width();
    int first = cxBefore > 0 ? cxBefore : total / 2;
    m_rows[r]->setSizes({first, std::max(m_sizeMin.cx, total - first)});
  }
  return TRUE;
}

void CSplitterWnd::DeleteView(CView* view)
{
  if (m_pFrame->GetActiveView() == view)
    m_pFrame->SetActiveView(GetPane(0, 0) != view ? GetPane(0, 0) : nullptr);
  delete view;
}

void CSplitterWnd::DeleteRow(int row)
{
  if (GetRowCount() <= 1 || row < 0 || row >= GetRowCount())
    return;
  // The row leaves m_panes first, so that GetPane(0, 0) in DeleteView finds a surviving pane even
  // when row 0 is deleted.
  std::vector<CView*> views = m_panes[row];
  m_panes.erase(m_panes.begin() + row);
  QSplitter* splitter = m_rows[row];
  m_rows.erase(m_rows.begin() + row);
  for (CView* v : views)
    DeleteView(v);
  // Deleted after its views: a QSplitter deletes its children, which would leave the pointers in
  // views dangling.
  delete splitter;
}

void CSplitterWnd::DeleteColumn(int col)
{
  if (GetColumnCount() <= 1 || col < 0 || col >= GetColumnCount())
    return;
  for (auto& row : m_panes)
  {
    CView* v = row[col];
    row.erase(row.begin() + col);
    DeleteView(v);
  }
}

// Removes from the end, so the view in pane (0, 0) survives. When splitting, the column comes
// first and SplitRow then copies the column count, giving four panes if both maxima are 2.
void CSplitterWnd::ToggleSplit()
{
  if (GetRowCount() > 1 || GetColumnCount() > 1)
  {
    while (GetRowCount() > 1)
      DeleteRow(GetRowCount() - 1);
    while (GetColumnCount() > 1)
      DeleteColumn(GetColumnCount() - 1);
    return;
  }
  SplitColumn();
  SplitRow();
}
