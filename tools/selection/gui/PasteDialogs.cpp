/*
 * Builds the controls for pasting, inserting an image and fetching a repeat, and joins them to
 * their tools. User input goes from a control's handler into the tool, and the refresh methods
 * copy the tool's values back into the controls. The handlers listen to clicked, which setChecked
 * does not emit, so a refresh never calls back into the tool. Each page holds its tool by
 * reference, so the tool must outlive it. The box-field helpers hold no state: they build, read
 * and fill four edits that belong to the caller.
 */
#include "tools/selection/gui/PasteDialogs.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/gui/MessageBox.h"
#include "tools/selection/gui/SelectionPageText.h"
#include "workbench/KeyboardLocationDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr PAGETEXT kClipboard = {"Clipboard", "剪贴板", "剪貼簿"};
constexpr PAGETEXT kKeyboardLocation = {"Keyboard Location", "键盘定位", "鍵盤定位"};
constexpr PAGETEXT kEnterCoordinates = {"Enter Coordinates and Copy", "输入坐标并复制", "輸入座標並複製"};
constexpr PAGETEXT kSelectColor = {"Select Color", "选择颜色", "選擇顏色"};
constexpr PAGETEXT kReset = {"Reset", "重置", "重設"};
constexpr PAGETEXT kMergePalette = {"Merge Palette", "合并调色板", "合併調色盤"};
constexpr PAGETEXT kInclude = {"Paste following colors", "粘贴以下颜色", "貼上以下顏色"};
constexpr PAGETEXT kExclude = {"Don't paste following colors", "不粘贴以下颜色", "不貼上以下顏色"};
constexpr PAGETEXT kImageInsert = {"Image Insert", "图像插入", "影像插入"};
constexpr PAGETEXT kRadio1 = {"Radio1", "Radio1", "Radio1"};
constexpr PAGETEXT kRadio2 = {"Radio2", "Radio2", "Radio2"};
constexpr PAGETEXT kFillColor = {"Fill Color", "填充颜色", "填充顏色"};
constexpr PAGETEXT kDistance = {"Distance", "距离", "距離"};
// This and kPixelCap differ only in the English capital: the insert dialog uses this one, the
// fetch repeat dialog the other.
constexpr PAGETEXT kPixel = {"pixel", "像素", "像素"};
constexpr PAGETEXT kPixelCap = {"Pixel", "像素", "像素"};
constexpr PAGETEXT kOk = {"OK", "确定", "確定"};
constexpr PAGETEXT kCancel = {"Cancel", "取消", "取消"};
constexpr PAGETEXT kDistanceRange = {"Please enter an integer between 0 and 32766.", "请输入 0 到 32766 之间的整数。",
                                     "請輸入 0 到 32766 之間的整數。"};
constexpr PAGETEXT kFetchRepeat = {"Fetch Repeat", "提取重复单元", "擷取重複單元"};
constexpr PAGETEXT kLeftX = {"Left X", "左 X", "左 X"};
constexpr PAGETEXT kTopY = {"Top Y", "上 Y", "上 Y"};
constexpr PAGETEXT kWidth = {"Width", "宽度", "寬度"};
constexpr PAGETEXT kHeight = {"Height", "高度", "高度"};
constexpr PAGETEXT kPreview = {"Preview", "预览", "預覽"};
constexpr PAGETEXT kDisplayBox = {"Display Box", "显示方框", "顯示方框"};

QColor FromColorRef(COLORREF c)
{
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A wavy band across a picture: down the picture (vertical) or across it.
class CBandPicture : public QWidget
{
public:
  CBandPicture(bool vertical, QWidget* parent) : QWidget(parent), m_bVertical(vertical)
  {
    setFixedSize(32, 32);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    for (int side = 0; side < 2; ++side)
    {
      QPainterPath edge;
      // The edges swing 3 pixels around 11 and 19, so they run within 8 to 14 and 16 to 22 and do
      // not cross. A wave takes 16 steps, which puts two in the picture; at step 4 the edges stand
      // at 14 and 22.
      const double offset = side ? 19 : 11;
      for (int k = 0; k <= 32; ++k)
      {
        const double wave = offset + 3 * std::sin(k * 3.14159265 / 8);
        // The same curve serves both pictures; the vertical one swaps the two coordinates.
        const QPointF at = m_bVertical ? QPointF(wave, k) : QPointF(k, wave);
        if (k == 0)
          edge.moveTo(at);
        else
          edge.lineTo(at);
      }
      p.setPen(QPen(Qt::darkBlue, 1.5));
      p.drawPath(edge);
    }
    p.setPen(palette().dark().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

private:
  bool m_bVertical;
};

// The fill swatch: the fill colour once one is chosen, shrunk by a pixel.
class CFillSwatch : public QWidget
{
public:
  CFillSwatch(CImageInsertTool& tool, QWidget* parent) : QWidget(parent), m_tool(tool) { setFixedSize(40, 16); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.setPen(palette().dark().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Until a fill is chosen only the frame is drawn.
    if (!m_tool.m_bFillSet)
      return;
    CTiledImage* layer = g_paintContext.GetActiveImage(m_tool.m_pView);
    if (!layer)
      return;
    const int index = m_tool.m_nFillIndex;
    // The index must fit the layer's depth: 0 or 1 with 1 bit, 0 to 255 with 8 bits. Index 2 on a
    // 1-bit layer is therefore not looked up, and the box stays empty.
    const bool indexed =
        (layer->m_nBits == 1 && index >= 0 && index <= 1) || (layer->m_nBits == 8 && index >= 0 && index <= 255);
    if (indexed)
    {
      const RGBQUAD& q = layer->m_pPalette[index];
      // Painting also stores the palette colour in the tool, so m_crFill follows the active
      // layer's palette whenever the swatch is drawn. On a 24-bit layer m_crFill is used as it
      // stands.
      m_tool.m_crFill = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    else if (layer->m_nBits != 24)
      return;
    p.fillRect(rect().adjusted(1, 1, -1, -1), FromColorRef(m_tool.m_crFill));
  }

private:
  CImageInsertTool& m_tool;
};
} // namespace

// A sign counts only while nothing has been kept, so "12-5" reads as 125 and "-1a2" as -12. A lone
// sign, or a number too long for 64 bits, fails to convert and gives 0. A number that fits 64 bits
// but not an int is clamped: 3000000000 becomes 2147483647.
int ReadDigits(const QString& text)
{
  QString kept;
  for (QChar c : text)
    if (c.isDigit() || (kept.isEmpty() && (c == '-' || c == '+')))
      kept += c;
  bool ok = false;
  const long long v = kept.toLongLong(&ok);
  if (!ok)
    return 0;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The edit is created but not placed, and the returned layout has no parent yet; the caller must
// add both to its own layout. Since parent becomes the edit's event filter, its eventFilter has to
// notice the focus leaving, for which LeavesBoxField serves.
QVBoxLayout* MakeBoxField(QWidget* parent, QLineEdit** edit, QPushButton** up, QPushButton** down,
                          const std::function<void()>& typed, const std::function<void(int step)>& spin)
{
  *edit = new QLineEdit(parent);
  (*edit)->setMaximumWidth(70);
  (*edit)->installEventFilter(parent);
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  *up = new QPushButton(QString::fromUtf8("\u25B4"), parent);
  *down = new QPushButton(QString::fromUtf8("\u25BE"), parent);
  for (QPushButton* b : {*up, *down})
  {
    b->setFixedSize(16, 11);
    // Clicking an arrow leaves the focus in the edit, so no FocusOut arrives to hand over the
    // typed text. That is why the handlers below call typed() themselves.
    b->setFocusPolicy(Qt::NoFocus);
    arrows->addWidget(b);
  }
  // typed() runs before spin() so that the step starts from the text in the field and not from the
  // tool's older value. Both functions are captured by copy because the references end when this
  // function returns.
  QObject::connect(*up, &QPushButton::clicked, parent, [typed, spin] {
    typed();
    spin(-1);
  });
  QObject::connect(*down, &QPushButton::clicked, parent, [typed, spin] {
    typed();
    spin(1);
  });
  return arrows;
}

// The order is left, top, width, height. The array references make the compiler refuse anything
// but four elements.
void ReadBoxFields(QLineEdit* const (&edits)[4], int (&values)[4])
{
  for (int i = 0; i < 4; ++i)
    values[i] = ReadDigits(edits[i]->text());
}

void ShowBoxFields(QLineEdit* const (&edits)[4], const int (&values)[4])
{
  for (int i = 0; i < 4; ++i)
    edits[i]->setText(QString::number(values[i]));
}

// Qt also sends FocusOut when the window loses activation, so moving to another window counts as
// leaving the field.
bool LeavesBoxField(QObject* watched, QEvent* event, QLineEdit* const (&edits)[4])
{
  return event->type() == QEvent::FocusOut && std::find(std::begin(edits), std::end(edits), watched) != std::end(edits);
}

// --- The key strip -----------------------------------------------------------------

CPasteKeyStrip::CPasteKeyStrip(CPasteTool& tool, QWidget* parent) : QWidget(parent), m_tool(tool)
{
  // Without tracking, move events would come only while a button is held, and the cursor would not
  // change on hovering.
  setMouseTracking(true);
}

// Keys get equal whole-pixel widths, and the remainder at the right belongs to none. With 3 keys
// on 100 pixels each is 33 wide, so x 98 is key 2 and x 99 gives -1. With more keys than pixels
// the width is 0, and i is set to n so that the result is -1 without a division by zero.
int CPasteKeyStrip::KeyAt(QPoint p) const
{
  const int n = m_tool.m_keys.m_nColors;
  if (n <= 0 || !rect().contains(p))
    return -1;
  const int s = width() / n;
  const int i = s > 0 ? p.x() / s : n;
  return i < n ? i : -1;
}

void CPasteKeyStrip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int n = m_tool.m_keys.m_nColors;
  // An empty strip is plain grey, and leaving here also avoids the division by n.
  if (n <= 0)
  {
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    return;
  }
  // Must be the same division as in KeyAt, or a click would remove a different key from the one
  // drawn there.
  const int s = width() / n;
  p.setPen(Qt::black);
  for (int i = 0; i < n; ++i)
  {
    p.setBrush(FromColorRef(m_tool.m_keys.m_aColors[i]));
    // The pen adds a pixel, so s - 1 fills exactly s: with s = 33, key 1 covers x 33 to 65 and
    // does not overlap key 2.
    p.drawRect(i * s, 0, s - 1, height() - 1);
  }
}

// Clicks on the remainder or on an empty strip give -1 and are dropped. No repaint is asked for
// here; RefreshPage updates the strip.
void CPasteKeyStrip::mousePressEvent(QMouseEvent* event)
{
  const int i = KeyAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && i >= 0)
    m_tool.RemoveColor(i);
}

void CPasteKeyStrip::mouseMoveEvent(QMouseEvent*)
{
  // The scissors over the keys.
  setCursor(m_tool.m_keys.m_nColors > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// --- The paste page ------------------------------------------------------------------

CCmdPasteProperty::CCmdPasteProperty(CPasteTool& tool)
    : CPropertyPage(IDD, PageText(kClipboard).toStdString()), m_tool(tool)
{
  m_pKeyboardLocation = new QCheckBox(PageText(kKeyboardLocation), this);
  m_pEnter = new QPushButton(PageText(kEnterCoordinates), this);
  m_pSelectColor = new QCheckBox(PageText(kSelectColor), this);
  m_pReset = new QPushButton(PageText(kReset), this);
  m_pMerge = new QPushButton(PageText(kMergePalette), this);
  m_pInclude = new QRadioButton(PageText(kInclude), this);
  m_pExclude = new QRadioButton(PageText(kExclude), this);
  m_pStrip = new CPasteKeyStrip(tool, this);
  // Placed as the template lays them out (dialog units).
  m_pKeyboardLocation->setGeometry(DialogRect(2, 1, 76, 10));
  m_pEnter->setGeometry(DialogRect(86, 1, 107, 12));
  m_pSelectColor->setGeometry(DialogRect(2, 17, 62, 10));
  m_pReset->setGeometry(DialogRect(78, 17, 40, 12));
  m_pMerge->setGeometry(DialogRect(141, 17, 62, 12));
  m_pInclude->setGeometry(DialogRect(1, 34, 85, 10));
  m_pExclude->setGeometry(DialogRect(104, 34, 101, 10));
  m_pStrip->setGeometry(DialogRect(4, 51, 201, 14));
  // Check boxes and radio buttons grow to their translated text, and this has to happen before the
  // minimum size is taken from childrenRect. The casts give the list a single element type.
  for (QWidget* w : {static_cast<QWidget*>(m_pKeyboardLocation), static_cast<QWidget*>(m_pSelectColor),
                     static_cast<QWidget*>(m_pInclude), static_cast<QWidget*>(m_pExclude)})
    w->adjustSize();
  // Room for the template and for texts wider than its controls.
  setMinimumSize(DialogRect(0, 0, 210, 66).size().expandedTo(
      QSize(childrenRect().right() + 6, childrenRect().bottom() + 4)));
  m_pMerge->hide();
  m_pSelectColor->setChecked(m_tool.m_keys.m_bSelectColor);
  (m_tool.m_keys.m_nInclude ? m_pExclude : m_pInclude)->setChecked(true);
  QObject::connect(m_pKeyboardLocation, &QCheckBox::clicked, this,
                   [this](bool on) { m_tool.SetKeyboardLocation(on ? TRUE : FALSE); });
  QObject::connect(m_pEnter, &QPushButton::clicked, this, [this] { OnEnterCoordinates(); });
  QObject::connect(m_pSelectColor, &QCheckBox::clicked, this,
                   [this](bool on) { m_tool.SetSelectColor(on ? TRUE : FALSE); });
  QObject::connect(m_pReset, &QPushButton::clicked, this, [this] { m_tool.ResetColors(); });
  QObject::connect(m_pMerge, &QPushButton::clicked, this, [this] { m_tool.MergePalette(); });
  // 0 stands for pasting the listed colours and 1 for leaving them out, so a nonzero m_nInclude
  // selects the Exclude button.
  QObject::connect(m_pInclude, &QRadioButton::clicked, this, [this] { m_tool.SetInclude(0); });
  QObject::connect(m_pExclude, &QRadioButton::clicked, this, [this] { m_tool.SetInclude(1); });
  RefreshPage();
}

// Keyboard Location governs the Enter button; Select Color governs the strip, both radio buttons
// and Reset. The radio buttons' checked state is set in the constructor and not touched here.
void CCmdPasteProperty::RefreshPage()
{
  const PASTEKEYS& keys = m_tool.m_keys;
  m_pKeyboardLocation->setChecked(keys.m_bKeyboardLocation);
  m_pEnter->setVisible(keys.m_bKeyboardLocation);
  m_pSelectColor->setChecked(keys.m_bSelectColor);
  for (QWidget* w : {static_cast<QWidget*>(m_pStrip), static_cast<QWidget*>(m_pInclude),
                     static_cast<QWidget*>(m_pExclude), static_cast<QWidget*>(m_pReset)})
    w->setVisible(keys.m_bSelectColor);
  m_pStrip->update();
  update();
}

void CCmdPasteProperty::OnEnterCoordinates()
{
  // The method is public, so it checks the switch itself and does not rely on the button being
  // hidden.
  if (!m_tool.m_keys.m_bKeyboardLocation)
    return;
  CKeyboardLocationDlg dlg(this);
  // The position starts at 0 for values the profile does not hold yet.
  dlg.m_nSlaveX = static_cast<int>(GetProfileInt("KeyboardLocation", "Xc", 0));
  dlg.m_nSlaveY = static_cast<int>(GetProfileInt("KeyboardLocation", "Yc", 0));
  dlg.m_nMasterX = static_cast<int>(GetProfileInt("KeyboardLocation", "Xm", 0));
  dlg.m_nMasterY = static_cast<int>(GetProfileInt("KeyboardLocation", "Ym", 0));
  // Anything but OK leaves before the stamp and before the profile is written.
  if (dlg.DoModal() != IDOK)
    return;
  m_tool.StampAtLocation(dlg.m_nSlaveX, dlg.m_nSlaveY, dlg.m_nMasterX, dlg.m_nMasterY);
  // The names must match those read above: Xc and Yc go with the slave position, Xm and Ym with
  // the master position.
  WriteProfileInt("KeyboardLocation", "Xc", dlg.m_nSlaveX);
  WriteProfileInt("KeyboardLocation", "Yc", dlg.m_nSlaveY);
  WriteProfileInt("KeyboardLocation", "Xm", dlg.m_nMasterX);
  WriteProfileInt("KeyboardLocation", "Ym", dlg.m_nMasterY);
}

// --- Image insert ----------------------------------------------------------------------

CImageInsertDlg::CImageInsertDlg(CImageInsertTool& tool) : m_tool(tool)
{
  setWindowTitle(PageText(kImageInsert));
  // The dialog does not block the other windows, so the tool can change while it is open;
  // RefreshDialog brings such changes in.
  setModal(false);
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* group = new QGroupBox(this);
  auto* groupLayout = new QGridLayout(group);
  // Both radio buttons share the group box as parent, which makes Qt keep just one of them
  // checked.
  m_pVertical = new QRadioButton(PageText(kRadio1), group);
  m_pHorizontal = new QRadioButton(PageText(kRadio2), group);
  m_pVerticalPicture = new CBandPicture(true, group);
  m_pHorizontalPicture = new CBandPicture(false, group);
  groupLayout->addWidget(m_pVertical, 0, 0);
  groupLayout->addWidget(m_pVerticalPicture, 0, 1);
  groupLayout->addWidget(m_pHorizontal, 1, 0);
  groupLayout->addWidget(m_pHorizontalPicture, 1, 1);
  // The pictures are plain widgets without click handling of their own, so the dialog watches
  // their events and lets them act like the radio buttons beside them.
  m_pVerticalPicture->installEventFilter(this);
  m_pHorizontalPicture->installEventFilter(this);
  left->addWidget(group);
  auto* fill = new QHBoxLayout;
  fill->addWidget(new QLabel(PageText(kFillColor), this));
  m_pSwatch = new CFillSwatch(tool, this);
  fill->addWidget(m_pSwatch);
  left->addLayout(fill);
  auto* distance = new QHBoxLayout;
  distance->addWidget(new QLabel(PageText(kDistance), this));
  // The tool's distance is shown only at creation. RefreshDialog leaves the field alone, so a
  // refresh does not wipe out a number being typed.
  m_pDistance = new QLineEdit(QString::number(tool.m_nDistance), this);
  m_pDistance->setMaximumWidth(60);
  distance->addWidget(m_pDistance);
  distance->addWidget(new QLabel(PageText(kPixel), this));
  left->addLayout(distance);
  outer->addLayout(left);
  auto* buttons = new QVBoxLayout;
  m_pOk = new QPushButton(PageText(kOk), this);
  m_pCancel = new QPushButton(PageText(kCancel), this);
  buttons->addWidget(m_pOk);
  buttons->addWidget(m_pCancel);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  (tool.m_nDirection ? m_pHorizontal : m_pVertical)->setChecked(true);
  QObject::connect(m_pVertical, &QRadioButton::clicked, this, [this] { m_tool.m_nDirection = 0; });
  QObject::connect(m_pHorizontal, &QRadioButton::clicked, this, [this] { m_tool.m_nDirection = 1; });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Sets the OK button's first state before the window appears; creating the dialog also shows it.
  RefreshDialog();
  show();
}

void CImageInsertDlg::RefreshDialog()
{
  // OK stays disabled until the tool has a fill colour.
  m_pOk->setEnabled(m_tool.m_bFillSet);
  (m_tool.m_nDirection ? m_pHorizontal : m_pVertical)->setChecked(true);
  m_pSwatch->update();
}

bool CImageInsertDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonPress && (watched == m_pVerticalPicture || watched == m_pHorizontalPicture))
  {
    // The tool is written first because RefreshDialog sets the radio buttons from it. Returning
    // true then ends the press here.
    m_tool.m_nDirection = watched == m_pHorizontalPicture ? 1 : 0;
    RefreshDialog();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CImageInsertDlg::OnOK()
{
  bool ok = false;
  // Empty text, letters and numbers too large for an int all clear ok. So 0 and 32766 pass, while
  // 32767 brings the message and returns the focus to the field with the tool unchanged.
  const int value = m_pDistance->text().trimmed().toInt(&ok);
  if (!ok || value < 0 || value > 32766)
  {
    AfxMessageBox(PageText(kDistanceRange).toStdString());
    m_pDistance->setFocus();
    return;
  }
  // The tool gets the values only after the check, and before Apply() runs.
  m_tool.m_nDistance = value;
  m_tool.m_nDirection = m_pHorizontal->isChecked() ? 1 : 0;
  m_tool.Apply();
}

// The Cancel button, Esc and the window's close box all arrive here. QDialog::reject is not
// called, so the dialog emits neither rejected nor finished; the tool learns of it through
// Cancel().
void CImageInsertDlg::reject()
{
  hide();
  m_tool.Cancel();
}

// --- Fetch repeat ------------------------------------------------------------------------

CFetchRepeatDlg::CFetchRepeatDlg(CFetchRepeatTool& tool) : m_tool(tool)
{
  setWindowTitle(PageText(kFetchRepeat));
  setModal(false);
  auto* grid = new QGridLayout(this);
  // The index ties everything together: names, edits, SpinField's field number and the argument
  // order of TypedBox all run left, top, width, height.
  const PAGETEXT* names[4] = {&kLeftX, &kTopY, &kWidth, &kHeight};
  for (int i = 0; i < 4; ++i)
  {
    grid->addWidget(new QLabel(PageText(*names[i]), this), i, 0);
    // The field number i is captured by value, so each pair of arrows keeps its own after the loop
    // has moved on.
    QVBoxLayout* spin = MakeBoxField(
        this, &m_apEdits[i], &m_apUp[i], &m_apDown[i], [this] { OnEditDone(); },
        [this, i](int step) { m_tool.SpinField(i, step); });
    grid->addWidget(m_apEdits[i], i, 1);
    grid->addLayout(spin, i, 2);
    grid->addWidget(new QLabel(PageText(kPixelCap), this), i, 3);
  }
  m_pPreview = new QCheckBox(PageText(kPreview), this);
  m_pDisplayBox = new QCheckBox(PageText(kDisplayBox), this);
  grid->addWidget(m_pPreview, 4, 0, 1, 2);
  grid->addWidget(m_pDisplayBox, 5, 0, 1, 2);
  m_pOk = new QPushButton(PageText(kOk), this);
  m_pReset = new QPushButton(PageText(kReset), this);
  m_pCancel = new QPushButton(PageText(kCancel), this);
  grid->addWidget(m_pOk, 0, 4);
  grid->addWidget(m_pReset, 1, 4);
  grid->addWidget(m_pCancel, 2, 4);
  // A focused auto-default button would take Enter as a click. With this off, the key reaches
  // keyPressEvent and moves the focus instead.
  for (QPushButton* b : {m_pOk, m_pReset, m_pCancel})
    b->setAutoDefault(false);
  QObject::connect(m_pPreview, &QCheckBox::clicked, this, [this](bool on) { m_tool.SetPreview(on ? TRUE : FALSE); });
  QObject::connect(m_pDisplayBox, &QCheckBox::clicked, this,
                   [this](bool on) { m_tool.SetDisplayBox(on ? TRUE : FALSE); });
  QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { m_tool.Fetch(); });
  QObject::connect(m_pReset, &QPushButton::clicked, this, [this] { m_tool.Reset(); });
  QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  RefreshControls();
  show();
}

// Overwrites all four fields, including text not yet handed over, so typed values must go through
// OnEditDone first. Whether Display Box can be used is the tool's decision.
void CFetchRepeatDlg::RefreshControls()
{
  ShowBoxFields(m_apEdits, {m_tool.m_nLeft, m_tool.m_nTop, m_tool.m_nWidth, m_tool.m_nHeight});
  m_pPreview->setChecked(m_tool.m_bPreview);
  m_pDisplayBox->setChecked(m_tool.m_bDisplayBox);
  m_pDisplayBox->setEnabled(m_tool.DisplayBoxEnabled());
}

// All four fields are read, not just the one that was left, because the tool takes the box as a
// whole. The refresh then shows the values the tool holds, which replaces stray characters in the
// text.
void CFetchRepeatDlg::OnEditDone()
{
  int v[4];
  ReadBoxFields(m_apEdits, v);
  m_tool.TypedBox(v[0], v[1], v[2], v[3]);
  RefreshControls();
}

bool CFetchRepeatDlg::eventFilter(QObject* watched, QEvent* event)
{
  // The event is only observed and still passed on, since the edit needs its own FocusOut
  // handling.
  if (LeavesBoxField(watched, event, m_apEdits))
    OnEditDone();
  return QDialog::eventFilter(watched, event);
}

void CFetchRepeatDlg::keyPressEvent(QKeyEvent* event)
{
  // Enter moves on to the next control; the dialog stays.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
  {
    // Moving the focus out of an edit raises FocusOut, so Enter also hands the typed values to the
    // tool by way of eventFilter. Other keys go to QDialog, where Esc leads to reject().
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Hides the window before telling the tool, and touches no member after Cancel() returns.
void CFetchRepeatDlg::reject()
{
  hide();
  m_tool.Cancel();
}
