#include "adjust/PaletteMergeTool.h"

#include "adjust/PaletteMerge.h"
#include "fileio/PaletteMerger.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/Exceptions.h"

void CPaletteMergeTool::OnLButtonDown(UINT, int, int)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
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

BOOL CPaletteMergeTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(m_pFirst ? IDC_MERGE_SECOND : IDC_MERGE_FIRST);
  return TRUE;
}
