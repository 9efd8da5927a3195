/*
 * Edits four curve points that live as pixels in m_pts while the dialog is open. MapToPixels fills
 * them from units, the mouse and the hardness field change them, and TakePoints converts them into
 * m_result, which RunShapeDialog copies to the caller after OK. CShapeArea holds no points itself:
 * it draws the dialog's and passes the mouse on to ArmAt and DragTo. Point 0's x and the hardness
 * describe the same value, so a change to one updates the other.
 */
#include "tools/brushes/gui/ShapeDlg.h"

#include "imaging/CurveTrace.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "tools/brushes/gui/BrushText.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace
{
const BRUSHTEXT kCaption = {"Shape", "形状", "形狀"};
const BRUSHTEXT kHardness = {"Hardness", "硬度", "硬度"};
const BRUSHTEXT kRestoreText = {"Restore", "恢复", "恢復"};
const BRUSHTEXT kOk = {"OK", "确定", "確定"};
constexpr int kMaxTraced = 999;
constexpr int kGrab = 10;

int Round(double v)
{
  return static_cast<int>(std::lround(v));
}
} // namespace

// --- The curve area --------------------------------------------------------------------

CShapeArea::CShapeArea(CShapeDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg)
{
  setFixedSize(CShapeDlg::kFrameW, CShapeDlg::kFrameH);
  // Moves must arrive with no button held too, or the cursor could not change over a handle.
  setMouseTracking(true);
}

void CShapeArea::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  // The sunken frame.
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  // The axes along the left and the bottom of the curve area.
  const int w = width() - 4, h = height() - 4;
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(2, 2, 2, 2 + h);
  p.drawLine(2, 2 + h, 2 + w, 2 + h);
  // The curve, one pixel right of the traced points, and the handles.
  const std::vector<POINT> curve = m_dlg.CurvePixels();
  // When the trace fails, the handles are left out along with the curve; the frame and axes are
  // already drawn.
  if (curve.empty())
    return;
  p.setPen(QPen(QColor(0, 192, 192), 1));
  QPolygon line;
  const int x0 = static_cast<int>(m_dlg.m_pts[0].x);
  // A flat stretch along the top leads from the left edge to point 0. With x0 = 0 it has no
  // length, so the second point is skipped.
  line << QPoint(1, 0);
  if (x0 != 0)
    line << QPoint(x0 + 1, 0);
  for (const POINT& c : curve)
    line << QPoint(static_cast<int>(c.x) + 1, static_cast<int>(c.y));
  p.drawPolyline(line);
  for (int k = 0; k < 3; ++k)
    p.drawEllipse(QRect(static_cast<int>(m_dlg.m_pts[k].x) - 3, static_cast<int>(m_dlg.m_pts[k].y) - 3, 6, 6));
}

void CShapeArea::mousePressEvent(QMouseEvent* e)
{
  m_dlg.ArmAt(e->position().toPoint());
}

void CShapeArea::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint at = e->position().toPoint();
  if (e->buttons() & Qt::LeftButton)
  {
    // The handle is not looked up again during a drag, so it stays armed even when clamping leaves
    // it far behind the pointer.
    if (m_dlg.m_bArmed)
      m_dlg.DragTo(at);
    return;
  }
  // Hovering arms or disarms as a side effect of the lookup; a press repeats the lookup at its own
  // position.
  setCursor(m_dlg.ArmAt(at) >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

// --- The dialog ------------------------------------------------------------------------

CShapeDlg::CShapeDlg(const POINT* points, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(BrushText(kCaption));
  auto* grid = new QGridLayout(this);
  m_pArea = new CShapeArea(*this, this);
  grid->addWidget(m_pArea, 0, 0, 1, 4);
  grid->addWidget(new QLabel(BrushText(kHardness), this), 1, 0);
  m_pHardness = new QSpinBox(this);
  m_pHardness->setRange(0, 100);
  grid->addWidget(m_pHardness, 1, 1);
  m_pRestore = new QPushButton(BrushText(kRestoreText), this);
  grid->addWidget(m_pRestore, 1, 2);
  m_pOk = new QPushButton(BrushText(kOk), this);
  m_pOk->setDefault(true);
  grid->addWidget(m_pOk, 1, 3);
  // The frame shrunk by 2 on each side; its place in the dialog only moves
  // the drawing, the mapping needs its size.
  m_rcArea = QRect(2, 2, kFrameW - 4, kFrameH - 4);
  m_sx = m_rcArea.width() / 255.0;
  m_sy = m_rcArea.height() / 255.0;
  // Needs the scales, the area height, the hardness field and the curve area, so it can't move
  // further up.
  MapToPixels(points);
  connect(m_pHardness, &QSpinBox::valueChanged, this, [this](int) { OnHardnessChanged(); });
  connect(m_pRestore, &QPushButton::clicked, this, [this] { OnRestore(); });
  connect(m_pOk, &QPushButton::clicked, this, [this] { accept(); });
  m_bInit = true;
}

void CShapeDlg::SetHardnessField(int v)
{
  // Without the block, setValue would run OnHardnessChanged, which recomputes x0 from the rounded
  // percentage: a drag to x = 100 shows 39, and 39 would move the point back to 99.
  const QSignalBlocker block(m_pHardness);
  m_pHardness->setValue(v);
  m_nHardness = m_pHardness->value();
}

void CShapeDlg::MapToPixels(const POINT* units)
{
  const int h = AreaHeight();
  // Units count y upwards and pixels downwards, hence the flip: at a height of 255, unit y 194
  // becomes pixel 61.
  for (int k = 0; k < 4; ++k)
    m_pts[k] = {Round(static_cast<double>(units[k].x) * m_sx), h - Round(static_cast<double>(units[k].y) * m_sy)};
  // Multiplies first, then cuts off the fraction: x = 127 gives 49.
  SetHardnessField(static_cast<int>(units[0].x) * 100 / 255);
  m_pArea->update();
}

bool CShapeDlg::TakePoints(POINT* units)
{
  if (!m_pHardness->hasAcceptableInput())
  {
    AfxMessageBox(IntegerRangeText(0, 100));
    m_pHardness->setFocus();
    return false;
  }
  m_nHardness = m_pHardness->value();
  if (m_pts[0].x < 0)
    m_pts[0].x = 0;
  const int h = AreaHeight();
  for (int k = 0; k < 4; ++k)
    units[k] = {Round(static_cast<double>(m_pts[k].x) / m_sx), Round(static_cast<double>(h - m_pts[k].y) / m_sy)};
  return true;
}

void CShapeDlg::accept()
{
  // A refused field returns before m_result is written, and the dialog stays open.
  if (TakePoints(m_result))
    QDialog::accept();
}

int CShapeDlg::ArmAt(QPoint frame)
{
  // The comparison is strict, so 9 pixels away hits and 10 does not. Where handles overlap, the
  // lowest index wins.
  for (int k = 0; k < 3; ++k)
    if (std::abs(frame.x() - static_cast<int>(m_pts[k].x)) < kGrab && std::abs(frame.y() - static_cast<int>(m_pts[k].y)) < kGrab)
    {
      m_nDrag = k;
      m_bArmed = true;
      return k;
    }
  // m_nDrag keeps its old index on a miss, so m_bArmed is what tells whether a drag may run.
  m_bArmed = false;
  return -1;
}

void CShapeDlg::DragTo(QPoint frame)
{
  if (!m_bArmed || m_nDrag < 0 || m_nDrag > 2)
    return;
  int x = std::max(0, frame.x());
  for (int k = 0; k < m_nDrag; ++k)
    x = std::max(x, static_cast<int>(m_pts[k].x));
  // Point 3 has no handle but still limits the others. With the Restore curve, dragging point 1 to
  // x = 200 stops at point 2's 130.
  for (int k = m_nDrag + 1; k < 4; ++k)
    x = std::min(x, static_cast<int>(m_pts[k].x));
  m_pts[m_nDrag].x = x;
  if (m_nDrag > 0)
    m_pts[m_nDrag].y = frame.y();
  else
    SetHardnessField(Round(x / m_sx * 100.0 / 255.0));
  m_pArea->update();
}

void CShapeDlg::OnHardnessChanged()
{
  if (!m_bInit)
    return;
  m_nHardness = std::max(0, m_pHardness->value());
  // At scale 1 a hardness of 40 puts x0 at 102. On the Restore curve, point 1 then moves from 70
  // to 102, while point 2 stays at 130; their heights don't change.
  const int x0 = Round(m_nHardness * m_sx * 2.55);
  m_pts[0].x = x0;
  for (int k = 1; k <= 2; ++k)
    m_pts[k].x = std::max(static_cast<int>(m_pts[k].x), x0);
  m_pArea->update();
}

void CShapeDlg::OnRestore()
{
  MapToPixels(kRestore);
  update();
}

std::vector<POINT> CShapeDlg::CurvePixels() const
{
  POINT pts[4];
  // The trace gets a copy, so drawing can't alter the points being edited.
  std::copy(m_pts, m_pts + 4, pts);
  std::vector<POINT> out(kMaxTraced + 1);
  const int n = TraceCurve(4, pts, kMaxTraced, out.data());
  if (n < 0)
    return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

bool RunShapeDialog(POINT* points)
{
  CShapeDlg dlg(points, QApplication::activeWindow());
  // Any other way out leaves the caller's points untouched.
  if (dlg.exec() != QDialog::Accepted)
    return false;
  std::copy(dlg.m_result, dlg.m_result + 4, points);
  return true;
}
