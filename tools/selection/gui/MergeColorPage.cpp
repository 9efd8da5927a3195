// The select-and-merge-colour tool's page.
#include "tools/selection/gui/MergeColorPage.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "tools/selection/gui/SelectionPageText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace
{
// Each entry gives its text in English, simplified Chinese and traditional Chinese, in that order.
const PAGETEXT kCaption = {"Select and Merge Color", "选择并合并颜色", "選擇並合併顏色"};
const PAGETEXT kTargetColor = {"Target Color", "目标颜色", "目標顏色"};
const PAGETEXT kWorkColor = {"Work Color", "工作颜色", "工作顏色"};
const PAGETEXT kPreview = {"Preview", "预览", "預覽"};
const PAGETEXT kOk = {"Ok", "确定", "確定"};
const PAGETEXT kCancel = {"Cancel", "取消", "取消"};
const PAGETEXT kReset = {"Reset", "重置", "重置"};

// A sunken box filled with the colour its function gives (invalid: empty).
class CSwatch : public QWidget
{
public:
  // The colour is asked for again at each paint and not stored, so update() is enough to show a
  // change in the tool.
  CSwatch(std::function<QColor()> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour))
  {
    setMinimumSize(36, 18);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QColor c = m_colour();
    if (c.isValid())
      p.fillRect(rect().adjusted(1, 1, -1, -1), c);
    p.setPen(palette().dark().color());
    // A one-pixel pen draws one pixel past the rectangle's width and height, so the frame is
    // shrunk to stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

private:
  std::function<QColor()> m_colour;
};

// A COLORREF keeps red in its lowest byte: 0x000080FF gives red 255, green 128, blue 0.
QColor FromColorRef(COLORREF c)
{
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The palette colour of index on the active layer; grey without one.
QColor PaletteColour(int index)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  // The range check comes before the palette is indexed, so a target index such as -1 paints grey
  // instead of reading outside the table.
  if (!layer || !layer->m_pPalette || index < 0 || index > 255)
    return QColor(128, 128, 128);
  const RGBQUAD& q = layer->m_pPalette[index];
  return QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void RepaintActiveView()
{
  CPaintHost& host = PaintHost();
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, TRUE);
}
} // namespace

// --- The grid -------------------------------------------------------------------------

CMergeColorGrid::CMergeColorGrid(CSelectMergeColorTool& tool, QWidget* parent) : QWidget(parent), m_tool(tool)
{
  // Room for the whole set: 16 columns by 10 rows of cells.
  setFixedSize(16 * kPitch + 1, 10 * kPitch + 1);
}

// The grid is 161 by 101 pixels, so there are 16 columns and 10 rows, and the point (37, 25) gives
// 16 * 2 + 3 = 35. Negative points are refused first because -5 / 10 is 0 and would count as the
// first column. The result can lie past the end of the set, so callers compare it with GetCount().
int CMergeColorGrid::PositionAt(QPoint p) const
{
  if (p.x() < 0 || p.y() < 0 || p.x() >= Columns() * kPitch || p.y() >= Rows() * kPitch)
    return -1;
  return Columns() * (p.y() / kPitch) + p.x() / kPitch;
}

void CMergeColorGrid::ToggleInRect(QRect rect)
{
  // Keeps the divisions below from dividing by zero when the widget is narrower than one cell.
  const int columns = std::max(Columns(), 1);
  for (int k = 0; k < m_tool.m_set.GetCount(); ++k)
  {
    // Squares are one pixel larger than the pitch, so neighbours share a line: entry 0 covers x 0
    // to 10 and entry 1 covers 10 to 20. A rectangle touching x 10 in the first row meets both.
    // Keep this formula equal to the one in paintEvent, or clicks and picture drift apart.
    const QRect cell((k % columns) * kPitch, (k / columns) * kPitch, kCell, kCell);
    if (cell.intersects(rect))
      m_tool.m_set.ToggleAt(k);
  }
}

void CMergeColorGrid::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const int columns = std::max(Columns(), 1);
  // Entries past the visible cells, 160 at the fixed size, are not painted.
  const int capacity = columns * Rows();
  const CMergeColorSet& set = m_tool.m_set;
  for (int k = 0; k < set.GetCount() && k < capacity; ++k)
  {
    const QRect cell((k % columns) * kPitch, (k / columns) * kPitch, kCell, kCell);
    p.fillRect(cell, PaletteColour(set.GetAt(k)));
    // GetState takes the colour index, while GetAt, ToggleAt and RemoveColorAt take the list
    // position.
    if (set.GetState(set.GetAt(k)) == MERGE_OFF)
    {
      // In cell pixels the two frames run from 1 to 9 and from 2 to 8. They form a white ring two
      // pixels thick and leave the line shared with the neighbours alone.
      p.setPen(Qt::white);
      p.drawRect(cell.adjusted(1, 1, -2, -2));
      p.drawRect(cell.adjusted(2, 2, -3, -3));
    }
  }
  // Drawn after the cells so that the selection frame lies on top of them.
  if (m_bDragging)
  {
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawRect(QRect(m_ptDown, m_ptLast).normalized());
  }
  p.setPen(palette().dark().color());
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CMergeColorGrid::mousePressEvent(QMouseEvent* event)
{
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
  {
    m_bDragging = true;
    // Both corners start at the press, so a release without a move acts as a click on that spot.
    m_ptDown = m_ptLast = at;
    update();
  }
  else if (event->button() == Qt::RightButton)
  {
    // PositionAt also answers for empty cells, hence the second check against the count.
    const int position = PositionAt(at);
    if (position >= 0 && position < m_tool.m_set.GetCount())
    {
      m_tool.m_set.RemoveColorAt(position);
      Changed();
    }
  }
}

void CMergeColorGrid::mouseMoveEvent(QMouseEvent* event)
{
  if (!m_bDragging)
    return;
  m_ptLast = event->position().toPoint();
  update();
}

void CMergeColorGrid::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton || !m_bDragging)
    return;
  // Cleared before the repaint that Changed() asks for, so the dashed frame disappears with the
  // toggle.
  m_bDragging = false;
  m_ptLast = event->position().toPoint();
  // Right and bottom count with the rectangle.
  ToggleInRect(QRect(m_ptDown, m_ptLast).normalized().adjusted(0, 0, 1, 1));
  Changed();
}

// Called after an edit of the set; the active view is repainted along with the grid.
void CMergeColorGrid::Changed()
{
  update();
  RepaintActiveView();
}

// --- The page -------------------------------------------------------------------------

CCmdSelectMergeColorProperty::CCmdSelectMergeColorProperty(CSelectMergeColorTool& tool)
    : CPropertyPage(IDD, PageText(kCaption).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(PageText(kTargetColor), this), 0, 0);
  m_pTargetSwatch = new CSwatch([this] { return PaletteColour(m_tool.m_nTargetIndex); }, this);
  grid->addWidget(m_pTargetSwatch, 0, 1);
  m_pTargetIndex = new QLabel(this);
  m_pTargetIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_pTargetIndex->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pTargetIndex->setMinimumWidth(DialogRect(0, 0, 24, 10).width());
  grid->addWidget(m_pTargetIndex, 0, 2);
  grid->addWidget(new QLabel(PageText(kWorkColor), this), 1, 0);
  m_pWorkSwatch = new CSwatch([this] { return FromColorRef(m_tool.m_crWork); }, this);
  grid->addWidget(m_pWorkSwatch, 1, 1);

  m_pGrid = new CMergeColorGrid(tool, this);
  grid->addWidget(m_pGrid, 2, 0, 1, 4);

  m_pPreview = new QCheckBox(PageText(kPreview), this);
  // Set before the toggled signal is connected, so building the page does not write the flag back
  // or repaint the view.
  m_pPreview->setChecked(m_tool.m_bPreview);
  grid->addWidget(m_pPreview, 3, 0);
  m_pOk = new QPushButton(PageText(kOk), this);
  m_pCancel = new QPushButton(PageText(kCancel), this);
  m_pReset = new QPushButton(PageText(kReset), this);
  // The button stays connected but is given no cell in the layout.
  m_pReset->hide();
  grid->addWidget(m_pOk, 3, 1);
  grid->addWidget(m_pCancel, 3, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(4, 1);

  QObject::connect(m_pPreview, &QCheckBox::toggled, this, [this](bool on) {
    m_tool.m_bPreview = on;
    RepaintActiveView();
  });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { m_tool.OnPageOk(); });
  QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { m_tool.OnPageCancel(); });
  QObject::connect(m_pReset, &QPushButton::clicked, this, [this] {
    m_tool.m_set.Reset();
    RefreshPage(FALSE);
  });
  // Comes last because it uses the label, the grid and both swatches without checking them for
  // null.
  RefreshPage(TRUE);
}

// Pulls the page's state from the tool; the erase argument is ignored. An index outside 0 to 255
// leaves the number blank, matching the grey that PaletteColour gives its swatch. The Preview box
// is not read again here.
void CCmdSelectMergeColorProperty::RefreshPage(BOOL)
{
  m_pTargetIndex->setText(m_tool.m_nTargetIndex >= 0 && m_tool.m_nTargetIndex <= 255
                              ? QString::number(m_tool.m_nTargetIndex)
                              : QString());
  update();
  m_pGrid->update();
  m_pTargetSwatch->update();
  m_pWorkSwatch->update();
}

void CCmdSelectMergeColorProperty::keyPressEvent(QKeyEvent* event)
{
  if (event->key() != Qt::Key_Escape)
  {
    CPropertyPage::keyPressEvent(event);
    return;
  }
  // Esc calls OnSheetCancel, whereas the Cancel button calls OnPageCancel. The key is not handed
  // to the base class, so it ends here.
  m_tool.OnSheetCancel();
}
