/*
 * Builds the property pages of the line and seed fill tools and the Copy Palette dialog, with the
 * two small widgets they use to show colours. Each of them holds a reference to its tool or the
 * tool's settings and writes there directly, so the tool must outlive it. The RefreshControls
 * methods carry values the other way, from tool to controls, with signals blocked where a control
 * would write back. The dialog differs: its numbers reach the tool only when Copy is pressed,
 * after they have been checked.
 */
#include "tools/shapes/gui/LinePages.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "tools/shapes/BlockCommit.h"
#include "tools/shapes/ZLineTool.h"
#include "tools/shapes/gui/LineText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdio>

namespace
{
const LINETEXT kLineCaption = {"Line Property", "直线属性", "直線屬性"};
const LINETEXT kStraight = {"Straight Line", "直线", "直線"};
const LINETEXT kFillCaption = {"Seed Fill", "种子填充", "種子填充"};
const LINETEXT kSeed = {"Seed ", "种子 ", "種子 "};
const LINETEXT kTolerance = {"Tolerance", "容差", "容差"};
const LINETEXT kReset = {"Reset", "重置", "重置"};
const LINETEXT kBoundary = {"Boundary  Color", "边界  颜色", "邊界  顏色"};
const LINETEXT kCopyCaption = {"Copy Palette", "复制调色板", "複製調色盤"};
const LINETEXT kStart = {"Start", "起始", "起始"};
const LINETEXT kEnd = {"End", "结束", "結束"};
const LINETEXT kCopy = {"Copy", "复制", "複製"};
const LINETEXT kCancel = {"Cancel", "取消", "取消"};
constexpr int IDS_COLOR = 7, IDS_TEMPLATE = 8, IDS_COLOR_COUNT = 9;
constexpr int IDS_SOURCE = 112, IDS_TARGET = 113;
constexpr int IDS_NOT_AN_INTEGER = 61712; // "Please enter an integer."

QColor ColorOf(COLORREF c)
{
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A string of the table with one %s or %0d filled in.
QString Formatted(int id, const char* text)
{
  // snprintf ends the text within the buffer, so a long layer title is cut after at most 319
  // bytes. The table's string must hold a %s for this overload.
  char out[320];
  std::snprintf(out, sizeof out, LoadString(id).c_str(), text);
  return QString::fromUtf8(out);
}
QString Formatted(int id, int value)
{
  // The string must hold an integer conversion here; a %s would make snprintf take the number for
  // a pointer.
  char out[320];
  std::snprintf(out, sizeof out, LoadString(id).c_str(), value);
  return QString::fromUtf8(out);
}
} // namespace

// --- Swatch ------------------------------------------------------------------------

CSwatchBox::CSwatchBox(QWidget* parent) : QWidget(parent)
{
  setFixedSize(40, 28);
}

// Switches the box to showing one given colour. Without this call it follows the application's
// foreground and background colours, read afresh at each paint, so a plain update() is enough
// after they change.
void CSwatchBox::SetColor(COLORREF colour)
{
  m_bSingle = true;
  m_crColor = colour;
  update();
}

void CSwatchBox::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setPen(Qt::black);
  if (m_bSingle)
  {
    p.setBrush(ColorOf(m_crColor));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  // The background square behind and below the foreground one.
  const CAppState& app = AppState();
  // At the fixed size of 40 by 28 each square is 26 by 18. The background one starts at (14, 10)
  // and ends at the right and lower edges; the foreground one starts at (0, 0) and covers the
  // overlap because it is drawn last. The 1 taken off each size makes room for the outline, which
  // drawRect adds on the right and below.
  const int w = width() * 2 / 3, h = height() * 2 / 3;
  p.setBrush(ColorOf(app.m_crBackColor));
  p.drawRect(width() - w, height() - h, w - 1, h - 1);
  p.setBrush(ColorOf(app.m_crForeColor));
  p.drawRect(0, 0, w - 1, h - 1);
}

// --- Boundary strip ----------------------------------------------------------------

CBoundaryStrip::CBoundaryStrip(SEEDFILLSETTINGS& settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
  setMinimumSize(120, 18);
}

// Gives the index of the boundary colour under x, or a negative number if there is none. Hit test
// and painting must use the same width and count, or a click would remove another colour than the
// one pointed at.
int CBoundaryStrip::EntryAt(int x) const
{
  return BlockStripHit(x, width(), m_settings.nBoundaryCount);
}

void CBoundaryStrip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
  p.setPen(Qt::black);
  const int n = m_settings.nBoundaryCount;
  // An empty list gets a single hollow frame, which also avoids asking for cells of a strip with
  // no entries.
  if (n == 0)
  {
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  for (int k = 0; k < n; ++k)
  {
    int left = 0, right = 0;
    BlockStripCell(k, n, width(), &left, &right);
    p.setBrush(ColorOf(m_settings.aBoundary[k].cr));
    // For a cell from 30 to 60 the outline covers the pixels 30 to 59 and leaves 60 to the next
    // cell. The minimum of 1 keeps an entry visible when many colours share a narrow strip.
    p.drawRect(left, 0, std::max(1, right - left - 1), height() - 1);
  }
}

// A click on a colour takes it out of the list. The strip does not repaint itself; it relies on
// m_changed, through which the page updates the strip, the count and the tolerance box together.
void CBoundaryStrip::mousePressEvent(QMouseEvent* e)
{
  const int k = EntryAt(static_cast<int>(e->position().x()));
  if (k < 0)
    return;
  m_settings.RemoveBoundary(k);
  if (m_changed)
    m_changed();
}

// --- Line page ---------------------------------------------------------------------

CCmdZLineProperty::CCmdZLineProperty(CZLineTool& tool)
    : CPropertyPage(IDD, LineText(kLineCaption).toStdString()), m_tool(tool)
{
  auto* layout = new QHBoxLayout(this);
  m_pStraight = new QCheckBox(LineText(kStraight), this);
  m_pSwatch = new CSwatchBox(this);
  layout->addWidget(m_pStraight);
  layout->addStretch(1);
  layout->addWidget(m_pSwatch);
  connect(m_pStraight, &QCheckBox::toggled, this, [this](bool on) { m_tool.m_bStraight = on ? TRUE : FALSE; });
  RefreshControls();
}

void CCmdZLineProperty::RefreshControls()
{
  // Without the blocker, setChecked would emit toggled and write the value straight back to the
  // tool.
  const QSignalBlocker block(m_pStraight);
  m_pStraight->setChecked(m_tool.m_bStraight != FALSE);
  m_pSwatch->update();
}

// --- Seed fill page ----------------------------------------------------------------

CCmdFillProperty::CCmdFillProperty(CSeedFillTool& tool)
    : CPropertyPage(IDD, LineText(kFillCaption).toStdString()), m_tool(tool)
{
  auto* layout = new QVBoxLayout(this);
  auto* seed = new QGroupBox(LineText(kSeed), this);
  auto* seedRow = new QHBoxLayout(seed);
  m_pSwatch = new CSwatchBox(seed);
  m_pSeed = new QComboBox(seed);
  m_pSeed->addItem(QString::fromUtf8(LoadString(IDS_COLOR).c_str()));
  m_pSeed->addItem(QString::fromUtf8(LoadString(IDS_TEMPLATE).c_str()));
  // The box is disabled, so it stays on its first entry and no signal of it is connected.
  m_pSeed->setEnabled(false);
  seedRow->addWidget(m_pSwatch);
  seedRow->addWidget(m_pSeed, 1);
  layout->addWidget(seed);

  auto* tolerance = new QGroupBox(LineText(kTolerance), this);
  auto* toleranceRow = new QHBoxLayout(tolerance);
  m_pTolerance = new QSpinBox(tolerance);
  m_pTolerance->setRange(0, SEEDFILLSETTINGS::kMaxTolerance);
  m_pReset = new QPushButton(LineText(kReset), tolerance);
  toleranceRow->addWidget(m_pTolerance);
  toleranceRow->addStretch(1);
  toleranceRow->addWidget(m_pReset);
  layout->addWidget(tolerance);

  auto* boundary = new QGroupBox(LineText(kBoundary), this);
  auto* boundaryBox = new QVBoxLayout(boundary);
  m_pStrip = new CBoundaryStrip(tool.m_settings, boundary);
  m_pCount = new QLabel(boundary);
  boundaryBox->addWidget(m_pStrip);
  boundaryBox->addWidget(m_pCount);
  layout->addWidget(boundary);
  layout->addStretch(1);

  connect(m_pTolerance, &QSpinBox::valueChanged, this, [this](int v) { m_tool.m_settings.nTolerance = v; });
  connect(m_pReset, &QPushButton::clicked, this, [this] {
    // Setting the count to 0 is enough to empty the list, since painting and hit testing look only
    // at entries below the count. The refresh then makes the tolerance box usable again.
    m_tool.m_settings.nBoundaryCount = 0;
    RefreshControls();
  });
  m_pStrip->m_changed = [this] { RefreshControls(); };
  RefreshControls();
}

// Brings the page in line with the tool. The boundary list may be dropped first, so the count must
// be read after that call for the tolerance box, label and strip to agree.
void CCmdFillProperty::RefreshControls()
{
  // The list is meaningless on a 1-bit layer.
  m_tool.DropBoundaryOnOneBitLayer();
  const SEEDFILLSETTINGS& s = m_tool.m_settings;
  {
    // The spin box limits what it is given to its range. With signals on, a limited value would go
    // back into the settings just by showing the page.
    const QSignalBlocker block(m_pTolerance);
    m_pTolerance->setValue(s.nTolerance);
  }
  // Tolerance can be edited only while no boundary colours are listed; with one or more, the box
  // is greyed but still shows its value.
  m_pTolerance->setEnabled(s.nBoundaryCount == 0);
  m_pSwatch->SetColor(s.crFill);
  m_pCount->setText(Formatted(IDS_COLOR_COUNT, s.nBoundaryCount));
  m_pStrip->update();
}

// --- Copy palette dialog -----------------------------------------------------------

// The dialog stays a window of its own: the tool owns it and may outlive the
// main window at exit, so the main window must not own it as well.
CCmdCopyPaletteDlg::CCmdCopyPaletteDlg(CCopyPaletteTool& tool) : m_tool(tool)
{
  setWindowTitle(LineText(kCopyCaption));
  // Not being modal, the dialog leaves the main window usable while it is open; RefreshChoice
  // brings it up to date with the chosen layers.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  // Adds a Start field to a group and, if end is not null, an End field beside it. The target
  // group passes null, as it has only a start.
  auto addRange = [this](QGroupBox* box, QLineEdit** start, QLineEdit** end) {
    auto* grid = new QGridLayout(box);
    *start = new QLineEdit(box);
    grid->addWidget(new QLabel(LineText(kStart), box), 0, 0);
    grid->addWidget(*start, 0, 1);
    if (end)
    {
      *end = new QLineEdit(box);
      grid->addWidget(new QLabel(LineText(kEnd), box), 0, 2);
      grid->addWidget(*end, 0, 3);
    }
  };
  m_pSourceBox = new QGroupBox(this);
  addRange(m_pSourceBox, &m_pStart, &m_pEnd);
  m_pTargetBox = new QGroupBox(this);
  addRange(m_pTargetBox, &m_pTargetStart, nullptr);
  layout->addWidget(m_pSourceBox);
  layout->addWidget(m_pTargetBox);
  auto* buttons = new QHBoxLayout;
  m_pCopy = new QPushButton(LineText(kCopy), this);
  m_pCopy->setDefault(true);
  m_pCancel = new QPushButton(LineText(kCancel), this);
  buttons->addStretch(1);
  buttons->addWidget(m_pCopy);
  buttons->addWidget(m_pCancel);
  layout->addLayout(buttons);
  m_pStart->setText(QString::number(tool.m_nStart));
  m_pEnd->setText(QString::number(tool.m_nEnd));
  m_pTargetStart->setText(QString::number(tool.m_nTargetStart));
  connect(m_pCopy, &QPushButton::clicked, this, [this] { OnCopy(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  RefreshChoice();
  show();
}

// Shows the titles of the source and target layers, with an empty name for one not chosen yet.
// Copy is enabled only when both exist.
void CCmdCopyPaletteDlg::RefreshChoice()
{
  CTiledImage* source = m_tool.Source();
  CTiledImage* target = m_tool.Target();
  m_pSourceBox->setTitle(Formatted(IDS_SOURCE, source ? source->m_pszTitle.c_str() : ""));
  m_pTargetBox->setTitle(Formatted(IDS_TARGET, target ? target->m_pszTitle.c_str() : ""));
  m_pCopy->setEnabled(source && target);
}

// Checks the fields in order and stops at the first bad one, with a message and the focus on it,
// while the dialog stays open. An End of "300" is refused as out of range, an empty field as no
// integer, and " 12 " is read as 12. Values are stored as they pass, so a Start already accepted
// remains in the tool when End is refused.
void CCmdCopyPaletteDlg::OnCopy()
{
  // Start and End must be integers of 0..255; the target start any integer.
  struct FIELD
  {
    QLineEdit* edit;
    int* value;
    bool ranged;
  };
  const FIELD fields[] = {{m_pStart, &m_tool.m_nStart, true},
                          {m_pEnd, &m_tool.m_nEnd, true},
                          {m_pTargetStart, &m_tool.m_nTargetStart, false}};
  for (const FIELD& f : fields)
  {
    bool ok = false;
    const int v = f.edit->text().trimmed().toInt(&ok);
    if (!ok)
    {
      AfxMessageBox(LoadString(IDS_NOT_AN_INTEGER));
      f.edit->setFocus();
      return;
    }
    if (f.ranged && (v < 0 || v > 255))
    {
      AfxMessageBox(IntegerRangeText(0, 255));
      f.edit->setFocus();
      return;
    }
    *f.value = v;
  }
  // The dialog is only hidden, not destroyed, and it is gone from the screen before the tool
  // starts copying.
  hide();
  m_tool.Copy();
}

// Escape and the window's close button arrive here as well as Cancel, so the tool is told in each
// case. The base method is not called; the dialog is hidden and can be shown again.
void CCmdCopyPaletteDlg::reject()
{
  hide();
  m_tool.Cancel();
}
