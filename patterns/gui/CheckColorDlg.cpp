/*
 * Shows a scrolling table of crossings between two stripe lists and lets the user recolour the
 * object column before painting. The page tool creates the dialog, which builds the table once
 * from the row and column items; nine fixed widget rows then act as a window onto it. Swatches and
 * number fields both take their entry from the scroll position plus the widget row, so scrolling
 * or editing only needs a refill. Next hands the items and the edited table to the paint tool.
 */
#include "patterns/gui/CheckColorDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "patterns/gui/CheckPaintDlg.h"
#include "platform/gui/Frame.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

// Control ids indexed by visible row, then column (horizontal, vertical, object), then 0 for the
// swatch or 1 for the number field.
const UINT kCheckColorIds[9][3][2] = {
  {{1382, 1383}, {1415, 1416}, {1417, 1420}}, {{1392, 1400}, {1418, 1419}, {1423, 1426}},
  {{1393, 1401}, {1421, 1422}, {1429, 1432}}, {{1394, 1402}, {1424, 1425}, {1435, 1438}},
  {{1395, 1403}, {1427, 1428}, {1441, 1442}}, {{1396, 1404}, {1430, 1431}, {1443, 1444}},
  {{1397, 1405}, {1433, 1434}, {1445, 1446}}, {{1398, 1406}, {1436, 1437}, {1447, 1448}},
  {{1399, 1407}, {1439, 1440}, {1449, 1450}},
};

namespace {

const DIALOGTEXT kTitle = {"Check Design", "格子设计", "格子設計"};
const DIALOGTEXT kColor = {"Color", "颜色", "顏色"};
const DIALOGTEXT kHeads[3] = {{"Hor.", "水平", "水平"}, {"Ver.", "垂直", "垂直"}, {"Object", "目标", "目標"}};
const DIALOGTEXT kNext = {"Next", "下一步", "下一步"};
const DIALOGTEXT kPrevious = {"Previous", "上一步", "上一步"};
const DIALOGTEXT kCancel = {"Cancel", "取消", "取消"};

BYTE EntryColor(const CrossingColor& e, int column)
{
  return column == 0 ? e.nHor : column == 1 ? e.nVer : e.nObject;
}

} // namespace

CCheckColorDlg::CCheckColorDlg(CCheckColorTool* tool, const StripeDesignRecord& record, std::vector<StripeItem> rows,
                               std::vector<StripeItem> columns, QWidget* parent)
  : CCheckPage(parent), m_record(record), m_rows(std::move(rows)), m_columns(std::move(columns)), m_pTool(tool)
{
  setObjectName(QString::number(IDD_CHECK_COLOR));
  setWindowTitle(DialogText(kTitle));
  setModal(false);
  // The parameters have been moved from by now, so the table is built from the members. It must
  // exist before Build, which sizes the scroll bar from it.
  m_table = BuildCrossingTable(m_rows, m_columns);
  Build();
  FillRows();
}

void CCheckColorDlg::Build()
{
  auto* top = new QGridLayout(this);
  top->addWidget(new QLabel(DialogText(kColor), this), 0, 0, 1, 6, Qt::AlignHCenter);
  for (int c = 0; c < 3; ++c)
    top->addWidget(new QLabel(DialogText(kHeads[c]), this), 1, 2 * c, 1, 2, Qt::AlignHCenter);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 3; ++c)
    {
      // The colour is looked up whenever the callback runs, not stored, so a swatch follows
      // scrolling with a plain update(). Rows past the end of the table yield -1.
      m_pSwatch[r][c] = new CCheckSwatch(
        [this, r, c]() {
          const auto k = static_cast<std::size_t>(FirstVisible() + r);
          return CheckSwatchColor(k < m_table.size() ? EntryColor(m_table[k], c) : -1);
        },
        this);
      m_pSwatch[r][c]->setObjectName(QString::number(kCheckColorIds[r][c][0]));
      m_pNumber[r][c] = new QLineEdit(this);
      m_pNumber[r][c]->setObjectName(QString::number(kCheckColorIds[r][c][1]));
      m_pNumber[r][c]->setReadOnly(true);
      m_pNumber[r][c]->setFixedWidth(40);
      top->addWidget(m_pSwatch[r][c], 2 + r, 2 * c);
      top->addWidget(m_pNumber[r][c], 2 + r, 2 * c + 1);
    }
  m_pScroll = new QScrollBar(Qt::Vertical, this);
  m_pScroll->setObjectName(QString::number(IDC_CHECK_COLOR_SCROLL));
  const int n = static_cast<int>(m_table.size());
  m_pScroll->setEnabled(n >= 10);
  // The last position still shows two entries: with 12 entries the range is 0..10, and at 10 the
  // rows hold entries 10 and 11 while the other seven are blank. The range is set before the
  // signal is connected, so it triggers no refill during construction.
  m_pScroll->setRange(0, std::max(0, n - 2));
  m_pScroll->setPageStep(8);
  connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int) {
    if (!m_bFilling)
      FillRows();
  });
  top->addWidget(m_pScroll, 2, 6, 9, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto button = [&](const DIALOGTEXT& text, UINT id, auto slot) {
    auto* b = new QPushButton(DialogText(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
    return b;
  };
  button(kPrevious, IDC_CHECK_PREVIOUS, [this] { OnPrevious(); });
  m_pNext = button(kNext, IDC_CHECK_NEXT, [this] { OnNext(); });
  m_pNext->setDefault(true);
  button(kCancel, IDC_CHECK_CANCEL, [this] { OnCancel(); });
  top->addLayout(buttons, 11, 0, 1, 7);
}

// Up to nine entries fit without scrolling, so the bar's value is ignored then.
int CCheckColorDlg::FirstVisible() const
{
  return m_table.size() >= 10 ? m_pScroll->value() : 0;
}

void CCheckColorDlg::FillRows()
{
  m_bFilling = true;
  const int first = FirstVisible();
  for (int r = 0; r < 9; ++r)
  {
    // Table index of this widget row: scrolled to 3, the bottom row (r = 8) shows entry 11. Rows
    // without an entry are disabled and emptied, which also excludes them from clicks.
    const auto k = static_cast<std::size_t>(first + r);
    const bool used = k < m_table.size();
    for (int c = 0; c < 3; ++c)
    {
      m_pSwatch[r][c]->setEnabled(used);
      m_pNumber[r][c]->setEnabled(used);
      m_pNumber[r][c]->setText(used ? QString::asprintf("%d", EntryColor(m_table[k], c)) : QString());
      m_pSwatch[r][c]->update();
    }
  }
  m_bFilling = false;
}

void CCheckColorDlg::mousePressEvent(QMouseEvent* event)
{
  SetColorAt(event->position().toPoint(), event->button());
  CCheckPage::mousePressEvent(event);
}

// Finds the enabled swatch under a point given in dialog coordinates. The left button works with
// the foreground index, the right one with the background index.
void CCheckColorDlg::SetColorAt(QPoint pos, Qt::MouseButton button)
{
  if (button != Qt::LeftButton && button != Qt::RightButton)
    return;
  CBusy busy(this);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 3; ++c)
    {
      CCheckSwatch* swatch = m_pSwatch[r][c];
      if (!swatch->isEnabled() || !QRect(swatch->mapTo(this, QPoint(0, 0)), swatch->size()).contains(pos))
        continue;
      const auto k = static_cast<std::size_t>(FirstVisible() + r);
      if (k >= m_table.size())
        return;
      CAppState& app = AppState();
      // A reference, because the Alt branch writes the application's index while the other branch
      // reads it.
      int& index = button == Qt::LeftButton ? app.m_nForeIndex : app.m_nBackIndex;
      if (PaintHost().GetKeyState(VK_MENU) & 0x8000)
      {
        // With Alt held the click picks up a colour from any of the three columns and leaves the
        // table unchanged. Without Alt only the object column takes the colour; the horizontal and
        // vertical ones are fixed.
        index = EntryColor(m_table[k], c);
        g_paintContext.RedrawPaletteBar();
      }
      else if (c == 2)
        m_table[k].nObject = static_cast<BYTE>(index);
      FillRows();
      return;
    }
}

void CCheckColorDlg::keyPressEvent(QKeyEvent* event)
{
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == m_pNext)
  {
    OnNext();
    return;
  }
  CCheckPage::keyPressEvent(event);
}

void CCheckColorDlg::OnNext()
{
  // The page is hidden only if the hand-over succeeds; otherwise it stays up with its edits.
  CBusy busy(this);
  const bool done = HandOnToTool(m_pTool, [&]() -> std::unique_ptr<CCheckPageTool> {
    return std::make_unique<CCheckPaintTool>(m_record, m_rows, m_columns, &m_table, 0.0, 0.0, 0.0);
  });
  if (done)
    hide();
}

void CCheckColorDlg::OnPrevious()
{
  CBusy busy(this);
  ReturnToPreviousTool(m_pTool);
}

void CCheckColorDlg::OnCancel()
{
  CBusy busy(this);
  // The page-1 tool is kept inside this page's tool: ending the current tool
  // ends both.
  if (g_paintContext.m_pTool == m_pTool)
    g_paintContext.DeleteCurrentTool();
  else
    hide();
}

CCheckColorTool::CCheckColorTool(const StripeDesignRecord& record, std::vector<StripeItem> rows,
                                 std::vector<StripeItem> columns)
{
  auto* parent = static_cast<QWidget*>(AfxGetMainWnd());
  ShowPage(new CCheckColorDlg(this, record, std::move(rows), std::move(columns), parent));
}
