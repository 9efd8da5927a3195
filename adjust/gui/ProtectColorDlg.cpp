/*
 * Edits the colour-mask list of the active 8-bit layer in place, driven by picks, clicks on the
 * strip and Reset. The handlers fetch the active layer anew and work through a PROTECTLIST, whose
 * pointers lead into the layer itself; a null pCount is the shared sign that there is nothing to
 * edit. After a change, Refresh queues the repaints and updates the texts. The strip is a plain
 * widget, so the event filter routes its paint and its presses to the dialog. Whether a pick is
 * running is kept in the low four bits of the view's m_nModeFlags, and the eyedropper picture
 * follows them.
 */
#include "adjust/gui/ProtectColorDlg.h"

#include "design/OstrelView.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int IDS_COLOR_COUNT = 9; // "%0d Colors"
const DIALOGTEXT kReset = {"Reset", "重置", "重置"};

CTiledImage* ActiveLayer()
{
  return Workbench().ActiveLayer();
}

// The cast gives null for a view of another kind as well as for no view, so callers need only one
// test.
COstrelView* ActiveView()
{
  CProgramState* app = ProgramState();
  return app ? dynamic_cast<COstrelView*>(app->m_pActiveView) : nullptr;
}

// The eyedropper, up or pressed.
QPixmap PickerPicture(bool down)
{
  QPixmap pixmap(24, 24);
  pixmap.fill(down ? QColor(160, 160, 160) : QColor(224, 224, 224));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(48, 48, 48), 2));
  p.drawLine(6, 18, 16, 8);
  p.setBrush(QColor(48, 48, 48));
  p.drawEllipse(QPointF(17, 7), 3, 3);
  p.setPen(QPen(down ? QColor(255, 255, 255) : QColor(96, 96, 96), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, 23, 23);
  return pixmap;
}

} // namespace

// The returned pointers refer to the layer's own count and array: a write through them edits the
// layer, and they must not be kept beyond its life. The clamp is written back too, so even a paint
// corrects a bad count: 45 becomes 30 and -2 becomes 0.
PROTECTLIST ProtectListOf(CTiledImage* layer)
{
  PROTECTLIST list;
  if (!layer || layer->m_nBits != 8)
    return list;
  list.bProtect = layer->m_nColorMaskMode == 2;
  list.pCount = list.bProtect ? &layer->m_nProtectCount : &layer->m_nTargetCount;
  list.pColors = list.bProtect ? layer->m_aProtectColors : layer->m_aTargetColors;
  // A count from a damaged file must not reach past the 30 entries.
  *list.pCount = std::clamp(*list.pCount, 0, PROTECT_LIST_MAX);
  return list;
}

// The count doubles as the index of the next free slot: with 3 entries the new byte goes to
// pColors[3] and the count becomes 4. The 0..255 test has to come before the cast to BYTE, which
// would turn 256 into 0.
BOOL AddProtectColor(CTiledImage* layer, int index)
{
  const PROTECTLIST list = ProtectListOf(layer);
  if (!list.pCount || *list.pCount >= PROTECT_LIST_MAX || index < 0 || index > 255)
    return FALSE;
  if (std::find(list.pColors, list.pColors + *list.pCount, static_cast<BYTE>(index)) != list.pColors + *list.pCount)
    return FALSE;
  list.pColors[(*list.pCount)++] = static_cast<BYTE>(index);
  return TRUE;
}

// The division leaves a remainder at the right end: 30 colours on 382 pixels make cells of 12,
// which end at 360, so x = 365 gives cell 30, one past the last. RemoveProtectCell takes such a
// cell as the last one.
int ProtectCellAt(int x, int width, int count)
{
  if (x < 0 || x >= width || width <= 0)
    return -1;
  const int c = count > 0 ? width / count : width;
  return c > 0 ? x / c : -1;
}

BOOL RemoveProtectCell(CTiledImage* layer, int cell)
{
  const PROTECTLIST list = ProtectListOf(layer);
  if (!list.pCount || *list.pCount == 0 || cell < 0)
    return FALSE;
  const int n = *list.pCount;
  const int at = std::min(cell, n - 1);
  // The ranges overlap, hence memmove. With 5 entries and cell 1, three bytes move down one place;
  // removing the last entry moves none.
  std::memmove(list.pColors + at, list.pColors + at + 1, static_cast<std::size_t>(n - at - 1));
  --*list.pCount;
  return TRUE;
}

// Clearing the count is enough, because the loops over the list stop at it; the old bytes stay in
// the array until new picks overwrite them.
BOOL ResetProtectColors(CTiledImage* layer)
{
  const PROTECTLIST list = ProtectListOf(layer);
  if (!list.pCount)
    return FALSE;
  *list.pCount = 0;
  return TRUE;
}

CSelectProtectColorDlg::CSelectProtectColorDlg()
{
  m_pStrip = new QWidget(this);
  m_pStrip->setObjectName(QString::number(IDC_STRIP));
  m_pStrip->setFixedSize(382, 26);
  m_pStrip->installEventFilter(this);
  m_pCount = new QLabel(this);
  m_pCount->setObjectName(QString::number(IDC_COUNT));
  m_pCount->setMinimumWidth(80);
  m_pReset = new QPushButton(DialogText(kReset), this);
  m_pReset->setObjectName(QString::number(IDC_RESET));
  m_pPicker = new QLabel(this);
  m_pPicker->setObjectName(QString::number(IDC_PICKER));
  m_pPicker->setPixmap(PickerPicture(false));
  m_pPicker->installEventFilter(this);
  auto* hidden = new QPushButton(this);
  hidden->setObjectName(QString::number(IDC_HIDDEN));
  hidden->hide();
  auto* row = new QHBoxLayout;
  row->addWidget(m_pPicker);
  row->addWidget(m_pCount);
  row->addStretch(1);
  row->addWidget(m_pReset);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pStrip);
  top->addLayout(row);
  top->setSizeConstraint(QLayout::SetFixedSize);
  connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
  // The callback captures this, so it must not outlive the dialog; the destructor replaces it with
  // null.
  Workbench().ReceiveProtectColorPicks([this](int index) { OnProtectColorPicked(index); });
}

CSelectProtectColorDlg::~CSelectProtectColorDlg()
{
  Workbench().ReceiveProtectColorPicks(nullptr);
}

// A duplicate, a full list or a layer of another depth makes AddProtectColor return FALSE, and
// nothing is repainted.
void CSelectProtectColorDlg::OnProtectColorPicked(int index)
{
  if (AddProtectColor(ActiveLayer(), index))
    Refresh();
}

void CSelectProtectColorDlg::OnReset()
{
  if (ResetProtectColors(ActiveLayer()))
    Refresh();
}

void CSelectProtectColorDlg::OnStripClick(int x, int y)
{
  CTiledImage* layer = ActiveLayer();
  const PROTECTLIST list = ProtectListOf(layer);
  if (!list.pCount)
    return;
  m_nPressed = y >= 0 && y < m_pStrip->height() ? ProtectCellAt(x, m_pStrip->width(), *list.pCount) : -1;
  // An empty list still yields cell 0 for a press inside the strip, so the count is tested as
  // well.
  if (*list.pCount > 0 && m_nPressed >= 0 && RemoveProtectCell(layer, m_nPressed))
    Refresh();
}

void CSelectProtectColorDlg::OnPickerClick()
{
  if (!ProtectListOf(ActiveLayer()).pCount)
    return;
  COstrelView* view = ActiveView();
  if (!view)
    return;
  // A set bit among the low four counts as a running pick, so a click then ends it instead of
  // starting another.
  if (view->m_nModeFlags & 0xF)
  {
    ShowPicker(false);
    view->EndPickModes();
  }
  else
  {
    view->BeginProtectColorPick();
    ShowPicker(true);
  }
}

void CSelectProtectColorDlg::ShowPicker(bool down)
{
  m_pPicker->setPixmap(PickerPicture(down));
}

// The two update calls only queue paint events, while the texts change at once.
void CSelectProtectColorDlg::Refresh()
{
  update();
  m_pStrip->update();
  UpdateTexts();
}

void CSelectProtectColorDlg::UpdateTexts()
{
  const PROTECTLIST list = ProtectListOf(ActiveLayer());
  if (!list.pCount)
    return;
  // The picture is taken from the view's flags and not from the last click, so a pick that ended
  // elsewhere shows as up at the next paint.
  if (COstrelView* view = ActiveView())
    ShowPicker((view->m_nModeFlags & 0xF) != 0);
  setWindowTitle(QString::fromStdString(LoadString(list.bProtect ? IDS_SELECT_PROTECT_COLOR : IDS_SELECT_BACKGROUND_COLOR)));
  char text[64];
  std::snprintf(text, sizeof text, LoadString(IDS_COLOR_COUNT).c_str(), *list.pCount);
  m_pCount->setText(QString::fromUtf8(text));
  m_pStrip->setCursor(*list.pCount > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CSelectProtectColorDlg::paintEvent(QPaintEvent* e)
{
  CModelessPanel::paintEvent(e);
  UpdateTexts();
  if (m_bFirstPaint)
  {
    // The strip's background follows the panel's; a white one would hide
    // white cells, so it is grey until the panel shows another colour.
    const QColor bg = palette().color(QPalette::Window);
    // While the panel is white the flag stays set and the colour is sampled again at the next
    // paint; the first other colour is kept.
    m_crBack = RGB(bg.red(), bg.green(), bg.blue());
    if (m_crBack == RGB(255, 255, 255))
      m_crBack = RGB(192, 192, 192);
    else
      m_bFirstPaint = FALSE;
  }
}

// Runs only inside the strip's paint event, since Qt allows a painter on a widget only there.
void CSelectProtectColorDlg::PaintStrip()
{
  CTiledImage* layer = ActiveLayer();
  const PROTECTLIST list = ProtectListOf(layer);
  if (!list.pCount)
    return;
  QPainter p(m_pStrip);
  const int w = m_pStrip->width(), h = m_pStrip->height();
  p.fillRect(0, 0, w, h, QColor(GetRValue(m_crBack), GetGValue(m_crBack), GetBValue(m_crBack)));
  p.setPen(QPen(Qt::black, 1));
  const int n = *list.pCount;
  if (n == 0)
  {
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w - 1, h - 1);
    return;
  }
  // The same cell width as in ProtectCellAt, so that a click removes the colour drawn under it.
  const int c = w / n;
  for (int i = 0; i < n; ++i)
  {
    const RGBQUAD& q = layer->m_pPalette[list.pColors[i]];
    p.setBrush(QColor(q.rgbRed, q.rgbGreen, q.rgbBlue));
    // A one-pixel outline makes drawRect cover one pixel more than its width, so c - 1 fills
    // exactly c pixels: 4 colours on 382 pixels give c = 95.
    p.drawRect(i * c, 0, c - 1, h - 1);
  }
}

bool CSelectProtectColorDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_pStrip && event->type() == QEvent::Paint)
  {
    PaintStrip();
    // Returning true stops the strip's own paint handling after ours.
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress)
  {
    const auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && watched == m_pStrip)
    {
      OnStripClick(me->position().toPoint().x(), me->position().toPoint().y());
      return true;
    }
    if (me->button() == Qt::LeftButton && watched == m_pPicker)
    {
      OnPickerClick();
      return true;
    }
  }
  return CModelessPanel::eventFilter(watched, event);
}

// Closing only hides the bar, which can be shown again, and ends a running pick so that the view
// is not left in that mode.
void CSelectProtectColorDlg::reject()
{
  hide();
  COstrelView* view = ActiveView();
  if (view && (view->m_nModeFlags & 0xF))
  {
    if (CProgramState* app = ProgramState())
      app->m_nAltFlag = 0;
    view->EndPickModes();
  }
}
