// CPrintInterfaceView: construction, the mappings, the scroll bars and the
// scroll model, and the zoom and display commands with the zoom combo.
#include "jobs/gui/PrintInterfaceView.h"

#include "imaging/TiledImage.h"
#include "jobs/JobViewGestures.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "design/ViewMapping.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// One switch for all print-job views, not a setting of a single view.
BOOL g_bShowCheckBar = FALSE;

namespace {

constexpr double kCmPerInch = 2.54;

// Half away from zero, as the view rounds client positions.
JobScrollCode ScrollCodeOf(int code)
{
  switch (code)
  {
  case SB_LINEUP: return JobScrollCode::LineBack;
  case SB_LINEDOWN: return JobScrollCode::LineForward;
  case SB_PAGEUP: return JobScrollCode::PageBack;
  case SB_PAGEDOWN: return JobScrollCode::PageForward;
  // A drag in progress and its final position are handled alike, so the view follows the thumb
  // while it moves.
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK: return JobScrollCode::Thumb;
  case SB_TOP: return JobScrollCode::Start;
  case SB_BOTTOM: return JobScrollCode::End;
  // Codes without a movement of their own, such as the end of a scroll, become Done, which
  // ScrollJob ignores.
  default: return JobScrollCode::Done;
  }
}

// The combo's line edit losing the focus is the combo's kill-focus.
class CZoomComboFocusFilter : public QObject
{
public:
  // The view is the filter's parent, so the filter is deleted with it and Qt drops it from the
  // combo's line edit, which can outlive the view.
  explicit CZoomComboFocusFilter(CPrintInterfaceView* view) : QObject(view), m_pView(view) {}
  bool eventFilter(QObject* watched, QEvent* e) override
  {
    // The zoom combo is shared and each view installs its own filter on it; only the active view
    // may react.
    if (e->type() == QEvent::FocusOut && ProgramState() && ProgramState()->m_pActiveView == m_pView)
      m_pView->OnZoomComboKillFocus();
    return QObject::eventFilter(watched, e);
  }

private:
  CPrintInterfaceView* m_pView;
};

} // namespace

bool CPrintInterfaceView::RulersShown()
{
  CProgramState* app = ProgramState();
  return app && app->m_bShowRuler;
}

CPrintInterfaceView::CPrintInterfaceView()
{
  m_nRulerSize = 16;
  // The base constructor has finished by now, so its two scroll bars exist and can be found as
  // children.
  TakeOverScrollBars();
  RegisterJobViewCommands();
  ConnectZoomCombo();
}

CPrintInterfaceView::~CPrintInterfaceView() = default;

CPrintInterfaceDoc* CPrintInterfaceView::GetJobDocument() const
{
  // Null when there is no document or it is of another kind.
  return dynamic_cast<CPrintInterfaceDoc*>(CView::GetDocument());
}

CTiledImage* CPrintInterfaceView::GetCanvas() const
{
  return GetActiveLayer();
}

// --- Mappings ------------------------------------------------------------------------

JOBVIEWGEOMETRY CPrintInterfaceView::GetJobGeometry() const
{
  // A snapshot for the mapping functions: changing it does not touch the view, and SetZoom
  // therefore copies its results back.
  JOBVIEWGEOMETRY g;
  g.dZoom = m_dZoom;
  g.nCanvasLeft = m_nCanvasLeft;
  g.nCanvasTop = m_nCanvasTop;
  g.dScrollRestX = m_dScrollRestX;
  g.dScrollRestY = m_dScrollRestY;
  g.nScrollX = m_nScrollX;
  g.nScrollY = m_nScrollY;
  RECT rc;
  GetClientRect(&rc);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  g.cx = rc.right;
  g.cy = rc.bottom;
  if (CTiledImage* canvas = GetCanvas())
    g.nCanvasWidth = canvas->m_nWidth;
  return g;
}

BOOL CPrintInterfaceView::ClientToCanvas(double x, double y, JOBPOINT* out) const
{
  // On FALSE the output point is left as the caller had it.
  if (!GetCanvas() || !out)
    return FALSE;
  *out = JobClientToCanvas(GetJobGeometry(), x, y);
  return TRUE;
}

BOOL CPrintInterfaceView::CanvasToClient(double x, double y, JOBPOINT* out) const
{
  if (!GetCanvas() || !out)
    return FALSE;
  *out = JobCanvasToClient(GetJobGeometry(), x, y);
  return TRUE;
}

// --- Scroll bars and ranges ----------------------------------------------------------------

// The base class made the two bars and laid them out; their actions come
// here instead of to the design view's scroll model.
void CPrintInterfaceView::TakeOverScrollBars()
{
  // Only direct children are taken, so a scroll bar inside some nested control keeps its own
  // behaviour.
  for (QScrollBar* bar : findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
  {
    const bool vertical = bar->orientation() == Qt::Vertical;
    (vertical ? m_pJobVBar : m_pJobHBar) = bar;
    // A null receiver removes every connection of the signal, the base view's included; otherwise
    // one action would scroll through both models.
    QObject::disconnect(bar, &QAbstractSlider::actionTriggered, nullptr, nullptr);
    QObject::disconnect(bar, &QAbstractSlider::sliderReleased, nullptr, nullptr);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
      const int code = ScrollCodeOfAction(action);
      // Qt emits actionTriggered after moving sliderPosition but before changing the value, so the
      // position is where the new thumb place is found.
      const int thumb = bar->sliderPosition();
      // A negative code stands for an action with no scroll equivalent; the bar is still set back
      // to the view's position below.
      if (code >= 0)
      {
        if (vertical)
          OnVScroll(code, thumb);
        else
          OnHScroll(code, thumb);
      }
      // The bar shows the position the handler chose, not its own step.
      bar->setSliderPosition(vertical ? m_nScrollY : m_nScrollX);
    });
  }
}

void CPrintInterfaceView::SetScrollBar(bool vertical)
{
  QScrollBar* bar = vertical ? m_pJobVBar : m_pJobHBar;
  CTiledImage* canvas = GetCanvas();
  if (!bar || !canvas)
    return;
  const JOBVIEWGEOMETRY g = GetJobGeometry();
  // The two lengths come from different places: the width is that of the canvas image, while the
  // height is the layout's, which can grow past the image.
  const int extent = vertical ? m_layout.m_nCanvasHeight : canvas->m_nWidth;
  // Qt's maximum leaves the page out, where a Windows range includes it. With a page of 200 and an
  // extent of 1000, nMax is 1198 and the bar's maximum becomes 1198 - 200 + 1 = 999, the last
  // canvas row.
  const JOBSCROLLRANGE range = JobScrollRange(m_dZoom, vertical ? g.cy : g.cx, extent);
  int& pos = vertical ? m_nScrollY : m_nScrollX;
  // pos refers to the member, so a canvas that became shorter also corrects the view's stored
  // position. An extent of 0 gives position 0.
  pos = std::clamp(pos, 0, std::max(extent - 1, 0));
  // Range and value changes made here must not be taken for scrolling by the user.
  const QSignalBlocker block(bar);
  // The range 0 .. page + extent - 2 with a page of `page` leaves the last
  // canvas row reachable at the top: positions 0 .. extent - 1.
  bar->setRange(0, std::max(range.nMax - range.nPage + 1, 0));
  bar->setPageStep(std::max(range.nPage, 1));
  bar->setSingleStep(JobScrollLineStep(m_dZoom));
  bar->setValue(pos);
}

void CPrintInterfaceView::UpdateScrollSizes()
{
  COstrelDoc* doc = GetDocument();
  // This can be called before a document with a visible layer is attached, for example from an
  // early resize; the ranges have no meaning then.
  if (!doc || doc->m_nLayerCount == 0 || !GetCanvas() || m_visibleLayers.empty())
    return;
  SetScrollBar(false);
  SetScrollBar(true);
}

void CPrintInterfaceView::OnInitialUpdate()
{
  // Calls CView directly, past COstrelView; the layer and scroll setup follows here instead.
  CView::OnInitialUpdate();
  COstrelDoc* doc = GetDocument();
  // UpdateScrollSizes does nothing while no layer is visible, so this must come before it.
  if (doc && doc->m_nLayerCount > 0 && m_visibleLayers.empty())
    m_visibleLayers.push_back(0);
  // The length only grows here: a layout already at 3000 rows keeps them over a canvas of 2000.
  if (CTiledImage* canvas = GetCanvas())
    m_layout.m_nCanvasHeight = std::max(m_layout.m_nCanvasHeight, canvas->m_nHeight);
  m_nScrollX = m_nScrollY = 0;
  // The rests belong to the scroll positions and must be cleared with them, or the first picture
  // would be shifted by a leftover fraction.
  m_dScrollRestX = m_dScrollRestY = 0;
  UpdateScrollSizes();
}

void CPrintInterfaceView::resizeEvent(QResizeEvent* e)
{
  // The base lays out the bars and recomputes the ranges (ours).
  COstrelView::resizeEvent(e);
  if (!GetCanvas())
    return;
  // Each fit clears both flags through SetZoom and then sets its own, so at most one of the two is
  // active and a resize fits along that axis again.
  if (m_bFitWidth)
    OnAdaptWidth();
  if (m_bFitHeight)
    OnAdaptHeight();
  UpdateZoomCombo();
}

void CPrintInterfaceView::wheelEvent(QWheelEvent* e)
{
  // Three lines per notch, as the design view scrolls.
  const int notches = e->angleDelta().y() / 120;
  for (int i = 0; i < std::abs(notches) * 3; ++i)
    OnVScroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  // Accepting the event keeps it from also scrolling a parent widget.
  e->accept();
}

// --- Scrolling -----------------------------------------------------------------------------

void CPrintInterfaceView::OnHScroll(int code, int thumb)
{
  ScrollJob(false, ScrollCodeOf(code), thumb);
}

void CPrintInterfaceView::OnVScroll(int code, int thumb)
{
  // A thumb position past 32767 arrives negative.
  if (ScrollCodeOf(code) == JobScrollCode::Thumb && thumb < 0)
    thumb = ((thumb % 65536) + 65536) % 65536;
  ScrollJob(true, ScrollCodeOf(code), thumb);
}

void CPrintInterfaceView::ScrollJob(bool vertical, JobScrollCode code, int thumb)
{
  CTiledImage* canvas = GetCanvas();
  if (!canvas || code == JobScrollCode::Done)
    return;
  const JOBVIEWGEOMETRY g = GetJobGeometry();
  const int extent = vertical ? m_layout.m_nCanvasHeight : canvas->m_nWidth;
  const int span = vertical ? g.cy : g.cx;
  // References, so one body serves both axes and updates the right members.
  int& pos = vertical ? m_nScrollY : m_nScrollX;
  double& rest = vertical ? m_dScrollRestY : m_dScrollRestX;
  const int newPos = JobScrollNewPosition(code, m_dZoom, pos, thumb, span, extent);
  // Must be worked out while pos still holds the old position; the rest goes in and a new one
  // comes out, carried over to the next scroll and to the mappings.
  const JOBSCROLLMOVE move = JobScrollMove(m_dZoom, pos, newPos, rest);
  pos = newPos;
  rest = move.dRest;
  // Done before any early return below, so the bar follows even when the picture does not move by
  // a whole pixel.
  SetScrollBar(vertical);
  const int d = move.nClientDelta;
  if (d == 0)
    return;
  // Nothing of the old picture would remain in the window, so moving pixels is pointless.
  if (std::abs(d) >= span)
  {
    Invalidate(TRUE);
    return;
  }
  const bool rulers = RulersShown();
  RECT moved = {0, 0, g.cx, g.cy};
  // The ruler across the scroll direction stays where it is, so its strip is kept out of the moved
  // area.
  if (rulers)
    (vertical ? moved.top : moved.left) = m_nRulerSize;
  ScrollWindow(vertical ? 0 : d, vertical ? d : 0, &moved);
  RECT band;
  // The band is the part uncovered by the move. In a window 600 high, d = -40 uncovers 560 to 600
  // at the bottom; d = 40 with a ruler of 16 uncovers 16 to 56 below the ruler.
  if (vertical)
    band = d < 0 ? RECT{0, g.cy + d, g.cx, g.cy} : RECT{0, moved.top, g.cx, moved.top + d};
  else
    band = d < 0 ? RECT{g.cx + d, 0, g.cx, g.cy} : RECT{moved.left, 0, moved.left + d, g.cy};
  InvalidateRect(&band, TRUE);
  if (rulers)
  {
    // The ruler along the scroll direction shows other numbers now.
    RECT strip = vertical ? RECT{0, 0, m_nRulerSize, g.cy} : RECT{0, 0, g.cx, m_nRulerSize};
    InvalidateRect(&strip, TRUE);
  }
}

// --- Zoom ------------------------------------------------------------------------------------

void CPrintInterfaceView::SetZoom(double z)
{
  // The zoom rule works on a copy of the geometry, and each value it may change is copied back to
  // the view.
  JOBVIEWGEOMETRY g = GetJobGeometry();
  JobSetZoom(g, z, m_nRulerSize);
  m_dZoom = g.dZoom;
  m_dScrollRestX = g.dScrollRestX;
  m_dScrollRestY = g.dScrollRestY;
  // Any new zoom ends the fit and actual-size modes. Commands that want one of them must set its
  // flag after calling SetZoom.
  m_bFitWidth = m_bFitHeight = m_bActualSize = FALSE;
  UpdateZoomCombo();
  m_nCanvasLeft = g.nCanvasLeft;
  m_nCanvasTop = g.nCanvasTop;
  // Comes after the new zoom is stored, since page and line step depend on it.
  UpdateScrollSizes();
  Invalidate(TRUE);
}

void CPrintInterfaceView::OnZoomIn()
{
  SetZoom(JobZoomIn(m_dZoom));
}

void CPrintInterfaceView::OnZoomOut()
{
  SetZoom(JobZoomOut(m_dZoom));
}

void CPrintInterfaceView::OnActualSize()
{
  SetZoom(1.0);
  // Set after SetZoom, which has just cleared it.
  m_bActualSize = TRUE;
  // SB_LEFT has the same value as SB_TOP in the Windows scroll codes, so it is translated to
  // Start.
  OnHScroll(SB_LEFT, 0);
  UpdateZoomCombo();
}

void CPrintInterfaceView::OnAdaptWidth()
{
  FitCanvasAlong(false);
}

void CPrintInterfaceView::OnAdaptHeight()
{
  FitCanvasAlong(true);
}

void CPrintInterfaceView::FitCanvasAlong(bool vertical)
{
  CTiledImage* canvas = GetCanvas();
  if (!canvas)
    return;
  RECT rc;
  GetClientRect(&rc);
  const bool rulers = RulersShown();
  if (vertical)
  {
    // A negative start marks an empty layout for the zoom rule. With images ending at 2 + 10 and
    // 15 + 5 the result is 20, the lowest edge.
    double bottom = -100;
    for (const CPlacedImage* p = m_layout.m_pImages; p; p = p->m_pNext)
      bottom = std::max(bottom, p->m_dY + p->m_dHeight);
    SetZoom(JobAdaptHeightZoom(rc.bottom, rulers, m_nRulerSize, bottom, m_layout.m_nCanvasDpi,
                               m_layout.m_nCanvasHeight, canvas->m_nHeight));
  }
  else
  {
    SetZoom(JobFitZoom(rc.right, rulers, m_nRulerSize, canvas->m_nWidth));
  }
  // SetZoom clears both fit flags and places the origin by the zoom rule; a
  // fit keeps its flag (a resize fits again) and moves the origin on its axis
  // up to the ruler.
  (vertical ? m_bFitHeight : m_bFitWidth) = TRUE;
  (vertical ? m_nCanvasTop : m_nCanvasLeft) = rulers ? m_nRulerSize + 4 : 4;
  // A fit is meant to show the axis from its beginning, so the old scroll position is dropped once
  // the zoom and origin are set.
  if (vertical)
    OnVScroll(SB_TOP, 0);
  else
    OnHScroll(SB_LEFT, 0);
  UpdateZoomCombo();
}

void CPrintInterfaceView::OnDisplayRuler()
{
  if (CProgramState* app = ProgramState())
    app->m_bShowRuler = !app->m_bShowRuler;
  // Showing or hiding the rulers changes the room left for the canvas, so an active fit is
  // calculated again.
  if (m_bFitWidth)
    OnAdaptWidth();
  if (m_bFitHeight)
    OnAdaptHeight();
  Invalidate(TRUE);
}

void CPrintInterfaceView::OnDisplayCheckBar()
{
  g_bShowCheckBar = !g_bShowCheckBar;
  Invalidate(TRUE);
}

void CPrintInterfaceView::OnZoomInTool()
{
  // Choosing the tool a second time switches it off, and choosing one always switches the other
  // off, so both are never on together.
  m_bZoomInTool = !m_bZoomInTool;
  m_bZoomOutTool = FALSE;
}

void CPrintInterfaceView::OnZoomOutTool()
{
  m_bZoomOutTool = !m_bZoomOutTool;
  m_bZoomInTool = FALSE;
}

// --- The zoom combo -----------------------------------------------------------------------

void CPrintInterfaceView::ConnectZoomCombo()
{
  // Without a zoom combo the view still works; the other combo methods test for null as well.
  QComboBox* combo = Workbench().ZoomCombo();
  if (!combo)
    return;
  // Enter applies the typed text; it never becomes an item of the list.
  combo->setInsertPolicy(QComboBox::NoInsert);
  // Every print-job view connects to the same combo, so each handler must first check that its own
  // view is the active one.
  auto active = [this] { return ProgramState() && ProgramState()->m_pActiveView == this; };
  // activated is emitted for a choice by the user, not when the program changes the combo, so
  // UpdateZoomCombo cannot set off a zoom.
  QObject::connect(combo, &QComboBox::activated, this, [this, active](int) {
    if (active())
      OnZoomComboSelChange();
  });
  if (QLineEdit* edit = combo->lineEdit())
  {
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, active] {
      if (active())
        OnZoomComboEditChange();
    });
    edit->installEventFilter(new CZoomComboFocusFilter(this));
  }
}

void CPrintInterfaceView::UpdateZoomCombo()
{
  if (QComboBox* combo = Workbench().ZoomCombo())
  {
    // Writing the current zoom must not look like a choice or an edit to anything connected to the
    // combo.
    const QSignalBlocker block(combo);
    combo->setEditText(QString::fromStdString(JobZoomText(m_dZoom)));
  }
  // Returns the keyboard to the view after a zoom; a hidden view must not take it.
  if (isVisible())
    setFocus();
}

void CPrintInterfaceView::OnZoomComboSelChange()
{
  QComboBox* combo = Workbench().ZoomCombo();
  if (!combo || combo->currentIndex() < 0)
    return;
  // The text is taken from the chosen list item, not from the edit line, which may still hold
  // something typed.
  SetZoom(JobZoomFromText(combo->itemText(combo->currentIndex()).toStdString()));
  setFocus();
}

void CPrintInterfaceView::OnZoomComboEditChange()
{
  // Remembers that the text differs from the zoom in force; losing the focus restores the text
  // only when this is set.
  if (CProgramState* app = ProgramState())
    app->m_bZoomTextEdited = TRUE;
}

void CPrintInterfaceView::OnZoomComboKillFocus()
{
  CProgramState* app = ProgramState();
  if (!app || !app->m_bZoomTextEdited)
    return;
  // Typed text not confirmed with Enter is discarded.
  app->m_bZoomTextEdited = FALSE;
  // Runs after the flag is cleared, because it moves the focus to the view and a second focus loss
  // must find nothing left to discard.
  UpdateZoomCombo();
}

void CPrintInterfaceView::ApplyZoomComboText()
{
  // Cleared first: SetZoom moves the focus away from the combo, and that must not count as
  // abandoning the text.
  if (CProgramState* app = ProgramState())
    app->m_bZoomTextEdited = FALSE;
  if (QComboBox* combo = Workbench().ZoomCombo())
    SetZoom(JobZoomFromText(combo->currentText().toStdString()));
  setFocus();
}

// --- Scrolling to the selection and the canvas length -------------------------------------------

void CPrintInterfaceView::UpdateCanvasLength()
{
  CTiledImage* canvas = GetCanvas();
  if (!canvas)
    return;
  const double bottom = JobLowestBottom(m_layout);
  const int length = JobCanvasLength(bottom, m_layout.m_nCanvasDpi, canvas->m_nHeight, m_layout.m_nCanvasHeight);
  // A lowest edge above 0 changes the length only when the result differs, a negative one applies
  // it regardless, and exactly 0 leaves it alone.
  if ((bottom > 0 && length != m_layout.m_nCanvasHeight) || bottom < 0)
  {
    m_layout.m_nCanvasHeight = length;
    UpdateScrollSizes();
  }
  // The fit depends on the lowest image edge, which may have moved even when the length stayed the
  // same.
  if (m_bFitHeight)
    OnAdaptHeight();
}

void CPrintInterfaceView::ScrollToSelection(double refX, double refY)
{
  JOBBOUNDS box;
  // With nothing selected there is no place to scroll to, but the images may have changed, so the
  // length is still brought up to date.
  if (!JobSelectionBox(m_layout, &box))
  {
    UpdateCanvasLength();
    return;
  }
  ScrollBoxIntoView(box.left, box.top, box.right - box.left, box.bottom - box.top, refX, refY);
}

void CPrintInterfaceView::ScrollToRect(double x, double y, double w, double h)
{
  // A negative reference makes the centre of the window the reference point.
  ScrollBoxIntoView(x, y, w, h, -1, -1);
}

void CPrintInterfaceView::ScrollBoxIntoView(double x, double y, double w, double h, double refX, double refY)
{
  if (!GetCanvas())
    return;
  RECT rc;
  GetClientRect(&rc);
  // Only refX is tested, and both are then replaced together, so a caller gives either a full
  // reference point or none.
  if (refX < 0)
  {
    JOBPOINT centre;
    ClientToCanvas(rc.right / 2.0, rc.bottom / 2.0, &centre);
    // Canvas pixels to centimetres: pixel 144 at 72 dpi is 144 * 2.54 / 72 = 5.08 cm, the unit of
    // x and y.
    refX = centre.x * kCmPerInch / m_layout.m_nCanvasDpi;
    refY = centre.y * kCmPerInch / m_layout.m_nCanvasDpi;
  }
  JOBPOINT a, b;
  CanvasToClient(CmToCanvas(x), CmToCanvas(y), &a);
  CanvasToClient(CmToCanvas(x + w), CmToCanvas(y + h), &b);
  // Comes before the scrolling below, which works with the canvas height; a box moved past the old
  // end could not be reached otherwise.
  UpdateCanvasLength();
  const int dx = JobScrollToShow(Round(a.x), Round(b.x), 0, rc.right, x, refX, m_layout.m_nCanvasDpi);
  const int dy = JobScrollToShow(Round(a.y), Round(b.y), 0, rc.bottom, y, refY, m_layout.m_nCanvasDpi);
  // The thumb code takes an absolute position, so the distance is added to the current one; a
  // distance of 0 means no scrolling on that axis.
  if (dx)
    ScrollJob(false, JobScrollCode::Thumb, m_nScrollX + dx);
  if (dy)
    ScrollJob(true, JobScrollCode::Thumb, m_nScrollY + dy);
}

// --- Commands ---------------------------------------------------------------------------------

void CPrintInterfaceView::RegisterJobViewCommands()
{
  OnCommand(32811, [this] { OnZoomIn(); });
  OnCommand(32777, [this] { OnZoomOut(); });
  // The command id itself selects the preset, so one handler serves the whole range.
  OnCommandRange(20102, 20112, [this](UINT id) { SetZoom(JobZoomPreset(static_cast<int>(id))); });
  // An exact comparison: a zoom that is merely close to a preset checks no menu item.
  OnUpdateCommandUIRange(20102, 20112,
                         [this](CCmdUI* ui) { ui->SetCheck(m_dZoom == JobZoomPreset(static_cast<int>(ui->m_nID))); });
  // Registers a handler and, when a flag is given, a check mark that reads this flag each time the
  // menu is updated, so the handlers need not touch the menu.
  auto command = [this](UINT id, void (CPrintInterfaceView::*handler)(), BOOL CPrintInterfaceView::*check) {
    OnCommand(id, [this, handler] { (this->*handler)(); });
    if (check)
      OnUpdateCommandUI(id, [this, check](CCmdUI* ui) { ui->SetCheck(this->*check ? 1 : 0); });
  };
  command(20115, &CPrintInterfaceView::OnActualSize, &CPrintInterfaceView::m_bActualSize);
  command(20113, &CPrintInterfaceView::OnAdaptWidth, &CPrintInterfaceView::m_bFitWidth);
  command(20114, &CPrintInterfaceView::OnAdaptHeight, &CPrintInterfaceView::m_bFitHeight);
  command(20116, &CPrintInterfaceView::OnZoomInTool, &CPrintInterfaceView::m_bZoomInTool);
  command(20117, &CPrintInterfaceView::OnZoomOutTool, &CPrintInterfaceView::m_bZoomOutTool);
  // Display Ruler keeps the design view's update handler (the shared flag).
  OnCommand(20012, [this] { OnDisplayRuler(); });
  OnCommand(20100, [this] { OnDisplayCheckBar(); });
  // Captures no view, since the flag is shared and the check mark is the same in each of them.
  OnUpdateCommandUI(20100, [](CCmdUI* ui) { ui->SetCheck(g_bShowCheckBar ? 1 : 0); });
}
