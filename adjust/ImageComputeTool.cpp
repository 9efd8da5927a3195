/*
 * Keeps the choices behind the image compute dialog and turns them into one RunImageCompute call.
 * Each source is held as a list index and as a layer pointer, and SyncLayers rebuilds the layer
 * list and corrects the index from the pointer. Handlers therefore sync before they use a source,
 * then call Changed so the page can show the new state. Colour picks arrive through OnNotify, are
 * renumbered by Auto and are handed to the computation by Compute.
 */
#include "adjust/ImageComputeTool.h"

#include "adjust/PaletteMerge.h"
#include "adjust/RotateTool.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"

#include <algorithm>

namespace
{
constexpr const char* kSection = "ImageCompute";
} // namespace

// With no document or no active layer it returns before m_bOpen is set and before a page is made.
CImageComputeTool::CImageComputeTool()
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(m_pView);
  if (!doc || host.GetActiveLayerIndex(doc) == -1)
    return;
  // A selection the combo boxes cannot show reads back as none, which counts
  // as the first entry.
  m_nCommand = static_cast<int>(GetProfileInt(kSection, "Command", COMPUTE_OR));
  if (m_nCommand < COMPUTE_MASK || m_nCommand > COMPUTE_MERGE)
    m_nCommand = COMPUTE_MASK;
  m_nWriteTo = static_cast<int>(GetProfileInt(kSection, "WriteTo", COMPUTE_TO_SOURCE2));
  if (m_nWriteTo < COMPUTE_TO_SOURCE1 || m_nWriteTo > COMPUTE_TO_NEW_LAYER)
    m_nWriteTo = COMPUTE_TO_SOURCE1;
  SyncLayers();
  const int n = static_cast<int>(m_apLayers.size());
  m_nSource1 = static_cast<int>(GetProfileInt(kSection, "Source1", 0));
  if (m_nSource1 < 0 || m_nSource1 >= n)
    m_nSource1 = 0;
  // A bad index becomes 1 even if there is only one layer; the sync below then lowers it to 0, so
  // both sources are the same layer.
  m_nSource2 = static_cast<int>(GetProfileInt(kSection, "Source2", 0));
  if (m_nSource2 < 0 || m_nSource2 >= n)
    m_nSource2 = 1;
  // The first sync may have bound pointers to the earlier indices. Left in place, they would
  // overrule the indices just read from the profile.
  m_pSource1 = m_pSource2 = nullptr;
  SyncLayers();
  m_bOpen = TRUE;
  WriteProfileInt(kSection, "Command", m_nCommand);
  m_pDialog = MakeToolPage("CImageComputeDlg", *this);
}

CImageComputeTool::~CImageComputeTool()
{
  // The page was built on a reference to this tool, so it goes while the tool's members still
  // exist.
  m_pDialog.reset();
}

CTiledImage* CImageComputeTool::LayerAt(int index)
{
  return index >= 0 && index < static_cast<int>(m_apLayers.size()) ? m_apLayers[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

void CImageComputeTool::SyncLayers()
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(m_pView);
  const int n = doc ? host.GetLayerCount(doc) : 0;
  m_apLayers.clear();
  for (int i = 0; i < n; ++i)
    m_apLayers.push_back(host.GetLayer(doc, i));
  // Follows a layer by address, so an index shifts with the list: if layer 0 is deleted, a source
  // at 3 becomes 2 and keeps its colours. The old pointer is only compared, never dereferenced, as
  // its layer may be gone.
  auto follow = [&](CTiledImage*& layer, int& sel, std::vector<PICKEDCOLOR>& colors, int fallback) {
    if (layer)
    {
      const auto at = std::find(m_apLayers.begin(), m_apLayers.end(), layer);
      if (at != m_apLayers.end())
      {
        sel = static_cast<int>(at - m_apLayers.begin());
        return;
      }
      // The layer was deleted: its colours meant its palette, and OK must
      // not write into the fallback before the lists have shown it.
      colors.clear();
      m_bSourceGone = TRUE;
      sel = fallback;
    }
    if (sel < 0 || sel >= n)
      sel = fallback < n ? fallback : n - 1;
    // With no layers the fallback gives -1; this makes it 0, and LayerAt(0) then yields null.
    sel = std::max(sel, 0);
    layer = LayerAt(sel);
  };
  follow(m_pSource1, m_nSource1, m_aSource1Colors, 0);
  follow(m_pSource2, m_nSource2, m_aSource2Colors, 1);
}

// The reference is to the member list, which the next SyncLayers clears and refills, so don't hold
// iterators across calls.
const std::vector<CTiledImage*>& CImageComputeTool::Layers()
{
  SyncLayers();
  return m_apLayers;
}

void CImageComputeTool::Changed()
{
  if (m_onChanged)
    m_onChanged();
}

void CImageComputeTool::ShowText(const std::string& text)
{
  m_shownTexts.push_back(text);
  if (m_showText)
    m_showText(text);
}

void CImageComputeTool::OnLayerAdded(CTiledImage*, int)
{
  SyncLayers();
  Changed();
}

void CImageComputeTool::OnActiveLayerChanged(CTiledImage*)
{
  SyncLayers();
  Changed();
}

// Here a is the colour and b its palette index. An 8-bit pick with index -1 is ignored, having no
// entry to record.
void CImageComputeTool::OnNotify(int code, int a, int b)
{
  if (code != TOOL_NOTIFY_FORE_COLOR || !m_bOpen)
    return;
  CTiledImage* active = g_paintContext.GetActiveImage(nullptr);
  if (!active || (active->m_nBits == 8 && b == -1))
    return;
  SyncLayers();
  const COLORREF colour = static_cast<COLORREF>(a);
  const int index = b & 0xFF;
  auto add = [&](std::vector<PICKEDCOLOR>& list) {
    if (list.size() >= 256)
      return;
    // Duplicates are judged by colour in a 24-bit layer, where the index means nothing, and by
    // index otherwise, so two entries of equal colour can both be listed.
    for (const PICKEDCOLOR& c : list)
      if (active->m_nBits == 24 ? c.crColor == colour : c.nIndex == index)
        return;
    list.push_back({0, index, colour});
  };
  // Two separate tests, because one layer may serve as both sources and then feeds both lists.
  if (active == m_pSource1)
    add(m_aSource1Colors);
  if (active == m_pSource2)
    add(m_aSource2Colors);
  Changed();
}

void CImageComputeTool::SetCommand(int command)
{
  m_nCommand = command;
  WriteProfileInt(kSection, "Command", command);
  Changed();
}

void CImageComputeTool::SetWriteTo(int writeTo)
{
  m_nWriteTo = writeTo;
  WriteProfileInt(kSection, "WriteTo", writeTo);
  Changed();
}

void CImageComputeTool::SetSource1(int index)
{
  SetSource(index, m_nSource1, m_pSource1, m_aSource1Colors, "Source1");
}

void CImageComputeTool::SetSource2(int index)
{
  SetSource(index, m_nSource2, m_pSource2, m_aSource2Colors, "Source2");
}

void CImageComputeTool::SetSource(int index, int& sel, CTiledImage*& layer, std::vector<PICKEDCOLOR>& colors,
                                  const char* key)
{
  SyncLayers();
  // Choosing a source counts as confirming it. This follows the sync, which may itself have set
  // the flag.
  m_bSourceGone = FALSE;
  sel = index;
  layer = LayerAt(index);
  // The picks refer to the previous layer's palette.
  colors.clear();
  Changed();
  g_paintContext.SelectSingleLayer(index);
  WriteProfileInt(kSection, key, index);
}

// A value outside 0 to 255 is refused and the old start stays.
BOOL CImageComputeTool::SetPaletteStart(int value)
{
  if (value < 0 || value > 255)
    return FALSE;
  m_nPaletteStart = value;
  return TRUE;
}

BOOL CImageComputeTool::IsPaletteStartEnabled()
{
  SyncLayers();
  return m_nCommand != COMPUTE_MERGE && ComputePaletteStartEnabled(m_nCommand, Source1(), Source2());
}

BOOL CImageComputeTool::IsOkEnabled()
{
  SyncLayers();
  return ComputeOkEnabled(m_nCommand, m_nWriteTo, m_nSource1, m_nSource2, Source1(), Source2());
}

// One code covers both strips: below 1000 it is an entry of source 1, from 1000 on one of source
// 2, so 1003 removes entry 3 of source 2.
BOOL CImageComputeTool::RemoveColor(int code)
{
  std::vector<PICKEDCOLOR>& list = code >= 1000 ? m_aSource2Colors : m_aSource1Colors;
  const int entry = code >= 1000 ? code - 1000 : code;
  if (entry < 0 || entry >= static_cast<int>(list.size()))
    return FALSE;
  list.erase(list.begin() + entry);
  Changed();
  return TRUE;
}

void CImageComputeTool::Compute()
{
  SyncLayers();
  if (m_bSourceGone)
  {
    // A chosen source was deleted since the lists were filled: show the
    // lists as they are now and let the user confirm the sources again.
    m_bSourceGone = FALSE;
    Changed();
    return;
  }
  CTiledImage* s1 = Source1();
  CTiledImage* s2 = Source2();
  if (!s1 || !s2)
    return;
  CPaintHost& host = PaintHost();
  IMAGECOMPUTE in;
  in.pSource1 = s1;
  in.pSource2 = s2;
  in.nWriteTo = m_nWriteTo;
  in.pSource1Colors = &m_aSource1Colors;
  in.pSource2Colors = &m_aSource2Colors;
  in.nPaletteStart = m_nPaletteStart;
  try
  {
    CHostWaitCursor wait;
    COMPUTERESULT result = RunImageCompute(m_nCommand, in);
    if (result.nMessage)
      host.ShowMessage(result.nMessage);
    if (!result.text.empty())
      ShowText(result.text);
    COstrelView* view = host.GetActiveView();
    // Ownership of a new layer passes on here; otherwise a source was written in place and only
    // needs redrawing.
    if (result.pNewLayer)
      AddResultLayer(view, std::move(result.pNewLayer));
    else if (result.bRan)
      host.InvalidateView(view, nullptr, TRUE);
  }
  catch (...)
  {
    ReportCaughtException();
    // The source may have been changed and put back before the exception arrived, so the view is
    // redrawn here too.
    host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
  }
  SyncLayers();
  Changed();
}

void CImageComputeTool::Auto()
{
  SyncLayers();
  if (m_nCommand == COMPUTE_MERGE)
  {
    ShowText(kMergeAutoUnused);
    return;
  }
  CTiledImage* s2 = Source2();
  if (!s2)
    return;
  CPaintHost& host = PaintHost();
  int first = -1;
  try
  {
    first = s2->SortPaletteByUsage(1, 254);
  }
  catch (...)
  {
    // Esc in the sort: "User Break"; the sort put the image back.
    ClearPaletteReserved(s2);
    ReportCaughtException();
    Changed();
    return;
  }
  if (first != -1)
  {
    // After the sort, rgbReserved of an old index holds its new one: if entry 12 moved to 3, a
    // pick of 12 becomes 3. The field is zeroed only after all picks are translated.
    for (PICKEDCOLOR& c : m_aSource2Colors)
      c.nIndex = s2->m_pPalette[c.nIndex & 0xFF].rgbReserved;
    for (int i = 0; i < s2->GetPaletteSize(); ++i)
      s2->m_pPalette[i].rgbReserved = 0;
  }
  // A result of -1 or 255 leaves the palette start as it was and shows the message; with 255 the
  // picks have still been renumbered.
  if (first != -1 && first <= 254)
    m_nPaletteStart = first;
  else
    host.ShowMessage(IDS_COMPUTE_NO_EMPTY_ENTRY);
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
  Changed();
}
