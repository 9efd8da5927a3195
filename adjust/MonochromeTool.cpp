/*
 * Turns foreground picks into a list of palette indices, and that list into a new layer made from
 * the active 8-bit one. Picks run from OnNotify through AddColor into m_aColors; Space hands the
 * list to Generate. Every change made to the list here ends in Changed, which tells m_onChanged
 * when it is set.
 */
#include "adjust/MonochromeTool.h"

#include "adjust/Monochrome.h"
#include "adjust/RotateTool.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"

#include <algorithm>

CMonochromeTool::CMonochromeTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (layer && layer->m_nBits == 8)
    m_pPageDlg = MakeToolPage("CCmdMonoChromeProperty", *this);
}

CMonochromeTool::~CMonochromeTool()
{
  m_pPageDlg.reset();
}

void CMonochromeTool::Changed()
{
  if (m_onChanged)
    m_onChanged();
}

void CMonochromeTool::OnNotify(int code, int, int b)
{
  // A pick without a palette index (a true-colour layer) is not a colour here.
  if (code == TOOL_NOTIFY_FORE_COLOR && b >= 0)
    AddColor(b & 0xFF);
}

void CMonochromeTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == 32 && !m_aColors.empty())
    Generate();
}

BOOL CMonochromeTool::AddColor(int index)
{
  if (std::find(m_aColors.begin(), m_aColors.end(), index) != m_aColors.end())
    return FALSE;
  // Tested after the duplicate check, so with 20 colours listed a repeated pick returns FALSE
  // silently and only a new one beeps.
  if (static_cast<int>(m_aColors.size()) >= MONOCHROME_MAX_COLORS)
  {
    PaintHost().MessageBeep();
    return FALSE;
  }
  m_aColors.push_back(index);
  Changed();
  return TRUE;
}

BOOL CMonochromeTool::RemoveColor(int pos)
{
  if (pos < 0 || pos >= static_cast<int>(m_aColors.size()))
    return FALSE;
  // Position decides a colour's number in the layer: removing position 0 of {5, 9} turns index 9
  // from number 2 into 1.
  m_aColors.erase(m_aColors.begin() + pos);
  Changed();
  return TRUE;
}

void CMonochromeTool::Generate()
{
  CTiledImage* source = g_paintContext.GetActiveImage(nullptr);
  // Tested again because the active layer can differ from the one the constructor saw.
  if (!source || source->m_nBits != 8 || m_aColors.empty())
    return;
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  try
  {
    std::unique_ptr<CTiledImage> result = GenerateMonochrome(source, m_aColors);
    if (!result)
      return;
    // Taken before the move, which gives up result's ownership.
    CTiledImage* added = result.get();
    AddResultLayer(view, std::move(result));
    g_paintContext.SelectSingleLayerImage(added);
  }
  catch (...)
  {
    ReportCaughtException();
    return;
  }
  m_aColors.clear();
  Changed();
}
