/*
 * Frames one document window: a splitter holds its views, and the caption describes the active
 * layer. OnUpdateFrameTitle gathers title, window number, layer and zoom, FormatFrameCaption turns
 * them into text, and the main frame is then told to update its own caption. The style set in
 * PreCreateWindow includes FWS_ADDTOTITLE; without that bit OnUpdateFrameTitle only forwards the
 * call.
 */
#include "design/ChildFrame.h"

#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Splitter.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"

#include <cstdio>

namespace {

constexpr DWORD kChildStyle = 0x51CF8000; // child, visible, maximised, caption, sizing, add title

std::string CutCaption(std::string s)
{
  if (s.size() <= MAX_CAPTION)
    return s;
  s.resize(MAX_CAPTION);
  // The cut counts bytes and may split a UTF-8 character, so trailing continuation bytes go first
  // and then their lead byte. A cut after E6 89 of a three-byte character removes both; a
  // character ending exactly at the cut goes too.
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
    s.pop_back();
  if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80))
    s.pop_back();
  return s;
}

} // namespace

std::optional<std::string> FormatFrameCaption(const std::string& title, int nWindow, bool hasActiveLayer,
                                              const CTiledImage* layer, int zoom)
{
  std::string text = title;
  if (nWindow > 0)
  {
    text += '-';
    text += std::to_string(nWindow);
  }
  if (text.rfind("Job", 0) == 0 || text.ends_with(".pjf") || text.ends_with(".ptf"))
    return CutCaption(text);
  // No value tells the caller to keep the present caption, while an active layer with a null
  // pointer still yields the bare title.
  if (!hasActiveLayer)
    return std::nullopt;
  if (!layer)
    return CutCaption(text);
  const CTiledImage& img = *layer;
  std::string repeat;
  if (!img.m_bRepeat || img.m_nRepeatType == 0)
    repeat = LoadString(57371);
  else if (img.m_nRepeatType >= 1 && img.m_nRepeatType <= 20)
    repeat = LoadString(57371 + img.m_nRepeatType);
  char drop[32] = "";
  if (img.m_bRepeat && (img.m_nRepeatType == 1 || img.m_nRepeatType == 2))
    std::snprintf(drop, sizeof drop, "(%d/%d)", img.m_nDropNum, img.m_nDropDen);
  char zoomText[32];
  // Positive zoom enlarges and negative reduces: 3 gives "(3:1)", -2 gives "(1:2)".
  if (zoom > 0)
    std::snprintf(zoomText, sizeof zoomText, "(%d:1)", zoom);
  else
    std::snprintf(zoomText, sizeof zoomText, "(1:%d)", -zoom);
  // Multiplies as double so that large sizes do not overflow int, and rounds up to whole KB: 1000
  // x 1000 at 24 bits is 3000000 bytes, shown as 2930.
  auto kb = static_cast<long long>(
    (static_cast<double>(img.m_nWidth) * img.m_nHeight * img.m_nBits * 0.125 + 1023) / 1024);
  char details[512];
  std::snprintf(details, sizeof details, ": (%d x %d : %lld KB ) %s %s  %s: %d %s   %s: %s%s   DPI: %d", img.m_nWidth,
                img.m_nHeight, kb, LoadString(57392).c_str(), zoomText, LoadString(57393).c_str(),
                static_cast<int>(img.m_nBits), LoadString(img.m_nBits == 1 ? 57395 : 57396).c_str(),
                LoadString(57394).c_str(), repeat.c_str(), drop, img.m_nDpi);
  return CutCaption(text + details);
}

CChildFrame::CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
  cs.style = kChildStyle;
  return CMDIChildWnd::PreCreateWindow(cs);
}

BOOL CChildFrame::OnCreateClient(CCreateContext* pContext)
{
  m_wndSplitter = new CSplitterWnd;
  if (!m_wndSplitter->Create(this, 2, 2, SIZE{10, 10}, pContext, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
  {
    // The splitter has not reached setWidget yet, so it is deleted here.
    delete m_wndSplitter;
    m_wndSplitter = nullptr;
    return FALSE;
  }
  setWidget(m_wndSplitter);
  return TRUE;
}

void CChildFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
  if (!(GetStyle() & FWS_ADDTOTITLE))
  {
    if (GetMDIFrame())
      GetMDIFrame()->OnUpdateFrameTitle(bAddToTitle);
    return;
  }
  auto* doc = dynamic_cast<COstrelDoc*>(GetActiveDocument());
  if (!bAddToTitle || !doc)
  {
    if (GetMDIFrame())
      GetMDIFrame()->OnUpdateFrameTitle(bAddToTitle);
    return;
  }
  int index = doc->GetActiveLayerIndex();
  // Guards the array access below; an index outside the layers passes a null layer instead.
  bool hasLayer = index >= 0 && index < doc->m_nLayerCount;
  auto* view = dynamic_cast<COstrelView*>(GetActiveView());
  std::optional<std::string> caption =
    FormatFrameCaption(doc->GetTitle(), m_nWindow, hasLayer, hasLayer ? doc->m_aLayers[index] : nullptr,
                       view ? view->m_nZoom : 1);
  if (caption)
    SetWindowText(*caption);
  // The main frame's caption follows the child's.
  if (GetMDIFrame())
    GetMDIFrame()->OnUpdateFrameTitle(bAddToTitle);
}
