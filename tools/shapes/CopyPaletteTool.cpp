/*
 * Remembers a source and a target layer from alternate clicks, each with the view it was clicked
 * in, and copies palette entries between them when the dialog asks. The stored pointers can
 * outlive their layers, so Copy takes them only through Source and Target, which look them up in
 * the open document and drop a vanished one. The copying itself is a free function that knows
 * nothing of views. The tool then ends through a posted command, not directly.
 */
#include "tools/shapes/CopyPaletteTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"

#include <algorithm>

namespace
{
constexpr int kChooseSourceCursor = 238;
constexpr int kChooseTargetCursor = 239;
constexpr UINT kClearAllTools = 745;

// The layer when it is still a layer of the document of the view it was
// chosen in, that view still being open; else null.
CTiledImage* StillThere(CTiledImage* layer, COstrelView* view)
{
  // The layer pointer is only compared here, not dereferenced, so a pointer to a deleted layer can
  // be passed in. The view has to pass as an open window before its document is fetched.
  CPaintHost& host = PaintHost();
  if (!layer || !view || !host.IsViewWindow(view))
    return nullptr;
  COstrelDoc* doc = host.GetViewDocument(view);
  if (!doc)
    return nullptr;
  const int n = host.GetLayerCount(doc);
  for (int i = 0; i < n; ++i)
    if (host.GetLayer(doc, i) == layer)
      return layer;
  return nullptr;
}
} // namespace

int CopyPaletteRange(const CTiledImage& source, CTiledImage& target, int start, int end, int targetStart)
{
  if (!source.m_pPalette || !target.m_pPalette)
    return 0;
  int copied = 0;
  // Both indices advance even over a skipped pair, which keeps the pairing: start 5, end 8 and
  // targetStart -2 put entries 7 and 8 into 0 and 1. Start 0, end 10 and targetStart 250 fill
  // 250..255 and return 6.
  for (long long i = start, j = targetStart; i <= end && j <= 255; ++i, ++j)
  {
    if (j < 0 || i < 0 || i > 255)
      continue;
    target.m_pPalette[j] = source.m_pPalette[i];
    ++copied;
  }
  if (copied > 0)
    target.m_bModified = TRUE;
  return copied;
}

CCopyPaletteTool::CCopyPaletteTool()
{
  m_pDialog = MakeToolPage(COPYPALETTE_DIALOG, *this);
  if (m_pDialog)
    g_paintContext.EnablePenBar(FALSE, FALSE);
}

CCopyPaletteTool::~CCopyPaletteTool() = default;

void CCopyPaletteTool::RefreshDialog()
{
  if (auto* link = dynamic_cast<CCopyPaletteLink*>(m_pDialog.get()))
    link->RefreshChoice();
}

CTiledImage* CCopyPaletteTool::Source()
{
  if (!StillThere(m_pSource, m_pSourceView))
    m_pSource = nullptr, m_pSourceView = nullptr;
  return m_pSource;
}

CTiledImage* CCopyPaletteTool::Target()
{
  if (!StillThere(m_pTarget, m_pTargetView))
    m_pTarget = nullptr, m_pTargetView = nullptr;
  return m_pTarget;
}

void CCopyPaletteTool::OnLButtonDown(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  COstrelView* view = host.GetActiveView();
  if (m_bChooseTarget)
    m_pTarget = layer, m_pTargetView = view;
  else
    m_pSource = layer, m_pSourceView = view;
  host.MessageBeep();
  m_bChooseTarget = !m_bChooseTarget;
  RefreshDialog();
}

BOOL CCopyPaletteTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(m_bChooseTarget ? kChooseTargetCursor : kChooseSourceCursor);
  return TRUE;
}

void CCopyPaletteTool::OnViewDestroyed(COstrelView* view)
{
  if (view == m_pSourceView)
    m_pSource = nullptr, m_pSourceView = nullptr;
  if (view == m_pTargetView)
    m_pTarget = nullptr, m_pTargetView = nullptr;
  RefreshDialog();
}

int CCopyPaletteTool::Copy()
{
  CTiledImage* source = Source();
  CTiledImage* target = Target();
  if (!source || !target)
  {
    RefreshDialog();
    return -1;
  }
  const int copied = CopyPaletteRange(*source, *target, m_nStart, m_nEnd, m_nTargetStart);
  CPaintHost& host = PaintHost();
  // Both views are still open here, since Source and Target return a layer only after checking its
  // view.
  host.InvalidateView(m_pSourceView, nullptr, TRUE);
  host.InvalidateView(m_pTargetView, nullptr, TRUE);
  host.RedrawPaletteBar();
  Cancel();
  return copied;
}

void CCopyPaletteTool::Cancel()
{
  // The dialog asks for this from its own handler: the tool (and the
  // dialog with it) ends once that handler has returned.
  PaintHost().PostToolCommand(kClearAllTools);
}
