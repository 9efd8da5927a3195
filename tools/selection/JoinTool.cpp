// The two-picture join: choosing the pictures and their lines, the fields
// with ratio and angle, and the reference drawings in both views.
#include "tools/selection/JoinTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kXorPen = 7;
constexpr int kCrossCursor = 32515; // IDC_CROSS
constexpr UINT kClearAllTools = 745;
constexpr int kHtClient = 1;

// The function-local static is built at first use and stays an empty std::function until
// SetJoinDocumentOpener fills it, so RotateAndJoin tests it before calling.
JoinDocumentOpener& Opener()
{
  static JoinDocumentOpener opener;
  return opener;
}

double Length(POINT a, POINT b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

std::string Format(const char* format, int x, int y)
{
  char text[64];
  std::snprintf(text, sizeof text, format, x, y);
  return text;
}

POINT ToLayer(COstrelView* view, CTiledImage* image, int x, int y)
{
  const POINT client = {x, y};
  POINT layer = client;
  PaintHost().ViewClientToImage(view, image, &client, &layer);
  return layer;
}

// The box is half open and in client pixels: around c.x = 100 it takes x from 95 to 104. The grab
// size on screen is therefore the same at every zoom.
BOOL Near(POINT p, POINT c) { return p.x >= c.x - 5 && p.x < c.x + 5 && p.y >= c.y - 5 && p.y < c.y + 5; }
} // namespace

JoinDocumentOpener SetJoinDocumentOpener(JoinDocumentOpener opener)
{
  // The old opener is handed back so that a caller can install its own for a while and put the
  // former one back afterwards.
  JoinDocumentOpener old = std::move(Opener());
  Opener() = std::move(opener);
  return old;
}

CJoinDlg::CJoinDlg()
{
  m_fields[IDC_JOIN_MASTER_LABEL] = LoadString(IDS_JOIN_MASTER);
  m_fields[IDC_JOIN_SLAVE_LABEL] = LoadString(IDS_JOIN_SLAVE);
}

void CJoinDlg::SetField(int id, std::string text) { m_fields[id] = std::move(text); }

// Rewrites the From and To texts of the given view's picture and works out ratio and angle anew.
// Release passes nullptr after clearing its view pointer, so the comparison matches the released
// picture and a point count of 0 empties its texts.
void CJoinDlg::UpdatePointFields(COstrelView* view)
{
  // Both texts are emptied first, so they stay blank while either line is missing or shorter than
  // 8; m_dRatio and m_fAngle then keep their former values.
  SetField(IDC_JOIN_RATIO, "");
  SetField(IDC_JOIN_ANGLE, "");
  if (view == m_pMasterView)
  {
    SetField(IDC_JOIN_MASTER_FROM, m_nMasterPoints > 0 ? Format("%5d, %5d", m_ptMasterFrom.x, m_ptMasterFrom.y) : "");
    SetField(IDC_JOIN_MASTER_TO, m_nMasterPoints > 1 ? Format("%5d, %5d", m_ptMasterTo.x, m_ptMasterTo.y) : "");
  }
  if (view == m_pSlaveView)
  {
    SetField(IDC_JOIN_SLAVE_FROM, m_nSlavePoints > 0 ? Format("%5d, %5d", m_ptSlaveFrom.x, m_ptSlaveFrom.y) : "");
    SetField(IDC_JOIN_SLAVE_TO, m_nSlavePoints > 1 ? Format("%5d, %5d", m_ptSlaveTo.x, m_ptSlaveTo.y) : "");
  }
  const double master = Length(m_ptMasterFrom, m_ptMasterTo), slave = Length(m_ptSlaveFrom, m_ptSlaveTo);
  if (m_nMasterPoints > 1 && m_nSlavePoints > 1 && master >= 8 && slave >= 8)
  {
    // Slave length over master length: a master line of 100 and a slave line of 150 give 1.5,
    // shown as "1 : 1.500".
    m_dRatio = slave / master;
    char text[64];
    std::snprintf(text, sizeof text, "1 : %5.3lf", m_dRatio);
    SetField(IDC_JOIN_RATIO, text);
    // The direction of the master's line minus that of the slave's, in degrees. Both are taken
    // from To towards From, which turns each by the same half circle and leaves the difference as
    // it is.
    double angle = (std::atan2(double(m_ptMasterFrom.y - m_ptMasterTo.y), double(m_ptMasterFrom.x - m_ptMasterTo.x)) -
                    std::atan2(double(m_ptSlaveFrom.y - m_ptSlaveTo.y), double(m_ptSlaveFrom.x - m_ptSlaveTo.x))) *
                   57.29577951308232;
    float a = static_cast<float>(angle);
    // Two atan2 results can differ by up to 360 degrees, so the difference is brought into
    // -180..180. A master line from (0,0) to (100,0) gives 180, a slave line from (0,0) to (0,100)
    // gives -90; the difference 270 becomes -90, which RotateAndJoin still accepts.
    while (a < -180)
      a += 360;
    while (a > 180)
      a -= 360;
    m_fAngle = a;
    std::snprintf(text, sizeof text, "%8.3f", static_cast<double>(m_fAngle));
    SetField(IDC_JOIN_ANGLE, text);
  }
  if (m_pLink)
    m_pLink->RefreshFields();
}

// Puts the line on the screen or takes it off by the same XOR strokes. The drawn flag of each
// picture tells which state the screen is in, so asking twice for the same state draws nothing.
// Whoever changes a point must first call this with FALSE, while the old points are still there to
// be drawn over.
void CJoinDlg::DrawReferenceLine(COstrelView* view, BOOL draw)
{
  if (!view || (view != m_pMasterView && view != m_pSlaveView))
    return;
  const BOOL master = view == m_pMasterView;
  CTiledImage* image = master ? m_pMasterImage : m_pSlaveImage;
  POINT& fromClient = master ? m_ptMasterFromClient : m_ptSlaveFromClient;
  POINT& toClient = master ? m_ptMasterToClient : m_ptSlaveToClient;
  const POINT from = master ? m_ptMasterFrom : m_ptSlaveFrom, to = master ? m_ptMasterTo : m_ptSlaveTo;
  BOOL& drawn = master ? m_bMasterDrawn : m_bSlaveDrawn;
  CPaintHost& host = PaintHost();
  // The client points are renewed even when nothing is to be drawn, because the hit tests in
  // OnLButtonDown and OnViewSetCursor read them.
  host.ViewImageToClient(view, image, &from, &fromClient);
  host.ViewImageToClient(view, image, &to, &toClient);
  if (drawn == draw)
    return;
  const COLORREF colour = host.GetRubberBandColor();
  CDC* dc = host.GetViewDC(view, kXorPen, colour);
  // Without a DC nothing was drawn, so the flag is left alone and still matches the screen.
  if (!dc)
    return;
  const POINT F = fromClient, T = toClient;
  host.DrawDCLine(dc, F.x - 5, F.y, F.x + 5, F.y);
  host.DrawDCLine(dc, F.x, F.y - 5, F.x, F.y + 5);
  // The length is measured in image pixels, with the same limit of 8 as for the ratio. A shorter
  // line shows only the upright cross at From.
  if (Length(from, to) >= 8)
  {
    host.DrawDCLine(dc, T.x - 3, T.y - 3, T.x + 3, T.y + 3);
    host.DrawDCLine(dc, T.x + 3, T.y - 3, T.x - 3, T.y + 3);
    host.DrawDCLine(dc, F.x, F.y, T.x, T.y);
    // The box on the side of the line the join keeps of this picture.
    const POINT M = {(F.x + T.x) / 2, (F.y + T.y) / 2};
    // c and s are a 20 pixel step along the line, with the sign of s turned because phi is
    // negated. For F = (0,0) and T = (100,0), M is (50,0), c is 20 and s is 0: the master's
    // corners are (70,0), (70,20), (30,20), (30,0), below the line, and the slave's middle two
    // have y = -20, above it.
    const double phi = -std::atan2(double(T.y - F.y), double(T.x - F.x));
    const int c = static_cast<int>(20 * std::cos(phi)), s = static_cast<int>(20 * std::sin(phi));
    const POINT box[4] = {{M.x + c, M.y - s},
                          master ? POINT{M.x + s + c, M.y + c - s} : POINT{M.x + c - s, M.y - c - s},
                          master ? POINT{M.x + s - c, M.y + c + s} : POINT{M.x - c - s, M.y + s - c},
                          {M.x - c, M.y + s}};
    host.SelectDCPen(dc, DC_PEN_SOLID, 3, colour);
    // Three strokes are enough, since the open fourth side lies on the reference line itself.
    for (int i = 0; i < 3; ++i)
      host.DrawDCLine(dc, box[i].x, box[i].y, box[i + 1].x, box[i + 1].y);
  }
  host.ReleaseViewDC(view, dc);
  drawn = !drawn;
}

// Shows the cross over an end that can be dragged and the arrow elsewhere. It depends on
// m_pEventView, which CJoinTool::OnSetCursor sets just before the call.
BOOL CJoinDlg::OnViewSetCursor(CWnd*, UINT hitTest, UINT)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = m_pEventView;
  BOOL cross = FALSE;
  if (hitTest == kHtClient && view)
  {
    const POINT p = host.GetViewCursorPos(view);
    if (view == m_pMasterView)
      cross = (m_nMasterPoints > 0 && Near(p, m_ptMasterFromClient)) ||
              (m_nMasterPoints > 1 && Near(p, m_ptMasterToClient));
    if (!cross && view == m_pSlaveView)
      cross = (m_nSlavePoints > 0 && Near(p, m_ptSlaveFromClient)) ||
              (m_nSlavePoints > 1 && Near(p, m_ptSlaveToClient));
  }
  host.SetStandardCursor(cross ? kCrossCursor : IDC_ARROW);
  return TRUE;
}

// Forgets one picture without touching the screen. A line that is still visible has to be erased
// before this call, because afterwards DrawReferenceLine no longer knows the view.
void CJoinDlg::Release(BOOL master)
{
  m_fields[master ? IDC_JOIN_MASTER_LABEL : IDC_JOIN_SLAVE_LABEL] = LoadString(master ? IDS_JOIN_MASTER : IDS_JOIN_SLAVE);
  (master ? m_pMasterView : m_pSlaveView) = nullptr;
  (master ? m_pMasterImage : m_pSlaveImage) = nullptr;
  (master ? m_bMasterDrawn : m_bSlaveDrawn) = FALSE;
  (master ? m_nMasterPoints : m_nSlavePoints) = 0;
  // This has to come after the view and the count are cleared, or nullptr would not match the
  // released picture.
  UpdatePointFields(nullptr);
}

void CJoinDlg::CheckPictures()
{
  // The dialog stays open while the Layers panel may delete a chosen layer:
  // the pointer is trusted only while its document still holds it.
  CPaintHost& host = PaintHost();
  // Only addresses are compared; the image itself is not read, as it may already be freed. A view
  // without a document counts as holding nothing.
  const auto held = [&](COstrelView* view, CTiledImage* image) {
    COstrelDoc* doc = view ? host.GetViewDocument(view) : nullptr;
    const int count = doc ? host.GetLayerCount(doc) : 0;
    for (int i = 0; i < count; ++i)
      if (host.GetLayer(doc, i) == image)
        return true;
    return false;
  };
  if (m_pMasterView && !held(m_pMasterView, m_pMasterImage))
    ReleaseMaster();
  if (m_pSlaveView && !held(m_pSlaveView, m_pSlaveImage))
    ReleaseSlave();
}

// Tests run from the basic to the special and the first one that fails gives the message. The
// picture test has to come first, since the depth tests read both images. A line longer than 8
// also means that m_dRatio and m_fAngle were computed from the present points.
BOOL CJoinDlg::RotateAndJoin()
{
  CPaintHost& host = PaintHost();
  if (m_pLink)
    m_bAntiAlias = m_pLink->ReadAntiAlias();
  CheckPictures();
  int refusal = 0;
  if (!m_pMasterView || !m_pSlaveView)
    refusal = IDS_JOIN_CHOOSE_PICTURES;
  else if (m_nSlavePoints < 2 || m_nMasterPoints < 2 || !(Length(m_ptSlaveFrom, m_ptSlaveTo) > 8) ||
           !(Length(m_ptMasterFrom, m_ptMasterTo) > 8))
    refusal = IDS_JOIN_CHOOSE_POINTS;
  else if (m_dRatio < 0.5 || m_dRatio > 2.0)
    refusal = IDS_JOIN_RATIO;
  else if (m_fAngle > 90 || m_fAngle < -90)
    refusal = IDS_JOIN_ANGLE;
  else if (m_pMasterImage->m_nBits != m_pSlaveImage->m_nBits)
    refusal = IDS_JOIN_FORMAT;
  else if (m_pMasterImage->m_nBits != 8 && m_pMasterImage->m_nBits != 24)
    refusal = IDS_JOIN_ONE_BIT;
  if (refusal)
  {
    host.ShowMessage(refusal);
    return FALSE;
  }
  // The dialog is hidden during the join and shown again on each way out that fails. After success
  // it stays hidden, as the tool is about to end.
  if (m_pLink)
    m_pLink->ShowDialog(FALSE);
  try
  {
    std::unique_ptr<CTiledImage> R = RotateJoinImages(m_pMasterImage, m_pSlaveImage, m_ptMasterFrom, m_ptMasterTo,
                                                      m_ptSlaveFrom, m_dRatio, m_fAngle, m_bAntiAlias);
    // A missing opener counts as a failure. The opener gets R by reference, so an image it does
    // not take is freed here when R goes out of scope.
    if (!Opener() || !Opener()(R))
    {
      host.ShowMessage(IDS_SYSTEM_ERROR);
      if (m_pLink)
        m_pLink->ShowDialog(TRUE);
      return FALSE;
    }
  }
  catch (...)
  {
    // A break by Esc arrives here too, as RotateJoinImages reports it by an exception.
    ReportCaughtException();
    if (m_pLink)
      m_pLink->ShowDialog(TRUE);
    return FALSE;
  }
  host.PostToolCommand(kClearAllTools);
  return TRUE;
}

CJoinTool::CJoinTool()
{
  m_pDialog = MakeToolPage(JOIN_DIALOG, *this);
  // The cast gives null when there is no page or the page is not a CJoinDlgLink; each use of
  // m_pLink tests for that.
  m_dlg.m_pLink = dynamic_cast<CJoinDlgLink*>(m_pDialog.get());
  m_nDragPoint = 0;
}

CJoinTool::~CJoinTool()
{
  // The lines are XORed away while the view pointers are still set; a view that is null is
  // skipped.
  m_dlg.DrawReferenceLine(m_dlg.m_pMasterView, FALSE);
  m_dlg.DrawReferenceLine(m_dlg.m_pSlaveView, FALSE);
  // The link points into the page, so it is cleared before the page is destroyed.
  m_dlg.m_pLink = nullptr;
  m_pDialog.reset();
}

void CJoinTool::Join() { m_dlg.RotateAndJoin(); }

void CJoinTool::Cancel() { PaintHost().PostToolCommand(kClearAllTools); }

// A press in a chosen view drags an end of its line; in another view it chooses that view's active
// layer for the free role and starts a line there. Either way the mouse is captured and
// OnMouseMove goes on with the end named by m_nDragPoint.
void CJoinTool::OnLButtonDown(UINT, int x, int y)
{
  CJoinDlg& d = m_dlg;
  COstrelView* v = m_pView;
  CPaintHost& host = PaintHost();
  // This comes before any use of the image pointers, because a chosen layer may have been deleted
  // since the last press.
  d.CheckPictures();
  if (d.m_pMasterView && d.m_pSlaveView && v != d.m_pMasterView && v != d.m_pSlaveView)
    return;
  const POINT p = {x, y};
  if (v == d.m_pMasterView || v == d.m_pSlaveView)
  {
    const BOOL master = v == d.m_pMasterView;
    const POINT toClient = master ? d.m_ptMasterToClient : d.m_ptSlaveToClient;
    const POINT fromClient = master ? d.m_ptMasterFromClient : d.m_ptSlaveFromClient;
    // To is tested before From, so when both ends lie together it is To that moves. Away from both
    // ends, a line longer than 10 ignores the press, while a shorter one takes the pressed point
    // as its new To.
    int drag;
    if (Near(p, toClient))
      drag = master ? 2 : 4;
    else if (Near(p, fromClient))
      drag = master ? 1 : 3;
    else if ((master ? Length(d.m_ptMasterFrom, d.m_ptMasterTo) : Length(d.m_ptSlaveFrom, d.m_ptSlaveTo)) > 10)
      return;
    else
      drag = master ? 2 : 4;
    // The old line has to go before its point changes, or the XOR would miss it and leave it on
    // the screen.
    d.DrawReferenceLine(v, FALSE);
    CTiledImage* image = master ? d.m_pMasterImage : d.m_pSlaveImage;
    const POINT layer = ToLayer(v, image, x, y);
    switch (drag)
    {
    case 1: d.m_ptMasterFrom = layer; break;
    case 2: d.m_ptMasterTo = layer; break;
    case 3: d.m_ptSlaveFrom = layer; break;
    default: d.m_ptSlaveTo = layer; break;
    }
    m_nDragPoint = drag;
    d.DrawReferenceLine(v, TRUE);
    d.UpdatePointFields(v);
    host.SetViewCapture(v);
    return;
  }
  // The master's role is filled first. If the master is released while a slave is held, the next
  // picture clicked in a new view becomes the master again.
  const BOOL master = d.m_pMasterView == nullptr;
  COstrelDoc* doc = host.GetViewDocument(v);
  const int index = doc ? host.GetActiveLayerIndex(doc) : -1;
  CTiledImage* image = index >= 0 ? host.GetLayer(doc, index) : nullptr;
  if (!image)
  {
    host.ShowMessage(IDS_JOIN_CHOOSE_LAYER);
    return;
  }
  if (image->m_nBits != 8 && image->m_nBits != 24)
  {
    host.ShowMessage(IDS_JOIN_ONE_BIT);
    return;
  }
  const POINT layer = ToLayer(v, image, x, y);
  if (master)
  {
    d.m_pMasterView = v;
    d.m_pMasterImage = image;
    d.m_bMasterDrawn = FALSE;
    // Both ends start at the pressed point and count as set at once; the drag that follows pulls
    // To away.
    d.m_ptMasterFrom = d.m_ptMasterTo = layer;
    d.m_nMasterPoints = 2;
    if (!image->m_pszTitle.empty())
      d.m_fields[IDC_JOIN_MASTER_LABEL] = image->m_pszTitle;
    m_nDragPoint = 2;
  }
  else
  {
    d.m_pSlaveView = v;
    d.m_pSlaveImage = image;
    d.m_bSlaveDrawn = FALSE;
    d.m_ptSlaveFrom = d.m_ptSlaveTo = layer;
    d.m_nSlavePoints = 2;
    if (!image->m_pszTitle.empty())
      d.m_fields[IDC_JOIN_SLAVE_LABEL] = image->m_pszTitle;
    m_nDragPoint = 4;
  }
  d.DrawReferenceLine(v, TRUE);
  d.UpdatePointFields(v);
  host.SetViewCapture(v);
}

void CJoinTool::OnMouseMove(UINT, int x, int y)
{
  if (m_nDragPoint == 0)
    return;
  CJoinDlg& d = m_dlg;
  // Ends 1 and 2 belong to the master, 3 and 4 to the slave.
  const BOOL master = m_nDragPoint <= 2;
  COstrelView* view = master ? d.m_pMasterView : d.m_pSlaveView;
  // The picture can be released in the middle of a drag, for example by the right button.
  if (!view)
    return;
  CTiledImage* image = master ? d.m_pMasterImage : d.m_pSlaveImage;
  d.DrawReferenceLine(view, FALSE);
  const POINT layer = ToLayer(view, image, x, y);
  switch (m_nDragPoint)
  {
  case 1: d.m_ptMasterFromClient = {x, y}, d.m_ptMasterFrom = layer; break;
  case 2: d.m_ptMasterToClient = {x, y}, d.m_ptMasterTo = layer; break;
  case 3: d.m_ptSlaveFromClient = {x, y}, d.m_ptSlaveFrom = layer; break;
  default: d.m_ptSlaveToClient = {x, y}, d.m_ptSlaveTo = layer; break;
  }
  d.UpdatePointFields(view);
  d.DrawReferenceLine(view, TRUE);
}

void CJoinTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  // Either view may hold the capture, so both are asked instead of relying on m_pView.
  for (COstrelView* view : {m_dlg.m_pMasterView, m_dlg.m_pSlaveView})
    if (view && host.HasViewCapture(view))
      host.ReleaseViewCapture(view);
  m_nDragPoint = 0;
}

void CJoinTool::OnRButtonDown(UINT, int, int)
{
  if (!m_pView || (m_pView != m_dlg.m_pMasterView && m_pView != m_dlg.m_pSlaveView))
    return;
  // Erasing comes first, since Release clears the view pointer that DrawReferenceLine needs.
  m_dlg.DrawReferenceLine(m_pView, FALSE);
  m_dlg.Release(m_pView == m_dlg.m_pMasterView);
}

void CJoinTool::OnViewDestroyed(COstrelView* view)
{
  // The test for null keeps an unset role from matching a null view. Nothing is erased, as the
  // view is going away.
  if (view && view == m_dlg.m_pMasterView)
    m_dlg.ReleaseMaster();
  else if (view && view == m_dlg.m_pSlaveView)
    m_dlg.ReleaseSlave();
}

void CJoinTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  // Mode 0 takes the line off and mode 1 puts it back; the drawn flag keeps a repeated call from
  // inverting it.
  if (mode == 0)
    m_dlg.DrawReferenceLine(view, FALSE);
  else if (mode == 1)
    m_dlg.DrawReferenceLine(view, TRUE);
}

BOOL CJoinTool::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
  m_dlg.m_pEventView = m_pView;
  return m_dlg.OnViewSetCursor(wnd, hitTest, message);
}
