/*
 * Shows the state of an image compute tool in a dialog and passes the user's choices back to it.
 * The tool owns the command, the sources, the picked colours and the palette start; the combo
 * boxes call its setters, and its m_onChanged callback runs ShowState, which refreshes the
 * controls under the m_bShowing flag. Two colour strips draw the tool's lists and let a cell be
 * dragged onto the waste bin to remove that colour. OK and Auto first pass the typed palette start
 * to the tool through ReadControls. The registration function at the end hooks this dialog and the
 * monochrome page to their tools.
 */
#include "adjust/gui/ImageComputeDlg.h"

#include "adjust/gui/MonochromePage.h"
#include "imaging/ToolFactory.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>

namespace
{
namespace t
{
constexpr ADJUSTTEXT kTitle{"Image Compute", "图像运算", "影像運算"};
constexpr ADJUSTTEXT kCommand{"Command:", "运算:", "運算:"};
constexpr ADJUSTTEXT kSource1{"Source1:", "源1:", "來源1:"};
constexpr ADJUSTTEXT kSource2{"Source2:", "源2:", "來源2:"};
constexpr ADJUSTTEXT kWriteTo{"Write To", "写到", "寫到"};
constexpr ADJUSTTEXT kPaletteStart{"Palette Start", "调色板起始", "調色盤起始"};
constexpr ADJUSTTEXT kAuto{"Auto", "自动", "自動"};
constexpr ADJUSTTEXT kMerge{"MERGE color block and gradient", "合并色块和云纹", "合併色塊和雲紋"};
constexpr ADJUSTTEXT kToSource1{"Source1", "源1", "來源1"};
constexpr ADJUSTTEXT kToSource2{"Source2", "源2", "來源2"};
constexpr ADJUSTTEXT kNewLayer{"New Layer", "新层", "新圖層"};
constexpr ADJUSTTEXT kRange{"Please enter an integer between 0 and 255.", "请输入 0 到 255 之间的整数。",
                            "請輸入 0 到 255 之間的整數。"};
} // namespace t

constexpr int IDS_ALL = 31; // "All"

QString Text(int id) { return QString::fromUtf8(LoadString(id).c_str()); }

} // namespace

QPixmap WasteBinPixmap()
{
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(QColor(0xB0, 0xB8, 0xC0));
  // The body tapers from 18 units wide at the top to 14 at the bottom; the ribs, lid and handle
  // follow.
  const QPointF body[4] = {{7, 9}, {25, 9}, {23, 30}, {9, 30}};
  p.drawPolygon(body, 4);
  for (double x : {12.5, 16.0, 19.5})
    p.drawLine(QPointF(x, 12), QPointF(x, 27));
  p.drawRect(QRectF(5, 5.5, 22, 3));
  p.drawRect(QRectF(13, 2.5, 6, 3));
  return pixmap;
}

// A strip of picked colours: one cell per colour, filled and outlined in
// black, or a black outline when the list is empty (every colour counts).
class CComputeColorStrip : public QWidget
{
public:
  CComputeColorStrip(CImageComputeDlg& dlg, bool second, QWidget* parent)
    : QWidget(parent), m_dlg(dlg), m_bSecond(second)
  {
    setMinimumSize(200, 20);
  }
  // Returns the tool's own list, not a copy, so a repaint is enough to show a changed selection.
  const std::vector<PICKEDCOLOR>& List() const
  {
    return m_bSecond ? m_dlg.Tool().m_aSource2Colors : m_dlg.Tool().m_aSource1Colors;
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    // Grey where the dialog would be white, so that white cells show.
    QColor panel = palette().color(QPalette::Window);
    if (panel == Qt::white)
      panel = QColor(0xC0, 0xC0, 0xC0);
    p.fillRect(rect(), panel);
    p.setPen(Qt::black);
    const std::vector<PICKEDCOLOR>& list = List();
    const int n = static_cast<int>(list.size());
    if (n == 0)
    {
      // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
      // height, hence the -1 to keep it inside the widget.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
      return;
    }
    // Whole pixels only: three colours in a 200 pixel strip get 66 each, and the last 2 pixels
    // keep the panel colour.
    const int w = width() / n;
    for (int i = 0; i < n; ++i)
    {
      const COLORREF c = list[static_cast<std::size_t>(i)].crColor;
      const QRect cell(i * w, 0, w, height());
      p.fillRect(cell, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    if (e->button() != Qt::LeftButton)
      return;
    const int x = static_cast<int>(e->position().x());
    // One number carries both the strip and the entry: entry 2 is code 2 in the first strip and
    // 1002 in the second. EndDrag hands the same code to RemoveColor.
    const int code = ComputeStripEntry(x, width(), static_cast<int>(List().size())) + (m_bSecond ? 1000 : 0);
    // The drag frame and the bin are children of the dialog, so positions are converted from strip
    // to dialog coordinates.
    m_dlg.BeginDrag(code, mapTo(&m_dlg, e->position().toPoint()));
  }
  void mouseMoveEvent(QMouseEvent* e) override
  {
    // Qt keeps sending moves and the release to the widget that was pressed, so the strip follows
    // the drag even over the bin. A move event has no single button, so the held buttons are
    // tested.
    if (e->buttons() & Qt::LeftButton)
      m_dlg.MoveDrag(mapTo(&m_dlg, e->position().toPoint()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton)
      m_dlg.EndDrag(mapTo(&m_dlg, e->position().toPoint()));
  }

private:
  CImageComputeDlg& m_dlg;
  bool m_bSecond;
};

CImageComputeDlg::CImageComputeDlg(CImageComputeTool& tool) : CAdjustDialog(tool, t::kTitle)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(AdjustText(t::kCommand), this), 0, 0);
  m_pCommand = new QComboBox(this);
  // The position in the list is the command number given to SetCommand, so the order of the items
  // matters; the merge entry comes last as 4.
  for (const char* name : {"MASK", "AND", "OR", "NOT"})
    m_pCommand->addItem(QString::fromLatin1(name));
  m_pCommand->addItem(AdjustText(t::kMerge));
  grid->addWidget(m_pCommand, 0, 1, 1, 3);

  grid->addWidget(new QLabel(AdjustText(t::kSource1), this), 1, 0);
  m_pSource1 = new QComboBox(this);
  grid->addWidget(m_pSource1, 1, 1, 1, 3);
  m_pStrip1 = new CComputeColorStrip(*this, false, this);
  grid->addWidget(m_pStrip1, 2, 0, 1, 3);
  m_pCount1 = new QLabel(this);
  m_pCount1->setMinimumWidth(40);
  grid->addWidget(m_pCount1, 2, 3);

  m_pSource2Label = new QLabel(AdjustText(t::kSource2), this);
  grid->addWidget(m_pSource2Label, 3, 0);
  m_pSource2 = new QComboBox(this);
  grid->addWidget(m_pSource2, 3, 1, 1, 3);
  m_pStrip2 = new CComputeColorStrip(*this, true, this);
  grid->addWidget(m_pStrip2, 4, 0, 1, 3);
  m_pCount2 = new QLabel(this);
  grid->addWidget(m_pCount2, 4, 3);

  m_pBin = new QLabel(this);
  m_pBin->setPixmap(WasteBinPixmap());
  m_pBin->setFixedSize(32, 32);
  grid->addWidget(m_pBin, 5, 0, 1, 4, Qt::AlignHCenter);

  grid->addWidget(new QLabel(AdjustText(t::kWriteTo), this), 6, 0);
  m_pWriteTo = new QComboBox(this);
  // The order gives the number passed to SetWriteTo: 0 and 1 are the sources, 2 is a new layer.
  for (const ADJUSTTEXT* text : {&t::kToSource1, &t::kToSource2, &t::kNewLayer})
    m_pWriteTo->addItem(AdjustText(*text));
  grid->addWidget(m_pWriteTo, 6, 1, 1, 3);

  m_pStartLabel = new QLabel(AdjustText(t::kPaletteStart), this);
  grid->addWidget(m_pStartLabel, 7, 0);
  m_pStart = new QLineEdit(this);
  m_pStart->setMaximumWidth(60);
  grid->addWidget(m_pStart, 7, 1);
  m_pAuto = new QPushButton(AdjustText(t::kAuto), this);
  m_pAuto->setAutoDefault(false);
  grid->addWidget(m_pAuto, 7, 2, 1, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pOK = new QPushButton(AdjustText(adjusttext::kOk), this);
  m_pCancel = new QPushButton(AdjustText(adjusttext::kCancel), this);
  m_pCancel->setAutoDefault(false);
  buttons->addWidget(m_pOK);
  buttons->addWidget(m_pCancel);
  grid->addLayout(buttons, 8, 0, 1, 4);

  m_pDragFrame = new QRubberBand(QRubberBand::Rectangle, this);
  m_pDragFrame->hide();

  // currentIndexChanged also fires when code changes the index, so m_bShowing keeps ShowState from
  // feeding the tool its own values. The fixed lists are filled before this connection, so adding
  // their first item does not reach the tool either. An index of -1, no selection, is passed as 0.
  connect(m_pCommand, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!m_bShowing)
      Tool().SetCommand(std::max(i, 0));
  });
  connect(m_pSource1, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!m_bShowing)
      Tool().SetSource1(std::max(i, 0));
  });
  connect(m_pSource2, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!m_bShowing)
      Tool().SetSource2(std::max(i, 0));
  });
  connect(m_pWriteTo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!m_bShowing)
      Tool().SetWriteTo(std::max(i, 0));
  });
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [] { PostClearTools(); });
  connect(m_pAuto, &QPushButton::clicked, this, [this] { OnAuto(); });

  Tool().m_onChanged = [this] { ShowState(); };
  Tool().m_showText = [](const std::string& text) { AfxMessageBox(text); };
  // ShowState leaves this edit alone, so a refresh does not wipe a number being typed; only this
  // line and OnAuto write it.
  m_pStart->setText(QString::number(Tool().m_nPaletteStart));
  ShowState();
}

CImageComputeDlg::~CImageComputeDlg()
{
  // The m_onChanged callback captures this dialog, so it must be cleared before the dialog goes.
  // The tool therefore has to be still alive here.
  Tool().m_onChanged = nullptr;
  Tool().m_showText = nullptr;
}

void CImageComputeDlg::ShowState()
{
  // Clearing and refilling the combo boxes changes their index several times; until the flag drops
  // at the end, the handlers ignore it.
  m_bShowing = true;
  CImageComputeTool& tool = Tool();
  const std::vector<CTiledImage*>& layers = tool.Layers();
  for (QComboBox* combo : {m_pSource1, m_pSource2})
  {
    combo->clear();
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
      const std::string& title = layers[i]->m_pszTitle;
      // A layer without a title is listed by its position counted from 1, so the layer at index 0
      // appears as "1".
      combo->addItem(title.empty() ? QString::number(i + 1) : QString::fromUtf8(title.c_str()));
    }
  }
  m_pSource1->setCurrentIndex(tool.m_nSource1);
  m_pSource2->setCurrentIndex(tool.m_nSource2);
  m_pCommand->setCurrentIndex(tool.m_nCommand);
  m_pWriteTo->setCurrentIndex(tool.m_nWriteTo);
  m_pSource2Label->setText(Text(tool.m_nCommand == COMPUTE_MASK ? IDS_COMPUTE_MASK_LABEL : IDS_COMPUTE_SOURCE2_LABEL));
  const BOOL start = tool.IsPaletteStartEnabled();
  m_pStartLabel->setEnabled(start);
  m_pStart->setEnabled(start);
  m_pAuto->setEnabled(start);
  m_pOK->setEnabled(tool.IsOkEnabled());
  auto count = [](const std::vector<PICKEDCOLOR>& list) {
    // An empty list stands for every colour, so the count reads "All" instead of 0.
    return list.empty() ? Text(IDS_ALL) : QString::number(list.size());
  };
  m_pCount1->setText(count(tool.m_aSource1Colors));
  m_pCount2->setText(count(tool.m_aSource2Colors));
  m_pStrip1->update();
  m_pStrip2->update();
  m_bShowing = false;
}

BOOL CImageComputeDlg::ReadControls()
{
  bool ok = false;
  const int value = m_pStart->text().trimmed().toInt(&ok);
  // Empty or non-numeric text fails in toInt, and a number the tool refuses fails in
  // SetPaletteStart; both show the same message and select the text for retyping.
  if (!ok || !Tool().SetPaletteStart(value))
  {
    AfxMessageBox(AdjustText(t::kRange).toStdString());
    m_pStart->setFocus();
    m_pStart->selectAll();
    return FALSE;
  }
  return TRUE;
}

void CImageComputeDlg::OnOK()
{
  if (!ReadControls())
    return;
  Tool().Compute();
}

void CImageComputeDlg::OnAuto()
{
  if (!ReadControls())
    return;
  // The typed start is already in the tool at this point; afterwards the edit shows the value the
  // tool then holds.
  Tool().Auto();
  m_pStart->setText(QString::number(Tool().m_nPaletteStart));
}

QRect CImageComputeDlg::BinRect() const
{
  return m_pBin->geometry();
}

void CImageComputeDlg::BeginDrag(int code, QPoint at)
{
  m_nDragCode = code;
  // Centres the 10 by 10 frame on the pointer: at (50, 80) it starts at (45, 75).
  m_pDragFrame->setGeometry(at.x() - 5, at.y() - 5, 10, 10);
  m_pDragFrame->show();
}

void CImageComputeDlg::MoveDrag(QPoint at)
{
  m_pDragFrame->setGeometry(at.x() - 5, at.y() - 5, 10, 10);
}

void CImageComputeDlg::EndDrag(QPoint at)
{
  m_pDragFrame->hide();
  const QRect bin = BinRect();
  // QRect::right() is the last pixel inside, while a RECT ends one past it. A bin at left 100 and
  // 32 wide gives 132 here, where right() would give 131.
  const RECT r = {bin.left(), bin.top(), bin.left() + bin.width(), bin.top() + bin.height()};
  if (ComputeDropOnBin(r, POINT{at.x(), at.y()}))
    Tool().RemoveColor(m_nDragCode);
  // Runs after a drop outside the bin as well, which removes nothing and merely redraws the same
  // state.
  ShowState();
}

void CImageComputeDlg::keyPressEvent(QKeyEvent* e)
{
  if (e->key() == Qt::Key_Escape)
  {
    PostClearTools();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
  {
    // With OK disabled, Return is still consumed here and does not go on to the base class.
    if (m_pOK->isEnabled())
      OnOK();
    return;
  }
  CAdjustDialog::keyPressEvent(e);
}

void CImageComputeDlg::closeEvent(QCloseEvent* e)
{
  // Closing the window ends the tool the same way as Cancel and Escape do.
  PostClearTools();
  e->accept();
}

void RegisterImageComputeDialogs()
{
  // The factory gets a general tool and returns null if it is of another class. Otherwise the
  // dialog is shown at once and its ownership passes to the caller, so dropping the returned
  // pointer destroys it.
  RegisterToolPageFactory("CImageComputeDlg", [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto* own = dynamic_cast<CImageComputeTool*>(&tool);
    if (!own)
      return nullptr;
    auto dlg = std::make_unique<CImageComputeDlg>(*own);
    dlg->show();
    return dlg;
  });
  RegisterToolPageFactory("CCmdMonoChromeProperty", [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto* own = dynamic_cast<CMonochromeTool*>(&tool);
    if (!own)
      return nullptr;
    auto page = std::make_unique<CCmdMonoChromeProperty>(*own);
    page->show();
    return page;
  });
}
