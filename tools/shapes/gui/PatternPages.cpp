/*
 * Builds the property pages of the pattern line tool and of the two stroke tools, and edits the
 * tool's own settings in place, with no copy in between. A control's signal runs a handler that
 * stores the controls in those settings; mode and type choices also go to the tool as key codes
 * through OnKeyDown. ShowMode, ShowType and ShowValues work the other way, from settings to
 * controls, with signals blocked so that showing a value does not read it back. The shape editor
 * hands its mouse and key input to m_input and repaints when that asks for it.
 * RegisterPatternPages ties the pages to their tools and has to run before a page is wanted.
 */
#include "tools/shapes/gui/PatternPages.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CurveCtrl.h"
#include "design/ImageSelector.h"
#include "tools/shapes/MultiStrokeTool.h"
#include "tools/shapes/StrokeTool.h"
#include "tools/shapes/gui/CurvePages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
using PAGETEXT = CURVEPAGETEXT;

// Picks the text for the current language; any language but the two Chinese ones gets the English
// text.
QString Tr(const PAGETEXT& t)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(t.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(t.zhTW);
  default: return QString::fromUtf8(t.en);
  }
}

const PAGETEXT kPatternLine = {"Pattern Line", "图案线", "圖案線"};
const PAGETEXT kBegin = {"Begin", "起始", "起始"};
const PAGETEXT kEnd = {"End", "结束", "結束"};
const PAGETEXT kDiffer = {"Differ", "随机", "隨機"};
const PAGETEXT kProportion = {"Proportion", "比例", "比例"};
const PAGETEXT kStep = {"Step", "间距", "間距"};
const PAGETEXT kAngle = {"Angle", "角度", "角度"};
const PAGETEXT kBasicLine = {"Basic Line", "基线", "基線"};
const PAGETEXT kHotspot = {"Hotspot", "基点", "基點"};
// These three fill the mode combo in this order. The digits in brackets are the keys the combo
// sends, '3', '4' and '6', so they do not run on from the index.
const PAGETEXT kListFree3 = {"Freehand 3 Points (3)", "手绘 3 点 (3)", "手繪 3 點 (3)"};
const PAGETEXT kListFree4 = {"Freehand 4 Points (4)", "手绘 4 点 (4)", "手繪 4 點 (4)"};
const PAGETEXT kListMulti = {"Multi-points (6)", "多点 (6)", "多點 (6)"};
const PAGETEXT kImage = {"Image", "图像", "圖像"};
const PAGETEXT kLines = {"Lines", "折线", "折線"};
const PAGETEXT kCurve = {"Curve", "曲线", "曲線"};
const PAGETEXT kStroke = {"Stroke", "笔触", "筆觸"};
const PAGETEXT kShape = {"Shape", "形状", "形狀"};
// The index is the stroke type kept in nType, and the digit in brackets is the key its button
// sends: entry 2 sends '3' + 2, which is '5'.
const PAGETEXT kTypes[4] = {{"Free Hand 3 Points (3)", "手绘 3 点 (3)", "手繪 3 點 (3)"},
                            {"Free Hand 4 Points (4)", "手绘 4 点 (4)", "手繪 4 點 (4)"},
                            {"Free Hand Multi-points(5)", "手绘多点 (5)", "手繪多點 (5)"},
                            {"Multi-Points (6)", "多点 (6)", "多點 (6)"}};

constexpr int kEditorW = 160;
constexpr int kEditorH = 120;
constexpr int kCurveW = 160;
constexpr int kCurveH = 110;

// The pictures of the two-edges and three-dots buttons: edges as lines, dots
// as crosses, drawn bold when on.
QPixmap ButtonPicture(bool edges, bool on)
{
  QPixmap pm(40, 24);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QPen(on ? Qt::black : Qt::gray, on ? 2 : 1));
  // The button pictures one line or cross fewer when it is on: 2 edges instead of 3, or 3 dots
  // instead of 4.
  const int n = edges ? (on ? 2 : 3) : (on ? 3 : 4);
  for (int i = 0; i < n; ++i)
  {
    if (edges)
    {
      // The lines spread evenly from y 4 to y 20: three lie at 4, 12 and 20, two at 4 and 20.
      const int y = 4 + i * 16 / std::max(1, n - 1);
      p.drawLine(4, y, 36, y);
    }
    else
    {
      // The crosses spread from x 5 to x 35: three stand at 5, 20 and 35, four at 5, 15, 25 and
      // 35.
      const int x = 5 + i * 30 / std::max(1, n - 1);
      p.drawLine(x - 3, 12, x + 3, 12);
      p.drawLine(x, 9, x, 15);
    }
  }
  return pm;
}
} // namespace

// --- The shape editor ------------------------------------------------------------------

CPatternShapeEditor::CPatternShapeEditor(CPatternShape& shape, QWidget* parent) : QFrame(parent), m_input(shape)
{
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  // The editor gets the keyboard only after a click into it; until then Space goes elsewhere.
  setFocusPolicy(Qt::ClickFocus);
  // Moves must also arrive while no button is down, since Qt otherwise reports them only during a
  // drag.
  setMouseTracking(true);
}

// Paints in layers: the dots as single pixels, then the lines in the application's pen width, then
// the red cross, which so stays visible over both.
void CPatternShapeEditor::Draw(QImage& image) const
{
  image.fill(Qt::white);
  // The flag is true while the left button is up. It comes from the application's live button
  // state, so the same shape can be drawn differently during a drag.
  const PATTERNDRAWING d = DrawPatternShape(m_input.m_shape, (QApplication::mouseButtons() & Qt::LeftButton) == 0);
  // Dots may lie outside the editor, and QImage::setPixel accepts only coordinates within the
  // image.
  for (const POINT& p : d.dots)
    if (image.rect().contains(p.x, p.y))
      image.setPixel(p.x, p.y, qRgb(0, 0, 0));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, std::max(1, AppState().m_nPenWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const std::vector<POINT>& line : d.lines)
  {
    // A line of one point has no segment for the loop below to draw, so it is set as a dot. An
    // empty line draws nothing.
    if (line.size() == 1)
      painter.drawPoint(line[0].x, line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i)
      painter.drawLine(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
  }
  // The cross with one-pixel lines; their far ends are not drawn.
  painter.setPen(QPen(QColor(255, 0, 0), 1));
  // Qt paints the end point of a line as well, so the end is drawn back by one: an arm from x 10
  // to x 15 covers 10 to 14.
  painter.drawLine(d.cross[0].x, d.cross[0].y, d.cross[1].x - 1, d.cross[1].y);
  painter.drawLine(d.cross[2].x, d.cross[2].y, d.cross[3].x, d.cross[3].y - 1);
}

// The image has the size of the area inside the border, so its pixel 0,0 is the same point as 0,0
// in the mouse positions from ClientOf.
QImage CPatternShapeEditor::Render() const
{
  QImage image(contentsRect().size(), QImage::Format_RGB32);
  Draw(image);
  return image;
}

void CPatternShapeEditor::paintEvent(QPaintEvent* e)
{
  QFrame::paintEvent(e);
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), Render());
}

namespace
{
// Takes the border off a mouse position: with a border of one pixel, a click at 11,21 of the
// widget becomes 10,20 of the drawing.
POINT ClientOf(const QFrame* frame, const QMouseEvent* e)
{
  const QPoint p = e->position().toPoint() - frame->contentsRect().topLeft();
  return {p.x(), p.y()};
}
} // namespace

void CPatternShapeEditor::mousePressEvent(QMouseEvent* e)
{
  const POINT p = ClientOf(this, e);
  const BOOL ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  BOOL repaint = FALSE;
  if (e->button() == Qt::LeftButton)
    repaint = m_input.LButtonDown(p.x, p.y, ctrl);
  else if (e->button() == Qt::RightButton)
    repaint = m_input.RButtonDown(ctrl);
  if (repaint)
    update();
}

void CPatternShapeEditor::mouseMoveEvent(QMouseEvent* e)
{
  const POINT p = ClientOf(this, e);
  if (m_input.MouseMove(p.x, p.y))
    update();
}

void CPatternShapeEditor::mouseReleaseEvent(QMouseEvent* e)
{
  const POINT p = ClientOf(this, e);
  if (e->button() == Qt::LeftButton && m_input.LButtonUp(p.x, p.y))
    update();
}

// Qt sends the second press of a double click here and not to mousePressEvent, so m_input sees
// down, up, double click and then another up.
void CPatternShapeEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
  BOOL repaint = FALSE;
  if (e->button() == Qt::LeftButton)
    repaint = m_input.LButtonDblClk();
  else if (e->button() == Qt::RightButton)
    repaint = m_input.RButtonDblClk();
  if (repaint)
    update();
}

void CPatternShapeEditor::keyPressEvent(QKeyEvent* e)
{
  // Other keys, and a Space that m_input does not take, go to the base class, which leaves them to
  // the parent widgets.
  if (e->key() == Qt::Key_Space && m_input.KeyDown(' '))
    update();
  else
    QFrame::keyPressEvent(e);
}

// --- The pattern line page --------------------------------------------------------------

CCmdPatternLineProperty::CCmdPatternLineProperty(CPatternLineTool& tool)
    : CPropertyPage(IDD, Tr(kPatternLine).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Tr(kBegin), this), 0, 1);
  grid->addWidget(new QLabel(Tr(kEnd), this), 0, 2);
  grid->addWidget(new QLabel(Tr(kDiffer), this), 0, 3);
  grid->addWidget(new QLabel(Tr(kProportion), this), 1, 0);
  grid->addWidget(new QLabel(Tr(kStep), this), 2, 0);
  grid->addWidget(new QLabel(Tr(kAngle), this), 3, 0);
  // Three edits to a row, in the order that ShowValues and ReadControls also use: edit 5 lands in
  // row 2, column 3, the Differ of Step. A change of order has to be made in all three places.
  for (int i = 0; i < 9; ++i)
  {
    m_apEdits[i] = new QLineEdit(this);
    m_apEdits[i]->setMaximumWidth(56);
    grid->addWidget(m_apEdits[i], 1 + i / 3, 1 + i % 3);
    // editingFinished comes on Enter or when the focus leaves, so a half-typed number is not
    // checked and replaced.
    connect(m_apEdits[i], &QLineEdit::editingFinished, this, [this] { ReadControls(); });
  }
  m_pBasicLine = new QCheckBox(Tr(kBasicLine), this);
  grid->addWidget(m_pBasicLine, 4, 0, 1, 4);
  connect(m_pBasicLine, &QCheckBox::clicked, this, [this] { ReadControls(); });
  m_pMode = new QComboBox(this);
  for (const PAGETEXT& t : {kListFree3, kListFree4, kListMulti})
    m_pMode->addItem(Tr(t));
  grid->addWidget(m_pMode, 5, 0, 1, 4);
  // activated fires only when the user chooses, so ShowMode can set the combo without sending a
  // key. The controls are stored first, so that the tool handles the key with the current values.
  connect(m_pMode, &QComboBox::activated, this, [this](int index) {
    ReadControls();
    const UINT keys[] = {'3', '4', '6'};
    if (index >= 0 && index < 3)
      m_tool.OnKeyDown(keys[index], 1, 0);
  });
  m_pKind = new QComboBox(this);
  for (const PAGETEXT& t : {kImage, kLines, kCurve})
    m_pKind->addItem(Tr(t));
  m_pHotspot = new QPushButton(Tr(kHotspot), this);
  auto* row = new QHBoxLayout;
  row->addWidget(m_pKind, 1);
  row->addWidget(m_pHotspot);
  grid->addLayout(row, 6, 0, 1, 4);
  m_pFrame = new QFrame(this);
  m_pFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pFrame->setFixedSize(kEditorW + 4, kEditorH + 4);
  grid->addWidget(m_pFrame, 7, 0, 1, 4, Qt::AlignHCenter);
  grid->setRowStretch(8, 1);
  // The editor lies over the frame, filling it.
  m_pEditor = new CPatternShapeEditor(m_tool.m_shape, m_pFrame);
  m_pEditor->setGeometry(0, 0, kEditorW + 4, kEditorH + 4);
  m_pEditor->show();
  connect(m_pKind, &QComboBox::activated, this, [this](int kind) { OnPatternKind(kind); });
  connect(m_pHotspot, &QPushButton::clicked, this, [this] { OnHotspot(); });
  {
    const QSignalBlocker block(m_pKind);
    // The stored kind has to be in the combo before ReadControls can run, because ReadControls
    // takes the pattern mode from here and would overwrite it.
    m_pKind->setCurrentIndex(std::clamp(m_tool.m_nPatternMode, 0, 2));
  }
  ShowValues();
  ShowMode();
}

// Defined here because the header only declares CImageSelectorDlg, and unique_ptr needs the full
// type to delete it. The dialog is also a child of this page; as a member it is deleted first and
// leaves the child list before the base class deletes the children.
CCmdPatternLineProperty::~CCmdPatternLineProperty() = default;

void CCmdPatternLineProperty::ShowValues()
{
  const PATTERNLINE& l = m_tool.m_line;
  const int values[9] = {l.nSize1, l.nSize2, l.nSizeDiffer, l.nStep1, l.nStep2, l.nStepDiffer,
                         l.nAngle1, l.nAngle2, l.nAngleDiffer};
  for (int i = 0; i < 9; ++i)
  {
    const QSignalBlocker block(m_apEdits[i]);
    m_apEdits[i]->setText(QString::number(values[i]));
  }
  const QSignalBlocker block(m_pBasicLine);
  m_pBasicLine->setChecked(m_tool.m_line.bBasicLine != FALSE);
}

void CCmdPatternLineProperty::ShowMode()
{
  const QSignalBlocker block(m_pMode);
  const int mode = m_tool.m_nMode;
  // Tool modes 0, 1 and 3 are entries 0, 1 and 2. Another mode, such as 2, has no entry and clears
  // the selection.
  m_pMode->setCurrentIndex(mode == 0 ? 0 : mode == 1 ? 1 : mode == 3 ? 2 : -1);
}

// Stores all nine numbers, the basic line flag and the kind, whichever control changed, then shows
// the numbers as they stand after validation so that edits and settings agree.
void CCmdPatternLineProperty::ReadControls()
{
  if (m_bFilling)
    return;
  PATTERNLINE& l = m_tool.m_line;
  int* fields[9] = {&l.nSize1, &l.nSize2, &l.nSizeDiffer, &l.nStep1, &l.nStep2, &l.nStepDiffer,
                    &l.nAngle1, &l.nAngle2, &l.nAngleDiffer};
  for (int i = 0; i < 9; ++i)
  {
    bool ok = false;
    const int v = m_apEdits[i]->text().trimmed().toInt(&ok);
    *fields[i] = ok ? v : -1; // no number is out of every range
  }
  ValidatePatternLine(l);
  // Stored before ShowValues, which sets the check box from the settings and would undo the click.
  l.bBasicLine = m_pBasicLine->isChecked();
  m_tool.m_nPatternMode = std::clamp(m_pKind->currentIndex(), 0, 2);
  // While ShowValues refills the controls, a signal that still gets through returns at the top of
  // this method and cannot store half-filled edits.
  m_bFilling = true;
  ShowValues();
  m_bFilling = false;
}

void CCmdPatternLineProperty::OnPatternKind(int kind)
{
  ReadControls();
  if (kind == 0)
  {
    // Choosing the image kind again closes the old selector before the new one is made, so there
    // are never two and the choices start afresh.
    m_pSelector.reset();
    auto selector = std::make_unique<CImageSelectorDlg>(this);
    // Set before show, because changing window flags hides a window that is already visible.
    selector->setWindowFlag(Qt::Tool);
    selector->OnInitDialog();
    selector->show();
    m_pSelector = std::move(selector);
  }
  m_tool.m_nPatternMode = std::clamp(kind, 0, 2);
  m_tool.m_shape.SetDrawMode(m_tool.m_nPatternMode);
  m_pEditor->update();
}

void CCmdPatternLineProperty::OnHotspot()
{
  m_tool.m_shape.BeginBasePointPick();
  m_pEditor->update();
}

void CCmdPatternLineProperty::OnOK()
{
  // Nothing is read here: a line edit reports editingFinished on Enter, so its number is stored
  // before the key reaches the page.
  m_tool.Restamp();
}

// Fills image and base from the open selector. It gives FALSE without a selector, an active
// document or a valid layer; base, the colours and the other choices then keep what the caller had
// in them.
BOOL CCmdPatternLineProperty::GetImagePattern(PATTERNIMAGE& image, POINT& base)
{
  if (!m_pSelector)
    return FALSE;
  // Has to come before the members are read below, so that they hold what the dialog's controls
  // show.
  m_pSelector->UpdateData();
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(host.GetActiveView());
  const int index = m_pSelector->m_pLayers->currentIndex();
  // The index comes from the selector's list, which need not match the document active now, so it
  // is checked against that document's layer count.
  if (!doc || index < 0 || index >= host.GetLayerCount(doc))
    return FALSE;
  image.pSource = host.GetLayer(doc, index);
  if (!image.pSource)
    return FALSE;
  image.bSelectColor = m_pSelector->m_bSelectColor;
  image.nInclude = m_pSelector->m_nInclude;
  // The caller may pass the same structure again, and the colours would otherwise pile up.
  image.colors.clear();
  for (int i = 0; i < m_pSelector->m_colors.GetCount(); ++i)
    image.colors.push_back(m_pSelector->m_colors.GetColor(i));
  base = {m_pSelector->m_nBaseX, m_pSelector->m_nBaseY};
  return TRUE;
}

int CCmdPatternLineProperty::ReferenceSize() const
{
  // The longer side of the frame, border included: 164 for the fixed size of 164 by 124.
  return std::max(m_pFrame->width(), m_pFrame->height());
}

void CCmdPatternLineProperty::AddPickedColour(DWORD value)
{
  // With no selector open the picked colour is dropped.
  if (m_pSelector)
    m_pSelector->AddColor(value);
}

void CCmdPatternLineProperty::keyPressEvent(QKeyEvent* e)
{
  // While the editor has the focus the keys end here, so Enter does not restamp and Escape does
  // not reach the tool.
  if (m_pEditor->hasFocus())
  {
    if (e->key() == Qt::Key_Space && m_pEditor->m_input.KeyDown(' '))
      m_pEditor->update();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    OnOK();
  else if (e->key() == Qt::Key_Escape)
    m_tool.OnKeyDown(27, 1, 0);
  else
    CPropertyPage::keyPressEvent(e);
}

// --- The stroke page --------------------------------------------------------------------

CCmdStrokeProperty::CCmdStrokeProperty(CStrokeToolBase& tool)
    : CPropertyPage(IDD, Tr(kStroke).toStdString()), m_bMulti(tool.IsMulti()), m_tool(tool)
{
  auto* top = new QVBoxLayout(this);
  auto* shapeRow = new QHBoxLayout;
  shapeRow->addWidget(new QLabel(Tr(kShape), this));
  m_pShape = new QComboBox(this);
  // The combo index is the shape number, used for nSelect and for reading and writing the stored
  // profiles; its name is string 20 plus that number.
  for (int i = 0; i < kStrokeShapes; ++i)
    m_pShape->addItem(QString::fromStdString(LoadString(20 + i)));
  shapeRow->addWidget(m_pShape, 1);
  top->addLayout(shapeRow);
  m_pCurve = new CCurveCtrl(TraceCurve, this);
  m_pCurve->setFixedSize(kCurveW, kCurveH);
  top->addWidget(m_pCurve, 0, Qt::AlignHCenter);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i)
  {
    m_apTypes[i] = new QRadioButton(Tr(kTypes[i]), this);
    group->addButton(m_apTypes[i], i);
    top->addWidget(m_apTypes[i]);
    // Both kinds of tool build the same controls and hide what they do not use: the types on the
    // multi-stroke page, the two picture buttons and Differ on the other.
    m_apTypes[i]->setVisible(!m_bMulti);
    connect(m_apTypes[i], &QRadioButton::clicked, this, [this, i] {
      m_tool.OnKeyDown(static_cast<UINT>('3' + i), 1, 0);
      ReadControls();
    });
  }
  auto* multiRow = new QHBoxLayout;
  m_pTwoEdges = new QToolButton(this);
  m_pThreeDots = new QToolButton(this);
  for (QToolButton* b : {m_pTwoEdges, m_pThreeDots})
  {
    b->setCheckable(true);
    b->setIconSize(QSize(40, 24));
    multiRow->addWidget(b);
  }
  m_pTwoEdges->setToolTip(QStringLiteral("Check1"));
  m_pThreeDots->setToolTip(QStringLiteral("Check2"));
  m_pDifferLabel = new QLabel(Tr(kDiffer), this);
  m_pDiffer = new QSpinBox(this);
  m_pDiffer->setRange(0, 4);
  multiRow->addWidget(m_pDifferLabel);
  multiRow->addWidget(m_pDiffer);
  multiRow->addStretch(1);
  top->addLayout(multiRow);
  top->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(m_pTwoEdges), static_cast<QWidget*>(m_pThreeDots),
                     static_cast<QWidget*>(m_pDifferLabel), static_cast<QWidget*>(m_pDiffer)})
    w->setVisible(m_bMulti);

  // The controls are filled before their signals are connected at the end. Otherwise setting
  // Differ would run ReadControls, which stores the curve before it has been given its points.
  STROKESETTINGS& s = m_tool.m_settings;
  if (m_bMulti)
    s.nDiff = 3; // the up-down starts at 3 on the multi-stroke page
  m_pDiffer->setValue(s.nDiff);
  m_pTwoEdges->setChecked(s.bIs2Edges != 0);
  m_pThreeDots->setChecked(s.bIs3Dots != 0);
  m_pTwoEdges->setIcon(ButtonPicture(true, s.bIs2Edges != 0));
  m_pThreeDots->setIcon(ButtonPicture(false, s.bIs3Dots != 0));
  ShowType();
  {
    const QSignalBlocker block(m_pShape);
    m_pShape->setCurrentIndex(s.nSelect);
  }
  // The curve needs its points before the page first paints, since paintEvent stores whatever the
  // curve holds.
  m_pCurve->SetPoints(s.shape.data(), static_cast<int>(s.shape.size()));
  m_pCurve->OnPaint();
  connect(m_pShape, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelectShape(i); });
  connect(m_pTwoEdges, &QToolButton::clicked, this, [this] { OnTwoEdges(); });
  connect(m_pThreeDots, &QToolButton::clicked, this, [this] { OnThreeDots(); });
  connect(m_pDiffer, &QSpinBox::valueChanged, this, [this] { ReadControls(); });
}

CCmdStrokeProperty::~CCmdStrokeProperty() = default;

void CCmdStrokeProperty::ShowType()
{
  const int type = std::clamp(m_tool.m_settings.nType, 0, 3);
  for (int i = 0; i < 4; ++i)
  {
    const QSignalBlocker block(m_apTypes[i]);
    // The order of the loop does not matter: an exclusive group refuses to clear its checked
    // button and drops it once another is checked.
    m_apTypes[i]->setChecked(i == type);
  }
}

void CCmdStrokeProperty::StoreShape()
{
  POINT points[16] = {};
  int n = 0;
  m_pCurve->GetPoints(points, &n);
  // An empty curve or a combo without a selection stores nothing, so the earlier profile stays.
  if (n < 1 || m_pShape->currentIndex() < 0)
    return;
  n = std::min(n, kStrokeShapeMax);
  STROKESETTINGS& s = m_tool.m_settings;
  s.nSelect = m_pShape->currentIndex();
  s.shape.assign(points, points + n);
  // Each shape number has its own stored profile, so an edit changes only the selected one.
  WriteStrokeShape(s.nSelect, points, n);
}

void CCmdStrokeProperty::ReadControls()
{
  STROKESETTINGS& s = m_tool.m_settings;
  // If no button is checked the type stays as it was. On the multi-stroke page the hidden buttons
  // still carry the type that ShowType set.
  for (int i = 0; i < 4; ++i)
    if (m_apTypes[i]->isChecked())
      s.nType = i;
  s.bIs2Edges = m_pTwoEdges->isChecked() ? 1 : 0;
  s.bIs3Dots = m_pThreeDots->isChecked() ? 1 : 0;
  const int diff = m_pDiffer->value();
  s.nDiff = diff < 0 || diff > 4 ? 4 : diff;
  StoreShape();
}

void CCmdStrokeProperty::OnSelectShape(int index)
{
  if (index < 0)
    return;
  STROKESETTINGS& s = m_tool.m_settings;
  s.nSelect = index;
  s.shape = ReadStrokeShape(index);
  WriteProfileInt("Stroke", "m_nSelect", index);
  // The combo already shows the new index while the curve still holds the old points. A StoreShape
  // in between would save the old profile under the new number, so the curve is refilled before
  // control returns and the page can repaint.
  m_pCurve->SetPoints(s.shape.data(), static_cast<int>(s.shape.size()));
  m_pCurve->OnPaint();
  m_pCurve->update();
}

void CCmdStrokeProperty::OnTwoEdges()
{
  // The button is checkable, so Qt has already flipped it when the click arrives, and the setting
  // follows it.
  m_tool.m_settings.bIs2Edges = m_pTwoEdges->isChecked() ? 1 : 0;
  m_pTwoEdges->setIcon(ButtonPicture(true, m_tool.m_settings.bIs2Edges != 0));
  m_tool.OnKeyDown(27, 1, 0);
}

void CCmdStrokeProperty::OnThreeDots()
{
  m_tool.m_settings.bIs3Dots = m_pThreeDots->isChecked() ? 1 : 0;
  m_pThreeDots->setIcon(ButtonPicture(false, m_tool.m_settings.bIs3Dots != 0));
  m_tool.OnKeyDown(27, 1, 0);
}

void CCmdStrokeProperty::paintEvent(QPaintEvent* e)
{
  CPropertyPage::paintEvent(e);
  // No signal of the curve control is connected, so an edited point reaches the settings here or
  // with the next ReadControls.
  StoreShape();
}

void RegisterPatternPages()
{
  RegisterToolPageFactory(PATTERNLINE_PAGE, MakeToolPageFactory<CCmdPatternLineProperty, CPatternLineTool>());
  // Registered for the base class, so one factory serves both stroke tools; the page asks IsMulti
  // which controls to show.
  RegisterToolPageFactory(STROKE_PAGE, MakeToolPageFactory<CCmdStrokeProperty, CStrokeToolBase>());
}
