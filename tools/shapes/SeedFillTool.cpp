/*
 * Turns clicks and colour picks into seed fills. Picks arrive through OnNotify and change
 * m_settings; a left click checks those settings against the active layer, converts the point to
 * image space and passes both to SeedFillAt. The boundary list outlives the tool: the constructor
 * reads it from the profile and the destructor writes it back.
 */
#include "tools/shapes/SeedFillTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "imaging/ToolErrors.h"

namespace
{
const char* const kSection = "Paint";
const char* const kKey = "BoundaryColor";
constexpr int kFillCursor = 172;
constexpr int HTCLIENT_AREA = 1;
} // namespace

CSeedFillTool::CSeedFillTool()
{
  // The default text parses to an empty list: its first 0 is the count, so the one complete entry
  // after it is not taken.
  m_settings.ParseBoundary(GetProfileString(kSection, kKey, "0 0 0 0 0").c_str());
  const CAppState& app = AppState();
  m_settings.nFillIndex = app.m_nForeIndex;
  m_settings.crFill = app.m_crForeColor;
  m_bEndWithPropertyWindow = TRUE;
  g_paintContext.EnablePenBar(FALSE, FALSE);
  AttachPage(MakeToolPage(SEEDFILL_PAGE, *this));
}

CSeedFillTool::~CSeedFillTool()
{
  WriteProfileString(kSection, kKey, m_settings.FormatBoundary().c_str());
}

void CSeedFillTool::RefreshPage()
{
  if (auto* link = dynamic_cast<CShapePageLink*>(GetPage()))
    link->RefreshControls();
}

void CSeedFillTool::DropBoundaryOnOneBitLayer()
{
  const CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (layer && layer->m_nBits == 1)
    m_settings.nBoundaryCount = 0;
}

void CSeedFillTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  DropBoundaryOnOneBitLayer();
  // Anything outside 0..240 becomes 0, so 241 fills by same colour when the boundary list is
  // empty.
  if (m_settings.nTolerance < 0 || m_settings.nTolerance > SEEDFILLSETTINGS::kMaxTolerance)
    m_settings.nTolerance = 0;
  const POINT client{x, y};
  POINT seed{0, 0};
  g_paintContext.ClientToImage(&client, &seed);
  CPaintHost& host = PaintHost();
  const CHostWaitCursor wait;
  try
  {
    m_nLastResult = SeedFillAt(*layer, seed, m_settings, &m_nLastRuns);
  }
  catch (...)
  {
    // Any value but SEEDFILL_NONE leads to the repaint below, so pixels painted before the
    // exception still reach the screen.
    m_nLastResult = SEEDFILL_EMPTY;
    ReportCaughtException();
  }
  if (m_nLastResult != SEEDFILL_NONE)
    host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
}

void CSeedFillTool::OnRButtonDblClk(UINT, int x, int y)
{
  PaintHost().PickViewColor(m_pView, TRUE, x, y);
}

void CSeedFillTool::OnNotify(int code, int a, int b)
{
  const CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  // An 8-bit layer needs a palette index; AddBoundary would mask -1 to 255 and list that entry.
  if (!layer || (layer->m_nBits == 8 && b == -1))
    return;
  if (code == TOOL_NOTIFY_FORE_COLOR)
  {
    m_settings.crFill = static_cast<COLORREF>(a);
    m_settings.nFillIndex = b;
    RefreshPage();
  }
  else if (code == TOOL_NOTIFY_BACK_COLOR)
  {
    if (m_settings.AddBoundary(static_cast<COLORREF>(a), b, layer->m_nBits == 8))
    {
      // On a 1-bit layer this empties the list again, the new pick included.
      DropBoundaryOnOneBitLayer();
      RefreshPage();
    }
  }
}

BOOL CSeedFillTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
  CPaintHost& host = PaintHost();
  if (hitTest == HTCLIENT_AREA)
    host.SetResourceCursor(kFillCursor);
  else
    host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}
