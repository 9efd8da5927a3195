#include "adjust/SolidSeamColor.h"

#include "adjust/FilterRestore.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
const char* const kCaption = " ";

using IndexSet = std::array<bool, 256>;

IndexSet MakeSet(const std::vector<int>& list)
{
  IndexSet set{};
  for (int i : list)
    if (i >= 0 && i < 256)
      set[static_cast<std::size_t>(i)] = true;
  return set;
}

bool HasIndex(const std::vector<int>& list, int index)
{
  return std::find(list.begin(), list.end(), index) != list.end();
}
} // namespace

BOOL AddSeamColor(std::vector<int>& list, int index)
{
  if (index < 0 || index > 255 || static_cast<int>(list.size()) >= SEAM_LIST_MAX || HasIndex(list, index))
    return FALSE;
  list.push_back(index);
  return TRUE;
}

void FillEmptySeamList(CTiledImage* image, std::vector<int>& list1, std::vector<int>& list2)
{
  if (!image || image->m_nBits != 8 || (!list1.empty() && !list2.empty()))
    return;
  IndexSet present{};
  const int W = image->m_nWidth, H = image->m_nHeight;
  std::vector<BYTE> row(static_cast<std::size_t>(std::max(W, 0)));
  CTimedProgressCtrl progress(H, kCaption);
  for (int y = 0; y < H; ++y)
  {
    StepOrBreak(progress, y);
    image->ReadRow(row.data(), y);
    for (BYTE b : row)
      present[b] = true;
  }
  std::vector<int>& target = list1.empty() ? list1 : list2;
  const std::vector<int>& other = list1.empty() ? list2 : list1;
  for (int i = 0; i < 256; ++i)
    if (present[static_cast<std::size_t>(i)] && !HasIndex(other, i))
      target.push_back(i);
}

BOOL IsSeamRepeatSupported(const CTiledImage* image)
{
  return !image->m_bRepeat || (image->m_nRepeatType >= 0 && image->m_nRepeatType <= 2);
}

void SolidSeamPass(CTiledImage* image, const std::vector<int>& list1, const std::vector<int>& list2,
                   CFilterRestore* restore)
{
  if (!image || image->m_nBits != 8 || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    return;
  const IndexSet spreads = MakeSet(list1);
  IndexSet covered = MakeSet(list2);
  // An index in both lists spreads and is never covered.
  for (std::size_t i = 0; i < covered.size(); ++i)
    covered[i] = covered[i] && !spreads[i];

  const int W = image->m_nWidth, H = image->m_nHeight;
  const std::size_t span = static_cast<std::size_t>(W) + 2;
  // Whatever lies beyond the edges is read before anything is written, since
  // through the repeat it is the layer's own opposite rows and columns: the
  // columns left and right of every row, the row above the first, and the two
  // rows below the last (the extra row H needs the row under it).
  std::vector<BYTE> left(static_cast<std::size_t>(H)), right(static_cast<std::size_t>(H));
  std::vector<BYTE> above(span), below(span), below2(span);
  image->GetRect(-1, 0, 1, H, left.data(), 0xFF);
  image->GetRect(W, 0, 1, H, right.data(), 0xFF);
  image->GetRow(-1, -1, W + 2, above.data(), 0xFFFFFF);
  image->GetRow(-1, H, W + 2, below.data(), 0xFFFFFF);
  image->GetRow(-1, H + 1, W + 2, below2.data(), 0xFFFFFF);
  // Rows of the layer are read before the row above them is written.
  auto readRow = [&](int y, std::vector<BYTE>& row) {
    if (y < 0)
      row = above;
    else if (y == H)
      row = below;
    else if (y > H)
      row = below2;
    else
    {
      row[0] = left[static_cast<std::size_t>(y)];
      image->ReadRow(row.data() + 1, y);
      row[span - 1] = right[static_cast<std::size_t>(y)];
    }
  };

  std::vector<BYTE> prev(span), cur(span), next(span), out(static_cast<std::size_t>(W));
  readRow(-1, prev);
  readRow(0, cur);
  readRow(1, next);
  CTimedProgressCtrl progress(H + 1, kCaption);
  // Rows 0..H-1, then row H: written through the repeat it lands on the
  // first row again, which on a drop repeat is where the bottom seam shows.
  for (int y = 0; y <= H; ++y)
  {
    StepOrBreak(progress, y);
    int first = W, last = -1;
    for (int x = 0; x < W; ++x)
    {
      const BYTE c = cur[static_cast<std::size_t>(x) + 1];
      BYTE v = c;
      if (covered[c])
      {
        const BYTE around[8] = {cur[x + 2u], cur[x],      prev[x + 1u], prev[x + 2u],
                                prev[x],     next[x + 1u], next[x],      next[x + 2u]};
        for (BYTE n : around)
          if (spreads[n])
          {
            v = n;
            break;
          }
      }
      out[static_cast<std::size_t>(x)] = v;
      if (v != c)
      {
        first = std::min(first, x);
        last = x;
      }
    }
    if (last >= 0)
    {
      if (restore)
      {
        if (y < H)
          restore->Save(first, y, last - first + 1);
        else
          restore->Save(0, 0, W);
      }
      image->PutRow(first, y, last - first + 1, out.data() + first);
    }
    std::swap(prev, cur);
    std::swap(cur, next);
    readRow(y + 2, next);
  }
}

CSolidSeamColorTool::CSolidSeamColorTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (layer && layer->m_nBits == 8)
    m_pDialog = MakeToolPage("CSolidSeamColorDlg", *this);
}

CSolidSeamColorTool::~CSolidSeamColorTool()
{
  m_readDialog = nullptr;
  m_refreshDialog = nullptr;
  m_pDialog.reset();
}

void CSolidSeamColorTool::Refresh()
{
  if (m_refreshDialog)
    m_refreshDialog();
}

void CSolidSeamColorTool::OnNotify(int code, int, int b)
{
  if (code == TOOL_NOTIFY_FORE_COLOR && AddSeamColor(m_list1, b))
    Refresh();
  else if (code == TOOL_NOTIFY_BACK_COLOR && AddSeamColor(m_list2, b))
    Refresh();
}

void CSolidSeamColorTool::AddFromView(std::vector<int>& list, int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  const POINT client = {x, y};
  POINT at = client;
  if (!layer || layer->m_nBits != 8 || g_paintContext.ClientToImage(&client, &at) < 0)
    return;
  DWORD v = 0;
  if (layer->GetPixel(at.x, at.y, &v) < 0)
    return;
  if (AddSeamColor(list, static_cast<int>(v & 0xFF)))
    Refresh();
}

void CSolidSeamColorTool::OnLButtonDown(UINT, int x, int y)
{
  AddFromView(m_list1, x, y);
}

void CSolidSeamColorTool::OnRButtonDown(UINT, int x, int y)
{
  AddFromView(m_list2, x, y);
}

void CSolidSeamColorTool::RemoveColor(int list, int i)
{
  std::vector<int>& l = list == 1 ? m_list1 : m_list2;
  if (i < 0 || i >= static_cast<int>(l.size()))
    return;
  l.erase(l.begin() + i);
  Refresh();
}

BOOL CSolidSeamColorTool::CanRun() const
{
  return (!m_list1.empty() || !m_list2.empty()) && g_paintContext.GetActiveImage(nullptr) != nullptr;
}

void CSolidSeamColorTool::OnOK()
{
  if (m_readDialog && !m_readDialog())
    return;
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  // The lists hold palette indices: a layer of another depth (the active
  // layer changed since the tool was made) cannot be read as indices.
  if (!layer || layer->m_nBits != 8 || !CanRun())
    return;
  try
  {
    FillEmptySeamList(layer, m_list1, m_list2);
  }
  catch (...)
  {
    ReportCaughtException();
    return;
  }
  Refresh();

  CPaintHost& host = PaintHost();
  CFilterRestore restore(layer);
  try
  {
    for (int pass = 0; pass < m_nDot; ++pass)
    {
      if (!IsSeamRepeatSupported(layer))
      {
        host.ShowMessage(IDS_SEAM_REPEAT_UNSUPPORTED);
        continue;
      }
      try
      {
        SolidSeamPass(layer, m_list1, m_list2, &restore);
      }
      catch (int id)
      {
        // Esc ends this pass only; the rows it wrote stay.
        if (id != IDS_USER_BREAK)
          throw;
      }
      host.InvalidateView(m_pView, nullptr, FALSE);
      host.UpdateView(m_pView);
    }
    // The passes keep no undo step: older records of the layer no longer fit
    // around what they wrote.
    AppState().m_undo.ForgetImage(layer);
  }
  catch (...)
  {
    restore.Restore();
    host.InvalidateView(m_pView, nullptr, FALSE);
    ReportCaughtException();
  }
}

void CSolidSeamColorTool::OnExit()
{
  PaintHost().PostToolCommand(745);
}
