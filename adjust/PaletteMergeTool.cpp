#include "adjust/PaletteMergeTool.h"

#include "adjust/PaletteMerge.h"
#include "fileio/PaletteMerger.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/Exceptions.h"

#include <new>

namespace
{
// A layer chosen by an earlier click is still of use only while its view is
// open and its document still holds it: between the clicks the user may
// close the view or delete the layer.
bool StillOpen(CTiledImage* layer, COstrelView* view)
{
  CPaintHost& host = PaintHost();
  if (!layer || !view || !host.IsViewWindow(view))
    return false;
  COstrelDoc* doc = host.GetViewDocument(view);
  if (!doc)
    return false;
  const int n = host.GetLayerCount(doc);
  for (int i = 0; i < n; ++i)
    if (host.GetLayer(doc, i) == layer)
      return true;
  return false;
}
} // namespace

void CPaletteMergeTool::OnLButtonDown(UINT, int, int)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  if (m_pFirst && !StillOpen(m_pFirst, m_pFirstView))
  {
    // The first choice is gone: this click chooses anew.
    m_pFirst = nullptr;
    m_pFirstView = nullptr;
  }
  if (!m_pFirst)
  {
    if (layer->m_nBits != 8)
    {
      host.ShowMessage(IDS_MERGE_ONLY_8_BITS);
      return;
    }
    m_pFirst = layer;
    m_pFirstView = m_pView;
    return;
  }
  if (!m_pSecond)
  {
    if (layer->m_nBits != 8)
    {
      host.ShowMessage(IDS_MERGE_ONLY_8_BITS);
      return;
    }
    if (layer == m_pFirst)
    {
      host.ShowMessage(IDS_MERGE_SAME_IMAGE);
      return;
    }
    m_pSecond = layer;
    m_pSecondView = m_pView;
    Merge();
  }
}

void CPaletteMergeTool::Merge()
{
  CPaintHost& host = PaintHost();
  RGBQUAD palette[256];
  try
  {
    CPaletteMerger merger;
    merger.Merge(m_pFirst, m_pSecond, PALETTE_MERGE_COLORS, palette);
  }
  catch (...)
  {
    // The palette could not be made: nothing changed, the tool stays for
    // another try with the same two layers.
    ClearPaletteReserved(m_pFirst);
    ClearPaletteReserved(m_pSecond);
    m_pSecond = nullptr;
    m_pSecondView = nullptr;
    ReportCaughtException();
    return;
  }
  if (host.AskYesNoCancel(IDS_MERGE_CONFIRM) == IDYES)
  {
    try
    {
      RemapMergedPalette(m_pFirst, m_pSecond, palette);
    }
    catch (const CMemoryException&)
    {
      // Both layers are as they were; the tool stays.
      host.ShowMemoryError();
      m_pSecond = nullptr;
      m_pSecondView = nullptr;
      return;
    }
    catch (const std::bad_alloc&)
    {
      host.ShowMemoryError();
      m_pSecond = nullptr;
      m_pSecondView = nullptr;
      return;
    }
    catch (...)
    {
      ReportCaughtException();
    }
  }
  else
  {
    ClearPaletteReserved(m_pFirst);
    ClearPaletteReserved(m_pSecond);
  }
  host.InvalidateView(m_pFirstView, nullptr, TRUE);
  if (m_pSecondView)
    host.InvalidateView(m_pSecondView, nullptr, TRUE);
  host.InvalidatePalettePanel(TRUE);
  // The tool ends itself once this click's handler is over.
  host.PostToolCommand(745);
}

void CPaletteMergeTool::OnViewDestroyed(COstrelView* view)
{
  if (view == m_pFirstView)
    m_pFirst = nullptr, m_pFirstView = nullptr;
  if (view == m_pSecondView)
    m_pSecond = nullptr, m_pSecondView = nullptr;
}

BOOL CPaletteMergeTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(m_pFirst ? IDC_MERGE_SECOND : IDC_MERGE_FIRST);
  return TRUE;
}
