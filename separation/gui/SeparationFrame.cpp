/*
 * Puts the four separation pages into a floating window and lets the page in front receive picked
 * colours. Activating a page records it as m_pColorPickPage, starts the seed colour tool and
 * stores its index, which is read back when the sheet is built or the window activated. The
 * program state's m_pColorSelectView holds the view being previewed: closing the window only hides
 * it and clears that pointer, and the next activation fills it from the active view. The slider
 * passes mouse input to its model and reports each change to its owner through m_onChange.
 */
#include "separation/gui/SeparationFrame.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "separation/gui/HueBandSeparateDlg.h"
#include "separation/gui/OverlapColor.h"
#include "separation/gui/RangeSeparateDlg.h"
#include "separation/gui/SeparationPages.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The window the program made through the factory (null before and once it
// is gone).
CColorSeparationFrame* g_pSeparationFrame = nullptr;

// Takes the null test off the callers, since the views held in the program state may be null.
void RepaintView(CView* view, BOOL erase)
{
  if (view)
    view->Invalidate(erase);
}

} // namespace

void HideSeparationFrame()
{
  // hide() sends no close event, so the steps of closeEvent do not run here and m_pColorSelectView
  // keeps its value.
  if (g_pSeparationFrame)
    g_pSeparationFrame->hide();
}

int StoredSeparationPage()
{
  const int page = static_cast<int>(GetProfileInt(kSeparationSection, kSeparationActivePageKey, 0));
  // A damaged or foreign profile must not pick a page the sheet lacks.
  return page >= 0 && page < kSeparationPageCount ? page : 0;
}

// --- Page base ----------------------------------------------------------------

CSeparationPage::CSeparationPage(UINT nIDTemplate, const std::string& caption) : CPropertyPage(nIDTemplate, caption)
{
}

// The colour travels in wParam and the kind in lParam. Other messages are dropped, and the result
// is 0 either way.
long CSeparationPage::SendMessage(UINT message, DWORD wParam, long lParam)
{
  if (message == WM_SEED_COLOR_PICKED)
    OnColorPicked(wParam, static_cast<int>(lParam));
  return 0;
}

void CSeparationPage::BeginColorPick(BOOL repaint)
{
  AppState().m_pColorPickPage = this;
  Workbench().PickSeedColor();
  if (repaint)
    if (CProgramState* app = ProgramState())
      RepaintView(app->m_pColorSelectView, FALSE);
}

// Clears whichever page is recorded, not only this one, so it can be called through any page of
// the sheet.
void CSeparationPage::EndColorPick()
{
  AppState().m_pColorPickPage = nullptr;
  if (g_paintContext.m_pTool)
    Workbench().ClearTool();
}

void CSeparationPage::StorePageIndex()
{
  if (CPropertySheet* sheet = GetSheet())
    WriteProfileInt(kSeparationSection, kSeparationActivePageKey, sheet->GetPageIndex(this));
}

void CSeparationPage::OnSetActive()
{
  BeginColorPick();
  StorePageIndex();
}

void CSeparationPage::OnKillActive()
{
  EndColorPick();
}

// The new layers must be the last ones of the document: first is the layer count before they were
// added. With first 4 and count 2 the view shows layers 4 and 5. With a count of 0 the view keeps
// its visible layers.
void CSeparationPage::FinishSeparation(COstrelView* view, int first, int count)
{
  HideSeparationFrame();
  CWorkbench& program = Workbench();
  program.RefreshLayersPanel(CWorkbench::PanelShow::Show);
  program.ClearTool();
  if (count > 0 && view)
  {
    view->m_visibleLayers.clear();
    for (int i = 0; i < count; ++i)
      view->m_visibleLayers.push_back(first + i);
    program.RepaintLayersPanel();
    view->Invalidate(TRUE);
  }
}

// --- Sheet ----------------------------------------------------------------------

CSelectColorSheet::CSelectColorSheet(QWidget* parent)
    : CPropertySheet(LoadString(IDS_SEPARATE_COLOR), parent, static_cast<UINT>(StoredSeparationPage()))
{
  // The order of the AddPage calls gives the pages their indices 0 to 3, which are what the
  // profile stores. A new page also needs kSeparationPageCount raised, or its stored index is read
  // back as 0.
  m_pSelectColor = new CSelectColor;
  m_pChannelColor = new CChannelColor;
  m_pOverlapColor = new COverlapColor;
  m_pColorFilter = new CColorFilterPage;
  AddPage(m_pSelectColor);
  AddPage(m_pChannelColor);
  AddPage(m_pOverlapColor);
  AddPage(m_pColorFilter);
  SetActivePage(StoredSeparationPage());
}

// This body runs before the base destructors, so the pages are gone before Qt deletes the sheet's
// remaining children. A deleted widget leaves its parent, so no page is deleted twice.
CSelectColorSheet::~CSelectColorSheet()
{
  // Pages belong to the sheet's maker; the sheet made them.
  delete m_pSelectColor;
  delete m_pChannelColor;
  delete m_pOverlapColor;
  delete m_pColorFilter;
}

// --- Frame ----------------------------------------------------------------------

CColorSeparationFrame::CColorSeparationFrame(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool)
{
  setWindowTitle(QString::fromStdString(LoadString(IDS_SEPARATE_COLOR)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_pSheet = new CSelectColorSheet(this);
  layout->addWidget(m_pSheet);
}

CColorSeparationFrame::~CColorSeparationFrame()
{
  // Keeps HideSeparationFrame from using a dead window. The comparison leaves the pointer alone if
  // it already names a newer frame.
  if (g_pSeparationFrame == this)
    g_pSeparationFrame = nullptr;
  delete m_pSheet;
  m_pSheet = nullptr;
  // The recorded page may be one of those just deleted with the sheet, so the pointer must not
  // outlive them.
  AppState().m_pColorPickPage = nullptr;
}

void CColorSeparationFrame::closeEvent(QCloseEvent* event)
{
  // Refusing the event keeps the window and its pages alive, with their settings, for the next
  // time it is shown.
  event->ignore();
  hide();
  // EndColorPick does nothing particular to its page, so calling it through Select Color ends the
  // pick of whichever page is active.
  if (m_pSheet && m_pSheet->m_pSelectColor)
    m_pSheet->m_pSelectColor->EndColorPick();
  if (CProgramState* app = ProgramState())
  {
    // The repaint has to be asked for before the pointer is cleared. The null left behind tells
    // event() to adopt the active view next time.
    RepaintView(app->m_pColorSelectView, TRUE);
    app->m_pColorSelectView = nullptr;
  }
}

void CColorSeparationFrame::moveEvent(QMoveEvent* event)
{
  QWidget::moveEvent(event);
  // A preview drawn over the view follows the frame.
  if (CPaintTool* tool = g_paintContext.m_pTool)
    if (tool->m_pView)
      tool->m_pView->Invalidate(TRUE);
}

// The base class handles the event first. On activation the stored page is brought to the front
// again, and a preview view already held is kept even if another view has become active since.
bool CColorSeparationFrame::event(QEvent* event)
{
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate && m_pSheet)
  {
    m_pSheet->SetActivePage(StoredSeparationPage());
    if (CProgramState* app = ProgramState())
    {
      if (!app->m_pColorSelectView)
        app->m_pColorSelectView = app->m_pActiveView;
      RepaintView(app->m_pActiveView, FALSE);
    }
  }
  return handled;
}

void RegisterSeparationFrame()
{
  RegisterSpectrumSeparateTool();
  RegisterRangeSeparateTool();
  // The owner becomes the Qt parent and deletes the frame. The global pointer only observes it and
  // is reset by the frame's destructor.
  SetSeparationFrameFactory([](QWidget* owner) -> QWidget* {
    g_pSeparationFrame = new CColorSeparationFrame(owner);
    return g_pSeparationFrame;
  });
}

// --- Range slider -----------------------------------------------------------------

namespace {

// Pixels left free on each side of the strip. Model positions start at this inset, so widget x 5
// is model x 0, and a 270 pixel wide slider has a model width of 260.
constexpr int kInset = 5;

// One slider cursor on a 32 x 32 picture: the strokes in black over a white
// rim, so that they show on every colour of the strip. Each bar stands for a
// handle and each arrow for the way a drag moves it.
QCursor DrawRangeCursor(const std::vector<QLine>& strokes)
{
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
  p.drawLines(strokes.data(), static_cast<int>(strokes.size()));
  // The second pass must be the black one: its thin line covers the middle of the 3 pixel white
  // stroke and leaves a white edge on both sides.
  p.setPen(QPen(Qt::black, 1));
  p.drawLines(strokes.data(), static_cast<int>(strokes.size()));
  p.end();
  return QCursor(picture, 16, 16);
}

// An arrow from x0 to its tip at x1 on the middle row.
void AddArrow(std::vector<QLine>& strokes, int x0, int x1)
{
  // The head strokes run back from the tip, against the arrow's direction. From 21 to 7 the tip is
  // at 7 and both strokes end at x 11, on rows 12 and 20.
  const int back = x1 < x0 ? 4 : -4;
  strokes.emplace_back(x0, 16, x1, 16);
  strokes.emplace_back(x1, 16, x1 + back, 12);
  strokes.emplace_back(x1, 16, x1 + back, 20);
}

QCursor MakeRangeCursor(int id)
{
  std::vector<QLine> strokes;
  switch (id)
  {
  case IDC_RANGE_MOVE_LEFT: // a handle pushed left: |<- read from the right
    strokes.emplace_back(22, 9, 22, 23);
    AddArrow(strokes, 21, 7);
    break;
  case IDC_RANGE_MOVE_RIGHT:
    strokes.emplace_back(9, 9, 9, 23);
    AddArrow(strokes, 10, 24);
    break;
  default: // both handles carried together
    strokes.emplace_back(12, 10, 12, 22);
    strokes.emplace_back(19, 10, 19, 22);
    AddArrow(strokes, 11, 4);
    AddArrow(strokes, 20, 27);
    break;
  }
  return DrawRangeCursor(strokes);
}

} // namespace

QCursor RangeSliderCursor(int id)
{
  if (id == IDC_RANGE_ON_HANDLE)
    return QCursor(Qt::SizeHorCursor);
  // Made once each, on first use, when the application exists; never freed,
  // since a picture must not outlive the application that made it.
  static const QCursor* const left = new QCursor(MakeRangeCursor(IDC_RANGE_MOVE_LEFT));
  static const QCursor* const right = new QCursor(MakeRangeCursor(IDC_RANGE_MOVE_RIGHT));
  static const QCursor* const both = new QCursor(MakeRangeCursor(IDC_RANGE_MOVE_BOTH));
  return id == IDC_RANGE_MOVE_LEFT ? *left : id == IDC_RANGE_MOVE_RIGHT ? *right : *both;
}

CRangeSlider::CRangeSlider(int id, QWidget* parent) : QWidget(parent), m_nID(id)
{
  setMouseTracking(true);
  setMinimumHeight(24);
}

void CRangeSlider::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  m_model.SetWidth(width() - 2 * kInset);
}

void CRangeSlider::paintEvent(QPaintEvent*)
{
  if (m_paint)
  {
    QPainter p(this);
    m_paint(p, *this);
  }
}

// Call it after the model has changed: it reads the selection back from the model instead of
// taking it from the mouse, so the owner gets the values the model settled on.
void CRangeSlider::Notify()
{
  int lo, hi;
  m_model.GetSelection(&lo, &hi);
  if (m_onChange)
    m_onChange(PackRangeSelection(lo, hi), m_nID);
  update();
}

void CRangeSlider::mousePressEvent(QMouseEvent* event)
{
  const int mx = static_cast<int>(event->position().x());
  // Presses on the left inset or the last three pixels are ignored, so they neither move a handle
  // nor start a drag.
  if (mx < kInset || mx > width() - 4)
    return;
  const int x = mx - kInset;
  if (event->button() == Qt::LeftButton)
  {
    m_model.LeftDown(x);
    m_bDragging = true;
    setCursor(Qt::SizeHorCursor);
    Notify();
  }
  else if (event->button() == Qt::RightButton)
  {
    // A right press is a single change: m_bDragging stays as it was, so moving the mouse
    // afterwards drags nothing.
    m_model.RightDown(x);
    Notify();
  }
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
  // There is no bounds test here, so during a drag x can be negative or beyond the model's width,
  // and Drag must cope with that.
  const int x = static_cast<int>(event->position().x()) - kInset;
  if (m_bDragging)
  {
    // Drag returns false when nothing changed, which spares the owner a callback and a preview
    // repaint for that move.
    if (m_model.Drag(x))
      Notify();
    return;
  }
  setCursor(RangeSliderCursor(m_model.CursorAt(x)));
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent*)
{
  m_bDragging = false;
}
