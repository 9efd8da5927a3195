/*
 * Lets the user edit the widths and colours of a design's horizontal and vertical stripes, plus
 * its oblique stripes if it has any, and passes the result in pixels to the colour or painting
 * page. The data lives in m_model; the fields show a window of it. Actions on the page follow one
 * cycle: ReadRows takes the typed values into the model, the model is changed, and FillRows writes
 * it back. The tool builds the page, attaches the optional design sheet and calls Start, which
 * must succeed before the page is shown. Until then, and while fields are being filled, ReadRows
 * and the edit handlers do nothing.
 */
#include "patterns/gui/CheckStripeDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "patterns/DesignTexts.h"
#include "patterns/gui/CheckColorDlg.h"
#include "patterns/gui/CheckPaintDlg.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "patterns/gui/StripeTexts.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <new>

// Indexed by direction (0 horizontal, 1 vertical), visible row, then width field, swatch and
// number. The ids can't be computed by one formula: after its first row the horizontal block
// counts down each column (1384, 1385, 1386), while the vertical block counts along each row, so
// its row 2 starts at 1414 + 2 * 3 = 1420.
const UINT kCheckRowIds[2][CHECK_ROWS][3] = {
  {{1381, 1382, 1383},
   {1384, 1392, 1400},
   {1385, 1393, 1401},
   {1386, 1394, 1402},
   {1387, 1395, 1403},
   {1388, 1396, 1404},
   {1389, 1397, 1405},
   {1390, 1398, 1406},
   {1391, 1399, 1407}},
  {{1414, 1415, 1416},
   {1417, 1418, 1419},
   {1420, 1421, 1422},
   {1423, 1424, 1425},
   {1426, 1427, 1428},
   {1429, 1430, 1431},
   {1432, 1433, 1434},
   {1435, 1436, 1437},
   {1438, 1439, 1440}},
};

namespace {

const DIALOGTEXT kTitleCheck = {"Check Design", "格子设计", "格子設計"};
const DIALOGTEXT kTitleBlock = {"Block Design", "色块设计", "色塊設計"};
const DIALOGTEXT kHorizontal = {"Horizontal Stripe", "水平条纹", "水平條紋"};
const DIALOGTEXT kVertical = {"Veritical Stripe", "垂直条纹", "垂直條紋"};
const DIALOGTEXT kItem = {"Item:", "项数:", "項數:"};
const DIALOGTEXT kAdjust = {"Adjust", "调整", "調整"};
const DIALOGTEXT kCopyVer = {"Copy Ver.", "复制垂直", "複製垂直"};
const DIALOGTEXT kCopyHor = {"Copy Hor.", "复制水平", "複製水平"};
const DIALOGTEXT kOblique = {"Oblique", "斜纹", "斜紋"};
const DIALOGTEXT kOffset = {"Offset:", "偏移:", "偏移:"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kResolution = {"Resolution ", "分辨率 ", "解析度 "};
const DIALOGTEXT kDpi = {"DPI", "DPI", "DPI"};
const DIALOGTEXT kNext = {"Next", "下一步", "下一步"};
const DIALOGTEXT kPrevious = {"Previous", "上一步", "上一步"};
const DIALOGTEXT kCancel = {"Cancel", "取消", "取消"};

// Gives at most 12 significant digits without trailing zeros: 2.50 shows as "2.5" and a third as
// "0.333333333333". ReadRows parses this text back, so the model then holds the value as shown.
QString Number(double v)
{
  return QString::number(v, 'g', 12);
}

// Returns the widget so that naming can sit inside a layout call.
QWidget* Named(QWidget* w, UINT id)
{
  w->setObjectName(QString::number(id));
  return w;
}

} // namespace

CCheckStripeDlg::CCheckStripeDlg(CCheckStripeTool* tool, const StripeDesignRecord& record, unsigned resolution,
                                 int unit, QWidget* parent)
  : CCheckPage(parent), m_model(record, resolution, unit), m_pTool(tool)
{
  // Having oblique stripes decides which of two dialogs this page acts as. Id and title are fixed
  // here and don't follow later changes of the model.
  setObjectName(QString::number(m_model.HasOblique() ? IDD_CHECK_STRIPE : IDD_BLOCK_DESIGN));
  setWindowTitle(DialogText(m_model.HasOblique() ? kTitleCheck : kTitleBlock));
  setModal(false);
  Build();
}

// Defined here, where the sheet class is a complete type, as deleting the owned sheet requires.
CCheckStripeDlg::~CCheckStripeDlg() = default;

// The page owns the sheet from here on, so Previous can open it repeatedly. Without a sheet,
// OnPrevious does nothing.
void CCheckStripeDlg::AttachSheet(std::unique_ptr<CToolSheet> sheet)
{
  m_pSheet = std::move(sheet);
}

// Creates the widgets but leaves them without values; Start fills them once the model has seen the
// image. In the loop, d is 0 for the horizontal group and 1 for the vertical one, the same index
// the other methods take.
void CCheckStripeDlg::Build()
{
  auto* top = new QGridLayout(this);
  auto edit = [this](UINT id, QWidget* parent, int width = 90) {
    auto* e = new QLineEdit(parent);
    Named(e, id);
    e->setFixedWidth(width);
    return e;
  };
  auto button = [this](const DIALOGTEXT& text, UINT id, QWidget* parent, auto slot) {
    auto* b = new QPushButton(DialogText(text), parent);
    Named(b, id);
    // Enter must only finish the field being edited; an auto-default button would be pressed by
    // the same key.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };

  static const UINT kCountIds[2] = {IDC_CHECK_HOR_ITEMS, IDC_CHECK_VER_ITEMS};
  static const UINT kScrollIds[2] = {IDC_CHECK_HOR_SCROLL, IDC_CHECK_VER_SCROLL};
  static const UINT kAdjustIds[2] = {IDC_CHECK_HOR_ADJUST, IDC_CHECK_VER_ADJUST};
  static const UINT kCopyIds[2] = {IDC_CHECK_COPY_VER, IDC_CHECK_COPY_HOR};
  for (int d = 0; d < 2; ++d)
  {
    auto* group = new QGroupBox(DialogText(d ? kVertical : kHorizontal), this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(DialogText(kItem), group), 0, 0);
    m_pCount[d] = edit(kCountIds[d], group, 60);
    // editingFinished also comes when the field merely loses focus, so the handler has to cope
    // with an unchanged count.
    connect(m_pCount[d], &QLineEdit::editingFinished, this, [this, d] { OnCountChanged(d); });
    g->addWidget(m_pCount[d], 0, 1, 1, 2);
    for (int r = 0; r < CHECK_ROWS; ++r)
    {
      m_pWidth[d][r] = edit(kCheckRowIds[d][r][0], group);
      // The colour is looked up at each call from the current scroll position, so after a scroll
      // or a colour change the swatch needs only an update(). A row past the last item yields -1
      // instead of an item's colour.
      m_pSwatch[d][r] = new CCheckSwatch(
        [this, d, r]() {
          const int k = FirstVisible(d) + r;
          return CheckSwatchColor(k < static_cast<int>(Items(d).size()) ? Items(d)[static_cast<std::size_t>(k)].nColor
                                                                        : -1);
        },
        group);
      Named(m_pSwatch[d][r], kCheckRowIds[d][r][1]);
      m_pNumber[d][r] = edit(kCheckRowIds[d][r][2], group, 40);
      m_pNumber[d][r]->setReadOnly(true);
      g->addWidget(m_pWidth[d][r], 1 + r, 0);
      g->addWidget(m_pSwatch[d][r], 1 + r, 1);
      g->addWidget(m_pNumber[d][r], 1 + r, 2);
    }
    m_pScroll[d] = new QScrollBar(Qt::Vertical, group);
    Named(m_pScroll[d], kScrollIds[d]);
    g->addWidget(m_pScroll[d], 1, 3, CHECK_ROWS, 1);
    // SetupScroll moves the bar itself while m_bFilling is set; the check keeps that from
    // refilling the rows halfway through the setup.
    connect(m_pScroll[d], &QScrollBar::valueChanged, this, [this](int) {
      if (m_bFilling)
        return;
      FillRows();
    });
    // The scroll bar's position is read before it moves: the rows go to
    // the items they showed.
    connect(m_pScroll[d], &QScrollBar::actionTriggered, this, [this](int) { ReadRows(); });
    g->addWidget(button(kAdjust, kAdjustIds[d], group, [this, d] { OnAdjust(d); }), 1 + CHECK_ROWS, 0);
    // The label names the source and d the destination: the horizontal group has "Copy Ver.",
    // which overwrites the rows with the columns.
    m_pCopy[d] = button(d ? kCopyHor : kCopyVer, kCopyIds[d], group, [this, d] { OnCopy(d); });
    g->addWidget(m_pCopy[d], 1 + CHECK_ROWS, 1, 1, 2);
    top->addWidget(group, 0, d, 2, 1);
  }

  m_pOblique = new QGroupBox(DialogText(kOblique), this);
  Named(m_pOblique, 1442);
  auto* og = new QGridLayout(m_pOblique);
  og->addWidget(Named(new QLabel(DialogText(kOffset), m_pOblique), 1258), 0, 0);
  m_pOffset = edit(IDC_CHECK_OFFSET, m_pOblique);
  og->addWidget(m_pOffset, 0, 1);
  og->addWidget(Named(new QLabel(DialogText(kWidth), m_pOblique), 1445), 1, 0);
  m_pObliqueWidth[0] = edit(IDC_CHECK_OBL_WIDTH1, m_pOblique);
  m_pObliqueWidth[1] = edit(IDC_CHECK_OBL_WIDTH2, m_pOblique);
  og->addWidget(m_pObliqueWidth[0], 1, 1);
  og->addWidget(m_pObliqueWidth[1], 2, 1);
  og->addWidget(button(kAdjust, IDC_CHECK_OBL_ADJUST, m_pOblique, [this] { OnAdjust(2); }), 3, 1);
  top->addWidget(m_pOblique, 0, 2);

  auto* settings = new QGroupBox(this);
  auto* sg = new QGridLayout(settings);
  sg->addWidget(new QLabel(DialogText(kResolution), settings), 0, 0);
  m_pResolution = edit(IDC_CHECK_RESOLUTION, settings, 70);
  connect(m_pResolution, &QLineEdit::editingFinished, this, [this] { OnResolutionChanged(); });
  sg->addWidget(m_pResolution, 0, 1);
  sg->addWidget(new QLabel(DialogText(kDpi), settings), 0, 2);
  sg->addWidget(new QLabel(DialogText(kStripeUnit), settings), 1, 0);
  m_pUnit = new QComboBox(settings);
  Named(m_pUnit, IDC_CHECK_UNIT);
  for (const DIALOGTEXT& t : kStripeUnits)
    m_pUnit->addItem(DialogText(t));
  // activated comes only from a choice by the user, so the setCurrentIndex call in FillRows
  // doesn't run OnUnitChosen.
  connect(m_pUnit, &QComboBox::activated, this, [this](int i) { OnUnitChosen(i); });
  sg->addWidget(m_pUnit, 1, 1, 1, 2);
  top->addWidget(settings, 1, 2);

  m_pDesign = new QGroupBox(DialogText(kStripeDesignData), this);
  auto* dg = new QVBoxLayout(m_pDesign);
  const UINT textIds[3] = {IDC_CHECK_TEXT_IMAGE, IDC_CHECK_TEXT_OBLIQUE, IDC_CHECK_TEXT_ANGLE};
  for (int k = 0; k < 3; ++k)
  {
    m_pTexts[k] = new QLabel(m_pDesign);
    Named(m_pTexts[k], textIds[k]);
    dg->addWidget(m_pTexts[k]);
  }
  top->addWidget(m_pDesign, 2, 0, 1, 3);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_pPrevious = button(kPrevious, IDC_CHECK_PREVIOUS, this, [this] { OnPrevious(); });
  m_pNext = button(kNext, IDC_CHECK_NEXT, this, [this] { OnNext(); });
  buttons->addWidget(m_pPrevious);
  buttons->addWidget(m_pNext);
  buttons->addWidget(button(kCancel, IDC_CHECK_CANCEL, this, [this] { OnCancel(); }));
  top->addLayout(buttons, 3, 0, 1, 3);

  // A design without oblique stripes hides these parts instead of leaving them out, so FillRows
  // and RefreshTexts can write to their widgets without null checks.
  if (!m_model.HasOblique())
    for (QWidget* w : std::initializer_list<QWidget*>{m_pOblique, m_pDesign, m_pPrevious})
    {
      w->setEnabled(false);
      w->hide();
    }
}

// Returns false, with the page not ready to show, when there is no active image or the model
// refuses it. The scroll bars are set up before FillRows, which takes its first item from them.
bool CCheckStripeDlg::Start()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return false;
  std::vector<int> messages;
  // A nonzero result is the id of an error that ends the start; the ids collected in messages are
  // only notices, shown before going on.
  if (const int r = m_model.Start(*image, &messages))
  {
    AfxMessageBox(r);
    return false;
  }
  ShowMessages(messages);
  m_bStarted = true;
  SetupScroll(0);
  SetupScroll(1);
  EnableOblique();
  RefreshTexts();
  FillRows();
  return true;
}

// The bar counts only when there are more items than rows. Its range is not empty for shorter
// lists (0 to 3 for five items), so its value alone must not be trusted to be 0.
int CCheckStripeDlg::FirstVisible(int d) const
{
  const auto& items = d ? m_model.m_columns : m_model.m_rows;
  return items.size() > CHECK_ROWS ? m_pScroll[d]->value() : 0;
}

// Call after the number of items in a direction changes; it also scrolls back to the top.
void CCheckStripeDlg::SetupScroll(int d)
{
  const int n = static_cast<int>(Items(d).size());
  m_bFilling = true;
  m_pScroll[d]->setEnabled(n > CHECK_ROWS);
  // The last position leaves two items in view: with 12 items the range is 0 to 10, and at 10 the
  // first two rows show items 10 and 11 while the others are blank. The lower bound of 0 covers a
  // list of one item.
  m_pScroll[d]->setRange(0, std::max(0, n - 2));
  m_pScroll[d]->setPageStep(8);
  m_pScroll[d]->setValue(0);
  m_bFilling = false;
  // Copying needs as many rows as columns, and a change in either direction affects both buttons.
  const bool equal = m_model.m_rows.size() == m_model.m_columns.size();
  m_pCopy[0]->setEnabled(equal);
  m_pCopy[1]->setEnabled(equal);
}

// The children are set one by one as well as the group, because a child disabled explicitly stays
// disabled when its parent is enabled again.
void CCheckStripeDlg::EnableOblique()
{
  const bool oblique = m_model.HasOblique();
  for (QWidget* w : m_pOblique->findChildren<QWidget*>())
    w->setEnabled(oblique);
  m_pOblique->setEnabled(oblique);
}

void CCheckStripeDlg::RefreshTexts()
{
  // A copy, so the width of 1 used for formatting never reaches the model; the two oblique texts
  // made from it are left blank below.
  StripeDesignRecord shown = m_model.m_record;
  // The size line is shown for every design; the oblique lines only with
  // oblique stripes.
  if (!(shown.dObliqueWidth > 0))
    shown.dObliqueWidth = 1;
  const DESIGNDATATEXTS texts = FormatDesignData(shown, m_model.m_nUnit, m_model.m_nResolution);
  m_pTexts[0]->setText(QString::fromStdString(texts.strImage));
  m_pTexts[1]->setText(m_model.HasOblique() ? QString::fromStdString(texts.strStripe) : QString());
  m_pTexts[2]->setText(m_model.HasOblique() ? QString::fromStdString(texts.strAngle) : QString());
}

void CCheckStripeDlg::ShowMessages(const std::vector<int>& ids)
{
  for (int id : ids)
    AfxMessageBox(id);
}

// Takes the visible widths and the oblique fields into the model. Rows out of view were read
// before the bar moved. Count and resolution are left to their own handlers, since changing them
// can fail or resize the lists.
void CCheckStripeDlg::ReadRows()
{
  if (m_bFilling || !m_bStarted)
    return;
  // Text that isn't a number keeps the old value, and a number is forced into 0 to
  // CHECK_MAX_WIDTH: "abc" changes nothing, "-3" gives 0.
  auto length = [](const QLineEdit* e, double old) {
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    return ok ? std::clamp(v, 0.0, CHECK_MAX_WIDTH) : old;
  };
  for (int d = 0; d < 2; ++d)
  {
    auto& items = Items(d);
    const int first = FirstVisible(d);
    for (int r = 0; r < CHECK_ROWS; ++r)
    {
      const auto k = static_cast<std::size_t>(first + r);
      if (k < items.size())
        items[k].dWidth = length(m_pWidth[d][r], items[k].dWidth);
    }
  }
  if (m_model.HasOblique())
  {
    bool ok = false;
    const double offset = m_pOffset->text().toDouble(&ok);
    // Unlike a width, the offset may be negative, so its limits are symmetric.
    if (ok)
      m_model.m_dOffset = std::clamp(offset, -CHECK_MAX_WIDTH, CHECK_MAX_WIDTH);
    m_model.m_dObliqueWidth1 = length(m_pObliqueWidth[0], m_model.m_dObliqueWidth1);
    m_model.m_dObliqueWidth2 = length(m_pObliqueWidth[1], m_model.m_dObliqueWidth2);
  }
}

// Shows the model in all fields. m_bFilling stays set meanwhile, so that no handler reads
// half-filled fields back. SetupScroll clears the same flag when it ends and so must not be called
// from inside.
void CCheckStripeDlg::FillRows()
{
  m_bFilling = true;
  for (int d = 0; d < 2; ++d)
  {
    const auto& items = Items(d);
    const int first = FirstVisible(d);
    for (int r = 0; r < CHECK_ROWS; ++r)
    {
      const auto k = static_cast<std::size_t>(first + r);
      // Rows past the end are blanked and disabled: with five items, rows 5 to 8. SetColorAt
      // relies on this when it skips disabled swatches.
      const bool used = k < items.size();
      m_pWidth[d][r]->setEnabled(used);
      m_pSwatch[d][r]->setEnabled(used);
      m_pNumber[d][r]->setEnabled(used);
      m_pWidth[d][r]->setText(used ? Number(items[k].dWidth) : QString());
      // A long fraction shows its leading digits, not the tail setText scrolls to.
      m_pWidth[d][r]->setCursorPosition(0);
      m_pNumber[d][r]->setText(used ? QString::number(items[k].nColor) : QString());
      m_pSwatch[d][r]->update();
    }
    m_pCount[d]->setText(QString::number(items.size()));
  }
  m_pOffset->setText(Number(m_model.m_dOffset));
  m_pObliqueWidth[0]->setText(Number(m_model.m_dObliqueWidth1));
  m_pObliqueWidth[1]->setText(Number(m_model.m_dObliqueWidth2));
  for (QLineEdit* e : {m_pOffset, m_pObliqueWidth[0], m_pObliqueWidth[1]})
    e->setCursorPosition(0);
  m_pResolution->setText(QString::number(m_model.m_nResolution));
  m_pUnit->setCurrentIndex(m_model.m_nUnit);
  m_bFilling = false;
}

// The widths are read first, so that typing a new count doesn't lose them. A count that is no
// number or lies outside 1 to STP_MAX_ITEMS brings no message; FillRows simply restores the
// current one.
void CCheckStripeDlg::OnCountChanged(int d)
{
  if (m_bFilling || !m_bStarted)
    return;
  CBusy busy(this);
  ReadRows();
  bool ok = false;
  const int n = m_pCount[d]->text().toInt(&ok);
  if (ok && n >= 1 && n <= static_cast<int>(STP_MAX_ITEMS) && static_cast<std::size_t>(n) != Items(d).size())
  {
    int r = 0;
    try
    {
      r = d ? m_model.ResizeColumns(n) : m_model.ResizeRows(n);
    }
    catch (const std::bad_alloc&)
    {
      // Out of memory ends the wizard instead of going on with the lists. OnCancel may end this
      // page's tool, so nothing of the page is touched after it.
      PaintHost().ShowMemoryError();
      OnCancel();
      return;
    }
    if (r)
      AfxMessageBox(r);
    SetupScroll(d);
  }
  FillRows();
}

// Direction 0 adjusts the horizontal stripes, 1 the vertical and 2 the oblique ones. The fields
// are refilled even after an error message, so they match the model.
void CCheckStripeDlg::OnAdjust(int direction)
{
  CBusy busy(this);
  ReadRows();
  const int r = direction == 0   ? m_model.AdjustHorizontal()
                : direction == 1 ? m_model.AdjustVertical()
                                 : m_model.AdjustOblique();
  if (r)
    AfxMessageBox(r);
  FillRows();
}

void CCheckStripeDlg::OnCopy(int direction)
{
  CBusy busy(this);
  ReadRows();
  if (direction == 0)
    m_model.CopyColumnsToRows();
  else
    m_model.CopyRowsToColumns();
  FillRows();
}

void CCheckStripeDlg::OnResolutionChanged()
{
  if (m_bFilling || !m_bStarted)
    return;
  CBusy busy(this);
  ReadRows();
  bool ok = false;
  const unsigned res = m_pResolution->text().toUInt(&ok);
  // A refused resolution leaves the model's value in force: FillRows puts it back in the field,
  // and the focus returns there for another try.
  if (!ok || !m_model.SetResolution(res))
  {
    AfxMessageBox(IDS_CHECK_RESOLUTION);
    FillRows();
    m_pResolution->setFocus();
    return;
  }
  RefreshTexts();
  FillRows();
}

void CCheckStripeDlg::OnUnitChosen(int unit)
{
  CBusy busy(this);
  // Must come before SetUnit, because the figures in the fields were typed in the old unit.
  ReadRows();
  m_model.SetUnit(unit);
  RefreshTexts();
  FillRows();
}

void CCheckStripeDlg::mouseReleaseEvent(QMouseEvent* event)
{
  SetColorAt(event->position().toPoint(), event->button());
  CCheckPage::mouseReleaseEvent(event);
}

// The left button works with the foreground index and the right one with the background index;
// others are ignored. The position is in page coordinates.
void CCheckStripeDlg::SetColorAt(QPoint pos, Qt::MouseButton button)
{
  if (button != Qt::LeftButton && button != Qt::RightButton)
    return;
  CBusy busy(this);
  ReadRows();
  for (int d = 0; d < 2; ++d)
    for (int r = 0; r < CHECK_ROWS; ++r)
    {
      CCheckSwatch* swatch = m_pSwatch[d][r];
      // Swatches sit inside group boxes, so their corner is mapped to the page before the
      // comparison.
      if (!swatch->isEnabled() || !QRect(swatch->mapTo(this, QPoint(0, 0)), swatch->size()).contains(pos))
        continue;
      const auto k = static_cast<std::size_t>(FirstVisible(d) + r);
      if (k >= Items(d).size())
        return;
      StripeItem& item = Items(d)[k];
      CAppState& app = AppState();
      // A reference to the application's own setting, because the copy can go either way. With Alt
      // held, the item's colour becomes the current one and the palette bar is redrawn; otherwise
      // the item takes the current index. With foreground 12, a left click sets the item to 12,
      // and Alt with a left click on an item of colour 7 sets the foreground to 7.
      int& index = button == Qt::LeftButton ? app.m_nForeIndex : app.m_nBackIndex;
      if (PaintHost().GetKeyState(VK_MENU) & 0x8000)
      {
        index = item.nColor;
        g_paintContext.RedrawPaletteBar();
      }
      else
        item.nColor = static_cast<BYTE>(index);
      FillRows();
      return;
    }
}

// The pixel values go into a separate px, so the model keeps the user's units for a later return
// to this page.
void CCheckStripeDlg::OnNext()
{
  CBusy busy(this);
  ReadRows();
  CHECKPIXELS px;
  try
  {
    px = m_model.ToPixels();
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
    return;
  }
  ShowMessages(px.messages);
  const StripeDesignRecord record = m_model.m_record;
  const bool colorPage = NeedsColorPage(record, px.rows, px.columns);
  // The tool is built inside the callback, with the page type already decided. The painting page
  // gets a null table when the colour page is skipped. This page hides only if the hand-over
  // succeeds; otherwise it stays open with its values.
  const bool done = HandOnToTool(m_pTool, [&]() -> std::unique_ptr<CCheckPageTool> {
    if (colorPage)
      return std::make_unique<CCheckColorTool>(record, px.rows, px.columns);
    return std::make_unique<CCheckPaintTool>(record, px.rows, px.columns, nullptr, px.dOffset, px.dObliqueWidth1,
                                             px.dObliqueWidth2);
  });
  if (done)
    hide();
}

// Goes back to the design sheet, which runs modally while this page is hidden. Leaving the sheet
// without OK cancels the whole wizard; OK takes its values into the model and shows the page
// again.
void CCheckStripeDlg::OnPrevious()
{
  auto* sheet = dynamic_cast<CStripeDesignSheet*>(m_pSheet.get());
  if (!sheet || !m_model.HasOblique())
    return;
  CBusy busy(this);
  ReadRows();
  hide();
  if (sheet->DoModal() != IDOK)
  {
    OnCancel();
    return;
  }
  m_model.TakeSheet(sheet->m_record, sheet->m_nResolution, sheet->m_nUnit);
  EnableOblique();
  RefreshTexts();
  FillRows();
  show();
}

void CCheckStripeDlg::OnCancel()
{
  CBusy busy(this);
  // Ends the tool only while it is the current one; otherwise another tool would be deleted in its
  // place.
  if (g_paintContext.m_pTool == m_pTool)
    g_paintContext.DeleteCurrentTool();
  else
    hide();
}

// The page is stored before Start, so the tool knows it even if Start fails and it is never shown.
// The sheet is moved out of args, which no longer has it afterwards.
CCheckStripeTool::CCheckStripeTool(TOOLARGS& args)
{
  auto* parent = static_cast<QWidget*>(AfxGetMainWnd());
  auto* page = new CCheckStripeDlg(this, args.stripe, static_cast<unsigned>(args.nResolution), args.nUnit, parent);
  m_pPage = page;
  if (args.pSheet)
    page->AttachSheet(std::move(args.pSheet));
  if (page->Start())
    ShowPage(page);
}
