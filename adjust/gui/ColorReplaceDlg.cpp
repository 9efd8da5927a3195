/*
 * Lets the user pick a target hue and a strength by dragging two handles on a colour wheel. The
 * chosen values live in the tool's state, while the wheel geometry and the drag state live in the
 * dialog, so the wheel widget works through both. A press starts the drag and its timer, moves
 * write the state, and the release ends it. With preview on, the view repaints at the release and
 * also when the timer finds the handle at rest.
 */
#include "adjust/gui/ColorReplaceDlg.h"

#include "imaging/PaintHost.h"
#include "platform/core/Profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Rounds 2.5 to 3 and -2.5 to -3, so both sides of the centre round alike.
int RoundHalfAway(double v)
{
  return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Screen y grows downwards, so hue 90 lies below the centre: centre (100, 100) with radius 50
// gives (100, 150). The disc takes its hues in the same sense, which keeps a handle over its own
// colour.
QPoint OnRay(POINT centre, int radius, int hue)
{
  const double a = hue * kPi / 180.0;
  return {RoundHalfAway(centre.x + radius * std::cos(a)), RoundHalfAway(centre.y + radius * std::sin(a))};
}

} // namespace

// Tracking delivers moves without a pressed button, which the cursor change over a handle needs.
CHueWheel::CHueWheel(CColorReplaceDlg& dlg) : QWidget(&dlg), m_dlg(dlg)
{
  setMinimumSize(sizeHint());
  setMouseTracking(true);
}

// The strength radius is a pixel distance tied to the widget's size, so each resize puts it back
// to the rim.
void CHueWheel::resizeEvent(QResizeEvent*)
{
  COLORREPLACESTATE& s = m_dlg.Tool().m_state;
  m_dlg.m_wheel = ColorWheelGeometry(0, 0, width(), height());
  s.nBaseRadius = s.nRadius = std::max(1, m_dlg.m_wheel.nBaseRadius);
  // The disc: white at the centre, the full colour (lightness 128) at the rim.
  const int r0 = m_dlg.m_wheel.nBaseRadius;
  m_disc = QImage(2 * r0 + 1, 2 * r0 + 1, QImage::Format_ARGB32);
  m_disc.fill(Qt::transparent);
  for (int dy = -r0; dy < r0; ++dy)
    for (int dx = -r0; dx < r0; ++dx)
    {
      const int dist = RoundHalfAway(std::sqrt(double(dx * dx + dy * dy)));
      if (dist > r0)
        continue;
      // atan2 gives -180..180 degrees; adding 360 before the remainder turns -90 into 270.
      const int hue = (RoundHalfAway(std::atan2(double(dy), double(dx)) * 180.0 / kPi) + 360) % 360;
      BYTE bgr[3];
      // Lightness falls from 255 to 128: with r0 = 100, a distance of 50 gives 255 - 63 = 192. If
      // r0 is 0 the loops are empty, so the division is not reached.
      ReplaceHueColour(hue, 255 - dist * 127 / r0, bgr);
      m_disc.setPixel(dx + r0, dy + r0, qRgb(bgr[2], bgr[1], bgr[0]));
    }
}

QPoint CHueWheel::HueHandle() const
{
  return OnRay(m_dlg.m_wheel.ptCentre, m_dlg.m_wheel.nOuterRadius, m_dlg.Tool().m_state.nTargetHue);
}

QPoint CHueWheel::StrengthHandle() const
{
  return OnRay(m_dlg.m_wheel.ptCentre, m_dlg.Tool().m_state.nRadius, m_dlg.Tool().m_state.nTargetHue);
}

// The hit box reaches 4 pixels to each side of the pointer. The hue handle is tested first and
// wins where both overlap.
int CHueWheel::HandleAt(QPoint p) const
{
  const QRect cursor(p.x() - 4, p.y() - 4, 9, 9);
  if (cursor.contains(HueHandle()))
    return 1;
  if (cursor.contains(StrengthHandle()))
    return 2;
  return -1;
}

void CHueWheel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const POINT c = m_dlg.m_wheel.ptCentre;
  const int r0 = m_dlg.m_wheel.nBaseRadius;
  p.drawImage(c.x - r0, c.y - r0, m_disc);
  // Handles in XOR with a white pen, as drawn over the disc.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(Qt::white);
  const QPoint hue = HueHandle();
  p.drawLine(QPoint(c.x, c.y), hue);
  p.drawEllipse(hue, 3, 3);
  p.drawEllipse(StrengthHandle(), 4, 4);
}

void CHueWheel::mousePressEvent(QMouseEvent* e)
{
  const int handle = HandleAt(e->position().toPoint());
  if (handle < 0 || e->button() != Qt::LeftButton)
    return;
  // The drag must start first: without one, mouseMoveEvent only sets the cursor. The direct call
  // then moves the handle to the pointer at once.
  m_dlg.StartDrag(handle);
  mouseMoveEvent(e);
}

void CHueWheel::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint pt = e->position().toPoint();
  if (m_dlg.m_nDragHandle < 0)
  {
    setCursor(HandleAt(pt) > 0 ? Qt::SizeAllCursor : Qt::ArrowCursor); // cursor 204 over a handle
    return;
  }
  COLORREPLACESTATE& s = m_dlg.Tool().m_state;
  const POINT c = m_dlg.m_wheel.ptCentre;
  // The hue handle leaves the strength alone; the other handle changes only the radius, measured
  // for the current hue.
  if (m_dlg.m_nDragHandle == 1)
    s.nTargetHue = WheelHue(c, pt.x(), pt.y());
  else
    s.nRadius = WheelStrengthRadius(c, s.nTargetHue, s.nBaseRadius, pt.x(), pt.y());
  m_dlg.HandleMoved();
  update();
}

void CHueWheel::mouseReleaseEvent(QMouseEvent*)
{
  m_dlg.EndDrag();
}

CColorReplaceDlg::CColorReplaceDlg(CColorReplaceTool& tool) : CAdjustDialog(tool, adjusttext::kColorReplace)
{
  using namespace adjusttext;
  tool.m_bPreview = GetProfileInt("AdjustColor", "Preview", 1) != 0;
  m_pWheel = new CHueWheel(*this);
  m_pPreview = new QCheckBox(AdjustText(kPreview), this);
  m_pPreview->setChecked(tool.m_bPreview);
  m_pDisplayArea = new QCheckBox(AdjustText(kDisplayArea), this);
  m_pDisplayArea->hide();
  auto* ok = new QPushButton(AdjustText(kOk), this);
  auto* cancel = new QPushButton(AdjustText(kCancel), this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_pWheel, 0, 0, 1, 4);
  grid->addWidget(m_pPreview, 1, 0);
  grid->addWidget(m_pDisplayArea, 1, 1);
  grid->addWidget(ok, 1, 2);
  grid->addWidget(cancel, 1, 3);
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(25);
  connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // clicked fires for the user's action, not for setChecked, so setting the box from code does not
  // repaint the view.
  connect(m_pPreview, &QCheckBox::clicked, this, [this](bool on) {
    Tool().m_bPreview = on;
    RefreshViewFromDialog();
  });
  tool.m_onSourceChanged = [this] { m_pWheel->update(); };
}

CColorReplaceDlg::~CColorReplaceDlg()
{
  // The callback captures this dialog, so it must be gone before the wheel is destroyed.
  Tool().m_onSourceChanged = nullptr;
  WriteProfileInt("AdjustColor", "Preview", Tool().m_bPreview ? 1 : 0);
}

void CColorReplaceDlg::OnOK()
{
  Tool().OnOK();
}

void CColorReplaceDlg::OnCancel()
{
  // Hidden at once because the queued command that ends the tool runs later.
  hide();
  PostClearTools();
}

void CColorReplaceDlg::StartDrag(int handle)
{
  m_nDragHandle = handle;
  m_nIdleTicks = 0;
  m_pTimer->start();
}

void CColorReplaceDlg::EndDrag()
{
  // Read before the reset below, so a release without a drag repaints nothing.
  const bool dragging = m_nDragHandle > 0;
  m_nDragHandle = -1;
  m_pTimer->stop();
  if (dragging && Tool().m_bPreview)
    RefreshViewFromDialog();
}

// At 25 ms a tick, the 21st tick passes the test, after 525 ms.
void CColorReplaceDlg::OnTimer()
{
  if (++m_nIdleTicks <= 20)
    return;
  // The handle has rested for more than half a second: repaint the view now,
  // without the wait cursor for that paint.
  m_nIdleTicks = 0;
  if (!(QApplication::mouseButtons() & Qt::LeftButton) || !Tool().m_bPreview)
    return;
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  const BOOL wait = host.SetViewWaitCursorFlag(view, FALSE);
  host.InvalidateView(view, nullptr, TRUE);
  // Paints while the flag is still off; invalidating alone could leave the paint until after the
  // flag is restored.
  host.UpdateView(view);
  host.SetViewWaitCursorFlag(view, wait);
}
