// The mesh stretch tool: rectangle, grid, point and group drags, apply.
#include "tools/selection/StretchTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tools/selection/Warp.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace
{
// Lets the user pull the points of a mesh onto distorted features and then has the layer resampled
// from that mesh. After the rectangle phase, LayGrid fills m_grid; OnSetCursor then chooses the
// hot point that the button and move handlers work on. A single drag keeps its position in
// m_ptDragPos until the button is released, while a group drag writes to the grid at once. Lines
// and marks are drawn with an XOR pen, so whatever changes a shown position must first repeat the
// old drawing to erase it. Apply hands the grid to ApplyMeshGrid and resets the tool.
constexpr int kStringCalculating = 29; // "Calculating  "
constexpr int kStringChangeImage = 30; // "Change Image"

int ReadCellCount(const char* key)
{
  const int v = static_cast<int>(GetProfileInt("JiaoXie", key, 3));
  // A stored count outside 1 .. 100 is replaced, not clamped: 0 and 101 both give 3.
  return v >= 1 && v <= 100 ? v : 3;
}
} // namespace

CStretchTool::CStretchTool() : CWarpRectTool(TRUE, WARP_R2_XORPEN)
{
  // The counts are set before the dialog is made, because it shows the values kept in the tool.
  m_XPointNum = ReadCellCount("m_XPointNum");
  m_YPointNum = ReadCellCount("m_YPointNum");
  m_pDialog = MakeToolPage(STRETCH_DIALOG, *this);
}

CStretchTool::~CStretchTool()
{
  InvalidateOwnView();
  WriteProfileInt("JiaoXie", "m_XPointNum", m_XPointNum);
  WriteProfileInt("JiaoXie", "m_YPointNum", m_YPointNum);
  m_pDialog.reset();
}

BOOL CStretchTool::ReadDialog()
{
  auto* link = dynamic_cast<CStretchLink*>(m_pDialog.get());
  // Without a dialog there is nothing to refuse, and the tool goes on with its own values.
  return link ? link->ReadDialog() : TRUE;
}

void CStretchTool::RefreshDialog()
{
  if (auto* link = dynamic_cast<CStretchLink*>(m_pDialog.get()))
    link->RefreshDialog();
}

BOOL CStretchTool::InGroup(int col, int row) const
{
  // While only the first corner is set, no point counts as inside, so points still move singly.
  return GroupComplete() && col >= m_nGroupCol0 && col <= m_nGroupCol1 && row >= m_nGroupRow0 &&
         row <= m_nGroupRow1;
}

std::vector<POINT> CStretchTool::GroupCells() const
{
  std::vector<POINT> cells;
  if (!GroupComplete())
    return cells;
  // Row by row, with the column in x and the row in y. DragGroup's hotIndex and the start and
  // backup lists depend on this order.
  for (int r = m_nGroupRow0; r <= m_nGroupRow1; ++r)
    for (int c = m_nGroupCol0; c <= m_nGroupCol1; ++c)
      cells.push_back({c, r});
  return cells;
}

// --- Drawing ------------------------------------------------------------------------------

void CStretchTool::DrawLinesAround(const std::vector<POINT>& cells, const POINT* hotAt)
{
  CTiledImage* image = m_rect.m_pImage;
  if (!image || m_grid.points.empty())
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, WARP_R2_XORPEN, host.GetRubberBandColor());
  if (!dc)
    return;
  // Shows the hot point at a position that the grid does not hold yet.
  auto pos = [&](int c, int r) {
    if (hotAt && c == m_nHotCol && r == m_nHotRow)
      return *hotAt;
    return m_grid.At(c, r);
  };
  // Each line is drawn once, from its left or upper end, however many of
  // the given points it touches: drawn twice it would vanish.
  std::set<std::pair<int, int>> edges;
  // A segment is keyed by its two point numbers, row * nCols + column. With 5 columns, the points
  // (1,1) and (2,1) both offer the segment {6, 7}, and the set keeps it once. Segments to the
  // fixed border points are left out.
  auto add = [&](int c0, int r0, int c1, int r1) {
    if (m_grid.IsDraggable(c0, r0) && m_grid.IsDraggable(c1, r1))
      edges.insert({r0 * m_grid.nCols + c0, r1 * m_grid.nCols + c1});
  };
  for (POINT cell : cells)
  {
    const int c = cell.x, r = cell.y;
    add(c - 1, r, c, r);
    add(c, r, c + 1, r);
    add(c, r - 1, c, r);
    add(c, r, c, r + 1);
  }
  for (const auto& [a, b] : edges)
  {
    const POINT from = WarpLayerToClient(m_pView, image, pos(a % m_grid.nCols, a / m_grid.nCols));
    const POINT to = WarpLayerToClient(m_pView, image, pos(b % m_grid.nCols, b / m_grid.nCols));
    host.DrawDCLine(dc, from.x, from.y, to.x, to.y);
  }
  // A line leaves out its last pixel: a one-pixel end piece closes the last
  // segment of each row (along x) and of each column (along y) at the last
  // draggable point, and moves with it.
  for (POINT cell : cells)
  {
    const int c = cell.x, r = cell.y;
    if (!m_grid.IsDraggable(c, r))
      continue;
    const POINT at = WarpLayerToClient(m_pView, image, pos(c, r));
    if (c == m_grid.nCols - 2)
      host.DrawDCLine(dc, at.x, at.y, at.x + 1, at.y);
    if (r == m_grid.nRows - 2)
      host.DrawDCLine(dc, at.x, at.y, at.x, at.y + 1);
  }
  host.ReleaseViewDC(m_pView, dc);
}

void CStretchTool::DrawGrid()
{
  std::vector<POINT> cells;
  for (int r = 1; r <= m_grid.nRows - 2; ++r)
    for (int c = 1; c <= m_grid.nCols - 2; ++c)
      cells.push_back({c, r});
  // During a single drag the grid still holds the old position. A repaint must show m_ptDragPos
  // instead, or the next erase in DragSingle would miss the line on the screen.
  const BOOL single = m_bLButtonDown && HasHotPoint() && !InGroup(m_nHotCol, m_nHotRow);
  DrawLinesAround(cells, single ? &m_ptDragPos : nullptr);
}

void CStretchTool::DrawMark(POINT p)
{
  CTiledImage* image = m_rect.m_pImage;
  if (!image)
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, WARP_R2_XORPEN, host.GetRubberBandColor());
  if (!dc)
    return;
  const POINT c = WarpLayerToClient(m_pView, image, p);
  // The radius is in client pixels, so the mark keeps its size at any zoom.
  host.DrawDCEllipse(dc, c.x - 3, c.y - 3, c.x + 3, c.y + 3);
  host.ReleaseViewDC(m_pView, dc);
}

void CStretchTool::DrawMarks(BOOL all)
{
  if (all && GroupComplete())
  {
    for (POINT cell : GroupCells())
      DrawMark(m_grid.At(cell.x, cell.y));
  }
  else if (m_nGroupCol0 >= 0)
    DrawMark(m_grid.At(m_nGroupCol0, m_nGroupRow0));
}

void CStretchTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (DrawRectPhase(mode, view))
    return;
  DrawGrid();
  DrawMarks(TRUE);
}

void CStretchTool::OnViewDestroyed(COstrelView* view)
{
  if (!ForgetView(view))
    return;
  // With an empty grid DrawLinesAround returns at once.
  m_grid = {};
  m_pGroupStart.clear();
  m_pGroupBackup.clear();
  Cancel();
}

// --- Mouse --------------------------------------------------------------------------------

void CStretchTool::OnLButtonDown(UINT, int x, int y)
{
  ReadDialog();
  PressLeft(x, y);
  if (m_bRectMode || !HasHotPoint())
    return;
  // The drag starts from the point's own position, not the cursor's, so in a "Same" drag the hot
  // point lands exactly on the cursor.
  m_ptDragPos = m_grid.At(m_nHotCol, m_nHotRow);
  // "Not Same" works out each move from these start positions, so truncation does not add up over
  // many moves.
  if (m_nSame == 1 && GroupComplete())
  {
    m_pGroupStart.clear();
    for (POINT cell : GroupCells())
      m_pGroupStart.push_back(m_grid.At(cell.x, cell.y));
  }
}

void CStretchTool::DragSingle(POINT p)
{
  POINT around[8];
  m_grid.Neighbours(m_nHotCol, m_nHotRow, around);
  // A position outside the polygon of the eight neighbours would fold the mesh; the point then
  // stays at the last accepted place.
  if (!PointInNeighbourPolygon(p, around))
    return;
  const std::vector<POINT> hot = {{m_nHotCol, m_nHotRow}};
  DrawLinesAround(hot, &m_ptDragPos);
  m_ptDragPos = p;
  DrawLinesAround(hot, &m_ptDragPos);
}

void CStretchTool::DragGroup(POINT p)
{
  const std::vector<POINT> cells = GroupCells();
  m_pGroupBackup.clear();
  for (POINT cell : cells)
    m_pGroupBackup.push_back(m_grid.At(cell.x, cell.y));
  // Erases the old lines and marks; this has to happen before the loop below changes the grid.
  DrawLinesAround(cells, nullptr);
  DrawMarks(TRUE);
  // The hot point's place in GroupCells order: in columns 2 .. 4 and rows 1 .. 3, point (3,2) has
  // index 1 * 3 + 1 = 4.
  const int hotIndex = (m_nHotRow - m_nGroupRow0) * (m_nGroupCol1 - m_nGroupCol0 + 1) + (m_nHotCol - m_nGroupCol0);
  for (std::size_t k = 0; k < cells.size(); ++k)
  {
    const int c = cells[k].x, r = cells[k].y;
    POINT& q = m_grid.At(c, r);
    if (m_nSame == 0 || m_pGroupStart.size() != cells.size())
    {
      q.x += p.x - m_ptDragPos.x;
      q.y += p.y - m_ptDragPos.y;
      continue;
    }
    // "Not Same": the weights fall off linearly from the hot point to the
    // group's edges; the column weight scales y and the row weight x.
    const POINT s = m_pGroupStart[static_cast<std::size_t>(hotIndex)];
    const double dx = p.x - s.x, dy = p.y - s.y;
    // With lo 1, hot 3 and hi 4, the columns 1 .. 4 get 1/3, 2/3, 1 and 1/2. The weight would
    // reach 0 one step outside the group, so the group's edge points still move a little.
    auto weight = [](int v, int lo, int hot, int hi) {
      if (v < hot)
        return static_cast<double>(v - lo + 1) / (hot - lo + 1);
      if (v > hot)
        return static_cast<double>(hi - v + 1) / (hi - hot + 1);
      return 1.0;
    };
    const double t = weight(c, m_nGroupCol0, m_nHotCol, m_nGroupCol1);
    const double u = weight(r, m_nGroupRow0, m_nHotRow, m_nGroupRow1);
    q.x = m_pGroupStart[k].x + static_cast<int>(dx * u);
    q.y = m_pGroupStart[k].y + static_cast<int>(dy * t);
  }
  // Tested only after all points have moved, since neighbours within the group move too. One
  // folded point takes back the whole move.
  BOOL folded = FALSE;
  for (POINT cell : cells)
  {
    POINT around[8];
    m_grid.Neighbours(cell.x, cell.y, around);
    if (!PointInNeighbourPolygon(m_grid.At(cell.x, cell.y), around))
    {
      folded = TRUE;
      break;
    }
  }
  if (folded)
  {
    for (std::size_t k = 0; k < cells.size(); ++k)
      m_grid.At(cells[k].x, cells[k].y) = m_pGroupBackup[k];
  }
  else
    m_ptDragPos = p;
  DrawLinesAround(cells, nullptr);
  DrawMarks(TRUE);
}

void CStretchTool::OnMouseMove(UINT, int x, int y)
{
  if (!m_bLButtonDown || DragRect(x, y) || !HasHotPoint())
    return;
  const POINT p = ToLayer(x, y);
  if (m_bGroup && InGroup(m_nHotCol, m_nHotRow))
    DragGroup(p);
  else
    DragSingle(p);
}

void CStretchTool::OnLButtonUp(UINT, int, int)
{
  if (!ReleaseLeft() || m_bRectMode || !HasHotPoint())
    return;
  // The bounds only grow, so they keep covering points dragged beyond the rectangle; OnSetCursor
  // looks for no hot point outside them.
  auto grow = [this](POINT q) {
    m_rcBounds.left = std::min<LONG>(m_rcBounds.left, q.x);
    m_rcBounds.right = std::max<LONG>(m_rcBounds.right, q.x);
    m_rcBounds.top = std::min<LONG>(m_rcBounds.top, q.y);
    m_rcBounds.bottom = std::max<LONG>(m_rcBounds.bottom, q.y);
  };
  if (m_bGroup && InGroup(m_nHotCol, m_nHotRow))
  {
    for (POINT cell : GroupCells())
      grow(m_grid.At(cell.x, cell.y));
    return;
  }
  // A single drag reaches the grid only here; the group's points are there already.
  m_grid.At(m_nHotCol, m_nHotRow) = m_ptDragPos;
  grow(m_ptDragPos);
}

void CStretchTool::OnRButtonDown(UINT, int, int)
{
  ReadDialog();
  m_bRButtonDown = TRUE;
  // A complete group takes no further corners; ToggleGroup has to clear it first.
  if (m_bRectMode || !m_bGroup || !HasHotPoint() || GroupComplete())
    return;
  if (m_nGroupCol0 < 0)
  {
    m_nGroupCol0 = m_nHotCol;
    m_nGroupRow0 = m_nHotRow;
    DrawMark(m_grid.At(m_nGroupCol0, m_nGroupRow0));
    return;
  }
  const int c0 = m_nGroupCol0, r0 = m_nGroupRow0;
  // The two corners may come in either order: (4,1) and then (2,3) give columns 2 .. 4 and rows 1
  // .. 3. Choosing the same point twice gives a group of one.
  m_nGroupCol0 = std::min(c0, m_nHotCol);
  m_nGroupCol1 = std::max(c0, m_nHotCol);
  m_nGroupRow0 = std::min(r0, m_nHotRow);
  m_nGroupRow1 = std::max(r0, m_nHotRow);
  const std::size_t n = GroupCells().size();
  m_pGroupStart.assign(n, {0, 0});
  m_pGroupBackup.assign(n, {0, 0});
  for (POINT cell : GroupCells())
    if (cell.x != c0 || cell.y != r0)
      DrawMark(m_grid.At(cell.x, cell.y));
}

void CStretchTool::OnRButtonUp(UINT, int, int)
{
  m_bRButtonDown = FALSE;
}

void CStretchTool::OnRButtonDblClk(UINT, int, int)
{
  ToggleGroup();
}

void CStretchTool::ToggleGroup()
{
  ReadDialog();
  // Erases the marks now on the screen, the whole group's or the first corner's alone, so it must
  // run before the corners are cleared.
  if (!m_bRectMode)
    DrawMarks(GroupComplete());
  m_pGroupStart.clear();
  m_pGroupBackup.clear();
  m_nGroupCol0 = m_nGroupRow0 = m_nGroupCol1 = m_nGroupRow1 = -1;
  RefreshDialog();
}

BOOL CStretchTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // The hot point is left alone while a button is down, so a drag keeps its point even when the
  // cursor runs ahead of it.
  if (m_bLButtonDown || m_bRButtonDown)
  {
    if (m_bRectMode)
      m_rect.m_nHandle = m_rect.m_bDone ? m_rect.m_nHandle : 0;
    host.SetStandardCursor(IDC_ARROW);
    return TRUE;
  }
  const POINT client = host.GetViewCursorPos(m_pView);
  if (SetRectCursor(client))
    return TRUE;
  m_nHotCol = m_nHotRow = -1;
  const POINT at = ToLayer(client.x, client.y);
  // The reach of five client pixels is converted to layer units, so it stays the same on the
  // screen at any zoom.
  const POINT lo = ToLayer(client.x - 5, client.y - 5), hi = ToLayer(client.x + 5, client.y + 5);
  if (at.x >= m_rcBounds.left && at.x <= m_rcBounds.right && at.y >= m_rcBounds.top && at.y <= m_rcBounds.bottom)
    for (int r = 1; r <= m_grid.nRows - 2 && m_nHotCol < 0; ++r)
      for (int c = 1; c <= m_grid.nCols - 2; ++c)
      {
        const POINT q = m_grid.At(c, r);
        if (q.x >= lo.x && q.x < hi.x && q.y >= lo.y && q.y < hi.y)
        {
          m_nHotCol = c;
          m_nHotRow = r;
          break;
        }
      }
  if (HasHotPoint())
    host.SetResourceCursor(WARP_HAND_CURSOR);
  else
    host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CStretchTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == 32 && m_bRectMode && m_rect.m_bDone)
    LayGrid();
}

void CStretchTool::LayGrid()
{
  ReadDialog();
  CTiledImage* image = m_rect.m_pImage;
  if (!image)
    return;
  m_rect.Draw();
  // ClampRectToExtent only ever sets these flags, so they are cleared first. It also limits the
  // top-left and bottom-right corners separately, which is why Order comes before it.
  m_rect.m_bClampedRight = m_rect.m_bClampedBottom = FALSE;
  m_rect.Order();
  ClampRectToExtent(*image, &m_rect.m_tl, &m_rect.m_br, FALSE, &m_rect.m_bClampedRight, &m_rect.m_bClampedBottom);
  // A cell narrower or lower than one pixel: the tool stays in the
  // rectangle phase; the outline returns with the next repaint.
  if (!LayMeshGrid(*image, m_rect.m_tl, m_rect.m_br, m_XPointNum, m_YPointNum, m_grid))
    return;
  m_rcBounds = {m_grid.topLeft.x, m_grid.topLeft.y, m_grid.bottomRight.x, m_grid.bottomRight.y};
  m_bRectMode = FALSE;
  m_nHotCol = m_nHotRow = -1;
  DrawGrid();
}

// --- Apply and reset ----------------------------------------------------------------------

void CStretchTool::Apply()
{
  if (m_bRectMode)
    return;
  CHostWaitCursor wait;
  CTiledImage* image = m_rect.m_pImage;
  if (image)
  {
    // Kept in named strings so that the c_str pointers stay valid throughout ApplyMeshGrid.
    const std::string calculating = LoadString(kStringCalculating), change = LoadString(kStringChangeImage);
    try
    {
      ApplyMeshGrid(*image, m_grid, calculating.c_str(), change.c_str());
    }
    catch (...)
    {
      ReportCaughtException();
    }
  }
  // Runs after a reported failure too, so the tool returns to the rectangle phase either way.
  Reset();
}

void CStretchTool::Reset()
{
  ResetRect();
  m_grid = {};
  m_pGroupStart.clear();
  m_pGroupBackup.clear();
  m_bRButtonDown = FALSE;
  m_nHotCol = m_nHotRow = -1;
  m_nGroupCol0 = m_nGroupRow0 = m_nGroupCol1 = m_nGroupRow1 = -1;
  // The group settings return to their defaults, but the point counts stay for the next rectangle.
  m_bGroup = TRUE;
  m_nSame = 0;
  RefreshDialog();
}

void CStretchTool::Cancel()
{
  PaintHost().PostToolCommand(WARP_CLEAR_ALL_TOOLS);
}
