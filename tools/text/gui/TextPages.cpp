/*
 * Draws and runs the text tool's page and its shape and font dialogs. The page keeps its settings
 * in members and sends the current tool a one-letter key after most changes; the tool then fetches
 * font, spacing, arrangement, fill and text through ReadSettings, so a member has to be up to date
 * before its key goes out. The shape does not pass through ReadSettings: the shape dialog leaves
 * it in the "Text" profile section. Face and height also go to that section, and the page reads
 * them back each time the font dialog opens.
 */
#include "tools/text/gui/TextPages.h"

#include "tools/text/gui/OutlineProcessDlg.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "platform/core/FontRaster.h"
#include "platform/core/Profile.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "design/DesignPaintHost.h"
#include "design/OstrelView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Each caption is given in English, simplified Chinese and traditional Chinese, in that order.
const DIALOGTEXT kTextCaption = {"Text", "文字", "文字"};
const DIALOGTEXT kTextLabel = {"Text:", "文字:", "文字:"};
const DIALOGTEXT kSpaceLabel = {"Space:", "间距:", "間距:"};
const DIALOGTEXT kUserDefine = {"User define", "用户定义", "使用者定義"};
const DIALOGTEXT kArrange = {"Arrange erectly", "竖排", "直排"};
const DIALOGTEXT kFill = {"Fill", "填充", "填充"};
const DIALOGTEXT kFontButton = {"Font", "字体", "字型"};
const DIALOGTEXT kShapeButton = {"Shape", "形状", "形狀"};
const DIALOGTEXT kDrawButton = {"Draw", "绘制", "繪製"};
// The order is the combo's index and has to match kFactors in TextSpacingFactor; "User define"
// must stay at index 5, TEXT_SPACING_USER.
const DIALOGTEXT kSpacings[6] = {{"Very tight", "很紧", "很緊"}, {"Tight", "紧", "緊"},
                                 {"Normal", "正常", "正常"},     {"Loose", "松", "鬆"},
                                 {"Very loose", "很松", "很鬆"}, {"User define", "用户定义", "使用者定義"}};
const DIALOGTEXT kShapeTitle = {"Shape", "形状", "形狀"};
const DIALOGTEXT kFontTitle = {"Font", "字体", "字型"};
const DIALOGTEXT kFontFace = {"Font:", "字体:", "字型:"};
const DIALOGTEXT kFontStyle = {"Font style:", "字形:", "字形:"};
const DIALOGTEXT kFontSize = {"Size:", "大小:", "大小:"};
const DIALOGTEXT kEffects = {"Effects", "效果", "效果"};
const DIALOGTEXT kStrikeOut = {"Strikeout", "删除线", "刪除線"};
const DIALOGTEXT kUnderline = {"Underline", "下划线", "底線"};
const DIALOGTEXT kSampleTitle = {"Sample", "示例", "範例"};
// The row number encodes the style: odd rows are italic, rows 2 and up are bold. OnInitDialog,
// done and ShowSample of the font dialog all calculate with this order.
const DIALOGTEXT kStyles[4] = {
  {"Regular", "常规", "標準"}, {"Italic", "倾斜", "斜體"}, {"Bold", "粗体", "粗體"}, {"Bold Italic", "粗偏斜体", "粗斜體"}};
// Only suggestions: the size combo is editable, so other sizes can be typed.
constexpr int kPointSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr const char* kSection = "Text";

// The key goes to whatever tool is current, when there is one.
void SendKey(UINT key)
{
  // Without a current tool the key is dropped; whatever was stored before it stays in the page or
  // the profile.
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnKeyDown(key, 0, 0);
}

// The active view repainted at once.
void RepaintActiveView()
{
  CPaintHost& host = PaintHost();
  if (COstrelView* view = host.GetActiveView())
  {
    host.InvalidateView(view, nullptr, TRUE);
    host.UpdateView(view);
  }
}

// The field is zeroed first because the copy brings no terminator. This relies on TextFitFaceName
// returning a name shorter than the field, so that at least one zero remains behind it.
void SetFaceName(LOGFONT& lf, const std::string& face)
{
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  const std::string fitted = TextFitFaceName(face);
  std::memcpy(lf.lfFaceName, fitted.data(), fitted.size());
}

// Replaces height and face only; weight, italic and the effects in lf stay as they were. The
// default of -16 is 12 points at 96 dots per inch. Going through int turns an unsigned reading of
// a negative height back into a negative number before it becomes a LONG.
void ReadProfileFace(LOGFONT& lf)
{
  lf.lfHeight = static_cast<LONG>(static_cast<int>(GetProfileInt(kSection, "lfHeight", -16)));
  SetFaceName(lf, GetProfileString(kSection, "lfFaceName", "Arial"));
}

// The shapes of the pictures in a 48 x 32 button, each as the text band it
// makes of a straight bar.
QPainterPath ShapePath(int shape)
{
  // Coordinates are button pixels with y growing downwards. A number outside 0..13 gives an empty
  // path, so the button shows its frame alone.
  QPainterPath path;
  const auto polygon = [&path](std::initializer_list<QPointF> points) {
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
  };
  switch (shape)
  {
  case 0: polygon({{6, 11}, {42, 11}, {42, 21}, {6, 21}}); break;          // straight bar
  case 1: polygon({{6, 26}, {42, 26}, {33, 6}, {15, 6}}); break;           // trapezoid, narrow top
  case 2: polygon({{15, 26}, {33, 26}, {42, 6}, {6, 6}}); break;           // trapezoid, narrow bottom
  case 3: polygon({{6, 26}, {42, 26}, {42, 19}, {24, 5}, {6, 19}}); break; // triangle pointing up
  case 4: polygon({{6, 6}, {42, 6}, {42, 13}, {24, 27}, {6, 13}}); break;  // triangle pointing down
  case 5: polygon({{5, 16}, {13, 7}, {35, 7}, {43, 16}, {35, 25}, {13, 25}}); break; // flat hexagon
  case 6: polygon({{6, 27}, {6, 15}, {42, 5}, {42, 17}}); break;           // rising to the right
  case 7: polygon({{6, 5}, {42, 15}, {42, 27}, {6, 17}}); break;           // falling to the right
  case 8:                                                                   // arch
  case 9:                                                                   // bowl
  {
    // Qt counts angles counterclockwise from three o'clock. The arch runs along the outer ellipse
    // from 160 over the top to 20 degrees, then back along the inner one from 20 to 160; the bowl
    // goes from 200 through the bottom to 340 and back. Both ellipses share a centre, (24, 29) or
    // (24, 3), which keeps the band even. arcTo adds the line joining the two arcs at one end,
    // closeSubpath the one at the other.
    const bool arch = shape == 8;
    const QRectF outer(4, arch ? 5 : -21, 40, 48), inner(12, arch ? 14 : -12, 24, 30);
    path.arcMoveTo(outer, arch ? 160 : 200);
    path.arcTo(outer, arch ? 160 : 200, arch ? -140 : 140);
    path.arcTo(inner, arch ? 20 : 340, arch ? 140 : -140);
    path.closeSubpath();
    break;
  }
  case 10: polygon({{6, 26}, {42, 26}, {42, 6}, {6, 17}}); break;                    // wedge, low at the start
  case 11: polygon({{6, 26}, {42, 26}, {42, 17}, {6, 6}}); break;                    // wedge, low at the end
  case 12: polygon({{6, 27}, {24, 17}, {42, 27}, {42, 15}, {24, 5}, {6, 15}}); break; // chevron pointing up
  case 13: polygon({{6, 5}, {24, 15}, {42, 5}, {42, 17}, {24, 27}, {6, 17}}); break;  // chevron pointing down
  default: break;
  }
  return path;
}
} // namespace

double TextSpacingFactor(int selection, int userPercent)
{
  // Tighter settings have the larger factor: "Very tight" is 1.2, "Very loose" 0.6. Any selection
  // outside 0..4, -1 for an empty combo included, falls through to the percentage, where 85 gives
  // 0.85.
  static constexpr double kFactors[TEXT_SPACING_USER] = {1.2, 1.1, 1.0, 0.8, 0.6};
  if (selection >= 0 && selection < TEXT_SPACING_USER)
    return kFactors[selection];
  return userPercent * 0.01;
}

LONG TextFontHeight(int points, int dpi)
{
  // 12 points at 96 dpi give 12 * 96 / 72 = 16, returned as -16. Rounding to whole pixels makes 10
  // points -13, which TextFontPoints turns back into 9.75 and so 10.
  return -static_cast<LONG>(std::lround(points * static_cast<double>(dpi) / 72.0));
}

int TextFontPoints(LONG height, int dpi)
{
  // Guards the division below. The sign of the height does not matter, as its absolute value is
  // used.
  if (dpi <= 0)
    return 0;
  return static_cast<int>(std::lround(std::abs(static_cast<double>(height)) * 72.0 / dpi));
}

LOGFONT TextProfileFont()
{
  // The weight stays 0, which the font dialog shows as Regular because it is below 700.
  LOGFONT lf{};
  ReadProfileFace(lf);
  lf.lfCharSet = 255;
  lf.lfPitchAndFamily = 2;
  return lf;
}

QPixmap TextShapePicture(int shape, bool down)
{
  QPixmap picture(48, 32);
  picture.fill(QColor(192, 192, 192));
  QPainter p(&picture);
  // A raised button when up, a sunken one when pressed.
  const QColor light(255, 255, 255), dark(128, 128, 128);
  // The frame is drawn before antialiasing is switched on, so its one-pixel lines stay sharp. The
  // second pair of lines starts one pixel in and leaves the corners at (0, 31) and (47, 0) to the
  // first colour.
  p.setPen(down ? dark : light);
  p.drawLine(0, 0, 47, 0);
  p.drawLine(0, 0, 0, 31);
  p.setPen(down ? light : dark);
  p.drawLine(1, 31, 47, 31);
  p.drawLine(47, 1, 47, 31);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The shape moves one pixel right and down with the pressed button; the frame, already drawn,
  // stays in place.
  if (down)
    p.translate(1, 1);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(down ? QColor(0, 0, 160) : QColor(0, 96, 192));
  p.drawPath(ShapePath(shape));
  return picture;
}

// --- The page ---------------------------------------------------------------------------

CCmdTextDlg::CCmdTextDlg() : CPropertyPage(IDD, DialogText(kTextCaption).toStdString())
{
  m_logFont = TextProfileFont();
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(DialogText(kTextLabel), this), 0, 0, 1, 3);
  m_pText = new QLineEdit(this);
  grid->addWidget(m_pText, 1, 0, 1, 3);
  m_pFont = new QPushButton(DialogText(kFontButton), this);
  m_pShape = new QPushButton(DialogText(kShapeButton), this);
  m_pDraw = new QPushButton(DialogText(kDrawButton), this);
  grid->addWidget(m_pFont, 2, 0);
  grid->addWidget(m_pShape, 2, 1);
  grid->addWidget(m_pDraw, 2, 2);
  grid->addWidget(new QLabel(DialogText(kSpaceLabel), this), 3, 0, 1, 3);
  m_pSpacing = new QComboBox(this);
  for (const DIALOGTEXT& t : kSpacings)
    m_pSpacing->addItem(DialogText(t));
  grid->addWidget(m_pSpacing, 4, 0, 1, 3);
  m_pUserLabel = new QLabel(DialogText(kUserDefine), this);
  m_pPercent = new QLineEdit(QString::number(m_nUserPercent), this);
  // Wider than the accepted 10..150 on purpose of input alone: a number such as 200 can be typed,
  // and ReadControls then answers it with the range message.
  m_pPercent->setValidator(new QIntValidator(-999, 9999, m_pPercent));
  m_pPercentSign = new QLabel(QStringLiteral("%"), this);
  grid->addWidget(m_pUserLabel, 5, 0);
  grid->addWidget(m_pPercent, 5, 1);
  grid->addWidget(m_pPercentSign, 5, 2);
  m_pArrange = new QCheckBox(DialogText(kArrange), this);
  m_pFill = new QCheckBox(DialogText(kFill), this);
  m_pFill->setChecked(m_bFill != FALSE);
  grid->addWidget(m_pArrange, 6, 0, 1, 3);
  grid->addWidget(m_pFill, 7, 0, 1, 3);
  grid->setRowStretch(8, 1);

  // Initialisation: "Normal", the user percentage off, Draw off until
  // something is typed.
  m_pSpacing->setCurrentIndex(2);
  // Index 2, "Normal", agrees with the initial m_dSpacing of 1.0. These states are set before the
  // signals are connected, so building the page sends no key.
  m_pUserLabel->setEnabled(false);
  m_pPercent->setEnabled(false);
  m_pPercentSign->setEnabled(false);
  m_pDraw->setEnabled(false);

  connect(m_pText, &QLineEdit::textChanged, this, [this] { m_pDraw->setEnabled(true); });
  connect(m_pFont, &QPushButton::clicked, this, [this] { OnFont(); });
  connect(m_pShape, &QPushButton::clicked, this, [this] { OnShape(); });
  connect(m_pDraw, &QPushButton::clicked, this, [this] { OnDraw(); });
  connect(m_pArrange, &QCheckBox::clicked, this, [this] { OnArrange(); });
  // Fill sends no key of its own; the new value reaches the tool the next time it calls
  // ReadSettings.
  connect(m_pFill, &QCheckBox::toggled, this, [this](bool on) { m_bFill = on; });
  // activated reports the user's choice only, so setting the index from code would neither change
  // m_dSpacing nor send a key.
  connect(m_pSpacing, &QComboBox::activated, this, [this](int k) { OnSpacingChanged(k); });
  m_pPercent->installEventFilter(this);
}

void CCmdTextDlg::ReadSettings(CTextLayout& layout)
{
  // Everything except the text comes from the members, not from the controls. A handler that
  // changes a control therefore has to store its value before it sends a key.
  layout.m_logFont = m_logFont;
  layout.m_dSpacing = m_dSpacing;
  layout.m_bArrangeErectly = m_bArrangeErectly;
  layout.m_bFill = m_bFill;
  layout.m_strText = m_pText->text().toStdString();
}

// The tool refused the font while laying out: the font dialog comes once
// the layout has finished, as a posted message would bring it.
void CCmdTextDlg::FontRefused()
{
  // With this as the context object, the call is dropped if the page is destroyed before the event
  // loop gets to it.
  QTimer::singleShot(0, this, [this] { OnFont(); });
}

bool CCmdTextDlg::ReadControls()
{
  // Both switches are stored before the percentage is checked, so they are current even when the
  // result is false.
  m_bArrangeErectly = m_pArrange->isChecked();
  m_bFill = m_pFill->isChecked();
  bool ok = false;
  const int v = m_pPercent->text().trimmed().toInt(&ok);
  // An empty or unreadable field counts as out of range.
  if (ok && v >= TEXT_PERCENT_MIN && v <= TEXT_PERCENT_MAX)
  {
    m_nUserPercent = v;
    return true;
  }
  // The message box takes the focus and setFocus moves it again, either of which can lead back
  // here through the focus filter. The flag keeps a second message from opening on top of the
  // first.
  if (m_bReading)
    return false;
  m_bReading = true;
  // The literals repeat TEXT_PERCENT_MIN and TEXT_PERCENT_MAX and have to change along with them.
  AfxMessageBox(IntegerRangeText(10, 150));
  // Puts back the last accepted percentage, for example 100 after 200 was typed into a new page.
  m_pPercent->setText(QString::number(m_nUserPercent));
  m_pPercent->setFocus();
  m_bReading = false;
  return false;
}

void CCmdTextDlg::OnFont()
{
  // Picks up a face or height stored since the page was built; style and effects remain those last
  // chosen on this page.
  ReadProfileFace(m_logFont);
  CTextFontDlg dlg(m_logFont, this);
  // Must be set before DoModal, which converts the height into points with it.
  dlg.m_nDpi = logicalDpiY();
  if (dlg.DoModal() == IDOK)
    m_logFont = dlg.m_lf;
  // Runs after Cancel too: m_logFont then still holds what was just read, so the profile keeps
  // that face and height, and the tool gets its 'T' either way.
  WriteProfileString(kSection, "lfFaceName", m_logFont.lfFaceName);
  WriteProfileInt(kSection, "lfHeight", static_cast<int>(m_logFont.lfHeight));
  SendKey('T');
}

void CCmdTextDlg::OnShape()
{
  // The result is not needed: each click in the dialog has already stored the shape and sent 'S'.
  CTextShapeDlg dlg(this);
  dlg.DoModal();
}

void CCmdTextDlg::OnDraw()
{
  // The key goes first; after that the focus moves from the button to the view, provided it is
  // still a live design view.
  SendKey('D');
  if (COstrelView* view = PaintHost().GetActiveView(); view && IsLiveDesignView(view))
    view->setFocus();
}

void CCmdTextDlg::OnArrange()
{
  // The result is ignored because the arrangement is stored even if the percentage is refused, so
  // the redraw goes ahead.
  ReadControls();
  SendKey('D');
}

void CCmdTextDlg::OnSpacingChanged(int selection)
{
  const bool user = selection == TEXT_SPACING_USER;
  m_pPercentSign->setEnabled(user);
  m_pUserLabel->setEnabled(user);
  m_pPercent->setEnabled(user);
  // Set before the key so that a tool reading the settings in response finds the new factor. This
  // path sends a small 'c', an edited percentage a capital 'C'.
  m_dSpacing = TextSpacingFactor(selection, m_nUserPercent);
  SendKey('c');
  ReadControls();
}

void CCmdTextDlg::OnPercentKillFocus()
{
  // A refused percentage leaves m_dSpacing alone and sends nothing.
  if (!ReadControls())
    return;
  m_dSpacing = m_nUserPercent * 0.01;
  SendKey('C');
}

bool CCmdTextDlg::eventFilter(QObject* watched, QEvent* e)
{
  // Losing the focus is what commits the percentage. The event is still passed on below, since the
  // line edit needs it for its own focus handling.
  if (watched == m_pPercent && e->type() == QEvent::FocusOut && !m_bReading)
    OnPercentKillFocus();
  return CPropertyPage::eventFilter(watched, e);
}

void CCmdTextDlg::moveEvent(QMoveEvent* e)
{
  CPropertyPage::moveEvent(e);
  // Repaints at once, while the shape dialog's move only invalidates the view.
  RepaintActiveView();
}

// --- The shape dialog ---------------------------------------------------------------------

CTextShapeDlg::CTextShapeDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kShapeTitle));
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < TEXT_SHAPE_COUNT; ++i)
  {
    auto* button = new QToolButton(this);
    // The caption names the pictures the button shows: "IDB_SHAPE<i>" with
    // "U" when up and "D" when pressed.
    button->setObjectName(QStringLiteral("IDB_SHAPE%1").arg(i));
    QIcon icon;
    icon.addPixmap(TextShapePicture(i, false), QIcon::Normal, QIcon::Off);
    icon.addPixmap(TextShapePicture(i, true), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(48, 32));
    button->setCheckable(true);
    button->setAutoRaise(false);
    // Two rows of seven: shape 9 lands in row 1, column 2.
    grid->addWidget(button, i / 7, i % 7);
    connect(button, &QToolButton::clicked, this, [this, i] { OnShapeClicked(i); });
    m_apButtons[i] = button;
  }
}

void CTextShapeDlg::OnInitDialog()
{
  m_nShape = static_cast<int>(GetProfileInt(kSection, "m_nShape", 0));
  // m_nShape indexes m_apButtons here and in OnShapeClicked, so a stored number outside 0..13
  // falls back to shape 0.
  if (m_nShape < 0 || m_nShape >= TEXT_SHAPE_COUNT)
    m_nShape = 0;
  for (int i = 0; i < TEXT_SHAPE_COUNT; ++i)
    m_apButtons[i]->setChecked(i == m_nShape);
}

int CTextShapeDlg::DoModal()
{
  // The stored shape is loaded on every run, so closing without a click returns that one. Unlike
  // the font dialog's DoModal, the result is a shape number and not IDOK or IDCANCEL.
  OnInitDialog();
  RunModalDialog(this);
  return m_nShape;
}

void CTextShapeDlg::OnShapeClicked(int shape)
{
  // The buttons form no exclusive group, so this method keeps exactly one pressed. Clicking the
  // current shape has already released it; clearing the old one first and setting the new one last
  // leaves it pressed in that case too. setChecked does not emit clicked, so this does not call
  // itself.
  m_apButtons[m_nShape]->setChecked(false);
  m_nShape = shape;
  m_apButtons[shape]->setChecked(true);
  // Stored before the key, so that a tool looking the shape up in the profile finds the new one.
  WriteProfileInt(kSection, "m_nShape", shape);
  SendKey('S');
}

void CTextShapeDlg::done(int result)
{
  // The base call hides the dialog first; the view is then marked for repainting, whichever way
  // the dialog was closed.
  QDialog::done(result);
  if (COstrelView* view = PaintHost().GetActiveView())
    PaintHost().InvalidateView(view, nullptr, TRUE);
}

void CTextShapeDlg::moveEvent(QMoveEvent* e)
{
  QDialog::moveEvent(e);
  if (COstrelView* view = PaintHost().GetActiveView())
    PaintHost().InvalidateView(view, nullptr, TRUE);
}

// --- The font dialog ----------------------------------------------------------------------

CTextFontDlg::CTextFontDlg(const LOGFONT& lf, QWidget* parent) : QDialog(parent), m_lf(lf)
{
  setWindowTitle(DialogText(kFontTitle));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(DialogText(kFontFace), this), 0, 0);
  grid->addWidget(new QLabel(DialogText(kFontStyle), this), 0, 1);
  grid->addWidget(new QLabel(DialogText(kFontSize), this), 0, 2);
  m_pFaces = new QListWidget(this);
  for (const std::string& name : ListTrueTypeFamilies())
    m_pFaces->addItem(QString::fromStdString(name));
  m_pStyles = new QListWidget(this);
  for (const DIALOGTEXT& t : kStyles)
    m_pStyles->addItem(DialogText(t));
  m_pSize = new QComboBox(this);
  m_pSize->setEditable(true);
  m_pSize->setValidator(new QIntValidator(1, 1638, m_pSize));
  for (int points : kPointSizes)
    m_pSize->addItem(QString::number(points));
  grid->addWidget(m_pFaces, 1, 0);
  grid->addWidget(m_pStyles, 1, 1);
  grid->addWidget(m_pSize, 1, 2, Qt::AlignTop);
  auto* effects = new QGroupBox(DialogText(kEffects), this);
  auto* ebox = new QVBoxLayout(effects);
  m_pStrikeOut = new QCheckBox(DialogText(kStrikeOut), effects);
  m_pUnderline = new QCheckBox(DialogText(kUnderline), effects);
  ebox->addWidget(m_pStrikeOut);
  ebox->addWidget(m_pUnderline);
  auto* sample = new QGroupBox(DialogText(kSampleTitle), this);
  auto* sbox = new QVBoxLayout(sample);
  m_pSample = new QLabel(QStringLiteral("AaBbYyZz"), sample);
  m_pSample->setAlignment(Qt::AlignCenter);
  m_pSample->setMinimumSize(160, 48);
  sbox->addWidget(m_pSample);
  grid->addWidget(effects, 2, 0);
  grid->addWidget(sample, 2, 1, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(DialogText(kDialogOk), QDialogButtonBox::AcceptRole);
  buttons->addButton(DialogText(kDialogCancel), QDialogButtonBox::RejectRole);
  grid->addWidget(buttons, 3, 0, 1, 3);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Connected last because ShowSample uses all of these controls, and each has to exist before a
  // signal can arrive.
  connect(m_pFaces, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
  connect(m_pStyles, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
  connect(m_pSize, &QComboBox::currentTextChanged, this, [this] { ShowSample(); });
  connect(m_pStrikeOut, &QCheckBox::toggled, this, [this] { ShowSample(); });
  connect(m_pUnderline, &QCheckBox::toggled, this, [this] { ShowSample(); });
}

void CTextFontDlg::OnInitDialog()
{
  const QList<QListWidgetItem*> found = m_pFaces->findItems(QString::fromUtf8(m_lf.lfFaceName), Qt::MatchExactly);
  // A face missing from the list leaves no row selected; OK then keeps the face m_lf came with.
  m_pFaces->setCurrentItem(found.isEmpty() ? nullptr : found.front());
  // Bold adds 2 and italic 1, so weight 700 with italic selects row 3, "Bold Italic".
  m_pStyles->setCurrentRow((m_lf.lfWeight >= 700 ? 2 : 0) + (m_lf.lfItalic ? 1 : 0));
  // The combo is editable, so a size that is not in its list, such as 13, still appears.
  m_pSize->setCurrentText(QString::number(TextFontPoints(m_lf.lfHeight, m_nDpi)));
  m_pStrikeOut->setChecked(m_lf.lfStrikeOut != 0);
  m_pUnderline->setChecked(m_lf.lfUnderline != 0);
  // Called outright because the signals fire only on a change, and the controls may already stand
  // at these values.
  ShowSample();
}

int CTextFontDlg::DoModal()
{
  OnInitDialog();
  return RunModalDialog(this);
}

void CTextFontDlg::done(int result)
{
  // Every ending but OK skips the reading below, so m_lf stays untouched.
  if (result != QDialog::Accepted)
  {
    QDialog::done(result);
    return;
  }
  if (QListWidgetItem* face = m_pFaces->currentItem())
    SetFaceName(m_lf, face->text().toStdString());
  bool ok = false;
  const int points = m_pSize->currentText().trimmed().toInt(&ok);
  // An empty or unreadable size keeps the height as it was.
  if (ok && points > 0)
    m_lf.lfHeight = TextFontHeight(points, m_nDpi);
  // No selected row (-1) counts as Regular. Weights are reduced to two values, so a font that came
  // with 600 leaves with 400.
  const int style = std::max(0, m_pStyles->currentRow());
  m_lf.lfWeight = style >= 2 ? 700 : 400;
  m_lf.lfItalic = (style & 1) ? 1 : 0;
  m_lf.lfUnderline = m_pUnderline->isChecked() ? 1 : 0;
  m_lf.lfStrikeOut = m_pStrikeOut->isChecked() ? 1 : 0;
  QDialog::done(result);
}

void CTextFontDlg::ShowSample()
{
  QFont font(m_pFaces->currentItem() ? m_pFaces->currentItem()->text() : QString::fromUtf8(m_lf.lfFaceName));
  const int points = m_pSize->currentText().toInt();
  // The sample stops at 36 points to fit its box, so 72 is previewed at 36; an empty size reads as
  // 0 and shows at 1. m_lf is not changed here.
  font.setPointSize(std::clamp(points, 1, 36));
  const int style = std::max(0, m_pStyles->currentRow());
  font.setBold(style >= 2);
  font.setItalic((style & 1) != 0);
  font.setUnderline(m_pUnderline->isChecked());
  font.setStrikeOut(m_pStrikeOut->isChecked());
  m_pSample->setFont(font);
}

void RegisterTextToolPages()
{
  // The factory builds the page for a CTextTool, which is why CCmdTextDlg has a constructor taking
  // one, although it ignores the argument.
  RegisterToolPageFactory(TEXT_PAGE, MakeToolPageFactory<CCmdTextDlg, CTextTool>());
}

void RegisterTextGui()
{
  RegisterTextToolPages();
  RegisterOutlineProcessDialogs();
}
