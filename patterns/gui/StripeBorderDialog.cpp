/*
 * Runs a modeless dialog for editing borders and stripe colours per image colour, and generates a
 * changed or new layer from them. The state lives in m_model; the widgets show only the part that
 * starts at m_nRowPos and m_nItemPos. Handlers therefore call ReadRows first, then change the
 * model or a position, then call FillRows. ReadRows does nothing until Start has succeeded or
 * while m_bFilling is set. CStripeBorderTool owns the dialog, and the registration at the end ties
 * the tool and the design sheet to the program.
 */
#include "patterns/gui/StripeBorderDialog.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "patterns/DesignTexts.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "patterns/gui/StripeTexts.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"
#include "design/ImageCommands.h"
#include "design/OstrelDoc.h"
#include "workbench/DesignFileDialog.h"
#include "workbench/ProgramRegistries.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <new>

// Object names of the row widgets, one line per visible row. The order within a line is that of
// the SBCOL_ columns, since Build indexes the table with them; a new or moved column has to be
// changed in both places.
const UINT kStripeRowIds[SB_ROWS][SBCOL_COUNT] = {
  {1362, 1287, 1288, 1289, 1290, 1292, 1363, 1295, 1296, 1360},
  {1268, 1297, 1298, 1299, 1300, 1301, 1106, 1302, 1303, 1282},
  {1269, 1304, 1305, 1306, 1307, 1308, 1107, 1309, 1310, 1283},
  {1270, 1311, 1312, 1313, 1314, 1315, 1108, 1316, 1317, 1284},
  {1271, 1318, 1319, 1320, 1321, 1322, 1109, 1323, 1324, 1286},
  {1275, 1326, 1327, 1328, 1329, 1330, 1110, 1331, 1332, 1325},
  {1276, 1334, 1335, 1336, 1337, 1338, 1111, 1339, 1340, 1333},
  {1342, 1343, 1344, 1345, 1346, 1347, 1112, 1348, 1349, 1341},
  {1351, 1352, 1353, 1354, 1355, 1356, 1113, 1357, 1358, 1350},
};

namespace {

const DIALOGTEXT kTitleStripe = {"Stripe Color & Border", "条纹颜色和边界", "條紋顏色和邊界"};
const DIALOGTEXT kTitleBoundary = {"Boundary", "边界", "邊界"};
const DIALOGTEXT kStripeItem = {"Stripe Item:", "条纹项:", "條紋項:"};
const DIALOGTEXT kOffset = {"Offset:", "偏移:", "偏移:"};
const DIALOGTEXT kAdjust = {"Adjust", "调整", "調整"};
const DIALOGTEXT kImageColor = {"Image Color", "图像颜色", "影像顏色"};
const DIALOGTEXT kStripeColor = {"Stripe Color", "条纹颜色", "條紋顏色"};
const DIALOGTEXT kBorder = {"Border", "边界", "邊界"};
const DIALOGTEXT kWidth = {"Width", "宽度", "寬度"};
const DIALOGTEXT kColor = {"Color", "颜色", "顏色"};
const DIALOGTEXT kMode = {"Mode", "模式", "模式"};
const DIALOGTEXT kModes[] = {{"Inner", "内", "內"}, {"Middle", "中", "中"}, {"Outer", "外", "外"}};
const DIALOGTEXT kSymmetry = {"Symmetry:", "对称:", "對稱:"};
const DIALOGTEXT kSymmetries[] = {{"None", "无", "無"}, {"Sequence", "顺序", "順序"}, {"Reverse", "反向", "反向"}};
const DIALOGTEXT kSetAll = {"Set All", "全部设置", "全部設定"};
const DIALOGTEXT kLoad = {"Load", "载入", "載入"};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};
const DIALOGTEXT kNew = {"New", "新建", "新增"};
const DIALOGTEXT kApply = {"Apply", "应用", "套用"};
const DIALOGTEXT kExit = {"Exit", "退出", "結束"};
const DIALOGTEXT kPrevious = {"Previous", "上一步", "上一步"};
const DIALOGTEXT kReturn = {"Return", "返回", "返回"};

// Being a local static, the adder exists as soon as anyone asks for it, whatever the order of
// static initialisation. It starts empty, which selects the document path in AddLayerToDesign.
StripeLayerAdder& LayerAdder()
{
  static StripeLayerAdder adder;
  return adder;
}

// The layer arrives as a raw pointer its caller has already released, so nothing here or in OnNew
// frees it afterwards.
void AddLayerToDesign(COstrelDoc* doc, CTiledImage* layer)
{
  if (LayerAdder())
  {
    LayerAdder()(doc, layer);
    return;
  }
  doc->AddLayer(layer, TRUE);
  g_paintContext.SelectSingleLayerImage(layer);
  RefreshAfterConversion(doc);
}

// A colour swatch: its inside painted in the palette colour of the index the
// dialog gives it.
class CSwatch : public QFrame
{
public:
  CSwatch(std::function<QColor()> color, QWidget* parent) : QFrame(parent), m_color(std::move(color))
  {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setFixedSize(28, 18);
  }

protected:
  void paintEvent(QPaintEvent* event) override
  {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // On the fixed 28 by 18 frame this fills 25 by 15 pixels and leaves the border drawn by QFrame
    // visible.
    painter.fillRect(rect().adjusted(2, 2, -1, -1), m_color());
  }

private:
  std::function<QColor()> m_color;
};

bool IsSwatch(int column)
{
  return column == SBCOL_IMAGE_SWATCH || column == SBCOL_STRIPE1_SWATCH || column == SBCOL_STRIPE2_SWATCH ||
         column == SBCOL_BORDER_SWATCH;
}

// Fifteen significant digits keep a value such as 0.1 from appearing as 0.10000000000000001.
// ReadRows parses this text again, so the model's lengths pass through this rounding whenever the
// rows are read back.
QString Number(double v)
{
  return QString::number(v, 'g', 15);
}

// Text that is no number, zero and negative values all count as 0, so "abc" and "-3" both give 0.
// Larger values are cut to STRIPE_MAX_LENGTH.
double Length(const QLineEdit* edit)
{
  bool ok = false;
  const double v = edit->text().toDouble(&ok);
  return ok && v > 0 ? std::min(v, STRIPE_MAX_LENGTH) : 0.0;
}

} // namespace

StripeLayerAdder SetStripeLayerAdder(StripeLayerAdder adder)
{
  StripeLayerAdder old = std::move(LayerAdder());
  LayerAdder() = std::move(adder);
  return old;
}

// The record must be in the model before Build runs, because Build asks the model whether there is
// a design and lays out the dialog accordingly. An oblique width above 0 selects the stripe title
// and id, otherwise the boundary ones.
CStripeColorBorderDlg::CStripeColorBorderDlg(const StripeDesignRecord& record, unsigned resolution, int unit,
                                             QWidget* parent)
  : QDialog(parent)
{
  m_model.m_record = record;
  // A resolution of 0 is replaced by 300.
  m_model.m_nResolution = resolution ? resolution : 300;
  m_model.m_nUnit = unit;
  setObjectName(QString::number(record.dObliqueWidth > 0 ? IDD_STRIPE_BORDER : IDD_BOUNDARY));
  setWindowTitle(DialogText(record.dObliqueWidth > 0 ? kTitleStripe : kTitleBoundary));
  setModal(false);
  Build();
}

CStripeColorBorderDlg::~CStripeColorBorderDlg()
{
  // Ending the tool deletes the dialog while one of its fields may have the
  // focus: QDialog's destructor hides the window, the field loses the focus
  // and reports its edit finished. By then this object is only a QDialog, so
  // its fields must no longer reach it.
  for (QObject* child : findChildren<QObject*>())
  {
    child->disconnect(this);
    child->removeEventFilter(this);
  }
}

void CStripeColorBorderDlg::AttachSheet(std::unique_ptr<CToolSheet> sheet)
{
  m_pSheet = std::move(sheet);
}

// Creates all widgets in both variants. Without a design the stripe parts are hidden at the end
// instead of being left out, so ReadRows and FillRows can use every pointer without testing it.
void CStripeColorBorderDlg::Build()
{
  const bool stripes = m_model.HasDesign();
  auto* top = new QGridLayout(this);
  // Names a widget after its control id and returns it, so the call can be nested inside
  // addWidget.
  auto named = [](QWidget* w, UINT id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  auto edit = [&](UINT id, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    named(e, id);
    e->setFixedWidth(90);
    // Lets eventFilter see the focus arrive: a field outside the rows then clears the cell
    // remembered for Set All.
    e->installEventFilter(this);
    return e;
  };

  // Stripe items.
  auto* items = new QGroupBox(this);
  auto* ig = new QGridLayout(items);
  ig->addWidget(new QLabel(DialogText(kStripeItem), items), 0, 0);
  m_pItems = edit(IDC_SB_ITEMS, items);
  // editingFinished also comes when the field merely loses the focus, so the handler has to cope
  // with an unchanged number.
  connect(m_pItems, &QLineEdit::editingFinished, this, [this] { OnItemsChanged(); });
  ig->addWidget(m_pItems, 0, 1);
  for (int j = 0; j < 2; ++j)
  {
    m_pItemLabel[j] = new QLabel(items);
    named(m_pItemLabel[j], j ? IDC_SB_ITEM_LABEL2 : IDC_SB_ITEM_LABEL1);
    m_pItemWidth[j] = edit(j ? IDC_SB_ITEM_WIDTH2 : IDC_SB_ITEM_WIDTH1, items);
    ig->addWidget(m_pItemLabel[j], 1 + j, 0);
    ig->addWidget(m_pItemWidth[j], 1 + j, 1);
  }
  m_pItemScroll = new QScrollBar(Qt::Vertical, items);
  named(m_pItemScroll, IDC_SB_ITEM_SCROLL);
  ig->addWidget(m_pItemScroll, 1, 2, 2, 1);
  ig->addWidget(new QLabel(DialogText(kOffset), items), 3, 0);
  m_pOffset = edit(IDC_SB_OFFSET, items);
  ig->addWidget(m_pOffset, 3, 1);
  m_pAdjust = new QPushButton(DialogText(kAdjust), items);
  named(m_pAdjust, IDC_SB_ADJUST);
  connect(m_pAdjust, &QPushButton::clicked, this, [this] { OnAdjust(); });
  ig->addWidget(m_pAdjust, 4, 1);
  top->addWidget(items, 0, 0);

  // The rows.
  auto* table = new QGroupBox(this);
  auto* tg = new QGridLayout(table);
  tg->addWidget(named(new QLabel(DialogText(kImageColor), table), IDC_SB_HEAD_IMAGE), 0, 0, 1, 2);
  m_pHeadStripe = new QLabel(DialogText(kStripeColor), table);
  tg->addWidget(named(m_pHeadStripe, IDC_SB_HEAD_STRIPE), 0, 2, 1, 4);
  for (int j = 0; j < 2; ++j)
  {
    m_pHeadItem[j] = new QLabel(table);
    tg->addWidget(named(m_pHeadItem[j], j ? IDC_SB_HEAD_ITEM2 : IDC_SB_HEAD_ITEM1), 1, 2 + 2 * j, 1, 2);
  }
  tg->addWidget(named(new QLabel(DialogText(stripes ? kBorder : kTitleBoundary), table), IDC_SB_HEAD_BORDER), 0, 6,
                1, 4);
  tg->addWidget(named(new QLabel(DialogText(kWidth), table), 1012), 1, 6);
  tg->addWidget(named(new QLabel(DialogText(kColor), table), 1144), 1, 7, 1, 2);
  tg->addWidget(named(new QLabel(DialogText(kMode), table), 1229), 1, 9);
  for (int r = 0; r < SB_ROWS; ++r)
    for (int c = 0; c < SBCOL_COUNT; ++c)
    {
      QWidget* w;
      if (IsSwatch(c))
        w = new CSwatch(
          [this, r, c]() -> QColor {
            // Looked up at paint time and not stored, so after scrolling or a colour change an
            // update() of the swatch is enough to show the right item.
            const BYTE* v = SwatchColor(r, c);
            CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
            // Grey stands for no item and for images without a usable palette entry. On a 1-bit
            // image an index of 2 or more lies beyond its two colours.
            if (!v || !image || !image->m_pPalette || image->m_nBits == 24 || (image->m_nBits == 1 && *v > 1))
              return QColor(0xC0, 0xC0, 0xC0);
            const RGBQUAD& q = image->m_pPalette[*v];
            return QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
          },
          table);
      else if (c == SBCOL_MODE)
      {
        auto* combo = new QComboBox(table);
        for (const DIALOGTEXT& t : kModes)
          combo->addItem(DialogText(t));
        // activated comes only from a choice by the user; setCurrentIndex in FillRows does not
        // send it, so filling the rows never remembers a cell.
        connect(combo, &QComboBox::activated, this, [this, r](int) { RememberCell(r, SBCOL_MODE); });
        combo->installEventFilter(this);
        w = combo;
      }
      else
      {
        auto* e = new QLineEdit(table);
        e->setFixedWidth(c == SBCOL_BORDER_WIDTH ? 90 : 40);
        // Colour numbers change through the swatches only. The fields can still take the focus,
        // which is how a colour cell becomes the target of Set All.
        e->setReadOnly(c != SBCOL_BORDER_WIDTH);
        e->installEventFilter(this);
        w = e;
      }
      named(w, kStripeRowIds[r][c]);
      // ReadRows and FillRows cast these pointers by column without a check: the mode column must
      // stay a QComboBox, and the width and number columns a QLineEdit.
      m_rows[r][c] = w;
      // The SBCOL_ value is also the grid column, and two heading lines lie above the rows. The
      // headings' positions and spans (0 to 1, 2 to 5, 6 to 9) depend on that order.
      tg->addWidget(w, 2 + r, c);
    }
  m_pRowScroll = new QScrollBar(Qt::Vertical, table);
  named(m_pRowScroll, IDC_SB_ROW_SCROLL);
  tg->addWidget(m_pRowScroll, 2, SBCOL_COUNT, SB_ROWS, 1);
  top->addWidget(table, 0, 1, 3, 1);

  // Settings and the design.
  auto* settings = new QGroupBox(this);
  auto* sg = new QGridLayout(settings);
  sg->addWidget(new QLabel(DialogText(kStripeResolution), settings), 0, 0);
  m_pResolution = edit(IDC_SB_RESOLUTION, settings);
  connect(m_pResolution, &QLineEdit::editingFinished, this, [this] { OnResolutionChanged(); });
  sg->addWidget(m_pResolution, 0, 1);
  sg->addWidget(new QLabel(DialogText(kStripeUnit), settings), 1, 0);
  m_pUnit = new QComboBox(settings);
  named(m_pUnit, IDC_SB_UNIT);
  for (const DIALOGTEXT& t : kStripeUnits)
    m_pUnit->addItem(DialogText(t));
  connect(m_pUnit, &QComboBox::activated, this, [this](int i) { OnUnitChosen(i); });
  sg->addWidget(m_pUnit, 1, 1);
  m_pSymmetryLabel = new QLabel(DialogText(kSymmetry), settings);
  named(m_pSymmetryLabel, 1281);
  sg->addWidget(m_pSymmetryLabel, 2, 0);
  m_pSymmetry = new QComboBox(settings);
  named(m_pSymmetry, IDC_SB_SYMMETRY);
  for (const DIALOGTEXT& t : kSymmetries)
    m_pSymmetry->addItem(DialogText(t));
  sg->addWidget(m_pSymmetry, 2, 1);
  top->addWidget(settings, 1, 0);
  auto* design = new QGroupBox(DialogText(kStripeDesignData), this);
  auto* dg = new QVBoxLayout(design);
  const UINT textIds[3] = {IDC_SB_TEXT_IMAGE, IDC_SB_TEXT_STRIPE, IDC_SB_TEXT_ANGLE};
  for (int k = 0; k < 3; ++k)
  {
    m_pTexts[k] = new QLabel(design);
    named(m_pTexts[k], textIds[k]);
    dg->addWidget(m_pTexts[k]);
  }
  top->addWidget(design, 2, 0);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const DIALOGTEXT& text, UINT id, auto slot) {
    auto* b = new QPushButton(DialogText(text), this);
    named(b, id);
    // An auto-default button could be pressed by Enter in a field; these should react only when
    // they are used themselves.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
    return b;
  };
  m_pSetAll = button(kSetAll, IDC_SB_SET_ALL, [this] { OnSetAll(); });
  button(kLoad, IDC_SB_LOAD, [this] { OnLoad(); });
  button(kSave, IDC_SB_SAVE, [this] { OnSave(); });
  button(kNew, IDC_SB_NEW, [this] { OnNew(); });
  button(kApply, IDC_SB_APPLY, [this] { OnApply(); });
  // Only hides: the dialog, its model and the tool that owns it live on.
  button(kExit, IDC_SB_EXIT, [this] { hide(); });
  m_pPrevious = button(stripes ? kPrevious : kReturn, IDC_SB_PREVIOUS, [this] { OnPrevious(); });
  top->addLayout(buttons, 3, 0, 1, 2);

  for (QScrollBar* bar : {m_pRowScroll, m_pItemScroll})
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
      // SetupScrollBars changes range and value itself and sets the positions beforehand; its
      // signals must not start a read.
      if (m_bFilling)
        return;
      // The fields still belong to the old position, so they are read before it changes. Going
      // from 0 to 3, the first row is stored in item 0 and then shows item 3; in the other order,
      // item 3 would receive the width of item 0.
      ReadRows();
      (bar == m_pRowScroll ? m_nRowPos : m_nItemPos) = v;
      FillRows();
    });

  if (!stripes)
  {
    for (QWidget* w : std::initializer_list<QWidget*>{items, m_pSymmetryLabel, m_pSymmetry, design, m_pPrevious,
                                                       m_pHeadStripe, m_pHeadItem[0], m_pHeadItem[1]})
    {
      w->setEnabled(false);
      w->hide();
    }
    for (auto& row : m_rows)
      for (int c = SBCOL_STRIPE1_SWATCH; c <= SBCOL_STRIPE2_NUMBER; ++c)
      {
        row[c]->setEnabled(false);
        row[c]->hide();
      }
    // Return stays: it closes the dialog like Exit.
    m_pPrevious->setEnabled(true);
    m_pPrevious->show();
  }
}

// Returns false without a message when there is no image, and with the model's message when the
// model refuses the image. In both cases m_bStarted stays false.
bool CStripeColorBorderDlg::Start()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return false;
  const int r = m_model.Start(*image);
  if (r != 0)
  {
    ShowMessage(r);
    return false;
  }
  m_nRowPos = m_nItemPos = 0;
  m_pSetAll->setEnabled(false);
  // Set only now that the model has its items. Until then ReadRows must not run, as the empty
  // fields would be stored as zero widths.
  m_bStarted = true;
  SetupScrollBars();
  EnableStripeControls();
  RefreshTexts();
  FillRows();
  return true;
}

// Fits both positions and scroll ranges to the current counts; needed whenever a count changes.
// With 12 items and nine rows the last position is 3, and with 5 stripe items shown two at a time
// it is also 3.
void CStripeColorBorderDlg::SetupScrollBars()
{
  // setRange and setValue can send valueChanged, which would otherwise read and refill the rows in
  // the middle of this setup.
  m_bFilling = true;
  const int M = static_cast<int>(m_model.Count());
  const int N = static_cast<int>(m_model.ItemCount());
  m_nRowPos = std::clamp(m_nRowPos, 0, std::max(0, M - SB_ROWS));
  m_nItemPos = std::clamp(m_nItemPos, 0, std::max(0, N - 2));
  m_pRowScroll->setEnabled(M > SB_ROWS);
  m_pRowScroll->setRange(0, std::max(0, M - SB_ROWS));
  // One less than the nine visible rows, so a page step keeps one row in view.
  m_pRowScroll->setPageStep(8);
  m_pRowScroll->setValue(m_nRowPos);
  m_pItemScroll->setEnabled(N >= 3);
  m_pItemScroll->setRange(0, std::max(0, N - 2));
  m_pItemScroll->setPageStep(1);
  m_pItemScroll->setValue(m_nItemPos);
  m_bFilling = false;
}

// Uses two separate conditions: the item fields, offset and symmetry need stripe widths, while the
// headings over the stripe colours need only a stripe item count above 0.
void CStripeColorBorderDlg::EnableStripeControls()
{
  const bool widths = !m_model.m_widths.empty();
  const bool block = m_model.ItemCount() > 0;
  for (QWidget* w : std::initializer_list<QWidget*>{m_pItems, m_pItemWidth[0], m_pItemWidth[1], m_pOffset, m_pAdjust,
                                                     m_pSymmetry, m_pSymmetryLabel, m_pItemLabel[0], m_pItemLabel[1]})
    w->setEnabled(widths);
  for (QWidget* w : {static_cast<QWidget*>(m_pHeadStripe), static_cast<QWidget*>(m_pHeadItem[0]),
                     static_cast<QWidget*>(m_pHeadItem[1])})
    w->setEnabled(block);
  // SetupScrollBars decides by the count alone, so this has to come after it to add the condition
  // that widths exist.
  m_pItemScroll->setEnabled(widths && m_model.ItemCount() >= 3);
}

// The texts depend on the record, the unit and the resolution, so every handler that changes one
// of these calls this afterwards.
void CStripeColorBorderDlg::RefreshTexts()
{
  const DESIGNDATATEXTS texts = FormatDesignData(m_model.m_record, m_model.m_nUnit, m_model.m_nResolution);
  m_pTexts[0]->setText(QString::fromStdString(texts.strImage));
  m_pTexts[1]->setText(QString::fromStdString(texts.strStripe));
  m_pTexts[2]->setText(QString::fromStdString(texts.strAngle));
}

// Returns a pointer into the model, through which SetColorAt writes and the others read. Null
// means that no item lies behind the cell, which gives a grey swatch and an empty number. Use it
// at once, before the items are resized or replaced.
BYTE* CStripeColorBorderDlg::SwatchColor(int row, int column)
{
  const std::size_t e = static_cast<std::size_t>(m_nRowPos + row);
  if (e >= m_model.Count())
    return nullptr;
  StripeColorItem& item = m_model.m_items[e];
  switch (column)
  {
  case SBCOL_IMAGE_SWATCH: return &item.nImageColor;
  case SBCOL_BORDER_SWATCH: return &item.nBorderColor;
  case SBCOL_STRIPE1_SWATCH:
  case SBCOL_STRIPE2_SWATCH:
  {
    // With m_nItemPos at 2, the two stripe swatches stand for the items with index 2 and 3, headed
    // 3 and 4.
    const unsigned k = static_cast<unsigned>(m_nItemPos) + (column == SBCOL_STRIPE2_SWATCH ? 1u : 0u);
    return k < m_model.ItemCount() ? m_model.StripeColors(e) + k : nullptr;
  }
  default: return nullptr;
  }
}

void CStripeColorBorderDlg::ReadRows()
{
  if (m_bFilling || !m_bStarted)
    return;
  for (int r = 0; r < SB_ROWS; ++r)
  {
    const std::size_t e = static_cast<std::size_t>(m_nRowPos + r);
    // Rows past the last item are blank and have nothing to store.
    if (e >= m_model.Count())
      break;
    m_model.m_items[e].dBorderWidth = Length(static_cast<QLineEdit*>(m_rows[r][SBCOL_BORDER_WIDTH]));
    m_model.m_items[e].nBorderMode = static_cast<QComboBox*>(m_rows[r][SBCOL_MODE])->currentIndex();
  }
  for (int j = 0; j < 2; ++j)
  {
    const std::size_t k = static_cast<std::size_t>(m_nItemPos + j);
    // Tested against the widths themselves and not ItemCount(), as there can be stripe items
    // without widths.
    if (k < m_model.m_widths.size())
      m_model.m_widths[k] = Length(m_pItemWidth[j]);
  }
  if (m_model.HasDesign())
  {
    bool ok = false;
    const double offset = m_pOffset->text().toDouble(&ok);
    // Unlike a width, an offset that cannot be parsed keeps its old value instead of becoming 0; a
    // negative one becomes 0.
    m_model.m_dOffset = ok ? std::clamp(offset, 0.0, STRIPE_MAX_LENGTH) : m_model.m_dOffset;
    // A combo box without a selection reports -1, which is stored as 0.
    m_model.m_nSymmetry = std::max(0, m_pSymmetry->currentIndex());
  }
}

// Rewrites every field from the model, which also replaces rejected input by the value still in
// force.
void CStripeColorBorderDlg::FillRows()
{
  // Disabling a field that has the focus can make it report its edit finished; the flag keeps that
  // handler from reading rows that are only half filled.
  m_bFilling = true;
  const bool block = m_model.ItemCount() > 0;
  for (int r = 0; r < SB_ROWS; ++r)
  {
    const std::size_t e = static_cast<std::size_t>(m_nRowPos + r);
    const bool used = e < m_model.Count();
    for (int c = 0; c < SBCOL_COUNT; ++c)
    {
      const bool stripeColumn = c >= SBCOL_STRIPE1_SWATCH && c <= SBCOL_STRIPE2_NUMBER;
      m_rows[r][c]->setEnabled(used && (!stripeColumn || block));
    }
    auto setNumber = [&](int c, int swatch) {
      const BYTE* v = SwatchColor(r, swatch);
      static_cast<QLineEdit*>(m_rows[r][c])->setText(v ? QString::number(*v) : QString());
      // The number is stored text but the swatch fetches its colour while painting, so it needs a
      // repaint here.
      m_rows[r][swatch]->update();
    };
    setNumber(SBCOL_IMAGE_NUMBER, SBCOL_IMAGE_SWATCH);
    setNumber(SBCOL_STRIPE1_NUMBER, SBCOL_STRIPE1_SWATCH);
    setNumber(SBCOL_STRIPE2_NUMBER, SBCOL_STRIPE2_SWATCH);
    setNumber(SBCOL_BORDER_NUMBER, SBCOL_BORDER_SWATCH);
    static_cast<QLineEdit*>(m_rows[r][SBCOL_BORDER_WIDTH])
      ->setText(used ? Number(m_model.m_items[e].dBorderWidth) : QString());
    static_cast<QComboBox*>(m_rows[r][SBCOL_MODE])->setCurrentIndex(used ? m_model.m_items[e].nBorderMode : 0);
  }
  for (int j = 0; j < 2; ++j)
  {
    const std::size_t k = static_cast<std::size_t>(m_nItemPos + j);
    const bool has = k < m_model.m_widths.size();
    m_pItemWidth[j]->setText(has ? Number(m_model.m_widths[k]) : QString());
    // Labels count from 1, positions from 0.
    m_pItemLabel[j]->setText(QString::number(m_nItemPos + j + 1));
    m_pHeadItem[j]->setText(QString::number(m_nItemPos + j + 1));
  }
  m_pItems->setText(QString::number(m_model.ItemCount()));
  m_pOffset->setText(Number(m_model.m_dOffset));
  m_pResolution->setText(QString::number(m_model.m_nResolution));
  m_pUnit->setCurrentIndex(m_model.m_nUnit);
  m_pSymmetry->setCurrentIndex(m_model.m_nSymmetry);
  m_bFilling = false;
}

// A slider move carries an absolute value, while other actions are steps the bar works out itself.
// Both end in the valueChanged handler set up in Build, which reads and refills the rows.
void CStripeColorBorderDlg::OnVScroll(QScrollBar* bar, int action, int value)
{
  if (action == QAbstractSlider::SliderMove)
    bar->setValue(value);
  else
    bar->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
}

// Keeps the visible row, not the item: OnSetAll adds the scroll position later, so after scrolling
// the target is the item then shown in that row. A row of -1 means no cell and disables Set All.
void CStripeColorBorderDlg::RememberCell(int row, int column)
{
  m_nCellRow = row;
  m_nCellColumn = column;
  m_pSetAll->setEnabled(row >= 0);
}

bool CStripeColorBorderDlg::eventFilter(QObject* watched, QEvent* event)
{
  // Buttons carry no filter, so a click on Set All does not clear the cell it is about to use.
  if (event->type() == QEvent::FocusIn)
  {
    int row = -1, column = -1;
    for (int r = 0; r < SB_ROWS && row < 0; ++r)
      for (int c = 0; c < SBCOL_COUNT; ++c)
        if (m_rows[r][c] == watched && !qobject_cast<QComboBox*>(m_rows[r][c]))
        {
          row = r;
          column = c;
          break;
        }
    // Combo boxes neither set nor clear the cell on focus; a mode cell is remembered when a mode
    // is chosen in it.
    if (row >= 0)
      RememberCell(row, column);
    else if (!qobject_cast<QComboBox*>(watched))
      RememberCell(-1, -1);
  }
  return QDialog::eventFilter(watched, event);
}

void CStripeColorBorderDlg::OnSetAll()
{
  // A width just typed must reach the model first, or Set All would work with the old one.
  ReadRows();
  // Without a cell the row is -1 and the sum may wrap to a huge index, so m_nCellRow is tested as
  // well before the index is used.
  const std::size_t e = static_cast<std::size_t>(m_nRowPos + m_nCellRow);
  if (m_nCellRow >= 0 && e < m_model.Count())
  {
    // The swatch and the number of one colour lead to the same action. The image colour columns
    // end in default and change nothing.
    switch (m_nCellColumn)
    {
    case SBCOL_STRIPE1_SWATCH:
    case SBCOL_STRIPE1_NUMBER: m_model.SetAll(e, StripeCell::StripeColor, static_cast<unsigned>(m_nItemPos)); break;
    case SBCOL_STRIPE2_SWATCH:
    case SBCOL_STRIPE2_NUMBER: m_model.SetAll(e, StripeCell::StripeColor, static_cast<unsigned>(m_nItemPos) + 1); break;
    case SBCOL_BORDER_WIDTH: m_model.SetAll(e, StripeCell::BorderWidth); break;
    case SBCOL_BORDER_SWATCH:
    case SBCOL_BORDER_NUMBER: m_model.SetAll(e, StripeCell::BorderColor); break;
    case SBCOL_MODE: m_model.SetAll(e, StripeCell::BorderMode); break;
    default: break;
    }
  }
  // One use per choice: the button stays disabled until a cell is entered again.
  RememberCell(-1, -1);
  FillRows();
}

void CStripeColorBorderDlg::mouseReleaseEvent(QMouseEvent* event)
{
  // Swatches do not handle the mouse themselves, so Qt passes their releases up to the dialog with
  // the position in its coordinates.
  SetColorAt(event->position().toPoint(), event->button());
  QDialog::mouseReleaseEvent(event);
}

void CStripeColorBorderDlg::SetColorAt(QPoint pos, Qt::MouseButton button)
{
  if (button != Qt::LeftButton && button != Qt::RightButton)
    return;
  ReadRows();
  static const int order[4][2] = {{SBCOL_BORDER_SWATCH, SBCOL_BORDER_NUMBER},
                                  {SBCOL_STRIPE2_SWATCH, SBCOL_STRIPE2_NUMBER},
                                  {SBCOL_STRIPE1_SWATCH, SBCOL_STRIPE1_NUMBER},
                                  {SBCOL_IMAGE_SWATCH, SBCOL_IMAGE_NUMBER}};
  for (int r = 0; r < SB_ROWS; ++r)
    for (const auto& pair : order)
    {
      QWidget* swatch = m_rows[r][pair[0]];
      // Skips the stripe swatches hidden in the boundary variant and the rows that have no item.
      if (!swatch->isVisible() || !swatch->isEnabled())
        continue;
      const QRect area(swatch->mapTo(this, QPoint(0, 0)), swatch->size());
      if (!area.contains(pos))
        continue;
      BYTE* value = SwatchColor(r, pair[0]);
      if (!value)
        return;
      // The focus event runs through eventFilter, so the clicked colour also becomes the cell for
      // Set All.
      m_rows[r][pair[1]]->setFocus();
      CAppState& app = AppState();
      int& index = button == Qt::LeftButton ? app.m_nForeIndex : app.m_nBackIndex;
      // With Alt held the swatch sets the palette index, without it the index sets the swatch. If
      // the foreground index is 5, a left click on a swatch of 7 stores 5 in it; with Alt the
      // foreground index becomes 7. An image colour can be picked up this way but never changed,
      // since it is the colour the row's settings belong to.
      if (PaintHost().GetKeyState(VK_MENU) & 0x8000)
      {
        index = *value;
        g_paintContext.RedrawPaletteBar();
      }
      else if (pair[0] != SBCOL_IMAGE_SWATCH)
        *value = static_cast<BYTE>(index);
      FillRows();
      return;
    }
}

void CStripeColorBorderDlg::OnItemsChanged()
{
  if (m_bFilling || !m_bStarted || !m_model.HasDesign())
    return;
  // Stores edited widths and rows before the resize works on the model.
  ReadRows();
  bool ok = false;
  const unsigned n = m_pItems->text().toUInt(&ok);
  // An invalid, unchanged or refused number leaves the model alone, and FillRows then puts the old
  // count back into the field.
  if (ok && n != m_model.ItemCount() && m_model.ResizeStripeItems(n))
  {
    // The old position may lie beyond the new count, so the view returns to the first stripe
    // items.
    m_nItemPos = 0;
    SetupScrollBars();
  }
  FillRows();
}

void CStripeColorBorderDlg::OnAdjust()
{
  ReadRows();
  // The result is 0 or the id of a message; the rows are refilled either way.
  const int r = m_model.Adjust();
  if (r)
    ShowMessage(r);
  FillRows();
}

void CStripeColorBorderDlg::OnResolutionChanged()
{
  if (m_bFilling || !m_bStarted)
    return;
  ReadRows();
  bool ok = false;
  const unsigned res = m_pResolution->text().toUInt(&ok);
  // toUInt already fails on empty text, letters and negative numbers; the model decides about the
  // rest. On failure the old resolution reappears and the field gets the focus back.
  if (!ok || !m_model.SetResolution(res))
  {
    ShowMessage(IDS_STRIPE_RESOLUTION);
    FillRows();
    m_pResolution->setFocus();
    return;
  }
  RefreshTexts();
  FillRows();
}

void CStripeColorBorderDlg::OnUnitChosen(int unit)
{
  // The typed numbers are read while the model still has the old unit, the one they were entered
  // in. ReadRows does not touch the unit itself.
  ReadRows();
  m_model.SetUnit(unit);
  RefreshTexts();
  FillRows();
}

void CStripeColorBorderDlg::ShowMessage(int id)
{
  AfxMessageBox(id);
}

void CStripeColorBorderDlg::OnLoad()
{
  ReadRows();
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.aFilters = {{kStpFilterName, kStpPattern}};
  const std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  // Loaded into a local design first, so a file that cannot be read leaves the model and the rows
  // as they are.
  StripeBorderDesign design;
  if (!LoadStripeBorderFile(path, &design))
  {
    ShowMessage(IDS_STP_LOAD_FAILED);
    return;
  }
  m_model.TakeDesign(design);
  // Counts and widths may all differ now, so the positions restart at 0 and the scroll bars,
  // enabled states and texts are set again before the rows are filled.
  m_nRowPos = m_nItemPos = 0;
  SetupScrollBars();
  EnableStripeControls();
  RefreshTexts();
  FillRows();
}

void CStripeColorBorderDlg::OnSave()
{
  // Puts edits still in the fields into the model, from which the saved design is made.
  ReadRows();
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strFileName = "Normal";
  request.aFilters = {{kStpFilterName, kStpPattern}};
  const std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  if (!SaveStripeBorderFile(path, m_model.ToDesign()))
    ShowMessage(IDS_STP_SAVE_FAILED);
}

// Builds the result in a fresh image of the same size as current and never writes to current
// itself. Returns null on any failure; the callers then stop without a message of their own.
std::unique_ptr<CTiledImage> CStripeColorBorderDlg::Generated(CTiledImage* current, WORD bits, BYTE first)
{
  try
  {
    auto image = std::make_unique<CTiledImage>();
    image->Create(current->m_nWidth, current->m_nHeight, bits, 0xFFFFFF);
    CPaintContext::CopyImageSettings(image.get(), current);
    const int r = m_model.Generate(image.get(), current, first);
    // Only positive results are message ids. A negative one also yields null, but silently.
    if (r > 0)
      ShowMessage(r);
    return r == 0 ? std::move(image) : nullptr;
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
    return nullptr;
  }
}

void CStripeColorBorderDlg::OnApply()
{
  ReadRows();
  CTiledImage* current = g_paintContext.GetActiveImage(nullptr);
  // The result counts only when there is an image; with none, the test below gives its own message
  // instead.
  if (const int r = m_model.CheckTargetImage(current); current && r)
  {
    ShowMessage(r);
    return;
  }
  if (!PaintHost().GetActiveView() || !current)
  {
    ShowMessage(IDS_STRIPE_NEW_LAYER_FAILED);
    return;
  }
  // The layer changes only after a complete generation.
  std::unique_ptr<CTiledImage> work = Generated(current, current->m_nBits, m_model.m_nFreeColor);
  if (work)
  {
    // Copies the pixels into the existing layer object instead of replacing it, so pointers to the
    // layer stay valid.
    current->CopyPixelsFrom(work.get(), FALSE);
    current->m_bModified = TRUE;
    RepaintActiveView();
  }
  FillRows();
}

void CStripeColorBorderDlg::OnNew()
{
  ReadRows();
  CTiledImage* current = g_paintContext.GetActiveImage(nullptr);
  if (const int r = m_model.CheckTargetImage(current); current && r)
  {
    ShowMessage(r);
    return;
  }
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  if (!PaintHost().GetActiveView() || !doc || !current)
  {
    ShowMessage(IDS_STRIPE_NEW_LAYER_FAILED);
    return;
  }
  WORD bits = current->m_nBits;
  BYTE first = m_model.m_nFreeColor;
  BYTE second = m_model.m_nFreeColor;
  // Offers a 1-bit layer only for an 8-bit image whose result has one or two colours. With result
  // colours 3 and 7, first is 3 and second is 7; with 3 alone, second is the model's free colour.
  if (bits == 8 && m_model.HasDesign())
  {
    const std::vector<BYTE> colors = m_model.ResultColors();
    if (!colors.empty() && colors.size() <= 2 && AfxMessageBox(IDS_STRIPE_ONE_BIT_QUESTION, MB_YESNO) == IDYES)
    {
      bits = 1;
      first = colors.front();
      second = colors.size() == 2 ? colors.back() : m_model.m_nFreeColor;
    }
  }
  std::unique_ptr<CTiledImage> layer = Generated(current, bits, first);
  if (!layer)
    return;
  // A 1-bit image has its own two palette entries, so they take over the chosen colours: in the
  // example, entry 0 gets colour 3 of the current image and entry 1 gets colour 7.
  if (bits == 1 && layer->m_pPalette && current->m_pPalette)
  {
    layer->m_pPalette[0] = current->m_pPalette[first];
    layer->m_pPalette[1] = current->m_pPalette[second];
  }
  layer->m_bModified = TRUE;
  // Ownership leaves this function here, so the flags and palette are finished before the call.
  AddLayerToDesign(doc, layer.release());
  RepaintActiveView();
  FillRows();
}

void CStripeColorBorderDlg::OnPrevious()
{
  auto* sheet = dynamic_cast<CStripeDesignSheet*>(m_pSheet.get());
  // Without a design or an attached design sheet there is no page to go back to, and the button
  // just hides the dialog, as Return does.
  if (!m_model.HasDesign() || !sheet)
  {
    hide();
    return;
  }
  // Saves the edits first, because FillRows overwrites the fields when the dialog comes back.
  ReadRows();
  hide();
  if (sheet->DoModal() != IDOK)
    return;
  // Takes over what the sheet may have changed. The items and their colours stay in the model, so
  // work done here survives the trip back.
  m_model.m_record = sheet->m_record;
  m_model.m_nResolution = sheet->m_nResolution;
  m_model.m_nUnit = sheet->m_nUnit;
  RefreshTexts();
  FillRows();
  show();
}

CStripeBorderTool::CStripeBorderTool(TOOLARGS& args)
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  auto* parent = static_cast<QWidget*>(AfxGetMainWnd());
  m_pDialog = new CStripeColorBorderDlg(args.stripe, static_cast<unsigned>(args.nResolution), args.nUnit, parent);
  // The sheet moves out of args into the dialog, which keeps it alive for OnPrevious.
  if (args.pSheet)
    m_pDialog->AttachSheet(std::move(args.pSheet));
  if (m_pDialog->Start())
    m_pDialog->show();
}

CStripeBorderTool::~CStripeBorderTool()
{
  // The main window is the dialog's parent and may have deleted it already; the QPointer is then
  // null and the delete does nothing.
  delete m_pDialog.data();
}

void RegisterStripeBorderTool()
{
  for (UINT id : {32959u, 32961u})
    RegisterToolFactory(id, "CStripeBorderTool",
                        [](TOOLARGS& args) -> std::unique_ptr<CPaintTool> {
                          return std::make_unique<CStripeBorderTool>(args);
                        });
  // Runs the design sheet before the tool is made and copies its values into args, where the
  // tool's constructor reads them. The sheet itself is returned too, so that it can be opened
  // again later; null means it was not confirmed.
  SetStripeSheetRunner([](int mode, TOOLARGS& args) -> std::unique_ptr<CToolSheet> {
    auto sheet = std::make_unique<CStripeDesignSheet>(mode);
    if (sheet->DoModal() != IDOK)
      return nullptr;
    args.stripe = sheet->m_record;
    args.nResolution = static_cast<int>(sheet->m_nResolution);
    args.nUnit = sheet->m_nUnit;
    return sheet;
  });
}
