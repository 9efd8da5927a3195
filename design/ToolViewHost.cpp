/*
 * Carries out what interactive tools ask of a design view: coordinate mapping, pointer and
 * capture, temporary drawing, key state, menus and the selection. A view pointer goes through
 * IsLiveDesignView before it is dereferenced, so a tool holding a view that has gone gets a
 * neutral result. Temporary drawing follows a fixed course: GetViewDC creates a FEEDBACKDC and
 * keeps it in m_dcs, the SelectDC methods change its pen and brush, the DrawDC methods draw on the
 * DC, and ReleaseViewDC undoes the setup and destroys it. Drag frames take a different path,
 * through a short-lived DC and DrawDragFrame, and leave m_dcs alone.
 */
#include "design/ToolViewHost.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "imaging/gui/UndoConfigDlg.h"
#include "platform/gui/Dc.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/Frame.h"
#include "platform/gui/HeldKeys.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WaitCursor.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"
#include "design/DesignPaintHost.h"
#include "workbench/ProgramState.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

// One client DC lent to a tool, together with the pen and brush selected into it and the state to
// put back. Pen and brush are declared after dc and so are destroyed before it, which is why
// ReleaseViewDC selects the old objects back before it erases the entry.
struct CToolViewHost::FEEDBACKDC
{
  explicit FEEDBACKDC(COstrelView* view, COLORREF colour) : dc(view), pen(PS_SOLID, 1, colour)
  {
    // Shapes start out unfilled, until SelectDCBrush gives a colour.
    brush.m_nStyle = BS_NULL;
  }
  // The DC holds pointers to pen and brush: SelectDCPen and SelectDCBrush
  // change them in place.
  CClientDC dc;
  CPen pen;
  CBrush brush;
  CPen* oldPen = nullptr;
  CBrush* oldBrush = nullptr;
  int oldRop = 0;
};

CToolViewHost::CToolViewHost() = default;
CToolViewHost::~CToolViewHost() = default;

BOOL CToolViewHost::CheckActiveLayerVisible(COstrelView* view)
{
  return IsLiveDesignView(view) && view->CheckActiveLayerVisible();
}

// Without a live view the point comes back unmapped with -1, so *client is filled in either case.
int CToolViewHost::ViewImageToClient(COstrelView* view, CTiledImage* image, const POINT* in, POINT* client)
{
  if (!IsLiveDesignView(view))
  {
    *client = *in;
    return -1;
  }
  return view->ImageToClient(static_cast<int>(in->x), static_cast<int>(in->y), client, image);
}

void CToolViewHost::DoWaitCursor(int code)
{
  ::DoWaitCursor(code);
}

// The fallback of 1 is a neutral factor for callers that multiply or divide by the zoom.
int CToolViewHost::GetViewZoom(COstrelView* view)
{
  return IsLiveDesignView(view) ? view->m_nZoom : 1;
}

BOOL CToolViewHost::GetViewClientRect(COstrelView* view, RECT* rect)
{
  if (!IsLiveDesignView(view))
    return FALSE;
  view->GetClientRect(rect);
  return TRUE;
}

// Without a live view the result is (0, 0), which is also a valid client position; callers cannot
// tell the two apart.
POINT CToolViewHost::GetViewCursorPos(COstrelView* view)
{
  if (!IsLiveDesignView(view))
    return POINT{0, 0};
  const QPoint p = view->mapFromGlobal(QCursor::pos());
  return POINT{p.x(), p.y()};
}

POINT CToolViewHost::ViewClientToScreen(COstrelView* view, POINT client)
{
  if (!IsLiveDesignView(view))
    return client;
  const QPoint p = view->mapToGlobal(QPoint(static_cast<int>(client.x), static_cast<int>(client.y)));
  return POINT{p.x(), p.y()};
}

void CToolViewHost::SetViewCursorPos(COstrelView* view, POINT client)
{
  if (IsLiveDesignView(view))
    QCursor::setPos(view->mapToGlobal(QPoint(static_cast<int>(client.x), static_cast<int>(client.y))));
}

// Only the view that holds the capture can give it up: a late release by one view leaves a capture
// since taken by another in place. The pointer is just compared here, so the view need not be
// live.
void CToolViewHost::ReleaseViewCapture(COstrelView* view)
{
  if (m_pCaptureView == view)
    m_pCaptureView = nullptr;
}

// m_pCaptureView is a plain pointer that may outlast its view, hence the live check on top of the
// comparison.
BOOL CToolViewHost::HasViewCapture(COstrelView* view)
{
  return view && view == m_pCaptureView && IsLiveDesignView(view);
}

void CToolViewHost::UpdateView(COstrelView* view)
{
  if (IsLiveDesignView(view))
    view->UpdateWindow();
}

void CToolViewHost::SetViewScrollPositions(COstrelView* view, int hpos, int vpos)
{
  if (IsLiveDesignView(view))
    view->ScrollAndPaint(hpos, vpos);
}

void CToolViewHost::PickViewColor(COstrelView* view, BOOL foreground, int x, int y)
{
  if (!IsLiveDesignView(view))
    return;
  // The pick runs only while a pick mode bit is set; the bit is the view's
  // own, so it is given back as it was.
  const int modes = view->m_nModeFlags;
  // Only the lowest bit is added; the other mode bits stay in force during the pick.
  view->m_nModeFlags |= 1;
  view->PickColorAt(foreground ? MK_LBUTTON : MK_RBUTTON, x, y);
  view->m_nModeFlags = modes;
}

// Returns the previous flag, so that the caller can pass it back in a second call to restore it.
// FALSE also stands for a view that is not live.
BOOL CToolViewHost::SetViewWaitCursorFlag(COstrelView* view, BOOL value)
{
  if (!IsLiveDesignView(view))
    return FALSE;
  const BOOL old = view->m_bWaitCursorOnDraw;
  view->m_bWaitCursorOnDraw = value;
  return old;
}

void CToolViewHost::DrawSelectionOutline(COstrelView* view, BOOL yield)
{
  if (IsLiveDesignView(view))
    view->DrawSelectionOutline(yield);
}

// The caller must hand the returned DC to ReleaseViewDC; until then m_dcs owns it. Null when the
// view is not live, which the DrawDC methods accept and ignore.
CDC* CToolViewHost::GetViewDC(COstrelView* view, int rop, COLORREF colour)
{
  if (!IsLiveDesignView(view))
    return nullptr;
  auto feedback = std::make_unique<FEEDBACKDC>(view, colour);
  feedback->oldPen = feedback->dc.SelectObject(&feedback->pen);
  feedback->oldBrush = feedback->dc.SelectObject(&feedback->brush);
  feedback->oldRop = feedback->dc.SetROP2(rop);
  // The address is taken before the move, which leaves feedback null. It stays valid as the map
  // key because only the owning pointer moves, not the FEEDBACKDC on the heap.
  CDC* dc = &feedback->dc;
  m_dcs[dc] = std::move(feedback);
  return dc;
}

void CToolViewHost::ReleaseViewDC(COstrelView*, CDC* dc)
{
  // A null DC, or one that GetViewDC did not hand out, is not in the map and is left alone. The
  // view argument plays no part.
  auto it = m_dcs.find(dc);
  if (it == m_dcs.end())
    return;
  FEEDBACKDC& feedback = *it->second;
  feedback.dc.SetROP2(feedback.oldRop);
  feedback.dc.SelectObject(feedback.oldPen);
  feedback.dc.SelectObject(feedback.oldBrush);
  m_dcs.erase(it);
}

CToolViewHost::FEEDBACKDC* CToolViewHost::FeedbackOf(CDC* dc)
{
  auto it = m_dcs.find(dc);
  return it == m_dcs.end() ? nullptr : it->second.get();
}

// Changes the pen object that the DC already points to, so no new SelectObject is needed and
// oldPen remains the one to restore. A DC outside m_dcs is left unchanged.
void CToolViewHost::SelectDCPen(CDC* dc, int style, int width, COLORREF colour)
{
  if (FEEDBACKDC* feedback = FeedbackOf(dc))
    feedback->pen.CreatePen(style, width, colour);
}

void CToolViewHost::SelectDCBrush(CDC* dc, COLORREF colour)
{
  FEEDBACKDC* feedback = FeedbackOf(dc);
  if (!feedback)
    return;
  feedback->brush.CreateSolidBrush(colour);
  // DC_HOLLOW_BRUSH is a marker rather than a colour to paint with. The style is set after
  // CreateSolidBrush, which would otherwise leave a solid brush behind.
  if (colour == DC_HOLLOW_BRUSH)
    feedback->brush.m_nStyle = BS_NULL;
}

namespace {

// A thin dashed, dotted or dash-dotted pen: the device context draws the
// outlines of its shapes solid, only its lines keep the pattern.
bool StyledThinPen(CDC& dc)
{
  const CPen* pen = dc.GetCurrentPen();
  return pen && pen->m_nWidth <= 1 && pen->m_nStyle >= PS_DASH && pen->m_nStyle <= PS_DASHDOTDOT;
}

// The shape's inside with the brush alone (a null pen fills one pixel less
// to the right and bottom, which leaves room for the outline there), the
// outline then drawn as a polyline with the pen's pattern.
template <class Fill>
void FillThenOutline(CDC& dc, Fill fill, const std::vector<POINT>& outline)
{
  // The current pen is remembered because the null pen replaces it during the fill; it must be
  // back before Polyline, which draws with the pattern.
  CPen* pen = dc.GetCurrentPen();
  CPen none(PS_NULL, 1, 0);
  dc.SelectObject(&none);
  fill();
  dc.SelectObject(pen);
  dc.Polyline(outline.data(), static_cast<int>(outline.size()));
}

} // namespace

void CToolViewHost::DrawDCRect(CDC* dc, int l, int t, int r, int b)
{
  if (!dc)
    return;
  // The corners may come in either order, as when dragging up or left. The outline below needs l <
  // r and t < b, since it steps inward from r and b.
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  // Solid pens, thick pens and boxes under 3 pixels a side take the plain call. For a dashed box
  // 0, 0, 10, 6 the fill covers x 1 to 8 and y 1 to 4, and the outline runs through (9, 0), (9, 5)
  // and (0, 5).
  if (!StyledThinPen(*dc) || r - l < 3 || b - t < 3)
  {
    dc->Rectangle(l, t, r, b);
    return;
  }
  // The closed outline leaves out each side's last pixel, which the next
  // side draws: every pixel once.
  FillThenOutline(
      *dc, [&] { dc->Rectangle(l + 1, t + 1, r, b); },
      {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}});
}

void CToolViewHost::DrawDCEllipse(CDC* dc, int l, int t, int r, int b)
{
  if (!dc)
    return;
  if (!StyledThinPen(*dc) || std::abs(r - l) < 3 || std::abs(b - t) < 3)
  {
    dc->Ellipse(l, t, r, b);
    return;
  }
  // The outline as a closed polyline round the box's inscribed ellipse.
  const double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0, rx = std::abs(r - l - 1) / 2.0,
               ry = std::abs(b - t - 1) / 2.0;
  const double pi = 3.14159265358979323846;
  // About two points per pixel of the larger radius, with at least 8 for small shapes. A box 0, 0,
  // 21, 11 has its centre at (10, 5) and radii 10 and 5, which gives 20 steps. The loop includes i
  // == steps, so the outline comes back to its starting angle and closes.
  const int steps = std::max(8, static_cast<int>(std::max(rx, ry) * 2));
  std::vector<POINT> outline;
  for (int i = 0; i <= steps; ++i)
  {
    const double a = 2 * pi * i / steps;
    const POINT p = {static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                     static_cast<LONG>(std::lround(cy - ry * std::sin(a)))};
    // Neighbouring angles can round to the same pixel; it is entered once, so the polyline has no
    // segments of zero length.
    if (outline.empty() || p.x != outline.back().x || p.y != outline.back().y)
      outline.push_back(p);
  }
  FillThenOutline(*dc, [&] { dc->Ellipse(l, t, r, b); }, outline);
}

void CToolViewHost::DrawDCPolygon(CDC* dc, const POINT* points, int count)
{
  if (dc && points && count >= 2)
    dc->Polygon(points, count);
}

void CToolViewHost::DrawDCPolylines(CDC* dc, const POINT* points, const int* counts, int polylines)
{
  if (!dc || !points || !counts || polylines <= 0)
    return;
  static_assert(sizeof(int) == sizeof(DWORD), "the counts go to the DC as they stand");
  // The polylines lie end to end in points: counts 3 and 2 use points 0 to 2 for the first and 3
  // to 4 for the second.
  dc->PolyPolyline(points, reinterpret_cast<const DWORD*>(counts), polylines);
}

void CToolViewHost::DrawDCText(CDC* dc, int x, int y, const char* text)
{
  if (!dc || !text)
    return;
  // Text ignores the DC's pen, so its colour is copied over to make the text match the lines;
  // black serves when there is no pen. Colour and background mode are put back afterwards.
  const CPen* pen = dc->GetCurrentPen();
  const COLORREF oldColour = dc->SetTextColor(pen ? pen->m_crColor : 0);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->TextOut(x, y, text);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
}

void CToolViewHost::DrawDCBitmap(CDC* dc, int x, int y, int width, int height, int bitCount, const BYTE* bits,
                                 const RGBQUAD* palette)
{
  if (!dc || !bits || width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24))
    return;
  const int rop = dc->GetROP2();
  // In R2_NOT the pixels of the bitmap do not matter: the whole rectangle is inverted, and a
  // second call restores it.
  if (rop == R2_NOT)
  {
    dc->PatBlt(x, y, width, height, DSTINVERT);
    return;
  }
  // A top-down DIB header with room for a 256-entry table.
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(header.data());
  bmi->bmiHeader = {};
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = width;
  // The negative height marks the first row in bits as the top one. As in any DIB, rows must be
  // padded to a multiple of 4 bytes.
  bmi->bmiHeader.biHeight = -height;
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  if (bitCount == 8)
  {
    bmi->bmiHeader.biClrUsed = 256;
    auto* table = reinterpret_cast<RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    // Without a palette the 8-bit values are shown as a grey ramp, value i as grey level i.
    for (int i = 0; i < 256; ++i)
      table[i] = palette ? palette[i] : RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  // With R2_XORPEN the bitmap is XORed onto the screen, so drawing it again removes it; other
  // modes simply copy it.
  dc->StretchDIBits(x, y, width, height, 0, 0, width, height, bits, bmi, DIB_RGB_COLORS,
                    rop == R2_XORPEN ? SRCINVERT : SRCCOPY);
}

void CToolViewHost::DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
  if (!dc || r == l || b == t)
    return;
  // The arc as a polyline, counter-clockwise from the start direction to the
  // end direction; each segment leaves out its last pixel, so a second
  // drawing in XOR removes exactly what the first drew.
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
  const double pi = 3.14159265358979323846;
  // Client y grows downwards, so the y difference is negated to make angles grow counter-clockwise
  // on the screen.
  double a0 = std::atan2(-(y1 - cy), x1 - cx), a1 = std::atan2(-(y2 - cy), x2 - cx);
  // The end angle must lie beyond the start. From straight up (90 degrees) to the right (0
  // degrees) the end becomes 360, an arc of 270 degrees; equal directions give the full ellipse.
  if (a1 <= a0)
    a1 += 2 * pi;
  // One step for about two pixels of arc: a quarter circle of radius 40 gives 1.57 x 40 / 2, cut
  // to 31 steps.
  const int steps = std::max(8, static_cast<int>((a1 - a0) * std::max(rx, ry) / 2));
  auto at = [&](double a) {
    return QPoint(static_cast<int>(std::lround(cx + rx * std::cos(a))),
                  static_cast<int>(std::lround(cy - ry * std::sin(a))));
  };
  QPoint p = at(a0);
  dc->MoveTo(p.x(), p.y());
  for (int i = 1; i <= steps; ++i)
  {
    const QPoint q = at(a0 + (a1 - a0) * i / steps);
    if (q != p)
      dc->LineTo(q.x(), q.y());
    p = q;
  }
}

COLORREF CToolViewHost::GetRubberBandColor()
{
  CProgramState* app = ProgramState();
  if (!app)
    return 0xFFFFFF;
  // The mask holds the index within 0 to 7 whatever number is stored; 9 reads entry 1.
  return app->m_aRubberColors[app->m_nRubberLine & 7];
}

// Answers in the Windows form, where the top bit of the short means down, so a held key gives a
// negative value. Shift, Ctrl and Alt (16, 17, 18) are asked of the system at this moment rather
// than taken from the last event.
short CToolViewHost::GetKeyState(int key)
{
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  bool down = false;
  if (key == 16)
    down = mods & Qt::ShiftModifier;
  else if (key == 17)
    down = mods & Qt::ControlModifier;
  else if (key == 18)
    down = mods & Qt::AltModifier;
  else
    // Other keys (the function keys held while clicking) as the key events
    // left them.
    return HeldKeyState(static_cast<UINT>(key));
  return down ? static_cast<short>(0x8000) : 0;
}

UINT CToolViewHost::TrackPopupMenu(int menuId, POINT screen)
{
  // The menu has no parent, so the unique_ptr deletes it on return, after the picked action has
  // been read.
  std::unique_ptr<QMenu> menu(MakePopupMenu(static_cast<UINT>(menuId), nullptr));
  if (!menu)
    return 0;
  // exec runs its own event loop until the menu closes, so other events are handled before this
  // call returns. A menu closed without a choice gives 0, the same as a menu that could not be
  // made.
  QAction* picked = menu->exec(QPoint(static_cast<int>(screen.x), static_cast<int>(screen.y)));
  return picked ? picked->data().toUInt() : 0;
}

void CToolViewHost::SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y)
{
  if (!doc)
  {
    CPaintHost::SetSelectionMask(doc, mask, x, y);
    return;
  }
  try
  {
    // An int thrown from here is a message id, and only that type is caught; other exceptions pass
    // on to the caller.
    doc->SetSelectionMask(mask, x, y);
  }
  catch (int id)
  {
    // Esc while the outline was traced: the half-traced selection must not
    // stay in force. It goes, and the user sees why.
    doc->SetSelectionMask(nullptr, 0, 0);
    ShowErrorMessage(id);
  }
}

void CToolViewHost::SetSelectionRect(COstrelDoc* doc, const RECT& rect)
{
  // The rectangle belongs to a mask, so without one it is left as it was.
  if (doc && doc->m_pSelectionMask)
    doc->m_rcSelection = rect;
}

void CToolViewHost::ShowMemoryError()
{
  ::ShowMemoryError(nullptr);
}

void CToolViewHost::ShowFileError(const CFileException& e)
{
  ::ShowFileError(&e);
}

BOOL CToolViewHost::RunUndoConfigDialog(UNDOCONFIG& config)
{
  return RunUndoConfigDlg(config, AfxGetMainWnd());
}

namespace {

// The pixels of the one-pixel frame inside r, sorted.
std::vector<std::pair<int, int>> FramePixels(const RECT* r)
{
  std::vector<std::pair<int, int>> out;
  // A null or empty rectangle has no frame pixels. That lets DrawDragFrame take null for either
  // argument without a case of its own.
  if (!r || r->right <= r->left || r->bottom <= r->top)
    return out;
  const int l = static_cast<int>(r->left), t = static_cast<int>(r->top);
  const int rr = static_cast<int>(r->right) - 1, b = static_cast<int>(r->bottom) - 1;
  // Going through x outside and y inside yields the pairs in ascending order, which
  // set_symmetric_difference requires; swapping the loops would break it. For 0, 0, 4, 4 column 0
  // gives four pixels, while column 1 gives (1, 0) and then jumps to (1, 3).
  for (int x = l; x <= rr; ++x)
  {
    for (int y = t; y <= b; ++y)
    {
      if (x != l && x != rr && y != t && y != b)
        y = b; // the inside of a column is no frame
      out.emplace_back(x, y);
    }
  }
  return out;
}

} // namespace

void DrawDragFrame(CDC& dc, const RECT* rect, const RECT* last)
{
  const auto a = FramePixels(rect), b = FramePixels(last);
  std::vector<std::pair<int, int>> changed;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(changed));
  // The pattern depends on the client position alone, not on the rectangle's corner, so a pixel
  // chosen when a frame was drawn is chosen again when it is removed.
  for (const auto& [x, y] : changed)
    if ((x + y) % 2 == 0) // the halftone brush: every other pixel
    {
      const RECT pixel = {x, y, x + 1, y + 1};
      dc.InvertRect(&pixel);
    }
}

void CToolViewHost::DrawViewDragRect(COstrelView* view, const RECT* rect, const RECT* last)
{
  if (!IsLiveDesignView(view))
    return;
  CClientDC dc(view);
  DrawDragFrame(dc, rect, last);
}

void CToolViewHost::SetResourceCursor(int id)
{
  if (COstrelView* view = GetActiveView(); view && IsLiveDesignView(view))
    view->setCursor(ToolCursor(id));
}

void CToolViewHost::PostToolCommand(UINT id)
{
  CMDIFrameWnd* frame = AfxGetMainWnd();
  if (!frame)
    return;
  // The frame as context: the command is dropped when the frame goes first.
  QTimer::singleShot(0, frame, [frame, id] { frame->SendCommand(id); });
}
