/*
 * Shows the monochrome tool's list of chosen colours and lets the user drop one by dragging its
 * cell onto the bin. The strip only forwards mouse events; the page keeps the drag in m_nPressed,
 * which BeginDrag sets and EndDrag returns to -1. The list itself is changed through the tool, and
 * ShowState redraws the page from it, also when the tool calls m_onChanged.
 */
#include "adjust/gui/MonochromePage.h"

#include "adjust/gui/ImageComputeDlg.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>

namespace
{
namespace t
{
constexpr ADJUSTTEXT kTitle{"Monochrome", "单色图像", "單色影像"};
constexpr ADJUSTTEXT kColor{"Color ", "颜色 ", "顏色 "};
constexpr ADJUSTTEXT kExit{"Exit", "退出", "退出"};
} // namespace t
} // namespace

// The chosen colours, each a cell in the palette colour of the active layer
// with a black outline.
class CMonoColorStrip : public QWidget
{
public:
  CMonoColorStrip(CCmdMonoChromeProperty& page, QWidget* parent) : QWidget(parent), m_page(page)
  {
    setMinimumSize(180, 20);
  }
  // Painting and BeginDrag both use this width, so a press hits the cell that is drawn there. It
  // is 0 for an empty list, and also when there are more colours than pixels.
  int CellWidth() const
  {
    const int n = static_cast<int>(m_page.Tool().m_aColors.size());
    return n ? width() / n : 0;
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The list holds palette indices, so without an active layer that has a palette there are no
    // colours to show and only the frame is drawn.
    CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
    const std::vector<int>& colors = m_page.Tool().m_aColors;
    if (!layer || !layer->m_pPalette || colors.empty())
      return;
    const int cw = CellWidth();
    for (std::size_t i = 0; i < colors.size(); ++i)
    {
      // The mask keeps the index within 0 to 255; an entry of 300 would show colour 44.
      const RGBQUAD& q = layer->m_pPalette[colors[i] & 0xFF];
      p.setBrush(QColor(q.rgbRed, q.rgbGreen, q.rgbBlue));
      p.drawRect(static_cast<int>(i) * cw, 0, cw, height() - 1);
    }
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    // The cell is found from x in strip pixels, but the drag frame and the bin are placed on the
    // page, so the point is converted to page coordinates.
    if (e->button() == Qt::LeftButton)
      m_page.BeginDrag(static_cast<int>(e->position().x()), mapTo(&m_page, e->position().toPoint()));
  }
  // Qt keeps sending the mouse to the widget that was pressed, so moves and the release arrive
  // here even when the pointer is over the bin.
  void mouseMoveEvent(QMouseEvent* e) override
  {
    if (e->buttons() & Qt::LeftButton)
      m_page.MoveDrag(mapTo(&m_page, e->position().toPoint()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton)
      m_page.EndDrag(mapTo(&m_page, e->position().toPoint()));
  }

private:
  CCmdMonoChromeProperty& m_page;
};

CCmdMonoChromeProperty::CCmdMonoChromeProperty(CMonochromeTool& tool) : CAdjustDialog(tool, t::kTitle)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(AdjustText(t::kColor), this), 0, 0);
  m_pStrip = new CMonoColorStrip(*this, this);
  grid->addWidget(m_pStrip, 0, 1);
  m_pCount = new QLabel(this);
  m_pCount->setMinimumWidth(30);
  grid->addWidget(m_pCount, 0, 2);
  m_pBin = new QLabel(this);
  m_pBin->setPixmap(WasteBinPixmap());
  m_pBin->setFixedSize(32, 32);
  grid->addWidget(m_pBin, 0, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pOK = new QPushButton(AdjustText(adjusttext::kOk), this);
  m_pExit = new QPushButton(AdjustText(t::kExit), this);
  m_pExit->setAutoDefault(false);
  buttons->addWidget(m_pOK);
  buttons->addWidget(m_pExit);
  grid->addLayout(buttons, 1, 0, 1, 4);
  m_pDragFrame = new QRubberBand(QRubberBand::Rectangle, this);
  m_pDragFrame->hide();

  // OK runs the tool's Space, as the view's key would.
  connect(m_pOK, &QPushButton::clicked, this, [] {
    if (g_paintContext.m_pTool)
      g_paintContext.m_pTool->OnKeyDown(32, 0, 0);
  });
  connect(m_pExit, &QPushButton::clicked, this, [this] {
    hide();
    PostClearTools();
  });
  Tool().m_onChanged = [this] { ShowState(); };
  ShowState();
}

CCmdMonoChromeProperty::~CCmdMonoChromeProperty()
{
  // The callback captures this page and must be removed while the tool still exists.
  Tool().m_onChanged = nullptr;
}

void CCmdMonoChromeProperty::ShowState()
{
  const int n = static_cast<int>(Tool().m_aColors.size());
  m_pCount->setText(QString::number(n));
  // OK needs both a colour in the list and an active layer, and its state is worked out anew
  // whenever ShowState runs.
  m_pOK->setEnabled(n > 0 && g_paintContext.GetActiveImage(nullptr) != nullptr);
  m_pStrip->update();
}

QRect CCmdMonoChromeProperty::BinRect() const
{
  return m_pBin->geometry();
}

// Presses in the remainder right of the last cell are refused: 7 colours on 180 pixels give cells
// of 25 covering 0 to 174, so x = 176 returns FALSE and m_nPressed stays as it was. The 10 x 10
// frame is centred on the pointer.
BOOL CCmdMonoChromeProperty::BeginDrag(int x, QPoint at)
{
  const int n = static_cast<int>(Tool().m_aColors.size());
  const int cw = static_cast<CMonoColorStrip*>(m_pStrip)->CellWidth();
  if (n == 0 || cw <= 0 || x < 0 || x >= n * cw)
    return FALSE;
  m_nPressed = x / cw;
  m_pDragFrame->setGeometry(at.x() - 5, at.y() - 5, 10, 10);
  m_pDragFrame->show();
  return TRUE;
}

void CCmdMonoChromeProperty::MoveDrag(QPoint at)
{
  if (m_nPressed >= 0)
    m_pDragFrame->setGeometry(at.x() - 5, at.y() - 5, 10, 10);
}

// Does nothing unless BeginDrag accepted the press. A release away from the bin only ends the drag
// and leaves the list alone. The index is used before it is reset, and the reset happens on both
// paths so that later moves do not shift the frame.
void CCmdMonoChromeProperty::EndDrag(QPoint at)
{
  if (m_nPressed < 0)
    return;
  m_pDragFrame->hide();
  if (BinRect().contains(at))
    Tool().RemoveColor(m_nPressed);
  m_nPressed = -1;
  ShowState();
}

void CCmdMonoChromeProperty::keyPressEvent(QKeyEvent* e)
{
  if (e->key() == Qt::Key_Escape)
  {
    PostClearTools();
    return;
  }
  CAdjustDialog::keyPressEvent(e);
}

void CCmdMonoChromeProperty::closeEvent(QCloseEvent* e)
{
  PostClearTools();
  e->accept();
}
