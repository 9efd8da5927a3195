/*
 * Builds the property pages of the block, ellipse, polygon and star tools, each holding a
 * reference to its tool and changing the tool's members directly. ShowSettings copies the tool's
 * state to the controls without setting off their handlers, and ReadControls copies the controls
 * back. Many option clicks also go to the tool as key codes through OnKeyDown, so that a click and
 * a key press take the same path. The block page has a further step, Repaint, which works out from
 * the chosen source and the pick mode which controls are visible, and has to follow a change of
 * either.
 */
#include "tools/shapes/gui/ShapePages.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "workbench/KeyboardLocationDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <memory>
#include <string>

namespace
{
// A text of the pages in the program's three languages.
struct SHAPETEXT
{
  const char* en;
  const char* zhCN;
  const char* zhTW;
};

QString Tr(const SHAPETEXT& t)
{
  switch (GetStringLanguage())
  {
  case LANGUAGE_CHINESE_SIMPLIFIED: return QString::fromUtf8(t.zhCN);
  case LANGUAGE_CHINESE_TRADITIONAL: return QString::fromUtf8(t.zhTW);
  default: return QString::fromUtf8(t.en);
  }
}

const SHAPETEXT kBlock = {"Block", "色块", "色塊"};
const SHAPETEXT kEllipse = {"Ellipse", "椭圆", "橢圓"};
const SHAPETEXT kOutline = {"Outline", "轮廓", "輪廓"};
const SHAPETEXT kFill = {"Fill", "填充", "填充"};
const SHAPETEXT kForeground = {"Foreground Color", "前景色", "前景色"};
const SHAPETEXT kStartValid = {"Start Location Valid", "起始位置有效", "起始位置有效"};
const SHAPETEXT kStartLocation = {"Start Location", "起始位置", "起始位置"};
const SHAPETEXT kReset = {"Reset", "重置", "重置"};
const SHAPETEXT kOk = {"OK", "确定", "確定"};
const SHAPETEXT kWith = {"With", "包含", "包含"};
const SHAPETEXT kWithout = {"Without", "排除", "排除"};
// The two marks are filled by chained arg calls, the lowest number first, so x has to be passed
// before y.
const SHAPETEXT kSlave = {"Slave Image XY: %1,%2", "从图像 XY: %1,%2", "從圖像 XY: %1,%2"};
const SHAPETEXT kMaster = {"Master Image XY: %1,%2", "主图像 XY: %1,%2", "主圖像 XY: %1,%2"};
const SHAPETEXT kCircle = {"Circle", "圆", "圓"};
const SHAPETEXT kCross = {"Cross", "十字", "十字"};
const SHAPETEXT kPolygon = {"Polygon", "多边形", "多邊形"};
const SHAPETEXT kStar = {"Star", "星形", "星形"};
const SHAPETEXT kSides = {"Sides:", "边数:", "邊數:"};
const SHAPETEXT kRotate = {"Rotate", "旋转", "旋轉"};
const SHAPETEXT kScale = {"Scale(r/R):", "比例(r/R):", "比例(r/R):"};
const SHAPETEXT kParameters = {"Parameters", "参数", "參數"};
// The index ties together the captions, the keys below, the check boxes and the values in
// ShowSettings. Lower-case English names are the inner parts, capitals the outer ones, as wall and
// Wall.
const SHAPETEXT kStarChecks[9] = {{"wall", "内墙", "內牆"},     {"Wall", "外墙", "外牆"},   {"radial", "内辐射", "內輻射"},
                                  {"Radial", "外辐射", "外輻射"}, {"circle", "内圆", "內圓"}, {"Circle", "外圆", "外圓"},
                                  {"Rotate", "旋转", "旋轉"},   {"Corner", "星角", "星角"}, {"Cross", "十字", "十字"}};
// The keys a star check sends: the "off" key when it was set before the click.
const char kStarKeys[9][2] = {{'2', '1'}, {'4', '3'}, {'6', '5'}, {'8', '7'}, {'0', '9'},
                              {'B', 'A'}, {'F', 'E'}, {'J', 'I'}, {'L', 'K'}};

// Sets a box without its toggled signal, so that showing a setting does not run the handler meant
// for the user's click.
void SetChecked(QCheckBox* box, BOOL on)
{
  const QSignalBlocker block(box);
  box->setChecked(on != FALSE);
}

// The number of an edit, or fallback when it holds none.
int EditNumber(const QLineEdit* edit, int fallback)
{
  bool ok = false;
  // Blanks around the number are allowed, so " 12 " gives 12; an empty text, "12a" or a number too
  // large for an int gives the fallback.
  const int v = edit->text().trimmed().toInt(&ok);
  return ok ? v : fallback;
}

QString Percent(int v)
{
  return QString::number(v) + QLatin1Char('%');
}
} // namespace

// --- Block ---------------------------------------------------------------------------

CBlockColorStrip::CBlockColorStrip(CBlockTool& tool, QWidget* parent) : QWidget(parent), m_tool(tool)
{
  setMinimumSize(160, 16);
}

void CBlockColorStrip::paintEvent(QPaintEvent*)
{
  const BLOCKSETTINGS& s = m_tool.m_set;
  const int count = static_cast<int>(s.m_aFilterColors.size());
  // The filter colours are palette indices, so they can be drawn only with a pick source of 8 bits
  // that has the palette to look them up in.
  if (count == 0 || !s.m_pPickSource || s.m_pPickSource->m_nBits != 8)
    return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor(192, 192, 192));
  for (int k = 0; k < count; ++k)
  {
    int l = 0, r = 0;
    BlockStripCell(k, count, width(), &l, &r);
    const RGBQUAD& q = s.m_pPickSource->m_pPalette[s.m_aFilterColors[static_cast<std::size_t>(k)]];
    painter.setPen(Qt::black);
    painter.setBrush(QColor(q.rgbRed, q.rgbGreen, q.rgbBlue));
    // A one-pixel pen covers one column more than the width given, so with l 0 and r 20 the width
    // of 19 fills columns 0 to 19 and leaves the next cell alone.
    painter.drawRect(l, 0, r - l - 1, height() - 1);
  }
}

void CBlockColorStrip::mousePressEvent(QMouseEvent* e)
{
  // The tool gets the strip's width along with the position, the same width the cells were laid
  // out with in paintEvent, so that it can tell which cell was hit.
  m_tool.RemoveFilterColorAt(static_cast<int>(e->position().x()), width());
}

CCmdBlockProperty::CCmdBlockProperty(CBlockTool& tool) : CPropertyPage(IDD, Tr(kBlock).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  m_pEllipse = new QCheckBox(Tr(kEllipse), this);
  m_pOutline = new QCheckBox(Tr(kOutline), this);
  m_pFill = new QCheckBox(Tr(kFill), this);
  grid->addWidget(m_pEllipse, 0, 0);
  grid->addWidget(m_pOutline, 0, 1);
  grid->addWidget(m_pFill, 0, 2);
  auto* group = new QGroupBox(this);
  auto* gbox = new QGridLayout(group);
  m_pSource = new QComboBox(group);
  m_pOk = new QPushButton(Tr(kOk), group);
  m_pReset = new QPushButton(Tr(kReset), group);
  m_pWith = new QRadioButton(Tr(kWith), group);
  m_pWithout = new QRadioButton(Tr(kWithout), group);
  m_pStrip = new CBlockColorStrip(tool, group);
  gbox->addWidget(m_pSource, 0, 0, 1, 2);
  // OK shares the grid cell of the source combo. Repaint shows exactly one of them, the button in
  // pick mode and the combo otherwise.
  gbox->addWidget(m_pOk, 0, 0, 1, 2);
  gbox->addWidget(m_pReset, 0, 2);
  gbox->addWidget(m_pWith, 1, 0);
  gbox->addWidget(m_pWithout, 1, 1);
  gbox->addWidget(m_pStrip, 2, 0, 1, 3);
  grid->addWidget(group, 1, 0, 1, 3);
  m_pStartValid = new QCheckBox(Tr(kStartValid), this);
  m_pStartLocation = new QPushButton(Tr(kStartLocation), this);
  m_pSlave = new QLabel(this);
  m_pMaster = new QLabel(this);
  grid->addWidget(m_pStartValid, 2, 0, 1, 2);
  grid->addWidget(m_pStartLocation, 2, 2);
  grid->addWidget(m_pSlave, 3, 0, 1, 3);
  grid->addWidget(m_pMaster, 4, 0, 1, 3);
  grid->setRowStretch(5, 1);
  m_pOk->hide();
  m_pReset->hide();
  m_pWith->hide();
  m_pWithout->hide();

  // Ellipse and Outline change the outline's form: off the screen first.
  for (QCheckBox* box : {m_pEllipse, m_pOutline})
    connect(box, &QCheckBox::toggled, this, [this] {
      m_tool.RedrawOutline(0);
      // The settings change only here, so the call before still works with the form that is on the
      // screen and the call after with the new one.
      ReadControls();
      m_tool.RedrawOutline(1);
    });
  // Choosing one radio button toggles both, so ReadControls runs twice for a click; it only copies
  // states, and the second run stores the same values.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_pFill, m_pWith, m_pWithout})
    connect(b, &QAbstractButton::toggled, this, [this] { ReadControls(); });
  // The flag is stored first because Repaint decides from the settings, not from the box, whether
  // the location controls are shown.
  connect(m_pStartValid, &QCheckBox::toggled, this, [this] {
    ReadControls();
    Repaint();
  });
  // activated comes only from the user, so rebuilding the list does not choose a source again.
  connect(m_pSource, &QComboBox::activated, this, [this](int k) { m_tool.ChooseSource(k); });
  connect(m_pOk, &QPushButton::clicked, this, [this] { m_tool.EndPickMode(); });
  connect(m_pReset, &QPushButton::clicked, this, [this] {
    m_tool.m_set.m_aFilterColors.clear();
    Repaint();
  });
  connect(m_pStartLocation, &QPushButton::clicked, this, [this] {
    CKeyboardLocationDlg dlg(this);
    const BLOCKSETTINGS& s = m_tool.m_set;
    // The dialog works on its own copies of the four coordinates, and they go back through the
    // tool only on OK; cancelling changes nothing.
    dlg.m_nSlaveX = s.m_nSlaveX;
    dlg.m_nSlaveY = s.m_nSlaveY;
    dlg.m_nMasterX = s.m_nMasterX;
    dlg.m_nMasterY = s.m_nMasterY;
    if (dlg.DoModal() == IDOK)
      m_tool.SetStartLocation(dlg.m_nSlaveX, dlg.m_nSlaveY, dlg.m_nMasterX, dlg.m_nMasterY);
  });
  ShowSettings();
  Repaint();
}

void CCmdBlockProperty::ReadControls()
{
  BLOCKSETTINGS& s = m_tool.m_set;
  s.m_bEllipse = m_pEllipse->isChecked();
  s.m_bOutline = m_pOutline->isChecked();
  s.m_bFill = m_pFill->isChecked();
  s.m_bStartValid = m_pStartValid->isChecked();
  // Mode 1 leaves the listed colours out, mode 0 takes them in; with neither button checked the
  // mode is 0.
  s.m_nFilterMode = m_pWithout->isChecked() ? 1 : 0;
}

void CCmdBlockProperty::ShowSettings()
{
  const BLOCKSETTINGS& s = m_tool.m_set;
  SetChecked(m_pEllipse, s.m_bEllipse);
  SetChecked(m_pOutline, s.m_bOutline);
  SetChecked(m_pFill, s.m_bFill);
  SetChecked(m_pStartValid, s.m_bStartValid);
  // Checking one radio button clears the other, so both have to be silent. A toggled signal here
  // would run ReadControls in the middle of showing the settings.
  const QSignalBlocker a(m_pWith), b(m_pWithout);
  (s.m_nFilterMode == 1 ? m_pWithout : m_pWith)->setChecked(true);
}

void CCmdBlockProperty::RebuildCombo()
{
  const BLOCKSETTINGS& s = m_tool.m_set;
  const QSignalBlocker block(m_pSource);
  m_pSource->clear();
  // The foreground colour is entry 0, so the layer titles start at entry 1 and the first title
  // belongs to source 1.
  m_pSource->addItem(Tr(kForeground));
  for (const std::string& title : s.m_titles)
    m_pSource->addItem(QString::fromStdString(title));
  // A chosen layer no longer listed leaves no selection: the colours count.
  m_pSource->setCurrentIndex(s.m_nSource > 0 || s.m_strSource.empty() ? s.m_nSource : -1);
}

// Brings the page in line with the settings: rebuilds the source list, then shows or hides the
// controls. It also writes one setting, the start flag, which is cleared without a layer source.
void CCmdBlockProperty::Repaint()
{
  BLOCKSETTINGS& s = m_tool.m_set;
  RebuildCombo();
  const bool layerSource = s.m_nSource > 0;
  m_pSource->setVisible(!s.m_bPickMode);
  m_pOk->setVisible(s.m_bPickMode != FALSE);
  // A start location applies only to a layer, so going back to the foreground colour drops the
  // flag, and choosing a layer later does not bring it back.
  if (!layerSource)
    s.m_bStartValid = FALSE;
  SetChecked(m_pStartValid, s.m_bStartValid);
  m_pStartValid->setVisible(layerSource);
  const bool start = layerSource && s.m_bStartValid;
  m_pStartLocation->setVisible(start);
  m_pSlave->setVisible(start);
  m_pMaster->setVisible(start);
  m_pSlave->setText(Tr(kSlave).arg(s.m_nSlaveX).arg(s.m_nSlaveY));
  m_pMaster->setText(Tr(kMaster).arg(s.m_nMasterX).arg(s.m_nMasterY));
  // Source numbers start at 1 and the array at 0: source 2 is m_apSources[1]. A number past the
  // end of the array gives no image.
  const CTiledImage* source =
    layerSource && s.m_nSource <= static_cast<int>(s.m_apSources.size()) ? s.m_apSources[s.m_nSource - 1] : nullptr;
  // The colour filter is offered for a source that is not 24 bits, and always in pick mode.
  // Without a source image only pick mode shows it.
  const bool filter = (source && source->m_nBits != 24) || s.m_bPickMode;
  m_pWith->setVisible(filter);
  m_pWithout->setVisible(filter);
  m_pReset->setVisible(filter);
  m_pStrip->update();
}

// --- Ellipse -------------------------------------------------------------------------

CCmdEllipseDlg::CCmdEllipseDlg(CEllipseTool& tool) : CPropertyPage(IDD, Tr(kEllipse).toStdString()), m_tool(tool)
{
  auto* box = new QVBoxLayout(this);
  m_pCircle = new QCheckBox(Tr(kCircle), this);
  m_pCross = new QCheckBox(Tr(kCross), this);
  box->addWidget(m_pCircle);
  box->addWidget(m_pCross);
  box->addStretch(1);
  // The tool's O key toggles the circle mode and shows it here.
  connect(m_pCircle, &QCheckBox::toggled, this, [this] { m_tool.OnKeyDown('O', 1, 0); });
  // Unlike the circle, the cross is set directly and no key is sent.
  connect(m_pCross, &QCheckBox::toggled, this, [this](bool on) { m_tool.m_bCross = on; });
  ShowSettings();
}

void CCmdEllipseDlg::ShowSettings()
{
  // The silent setting matters here: a toggled signal would send O, and the tool would switch the
  // circle mode it is just showing.
  SetChecked(m_pCircle, m_tool.m_bCircle);
  SetChecked(m_pCross, m_tool.m_bCross);
}

// --- Polygon -------------------------------------------------------------------------

CCmdPolygonDlg::CCmdPolygonDlg(CPolygonTool& tool) : CPropertyPage(IDD, Tr(kPolygon).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Tr(kSides), this), 0, 0);
  m_pSides = new QLineEdit(this);
  grid->addWidget(m_pSides, 0, 1);
  m_pRotate = new QCheckBox(Tr(kRotate), this);
  m_pCross = new QCheckBox(Tr(kCross), this);
  grid->addWidget(m_pRotate, 1, 0, 1, 2);
  grid->addWidget(m_pCross, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);
  // clicked is not sent when ShowSettings sets the box. Its argument is the state after the click:
  // E switches rotation on, F off.
  connect(m_pRotate, &QCheckBox::clicked, this, [this](bool now) {
    m_tool.OnKeyDown(now ? 'E' : 'F', 1, 0);
    ReadControls();
  });
  connect(m_pCross, &QCheckBox::clicked, this, [this](bool now) {
    m_tool.OnKeyDown(now ? 'G' : 'H', 1, 0);
    ReadControls();
  });
  connect(m_pSides, &QLineEdit::editingFinished, this, [this] { ReadControls(); });
  ShowSettings();
}

void CCmdPolygonDlg::ReadControls()
{
  int n = EditNumber(m_pSides, 3);
  // A number outside 3 to 30, or none at all, becomes 3 without a message: 31 and an empty edit
  // both end as a triangle.
  if (n < 3 || n > 30)
  {
    n = 3;
    m_pSides->setText(QString::number(n));
  }
  m_tool.m_nSides = n;
  m_tool.m_bRotate = m_pRotate->isChecked();
  m_tool.m_bCross = m_pCross->isChecked();
}

void CCmdPolygonDlg::ShowSettings()
{
  // setText does not send editingFinished, so this edit needs no blocker.
  m_pSides->setText(QString::number(m_tool.m_nSides));
  SetChecked(m_pRotate, m_tool.m_bRotate);
  SetChecked(m_pCross, m_tool.m_bCross);
}

// --- Star ----------------------------------------------------------------------------

CCmdStarDlg::CCmdStarDlg(CStarTool& tool) : CPropertyPage(IDD, Tr(kStar).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Tr(kSides), this), 0, 0);
  m_pPoints = new QLineEdit(this);
  grid->addWidget(m_pPoints, 0, 1, 1, 2);
  grid->addWidget(new QLabel(Tr(kScale), this), 1, 0);
  m_pRatio = new QSlider(Qt::Horizontal, this);
  // The ratio of the inner to the outer radius in percent, from 1 to 100, so it can never be zero.
  m_pRatio->setRange(1, 100);
  m_pRatio->setSingleStep(1);
  m_pRatio->setPageStep(10);
  m_pRatioText = new QLabel(this);
  grid->addWidget(m_pRatio, 1, 1);
  grid->addWidget(m_pRatioText, 1, 2);
  auto* params = new QGroupBox(Tr(kParameters), this);
  auto* pgrid = new QGridLayout(params);
  for (int i = 0; i < 9; ++i)
  {
    m_apChecks[i] = new QCheckBox(Tr(kStarChecks[i]), params);
    // Two boxes to a row: box 5 stands in row 2, column 1, and the ninth stands alone in row 4.
    pgrid->addWidget(m_apChecks[i], i / 2, i % 2);
    // The argument is the state after the click: switching the first box on sends '1', switching
    // it off sends '2'.
    connect(m_apChecks[i], &QCheckBox::clicked, this, [this, i](bool now) {
      // The key that switches the option the other way from before the click.
      m_tool.OnKeyDown(static_cast<UINT>(kStarKeys[i][now ? 1 : 0]), 1, 0);
      ReadControls();
    });
  }
  grid->addWidget(params, 2, 0, 1, 3);
  grid->setRowStretch(3, 1);
  // Sent for every step of a drag. The new ratio is stored before G goes to the tool, so the tool
  // already finds it when it handles the key.
  connect(m_pRatio, &QSlider::valueChanged, this, [this](int v) {
    m_tool.m_nRatioPercent = v;
    m_pRatioText->setText(Percent(v));
    m_tool.OnKeyDown('G', 1, 0);
  });
  connect(m_pPoints, &QLineEdit::editingFinished, this, [this] { ReadControls(); });
  ShowSettings();
}

void CCmdStarDlg::ReadControls()
{
  // The fallback of -1 lies outside the range, so an edit without a number is refused like a wrong
  // one.
  const int n = EditNumber(m_pPoints, -1);
  // Outside 5 to 30 the user gets a message and the edit goes back to the tool's last number,
  // where the polygon page would put its minimum.
  if (n < 5 || n > 30)
  {
    AfxMessageBox(IntegerRangeText(5, 30));
    m_pPoints->setText(QString::number(m_tool.m_nPoints));
  }
  else
    m_tool.m_nPoints = n;
  m_tool.m_nRatioPercent = m_pRatio->value();
  // Of the nine options only the cross is read from its box; this page changes the other eight
  // through the keys sent on a click.
  m_tool.m_bCross = m_apChecks[8]->isChecked();
}

void CCmdStarDlg::ShowSettings()
{
  m_pPoints->setText(QString::number(m_tool.m_nPoints));
  {
    // Without the blocker, showing the stored ratio would send G to the tool.
    const QSignalBlocker block(m_pRatio);
    m_pRatio->setValue(m_tool.m_nRatioPercent);
  }
  // The blocked signal would have set this text, so it is set here, from the slider and not the
  // tool: a stored 0 is held at 1 by the slider and shows as 1%.
  m_pRatioText->setText(Percent(m_pRatio->value()));
  // In the order of kStarChecks; a value out of place would show under another option's caption.
  const BOOL values[9] = {m_tool.m_bInnerWall,   m_tool.m_bOuterWall,   m_tool.m_bInnerRadial,
                          m_tool.m_bOuterRadial, m_tool.m_bInnerCircle, m_tool.m_bOuterCircle,
                          m_tool.m_bRotate,      m_tool.m_bCorner,      m_tool.m_bCross};
  for (int i = 0; i < 9; ++i)
    SetChecked(m_apChecks[i], values[i]);
}
