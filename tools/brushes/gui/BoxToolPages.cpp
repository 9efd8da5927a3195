/*
 * Builds the property pages of the eraser, the clone pen and the layer smudge, plus the colour
 * strip from which swatches are dragged to a bin. Control signals write straight into the tool,
 * and RefreshControls copies the tool's state back with signals blocked, so the two directions do
 * not feed each other. Changes to the brush shape go through ChangeWithFeedback, which takes the
 * tool's feedback off the screen around them. The strip does not alter the colour list itself: it
 * reports the dropped swatch's index to a callback supplied by the page.
 */
#include "tools/brushes/gui/BoxToolPages.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/SmudgeLayerTool.h"
#include "tools/brushes/gui/BrushText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRubberBand>
#include <QSpinBox>

namespace
{
const BRUSHTEXT kEraserCaption = {"Eraser", "橡皮擦", "橡皮擦"};
const BRUSHTEXT kCopyCaption = {"Copy Pen", "仿制笔", "仿製筆"};
const BRUSHTEXT kSmudgeLayerCaption = {"Layer Smudge", "图层涂抹", "圖層塗抹"};
const BRUSHTEXT kOriginal = {"Original Colors", "原颜色", "原顏色"};
const BRUSHTEXT kNewColor = {"New Color", "新颜色", "新顏色"};
const BRUSHTEXT kSelectColor = {"Select Color", "选择颜色", "選擇顏色"};
const BRUSHTEXT kEllipse = {"Ellipse", "椭圆", "橢圓"};
const BRUSHTEXT kMulti = {"Multi-Color", "多色", "多色"};
const BRUSHTEXT kGet = {"Get", "取样", "取樣"};
const BRUSHTEXT kSoft = {"Soft", "柔和", "柔和"};
const BRUSHTEXT kOpacity = {"Opacity", "不透明度", "不透明度"};
const BRUSHTEXT kDistributive = {"Distributive", "分布", "分佈"};
const BRUSHTEXT kBin = {"Drag a colour here to remove it", "将颜色拖到此处删除", "將顏色拖到此處刪除"};
// The position in this table is the value stored in m_nType and in the profile, so reordering the
// entries would change the meaning of saved settings. The same holds for kDirections.
const BRUSHTEXT kTypes[5] = {{"Copy (Color)", "复制 (彩色)", "複製 (彩色)"},
                             {"Copy (Gray)", "复制 (灰度)", "複製 (灰階)"},
                             {"Darken", "变暗", "變暗"},
                             {"Lighten", "变亮", "變亮"},
                             {"Move", "移动", "移動"}};
const BRUSHTEXT kDirections[2] = {{"From", "从", "從"}, {"To", "到", "到"}};
const BRUSHTEXT kType = {"Type", "类型", "類型"};
const BRUSHTEXT kDirection = {"Direction", "方向", "方向"};
const BRUSHTEXT kLayer = {"Layer", "图层", "圖層"};
constexpr int IDS_COLOR = 7, IDS_TEMPLATE = 8, IDS_COLOR_COUNT = 9;
constexpr int kStripH = 22;

// A COLORREF keeps red in its lowest byte, so the channels are taken out one by one; 0x000000FF
// comes out as pure red.
QColor ColorOf(COLORREF cr)
{
  return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

QString Text(int id)
{
  return QString::fromStdString(LoadString(id));
}

// The bin the swatches are dragged to (bitmap 155).
QLabel* MakeBin(QWidget* parent)
{
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(6, 7, 12, 15);
  p.drawLine(3, 5, 20, 5);
  p.drawRect(9, 2, 6, 3);
  for (int x : {9, 12, 15})
    p.drawLine(x, 10, x, 19);
  // The painter has to finish before the pixmap it draws on is handed to the label.
  p.end();
  auto* bin = new QLabel(parent);
  bin->setPixmap(pixmap);
  bin->setFixedSize(28, 28);
  bin->setAlignment(Qt::AlignCenter);
  bin->setToolTip(BrushText(kBin));
  return bin;
}

QCheckBox* MakeCheck(const BRUSHTEXT& text, QWidget* parent)
{
  return new QCheckBox(BrushText(text), parent);
}

QSpinBox* MakeOpacity(QWidget* parent)
{
  auto* spin = new QSpinBox(parent);
  spin->setRange(0, 100);
  return spin;
}
} // namespace

void ChangeWithFeedback(CBrushTool& tool, const std::function<void()>& change)
{
  // Feedback is switched off while the tool still has its old shape and back on once the new one
  // is set. Changing the shape in between, with feedback showing, would leave the old outline to
  // be removed using the new shape.
  tool.ShowFeedback(false);
  change();
  tool.ShowFeedback(true);
}

// --- The colour strip ------------------------------------------------------------------

CBoxColorStrip::CBoxColorStrip(const std::vector<BOXCOLOR>& list, std::function<void(int)> remove, bool eraserStyle,
                               QWidget* parent)
    : QWidget(parent), m_list(list), m_remove(std::move(remove)), m_bEraser(eraserStyle)
{
  setMinimumSize(120, kStripH);
  setFixedHeight(kStripH);
  // The drag frame is a child of the strip's parent, not of the strip, because a child is clipped
  // to its parent and the frame must be able to travel to the bin beside the strip. Its
  // coordinates are therefore the parent's.
  m_pDrag = new QRubberBand(QRubberBand::Rectangle, parent);
  m_pDrag->hide();
}

// The eraser's strip blends in with the window colour, except that a white window gets the grey of
// the other strips.
QColor CBoxColorStrip::Background() const
{
  if (!m_bEraser)
    return QColor(192, 192, 192);
  const QColor c = palette().color(QPalette::Window);
  return c == QColor(Qt::white) ? QColor(192, 192, 192) : c;
}

int CBoxColorStrip::CellAt(int x) const
{
  const int n = static_cast<int>(m_list.size());
  // An empty list returns here, before the division by n below.
  if (n == 0 || x < 0 || x >= width())
    return -1;
  // Integer division leaves spare pixels at the right, and these count as the last swatch. With
  // width 120 and 7 swatches a cell is 17 wide; x = 119 gives 119 / 17 = 7, which is limited to
  // index 6. With more swatches than pixels the cell is 0 wide and nothing can be picked.
  const int cell = width() / n;
  return cell > 0 ? std::min(n - 1, x / cell) : -1;
}

void CBoxColorStrip::paintEvent(QPaintEvent*)
{
  // Drawn off screen and shown in one piece.
  QPixmap picture(size());
  picture.fill(Background());
  QPainter p(&picture);
  p.setPen(QPen(Qt::black, 1));
  const int n = static_cast<int>(m_list.size());
  if (n == 0)
  {
    // An empty eraser strip still gets a frame, whereas an empty strip of the other style shows
    // just its background.
    if (m_bEraser)
    {
      p.setBrush(Qt::NoBrush);
      p.drawRect(0, 0, width() - 1, height() - 1);
    }
  }
  else
  {
    const int cell = width() / n;
    for (int i = 0; i < n; ++i)
    {
      p.setBrush(ColorOf(m_list[static_cast<size_t>(i)].m_cr));
      // With a one pixel pen drawRect covers one pixel more than the given width, so cell - 1
      // fills the cell exactly: a cell of 17 starting at 17 covers pixels 17 to 33. This matches
      // the division in CellAt, so a click finds the swatch drawn under it.
      p.drawRect(i * cell, 0, cell - 1, height() - 1);
    }
  }
  p.end();
  QPainter(this).drawPixmap(0, 0, picture);
}

void CBoxColorStrip::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  // The index is fixed at the press and is what a later drop removes, wherever the pointer goes in
  // between. -1 means no drag is running.
  m_nPicked = CellAt(e->position().toPoint().x());
  if (m_nPicked < 0)
    return;
  // Ten pixels square and centred on the pointer, converted to the parent's coordinates because
  // the frame lives there.
  const QPoint at = mapToParent(e->position().toPoint());
  m_pDrag->setGeometry(at.x() - 5, at.y() - 5, 10, 10);
  m_pDrag->show();
}

void CBoxColorStrip::mouseMoveEvent(QMouseEvent* e)
{
  // A move event has no single triggering button, so the held buttons are tested. Qt keeps sending
  // moves to the strip while the button is down, even when the pointer has left it.
  if (m_nPicked < 0 || !(e->buttons() & Qt::LeftButton))
    return;
  const QPoint at = mapToParent(e->position().toPoint());
  m_pDrag->move(at.x() - 5, at.y() - 5);
}

void CBoxColorStrip::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  m_pDrag->hide();
  // The pick is cleared before anything else can return or call out, so each left release ends the
  // drag, and the callback runs with the strip already idle.
  const int picked = m_nPicked;
  m_nPicked = -1;
  // A release over the bin without a picked swatch removes nothing.
  if (picked < 0 || !m_pBin)
    return;
  // The bin is a sibling widget with its own origin, so the point goes through screen coordinates
  // to be compared with it.
  const QPoint global = mapToGlobal(e->position().toPoint());
  // The target is larger than the bin to make dropping easier. The 28 x 28 label accepts x from -5
  // to 32 and y from -10 to 37 in its own coordinates.
  const QRect target = m_pBin->rect().adjusted(-5, -10, 5, 10);
  if (target.contains(m_pBin->mapFromGlobal(global)))
    m_remove(picked);
}

// --- Eraser ----------------------------------------------------------------------------

CCmdEraserProperty::CCmdEraserProperty(CEraserTool& tool)
    : CPropertyPage(IDD, BrushText(kEraserCaption).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  auto* original = new QGroupBox(BrushText(kOriginal), this);
  auto* og = new QGridLayout(original);
  // The eraser tool removes the colour itself, unlike on the clone pen's page, where the callback
  // edits the list and refreshes the page.
  m_pStrip = new CBoxColorStrip(tool.m_colors, [this](int i) { m_tool.RemoveColor(i); }, true, original);
  m_pBin = MakeBin(original);
  // Until the strip knows its bin, a release just ends the drag and removes nothing.
  m_pStrip->SetBin(m_pBin);
  m_pCount = new QLabel(original);
  og->addWidget(m_pStrip, 0, 0);
  og->addWidget(m_pBin, 0, 1);
  og->addWidget(m_pCount, 1, 0, 1, 2);
  grid->addWidget(original, 0, 0, 1, 2);

  auto* fresh = new QGroupBox(BrushText(kNewColor), this);
  auto* ng = new QGridLayout(fresh);
  m_pReplace = new QLabel(fresh);
  m_pReplace->setFixedSize(40, kStripH);
  m_pReplace->setFrameShape(QFrame::Box);
  // Without this the label would not paint the palette's window colour, which RefreshControls uses
  // to show the replacement colour.
  m_pReplace->setAutoFillBackground(true);
  m_pNewKind = new QComboBox(fresh);
  m_pNewKind->addItem(Text(IDS_COLOR));
  m_pNewKind->addItem(Text(IDS_TEMPLATE));
  // Disabled, so the user cannot move it off its first entry.
  m_pNewKind->setEnabled(false);
  ng->addWidget(m_pReplace, 0, 0);
  ng->addWidget(m_pNewKind, 0, 1);
  grid->addWidget(fresh, 1, 0, 1, 2);

  m_pEllipse = MakeCheck(kEllipse, this);
  m_pMulti = MakeCheck(kMulti, this);
  grid->addWidget(m_pEllipse, 2, 0);
  grid->addWidget(m_pMulti, 2, 1);
  grid->setRowStretch(3, 1);

  connect(m_pEllipse, &QCheckBox::toggled, this,
          [this](bool on) { ChangeWithFeedback(m_tool, [this, on] { m_tool.m_bEllipse = on; }); });
  connect(m_pMulti, &QCheckBox::toggled, this,
          [this](bool on) { ChangeWithFeedback(m_tool, [this, on] { m_tool.m_bMulti = on; }); });
  RefreshControls();
}

void CCmdEraserProperty::RefreshControls()
{
  // Without the blockers, setChecked would fire toggled and send the tool's own values back
  // through ChangeWithFeedback.
  const QSignalBlocker a(m_pEllipse), b(m_pMulti);
  m_pEllipse->setChecked(m_tool.m_bEllipse);
  m_pMulti->setChecked(m_tool.m_bMulti);
  // The loaded text carries the literal marker %0d, which is swapped for the number of colours; a
  // text "%0d colours" with three entries would read "3 colours".
  m_pCount->setText(Text(IDS_COLOR_COUNT).replace(QStringLiteral("%0d"), QString::number(m_tool.m_colors.size())));
  QPalette pal = m_pReplace->palette();
  pal.setColor(QPalette::Window, ColorOf(m_tool.m_replace.m_cr));
  m_pReplace->setPalette(pal);
  m_pStrip->update();
}

// --- Clone pen -------------------------------------------------------------------------

CCmdCopyPenProperty::CCmdCopyPenProperty(CCopyPenTool& tool)
    : CPropertyPage(IDD, BrushText(kCopyCaption).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  m_pGet = new QPushButton(BrushText(kGet), this);
  m_pGet->setCheckable(true);
  grid->addWidget(m_pGet, 0, 0);
  m_pDistributive = new QPushButton(BrushText(kDistributive), this);
  grid->addWidget(m_pDistributive, 0, 1);
  m_pSoft = MakeCheck(kSoft, this);
  m_pEllipse = MakeCheck(kEllipse, this);
  grid->addWidget(m_pSoft, 1, 0);
  grid->addWidget(m_pEllipse, 1, 1);
  m_pOpacityLabel = new QLabel(BrushText(kOpacity), this);
  m_pOpacity = MakeOpacity(this);
  grid->addWidget(m_pOpacityLabel, 2, 0);
  grid->addWidget(m_pOpacity, 2, 1);

  auto* colours = new QGroupBox(BrushText(kSelectColor), this);
  auto* cg = new QGridLayout(colours);
  m_pStrip = new CBoxColorStrip(
      tool.m_colors,
      [this](int i) {
        // The index comes from CellAt, so it was inside the list when the swatch was picked. The
        // refresh afterwards brings the count and the strip in line with the shortened list.
        m_tool.m_colors.erase(m_tool.m_colors.begin() + i);
        RefreshControls();
      },
      false, colours);
  m_pBin = MakeBin(colours);
  m_pStrip->SetBin(m_pBin);
  m_pCount = new QLabel(colours);
  cg->addWidget(m_pStrip, 0, 0);
  cg->addWidget(m_pBin, 0, 1);
  cg->addWidget(m_pCount, 1, 0, 1, 2);
  grid->addWidget(colours, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);

  connect(m_pGet, &QPushButton::clicked, this, [this] {
    // A click on a checkable button has already flipped its look by the time this runs. If the
    // tool is still getting, the refresh presses the button in again, so a second click does not
    // end the mode.
    if (m_tool.m_bGetting)
      RefreshControls();
    else
      m_tool.StartGetting();
  });
  connect(m_pDistributive, &QPushButton::clicked, this, [this] { m_tool.m_profile.EditShape(); });
  connect(m_pSoft, &QCheckBox::toggled, this, [this](bool on) { m_tool.m_bSoft = on; });
  connect(m_pEllipse, &QCheckBox::toggled, this,
          [this](bool on) { ChangeWithFeedback(m_tool, [this, on] { m_tool.m_bEllipse = on; }); });
  connect(m_pOpacity, &QSpinBox::valueChanged, this, [this](int v) { m_tool.m_nOpacity = v; });
  RefreshControls();
}

void CCmdCopyPenProperty::RefreshControls()
{
  const QSignalBlocker a(m_pGet), b(m_pSoft), c(m_pEllipse), d(m_pOpacity);
  m_pGet->setChecked(m_tool.m_bGetting);
  m_pSoft->setChecked(m_tool.m_bSoft);
  m_pEllipse->setChecked(m_tool.m_bEllipse);
  m_pOpacity->setValue(m_tool.m_nOpacity);
  // Whether blending is possible depends on the active image of the tool's view, so it is asked
  // again at each refresh. Opacity, softness and distribution are greyed out together when it is
  // not, but their values are kept.
  const bool blend = CCopyPenTool::BlendEnabled(g_paintContext.GetActiveImage(m_tool.m_pView));
  for (QWidget* w : std::initializer_list<QWidget*>{m_pOpacityLabel, m_pOpacity, m_pSoft, m_pDistributive})
    w->setEnabled(blend);
  m_pCount->setText(QString::number(m_tool.m_colors.size()));
  m_pStrip->update();
}

// --- Layer smudge ----------------------------------------------------------------------

CCmdSmudgrLayerProperty::CCmdSmudgrLayerProperty(CSmudgeLayerTool& tool)
    : CPropertyPage(IDD, BrushText(kSmudgeLayerCaption).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  // The box is returned through a pointer to the member, so that one helper can fill all three
  // combo members.
  auto addBox = [this, grid](int row, const BRUSHTEXT& label, QComboBox** box) {
    grid->addWidget(new QLabel(BrushText(label), this), row, 0);
    *box = new QComboBox(this);
    grid->addWidget(*box, row, 1);
  };
  addBox(0, kType, &m_pType);
  for (const BRUSHTEXT& t : kTypes)
    m_pType->addItem(BrushText(t));
  addBox(1, kDirection, &m_pDirection);
  for (const BRUSHTEXT& t : kDirections)
    m_pDirection->addItem(BrushText(t));
  addBox(2, kLayer, &m_pLayer);
  m_pEllipse = MakeCheck(kEllipse, this);
  m_pSoft = MakeCheck(kSoft, this);
  grid->addWidget(m_pEllipse, 3, 0);
  grid->addWidget(m_pSoft, 3, 1);
  m_pOpacityLabel = new QLabel(BrushText(kOpacity), this);
  m_pOpacity = MakeOpacity(this);
  grid->addWidget(m_pOpacityLabel, 4, 0);
  grid->addWidget(m_pOpacity, 4, 1);
  m_pDistributive = new QPushButton(BrushText(kDistributive), this);
  grid->addWidget(m_pDistributive, 5, 0, 1, 2);
  grid->setRowStretch(6, 1);

  // Every choice is stored at once.
  connect(m_pType, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_tool.m_nType = i;
    WriteProfileInt(SMUDGELAYER_SECTION, "TypeSel", i);
  });
  connect(m_pDirection, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_tool.m_nDirection = i;
    WriteProfileInt(SMUDGELAYER_SECTION, "Direction", i);
  });
  connect(m_pLayer, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_tool.m_nLayerItem = i;
    WriteProfileInt(SMUDGELAYER_SECTION, "Layers", i);
  });
  connect(m_pEllipse, &QCheckBox::toggled, this,
          [this](bool on) { ChangeWithFeedback(m_tool, [this, on] { m_tool.m_bEllipse = on; }); });
  // Ellipse, softness and opacity change only the tool here; unlike the three combo boxes, their
  // handlers write nothing to the profile.
  connect(m_pSoft, &QCheckBox::toggled, this, [this](bool on) { m_tool.m_bSoft = on; });
  connect(m_pOpacity, &QSpinBox::valueChanged, this, [this](int v) { m_tool.m_nOpacity = v; });
  connect(m_pDistributive, &QPushButton::clicked, this, [this] { m_tool.m_profile.EditShape(); });
  RefreshControls();
}

void CCmdSmudgrLayerProperty::RefreshControls()
{
  // The layer box is emptied and refilled below, which moves its index to -1 and then 0. Without
  // the blocker both would be stored as the user's choice, in the tool and in the profile.
  const QSignalBlocker a(m_pType), b(m_pDirection), c(m_pLayer), d(m_pEllipse), e(m_pSoft), f(m_pOpacity);
  m_pType->setCurrentIndex(m_tool.m_nType);
  m_pDirection->setCurrentIndex(m_tool.m_nDirection);
  m_pLayer->clear();
  // Item i stands for m_layers[i], so the combo index can serve directly as m_nLayerItem. The
  // first item shows the "current" text instead of its title.
  for (size_t i = 0; i < m_tool.m_layers.size(); ++i)
    m_pLayer->addItem(i == 0 ? Text(SMUDGELAYER_STRING_CURRENT) : QString::fromStdString(m_tool.m_layers[i].m_title));
  // With no layers the box still gets the "current" entry, so index 0 is selectable.
  if (m_tool.m_layers.empty())
    m_pLayer->addItem(Text(SMUDGELAYER_STRING_CURRENT));
  // Selected only after the refill, since clearing the box loses the previous selection.
  m_pLayer->setCurrentIndex(m_tool.m_nLayerItem);
  m_pEllipse->setChecked(m_tool.m_bEllipse);
  m_pSoft->setChecked(m_tool.m_bSoft);
  m_pOpacity->setValue(m_tool.m_nOpacity);
  const bool blend = m_tool.BlendEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{m_pOpacityLabel, m_pOpacity, m_pSoft, m_pDistributive})
    w->setEnabled(blend);
}
