/*
 * Gathers left drags as edges of three or four control points and, once two or three edges are
 * there, paints a family of strokes computed from them into the layer. m_bPainted tells whether
 * m_live holds a family that is to be taken back when a changed count or a moved point calls for a
 * new one. Guides are drawn and erased by the same call, so m_bGuides must match what is on screen
 * whenever the edges change.
 */
#include "tools/shapes/MultiStrokeTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "tools/shapes/StrokeGenerators.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr UINT kLeftButton = 0x0001;
constexpr UINT kShift = 0x0004;
const char* const kSection = "Stroke";
} // namespace

CMultiStrokeTool::CMultiStrokeTool() : CStrokeToolBase(TRUE), m_aRaw(kMaxRaw)
{
  m_nCount = std::clamp(static_cast<int>(GetProfileInt(kSection, "m_nPSGS", 6)), 2, 20);
  m_nDots = m_settings.bIs3Dots ? 3 : 4;
  AttachPage(MakeToolPage(STROKE_PAGE, *this));
}

CMultiStrokeTool::~CMultiStrokeTool()
{
  WriteProfileInt(kSection, "m_nPSGS", m_nCount);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

BOOL CMultiStrokeTool::SetComplete() const
{
  // Extra edges still count: three edges stay complete when the page switches to two, while two
  // edges switched to three wait for another drag.
  return m_nEdges >= (m_settings.bIs2Edges ? 2 : 3);
}

void CMultiStrokeTool::Generate()
{
  // Cleared first, so that leaving early without a layer or with an empty family gives Regenerate
  // nothing to take back.
  m_bPainted = FALSE;
  CTiledImage* layer = Layer();
  if (!layer)
    return;
  ReadPage();
  const int n = std::clamp(m_nDots, 3, 4);
  const STROKEFAMILY family = m_settings.bIs2Edges
                                  ? GenerateBetweenTwoEdges(m_aEdge[0], m_aEdge[1], n, m_nCount)
                                  : GenerateAlongThreeEdges(m_aEdge[0], m_aEdge[1], m_aEdge[2], n, m_nCount,
                                                            m_settings.nDiff);
  if (family.empty())
    return;
  m_bPainted = PaintStrokeFamily(*layer, family, std::max(1, AppState().m_nPenWidth), m_settings.shape, m_live);
}

void CMultiStrokeTool::Regenerate()
{
  if (m_bPainted)
    m_live.Take();
  m_bPainted = FALSE;
  Generate();
}

void CMultiStrokeTool::DrawGuide(int edge)
{
  if (CTiledImage* layer = Layer(); layer && m_pView && edge >= 0 && edge < 3)
    DrawControlFeedback(m_pView, layer, m_aEdge[edge], std::clamp(m_nDots, 3, 4), FALSE, TRUE);
}

void CMultiStrokeTool::ShowGuides()
{
  if (m_bGuides || m_nEdges < 1 || !m_pView || !Layer())
    return;
  for (int e = 0; e < std::min(m_nEdges, 3); ++e)
    DrawGuide(e);
  m_bGuides = TRUE;
}

void CMultiStrokeTool::HideGuides()
{
  // Has to run before m_nEdges or m_nDots changes, since the erasing pass must repeat exactly what
  // was drawn.
  if (!m_bGuides)
    return;
  m_bGuides = FALSE;
  for (int e = 0; e < std::min(m_nEdges, 3); ++e)
    DrawGuide(e);
}

void CMultiStrokeTool::MoveHit(POINT p)
{
  const int n = std::clamp(m_nDots, 3, 4);
  // m_nHit numbers the points edge by edge: with four points, 6 is point 2 of edge 1. The test for
  // a negative hit is needed because -1 / 4 is 0 and would pass as the first edge.
  const int edge = m_nHit / n, index = m_nHit % n;
  if (m_nHit < 0 || edge >= std::min(m_nEdges, 3))
    return;
  if (m_bGuides)
    DrawGuide(edge);
  m_aEdge[edge][index] = p;
  if (m_bGuides)
    DrawGuide(edge);
}

void CMultiStrokeTool::OnLButtonDown(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, TRUE);
  ReadPage();
  if (flags & kShift)
  {
    // This branch returns before taking the capture, so the moves and the release that follow add
    // no edge.
    m_nCount = std::min(m_nCount + 1, 20);
    if (SetComplete())
      Regenerate();
    return;
  }
  m_nLastFlags = flags;
  const int dots = m_settings.bIs3Dots ? 3 : 4;
  if (dots != m_nDots)
  {
    // Edges of another number of points are no set to go on with.
    HideGuides();
    m_nEdges = 0;
  }
  m_nDots = dots;
  host.SetViewCapture(m_pView);
  m_aRaw[0] = POINT{x, y};
  m_nRaw = 1;
  m_nHit = -1;
  if (SetComplete())
  {
    // A new set; the painted family stays.
    HideGuides();
    m_nEdges = 0;
    m_live.Keep();
    m_bPainted = FALSE;
    host.InvalidateView(m_pView, nullptr, TRUE);
  }
}

void CMultiStrokeTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  if (m_bRightDrag)
  {
    if (Layer())
      MoveHit(ToLayer(x, y));
    return;
  }
  (void)flags;
  // Once m_nRaw reaches kMaxRaw - 1, further points are dropped; the index stays inside the buffer
  // and the release can still make an edge.
  if (m_nRaw <= kMaxRaw - 2 && m_nRaw > 0)
  {
    DrawFreehandTrail(m_pView, m_aRaw[static_cast<std::size_t>(m_nRaw - 1)], POINT{x, y});
    m_aRaw[static_cast<std::size_t>(m_nRaw++)] = POINT{x, y};
  }
}

void CMultiStrokeTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || m_bRightDrag)
    return;
  m_nLastFlags = flags;
  ReadPage();
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, FALSE);
  if (m_nRaw < 1)
    return;
  if (m_nRaw < kMaxRaw - 1)
    m_aRaw[static_cast<std::size_t>(m_nRaw++)] = POINT{x, y};
  CTiledImage* layer = Layer();
  if (!layer || m_nEdges >= 3)
    return;
  std::vector<POINT> pts;
  for (int i = 0; i < m_nRaw; ++i)
  {
    const POINT p = ToLayer(m_aRaw[static_cast<std::size_t>(i)].x, m_aRaw[static_cast<std::size_t>(i)].y);
    // Neighbouring client points can fall on the same layer pixel; dropping the repeats lets b
    // count real steps.
    if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y)
      pts.push_back(p);
  }
  m_nRaw = 0;
  const int b = static_cast<int>(pts.size());
  const int n = std::clamp(m_nDots, 3, 4);
  if (b < n)
    return; // too short to give its control points: ignored
  HideGuides();
  // Picks the points evenly by index, both ends included: 11 points with n = 4 give the indexes 0,
  // 3, 7 and 10.
  for (int i = 0; i < n; ++i)
    m_aEdge[m_nEdges][i] = pts[static_cast<std::size_t>(std::floor((b - 1) * static_cast<double>(i) / (n - 1) + 0.5))];
  ++m_nEdges;
  if (SetComplete())
  {
    Generate();
    m_nHit = -1;
  }
}

void CMultiStrokeTool::OnRButtonDown(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  ReadPage();
  if (flags & kShift)
  {
    m_nCount = std::max(m_nCount - 1, 3);
    if (SetComplete())
      Regenerate();
    return;
  }
  // The hit comes from OnSetCursor. During the drag only the point and its guide move; the strokes
  // are painted anew on release.
  if (m_nHit < 0 || !Layer())
    return;
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  MoveHit(ToLayer(x, y));
  m_bRightDrag = TRUE;
  host.SetViewCapture(m_pView);
}

void CMultiStrokeTool::OnRButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || !m_bRightDrag)
    return;
  m_bRightDrag = FALSE;
  if (Layer())
  {
    MoveHit(ToLayer(x, y));
    if (SetComplete())
      Regenerate();
  }
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

BOOL CMultiStrokeTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // With no edge stored the number of points may follow the page; later it must match the edges.
  if (m_nEdges == 0)
    m_nDots = m_settings.bIs3Dots ? 3 : 4;
  if (m_nLastFlags & kLeftButton)
  {
    m_nHit = -1;
    host.SetResourceCursor(CURVE_CURSOR_DRAW);
    return TRUE;
  }
  // A right drag keeps its hit, or a pointer outrunning the pick radius would lose the point.
  if (!m_bRightDrag)
  {
    m_nHit = -1;
    CTiledImage* layer = Layer();
    if (layer && m_pView && m_nEdges > 0)
    {
      const POINT cursor = host.GetViewCursorPos(m_pView);
      POINT p{0, 0};
      host.ViewClientToImage(m_pView, layer, &cursor, &p);
      const int n = std::clamp(m_nDots, 3, 4);
      for (int e = 0; e < std::min(m_nEdges, 3) && m_nHit < 0; ++e)
      {
        const int hit = HitControlPoint(m_aEdge[e], n, p, PickRadius());
        if (hit >= 0)
          m_nHit = e * n + hit;
      }
    }
  }
  host.SetResourceCursor(m_nHit >= 0 ? CURVE_CURSOR_HAND : CURVE_CURSOR_DRAW);
  return TRUE;
}

void CMultiStrokeTool::OnKeyDown(UINT key, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  switch (key)
  {
  case 17:
    // Ctrl keeps the family and leaves the edges, so the next Regenerate adds a family instead of
    // replacing this one.
    m_live.Keep();
    m_bPainted = FALSE;
    break;
  case 27:
  case 'X':
  case ' ':
    if (host.HasViewCapture(m_pView))
      host.ReleaseViewCapture(m_pView);
    HideGuides();
    m_bRightDrag = FALSE;
    m_nRaw = 0;
    m_nEdges = 0;
    m_nHit = -1;
    // Esc and X take a painted family back; Space keeps it.
    if (key != ' ' && m_bPainted)
      m_live.Take();
    else
      m_live.Keep();
    m_bPainted = FALSE;
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  default: break;
  }
}

void CMultiStrokeTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  m_pView = view;
  // Only the flag is reset, nothing is erased. Left set, it would make ShowGuides skip its drawing
  // in mode 1.
  if (mode == 0)
    m_bGuides = FALSE;
  else if (mode == 1)
    ShowGuides();
  else if (mode == 2)
  {
    m_bGuides = FALSE;
    PaintHost().InvalidateView(view, nullptr, TRUE);
  }
}
