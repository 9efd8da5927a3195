/*
 * Runs the pen panel: two number edits with arrow buttons, a width bar and a tip choice. A changed
 * text, typed or stepped, goes through OnChangeWidth or OnChangeOpacity; both read the two edits,
 * correct what is out of range and pass their own value to the application state, the profile and
 * the current tool. The constructor loads the stored values and makes the controls. OnInitDialog
 * must follow, because the change handlers do nothing until it sets m_bInitialized.
 */
#include "shell/PenWidthDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/View.h"
#include "shell/OstrelApp.h"
#include "design/OstrelView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kSection = "Orvo";
constexpr int kRowHeight = 24;
constexpr int kEditWidth = 34;
constexpr int kSpinWidth = 14;
constexpr int kBarWidth = 100;
constexpr int kBarHeight = 12;
constexpr int kTipWidth = 44;
constexpr int kTipShape = 11; // circle and square are 11 pixels across

// The framework's messages of the integer fields' checks.
constexpr int IDS_NOT_AN_INTEGER = 61712; // "Please enter an integer."

// The panel's labels: English, Simplified Chinese, Traditional Chinese.
enum
{
  kWidth,
  kOpacity,
  kTexts
};
const char* const kPanelTexts[3][kTexts] = {
  {"Width:", "Opacity:"},
  {"宽度:", "不透明度:"},
  {"寬度:", "不透明度:"},
};

QString Text(int which)
{
  int language = GetStringLanguage();
  if (language < 0 || language > 2)
    language = 0;
  return QString::fromUtf8(kPanelTexts[language][which]);
}

// An integer as "%d" reads it, with nothing but blanks after it.
bool ParseInt(const QString& text, int* value)
{
  const std::string s = text.toStdString();
  const char* p = s.c_str();
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p)
    return false;
  while (*end == ' ' || *end == '\t')
    ++end;
  // *value is written only on success, so callers can preset a fallback. "12 " gives 12, while
  // "12a" and an empty text fail.
  if (*end != '\0' || v < INT_MIN || v > INT_MAX)
    return false;
  *value = static_cast<int>(v);
  return true;
}

// The up-down control beside an edit: steps the edit's number inside its
// range and writes it back into the edit.
class CPenSpin : public QWidget
{
public:
  CPenSpin(QLineEdit* buddy, int lower, int upper, QWidget* parent) : QWidget(parent), m_pBuddy(buddy)
  {
    m_nLower = lower;
    m_nUpper = upper;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int step : {1, -1})
    {
      auto* b = new QToolButton(this);
      b->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
      b->setAutoRepeat(true);
      b->setFocusPolicy(Qt::NoFocus);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      QObject::connect(b, &QToolButton::clicked, this, [this, step] { Step(step); });
      layout->addWidget(b);
    }
  }

private:
  void Step(int step)
  {
    // The lower bound stands in when the edit holds no number: from an empty width edit, up gives
    // 2 and down gives 1.
    int v = m_nLower;
    ParseInt(m_pBuddy->text(), &v);
    v = std::clamp(v + step, m_nLower, m_nUpper);
    // A changed text emits textChanged, and the panel's handler for it stores the value; the spin
    // itself tells nobody.
    m_pBuddy->setText(QString::number(v));
  }

  QLineEdit* m_pBuddy;
  int m_nLower = 0;
  int m_nUpper = 0;
};

// A static control the panel draws into; clicks go to the panel.
class CPanelStatic : public QWidget
{
public:
  using Draw = void (*)(const CPenWidthDlg* dlg, QPainter& painter, const QRect& rect);
  CPanelStatic(CPenWidthDlg* dlg, Draw draw) : QWidget(dlg), m_pDlg(dlg), m_pDraw(draw)
  {
    // The mouse press reaches the panel beneath, whose mousePressEvent does the hit test for the
    // tip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    m_pDraw(m_pDlg, painter, rect());
  }

private:
  CPenWidthDlg* m_pDlg;
  Draw m_pDraw;
};

// The colour the panel draws its bar and tip shapes in: black on the usual
// light palette, and still visible on a dark one.
QColor InkOf(const QWidget* w)
{
  // Naming the colour group greys a disabled control's drawing, yet keeps an enabled one in its
  // active colour when the window loses focus.
  return w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

void DrawWidthBar(const CPenWidthDlg* dlg, QPainter& painter, const QRect& rect)
{
  const int pixels = dlg->GetWidthBarPixels();
  painter.fillRect(QRect(rect.left(), rect.top(), pixels, rect.height()), InkOf(dlg->GetDlgItem(IDC_PEN_WIDTH_BAR)));
}

void DrawTip(const CPenWidthDlg* dlg, QPainter& painter, const QRect& rect)
{
  if (dlg->m_bShowTipShape)
    dlg->DrawTipChoice(painter, rect);
}

// Focus and a repaint for the active view, when there is one.
void ReturnToActiveView()
{
  COstrelApp* app = App();
  if (!app || !app->m_pActiveView)
    return;
  app->m_pActiveView->SetFocus();
  app->m_pActiveView->Invalidate(TRUE);
}

} // namespace

BOOL CorrectPenWidth(int* width)
{
  if (*width > 0 && *width <= PEN_WIDTH_MAX)
    return FALSE;
  *width = 3;
  return TRUE;
}

BOOL CorrectPenOpacity(int* opacity)
{
  // 100 itself also takes the correcting path and returns TRUE though the value stays the same, so
  // a caller has to compare texts before rewriting the edit.
  if (*opacity >= 0 && *opacity < PEN_OPACITY_MAX)
    return FALSE;
  *opacity = PEN_OPACITY_MAX;
  return TRUE;
}

int PenBarPixels(int width, int zoom, int barWidth)
{
  // long long keeps the product and the negated zoom from overflowing. Width 50 gives 100 at zoom
  // 2 and 12 at zoom -4; width 3 at zoom -4 divides to 0 and is raised to 1.
  long long shown = width;
  if (zoom > 0)
    shown = static_cast<long long>(width) * zoom;
  else if (zoom < 0)
    shown = width / -static_cast<long long>(zoom);
  shown = std::max<long long>(shown, 1);
  return static_cast<int>(std::min<long long>(shown, std::max(barWidth, 0)));
}

CPenWidthDlg::CPenWidthDlg(QWidget* parent) : QWidget(parent), CWnd(this)
{
  SetDlgCtrlID(108);
  setObjectName(QStringLiteral("108"));
  m_nWidth = static_cast<int>(GetProfileInt(kSection, "m_nWidth", 1));
  m_nOpacity = static_cast<int>(GetProfileInt(kSection, "m_nOpacity", 100));
  // A damaged profile must not give the tools a pen they cannot have.
  CorrectPenWidth(&m_nWidth);
  CorrectPenOpacity(&m_nOpacity);
  AppState().m_nPenWidth = m_nWidth;
  AppState().m_nPenOpacity = m_nOpacity;

  m_pWidthLabel = new QLabel(Text(kWidth), this);
  m_pWidthEdit = new QLineEdit(this);
  m_pWidthSpin = new CPenSpin(m_pWidthEdit, PEN_WIDTH_MIN, PEN_WIDTH_MAX, this);
  m_pWidthBar = new CPanelStatic(this, DrawWidthBar);
  m_pOpacityLabel = new QLabel(Text(kOpacity), this);
  m_pOpacityEdit = new QLineEdit(this);
  m_pOpacitySpin = new CPenSpin(m_pOpacityEdit, PEN_OPACITY_MIN, PEN_OPACITY_MAX, this);
  m_pTip = new CPanelStatic(this, DrawTip);
  // Each control's object name is its number in decimal. GetDlgItem searches by that name, and
  // DrawWidthBar gets its colour that way.
  const std::pair<QWidget*, int> ids[] = {{m_pWidthLabel, IDC_PEN_WIDTH_LABEL},     {m_pWidthEdit, IDC_PEN_WIDTH},
                                          {m_pWidthSpin, IDC_PEN_WIDTH_SPIN},       {m_pWidthBar, IDC_PEN_WIDTH_BAR},
                                          {m_pOpacityLabel, IDC_PEN_OPACITY_LABEL}, {m_pOpacityEdit, IDC_PEN_OPACITY},
                                          {m_pOpacitySpin, IDC_PEN_OPACITY_SPIN},   {m_pTip, IDC_PEN_TIP}};
  for (const auto& [w, id] : ids)
    w->setObjectName(QString::number(id));
  m_pTip->setEnabled(false);
  QObject::connect(m_pWidthEdit, &QLineEdit::textChanged, this, [this] { OnChangeWidth(); });
  QObject::connect(m_pOpacityEdit, &QLineEdit::textChanged, this, [this] { OnChangeOpacity(); });
}

QWidget* CPenWidthDlg::GetDlgItem(int nID) const
{
  return findChild<QWidget*>(QString::number(nID), Qt::FindDirectChildrenOnly);
}

BOOL CPenWidthDlg::OnInitDialog()
{
  // Filling the edits before m_bInitialized is set keeps this first write from reaching the
  // profile or the tool.
  UpdateData(FALSE);
  // The left half keeps its places; the right half is laid out in one row
  // after the width bar, each control keeping its size and height.
  auto place = [](QWidget* w, int x, int width, int height) {
    w->setGeometry(x, (kRowHeight - height) / 2, width, height);
  };
  place(m_pWidthLabel, 2, m_pWidthLabel->sizeHint().width(), kRowHeight - 4);
  place(m_pWidthEdit, m_pWidthLabel->geometry().right() + 5, kEditWidth, kRowHeight - 4);
  // right() is the last pixel inside a rectangle, so +1 is the first one past it; the -2 then lets
  // the spin overlap its edit by 2 pixels.
  place(m_pWidthSpin, m_pWidthEdit->geometry().right() + 1 - 2, kSpinWidth, kRowHeight - 4);
  place(m_pWidthBar, m_pWidthSpin->geometry().right() + 1 + 6, kBarWidth, kBarHeight);
  place(m_pOpacityLabel, m_pWidthBar->geometry().left() + 110, m_pOpacityLabel->sizeHint().width(), kRowHeight - 4);
  place(m_pOpacityEdit, m_pOpacityLabel->geometry().right() + 1 + 5, kEditWidth, kRowHeight - 4);
  place(m_pOpacitySpin, m_pOpacityEdit->geometry().right() + 1 - 2, kSpinWidth, kRowHeight - 4);
  place(m_pTip, m_pOpacitySpin->geometry().right() + 1 + 5, kTipWidth, kRowHeight - 4);
  m_pWidthSpin->raise();
  m_pOpacitySpin->raise();
  setFixedSize(m_pTip->geometry().right() + 1 + 5, kRowHeight);
  m_bInitialized = TRUE;
  return TRUE;
}

BOOL CPenWidthDlg::UpdateData(BOOL bSaveAndValidate)
{
  if (!bSaveAndValidate)
  {
    // Only a real change of text counts as an edit.
    const QString width = QString::number(m_nWidth), opacity = QString::number(m_nOpacity);
    // Both strings are made before either write: once the panel is initialised, setText runs the
    // change handler, which reads both edits back, so the old opacity text would replace a new
    // m_nOpacity.
    if (m_pWidthEdit->text() != width)
      m_pWidthEdit->setText(width);
    if (m_pOpacityEdit->text() != opacity)
      m_pOpacityEdit->setText(opacity);
    return TRUE;
  }
  struct Field
  {
    QLineEdit* edit;
    int* value;
    int lower, upper;
  };
  for (const Field& f : {Field{m_pWidthEdit, &m_nWidth, PEN_WIDTH_MIN, PEN_WIDTH_MAX},
                         Field{m_pOpacityEdit, &m_nOpacity, PEN_OPACITY_MIN, PEN_OPACITY_MAX}})
  {
    int v = 0;
    // A text that is no integer leaves the member at its previous value and ends the loop, so a
    // bad width also leaves the opacity unread.
    if (!ParseInt(f.edit->text(), &v))
    {
      AfxMessageBox(IDS_NOT_AN_INTEGER);
      return FALSE;
    }
    *f.value = v;
    // The value is already stored here, in range or not; ReadAndCorrect relies on that to see and
    // correct it.
    if (v < f.lower || v > f.upper)
    {
      AfxMessageBox(IntegerRangeText(f.lower, f.upper));
      return FALSE;
    }
  }
  return TRUE;
}

void CPenWidthDlg::ReadAndCorrect()
{
  // A failed check does not stop the correction. After a range failure the member holds the bad
  // value, say a width of 250, which becomes 3 below; after unreadable text it keeps its previous
  // value and the edit stays as typed.
  UpdateData(TRUE);
  // A corrected value goes back into its edit without counting as another
  // edit.
  if (CorrectPenOpacity(&m_nOpacity) && m_pOpacityEdit->text() != QString::number(m_nOpacity))
  {
    // Reached for "150", and also for "0100", which reads as 100 but is spelled differently; a
    // plain "100" is left alone.
    const QSignalBlocker block(m_pOpacityEdit);
    m_pOpacityEdit->setText(QString::number(m_nOpacity));
  }
  if (CorrectPenWidth(&m_nWidth))
  {
    const QSignalBlocker block(m_pWidthEdit);
    m_pWidthEdit->setText(QString::number(m_nWidth));
  }
}

void CPenWidthDlg::OnChangeWidth()
{
  if (!m_bInitialized)
    return;
  ReadAndCorrect();
  m_pWidthBar->update();
  AppState().m_nPenWidth = m_nWidth;
  WriteProfileInt(kSection, "m_nWidth", m_nWidth);
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnNotify(TOOL_NOTIFY_PEN_WIDTH, m_nWidth, m_nWidth);
}

void CPenWidthDlg::OnChangeOpacity()
{
  if (!m_bInitialized)
    return;
  ReadAndCorrect();
  AppState().m_nPenOpacity = m_nOpacity;
  WriteProfileInt(kSection, "m_nOpacity", m_nOpacity);
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnNotify(TOOL_NOTIFY_OPACITY, m_nOpacity, m_nOpacity);
}

int CPenWidthDlg::GetWidthBarPixels() const
{
  // Zoom 1 stays when there is no active image or the active view is not a COstrelView; the bar
  // then shows the width unscaled.
  int zoom = 1;
  if (g_paintContext.GetActiveImage(nullptr))
    if (auto* view = dynamic_cast<COstrelView*>(PaintHost().GetActiveView()))
      zoom = view->m_nZoom;
  return PenBarPixels(m_nWidth, zoom, m_pWidthBar->width());
}

void CPenWidthDlg::DrawTipChoice(QPainter& painter, const QRect& rect) const
{
  const QColor ink = InkOf(m_pTip);
  // The centres lie at one and three quarters of the width: for 44 pixels q is 11, the circle
  // covers columns 6 to 16 and the square 28 to 38.
  const int q = rect.width() / 4;
  const int top = rect.top() + (rect.height() - kTipShape) / 2;
  const QRect circle(rect.left() + q - kTipShape / 2, top, kTipShape, kTipShape);
  const QRect square(rect.left() + 3 * q - kTipShape / 2, top, kTipShape, kTipShape);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(circle);
  painter.fillRect(square, ink);
  // The chosen tip is framed 2 pixels outside it.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ink, 1));
  const QRect chosen = AppState().m_bSquareTip ? square : circle;
  // A 1-pixel pen draws one column past the rectangle's width, hence 1 and not 2 at the right and
  // bottom: columns 6 to 16 get a frame from 4 to 18.
  painter.drawRect(chosen.adjusted(-2, -2, 1, 1));
}

void CPenWidthDlg::EnableWidth(BOOL bEnable)
{
  for (QWidget* w : {static_cast<QWidget*>(m_pWidthLabel), static_cast<QWidget*>(m_pWidthEdit), m_pWidthSpin,
                     m_pWidthBar})
    w->setEnabled(bEnable != 0);
}

void CPenWidthDlg::EnableOpacity(BOOL bEnable)
{
  for (QWidget* w : {static_cast<QWidget*>(m_pOpacityLabel), static_cast<QWidget*>(m_pOpacityEdit), m_pOpacitySpin})
    w->setEnabled(bEnable != 0);
}

void CPenWidthDlg::EnableShapePreview(BOOL bEnable)
{
  m_pTip->setEnabled(bEnable != 0);
  // This flag, not the enabled state, decides whether the tip is painted and whether the panel
  // takes clicks on it.
  m_bShowTipShape = bEnable != 0;
  m_pTip->update();
}

void CPenWidthDlg::OnOK()
{
  ReturnToActiveView();
}

void CPenWidthDlg::OnCancel()
{
  // Esc undoes nothing, since each edit was applied as soon as its text changed.
  ReturnToActiveView();
}

void CPenWidthDlg::mousePressEvent(QMouseEvent* e)
{
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton && m_bShowTipShape && m_pTip->geometry().contains(p))
  {
    const QRect r = m_pTip->geometry();
    // The middle splits the choice: in a 44-pixel tip, offsets up to 22 choose the circle and
    // those beyond it the square.
    AppState().m_bSquareTip = p.x() > r.left() + r.width() / 2;
    update();
    m_pTip->update();
  }
  QWidget::mousePressEvent(e);
}

void CPenWidthDlg::keyPressEvent(QKeyEvent* e)
{
  switch (e->key())
  {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Returning without the base call leaves the key event accepted, so it does not travel on to
    // the parent widget.
    OnOK();
    return;
  case Qt::Key_Escape:
    OnCancel();
    return;
  default:
    QWidget::keyPressEvent(e);
  }
}
