/*
 * Keeps one 256-entry lookup table in step with an editable curve and lets the user try it out.
 * RebuildTable pulls the points from the editor into m_curve and builds the table from them; it
 * runs at opening, on each repaint of the dialog, on Reset and on OK. The readouts and the test
 * area read that same table, the latter through a pointer handed over once, so new values reach
 * the next drawn segment without a notification. Application state is written in OnOK, after a
 * last rebuild.
 */
#include "tools/brushes/gui/PressurePenAdjustDlg.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"
#include "tools/brushes/gui/BrushText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace
{
const BRUSHTEXT kTitle = {"Pressure Pen Adjust", "压感笔调整", "壓感筆調整"};
const BRUSHTEXT kCurveAdjust = {"Curve Adjust", "曲线调整", "曲線調整"};
const BRUSHTEXT kInput = {"Input:", "输入:", "輸入:"};
const BRUSHTEXT kOutput = {"Output:", "输出:", "輸出:"};
const BRUSHTEXT kTestArea = {"Test Area", "测试区", "測試區"};
const BRUSHTEXT kOk = {"Ok", "确定", "確定"};
const BRUSHTEXT kCancel = {"Cancel", "取消", "取消"};
const BRUSHTEXT kReset = {"Reset", "重置", "重置"};
const BRUSHTEXT kClear = {"Clear", "清除", "清除"};
constexpr int kCurveSide = 200;
} // namespace

// --- Test area ---------------------------------------------------------------------------

CPressureTestArea::CPressureTestArea(const int* table, QWidget* parent) : QWidget(parent), m_pTable(table)
{
  setMinimumSize(256, 80);
}

void CPressureTestArea::Clear()
{
  m_image.fill(Qt::white);
  update();
}

int CPressureTestArea::PenWidthAt(int x) const
{
  // A drag can leave the widget with the button held, so x may be negative or above 255; the clamp
  // keeps the index inside the table.
  const int i = std::clamp(x, 0, 255);
  // Scales the table's 0..255 to the pen width, rounding to nearest: with a pen width of 10, an
  // entry of 128 gives 5 and an entry of 12 gives 0.
  return static_cast<int>(0.5 + m_pTable[i] * AppState().m_nPenWidth / 255.0);
}

void CPressureTestArea::resizeEvent(QResizeEvent*)
{
  QImage next(size(), QImage::Format_RGB32);
  next.fill(Qt::white);
  // The first resize finds no picture yet. Later ones keep the old drawing at the top left, and
  // shrinking cuts off what no longer fits.
  if (!m_image.isNull())
  {
    QPainter p(&next);
    p.drawImage(0, 0, m_image);
  }
  m_image = next;
}

void CPressureTestArea::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.drawImage(0, 0, m_image);
  p.setPen(Qt::gray);
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the -1
  // the right and bottom edges would fall outside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CPressureTestArea::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  m_bDrawing = true;
  m_last = e->position().toPoint();
}

void CPressureTestArea::mouseMoveEvent(QMouseEvent* e)
{
  if (!m_bDrawing)
    return;
  const QPoint at = e->position().toPoint();
  const int width = PenWidthAt(at.x());
  // Width 0 has to be skipped, because Qt draws a pen of width 0 as a one-pixel line.
  if (width > 0)
  {
    QPainter p(&m_image);
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m_last, at);
  }
  // Moves on even when nothing was drawn, so a stroke that becomes visible again starts here and
  // does not bridge the gap.
  m_last = at;
  update();
}

void CPressureTestArea::mouseReleaseEvent(QMouseEvent*)
{
  m_bDrawing = false;
}

// --- Dialog ---------------------------------------------------------------------------------

CPressurePenAdjustDlg::CPressurePenAdjustDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(BrushText(kTitle));
  m_curve.LoadControlPoints();
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(BrushText(kCurveAdjust), this), 0, 0, 1, 4);
  // The editor's direct parent is the dialog: it reports the mouse to it.
  m_pCurve = new CCurveCtrl(TraceCurve, this);
  m_pCurve->setFixedSize(kCurveSide, kCurveSide);
  m_pCurve->SetPoints(m_curve.Points().data(), static_cast<int>(m_curve.Points().size()));
  grid->addWidget(m_pCurve, 1, 0, 1, 4, Qt::AlignHCenter);
  grid->addWidget(new QLabel(BrushText(kInput), this), 2, 0);
  m_pInput = new QLabel(QStringLiteral("0"), this);
  grid->addWidget(m_pInput, 2, 1);
  grid->addWidget(new QLabel(BrushText(kOutput), this), 2, 2);
  m_pOutput = new QLabel(QStringLiteral("0"), this);
  grid->addWidget(m_pOutput, 2, 3);
  grid->addWidget(new QLabel(BrushText(kTestArea), this), 3, 0, 1, 4);
  // The area keeps this pointer for its whole life, so the table must stay at the same address
  // when it is rebuilt.
  m_pTest = new CPressureTestArea(m_curve.Table(), this);
  grid->addWidget(m_pTest, 4, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  m_pOk = new QPushButton(BrushText(kOk), this);
  m_pCancel = new QPushButton(BrushText(kCancel), this);
  m_pReset = new QPushButton(BrushText(kReset), this);
  m_pClear = new QPushButton(BrushText(kClear), this);
  for (QPushButton* b : {m_pOk, m_pCancel, m_pReset, m_pClear})
    buttons->addWidget(b);
  grid->addLayout(buttons, 5, 0, 1, 4);
  m_pOk->setDefault(true);
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(m_pClear, &QPushButton::clicked, this, [this] { m_pTest->Clear(); });
  RebuildTable();
}

void CPressurePenAdjustDlg::RebuildTable()
{
  POINT points[kCurveMaxPoints] = {};
  int n = kCurveMaxPoints;
  // On failure the previous curve and table stay in use.
  if (m_pCurve->GetPoints(points, &n) < 0)
    return;
  m_curve.SetPoints(points, n);
  m_curve.BuildPressureTable();
}

void CPressurePenAdjustDlg::paintEvent(QPaintEvent* e)
{
  // The editor repaints its owner while a point is dragged.
  RebuildTable();
  QDialog::paintEvent(e);
}

void CPressurePenAdjustDlg::OnCurveMouse(int x, int)
{
  const int w = std::max(1, m_pCurve->width());
  // Maps the editor's width to 0..255: in an editor 200 wide, x = 100 gives 128.
  int input = static_cast<int>(x * 255.0 / w + 0.5);
  if (input < 0 || input > 255)
    input = 255;
  m_pInput->setText(QString::number(input));
  m_pOutput->setText(QString::number(m_curve.Table()[input]));
}

void CPressurePenAdjustDlg::OnReset()
{
  // The editor must receive the reset points before RebuildTable runs; otherwise RebuildTable
  // would read the old points back and undo the reset.
  m_curve.ResetCurve();
  m_pCurve->SetPoints(m_curve.Points().data(), static_cast<int>(m_curve.Points().size()));
  m_pCurve->OnPaint();
  RebuildTable();
  update();
}

void CPressurePenAdjustDlg::OnOK()
{
  RebuildTable();
  m_curve.SaveControlPoints();
  int* table = AppState().m_aPressureCurve;
  std::copy(m_curve.Table(), m_curve.Table() + 256, table);
  accept();
}

void RunPressurePenAdjust(QWidget* parent)
{
  CPressurePenAdjustDlg dlg(parent);
  // The result is not needed: OnOK has already stored everything by the time exec returns.
  dlg.exec();
}
