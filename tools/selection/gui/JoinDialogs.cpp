/*
 * Builds the Qt windows of the two join tools and connects them to tool objects that hold the
 * state. The join dialog copies text from the tool's field map into read-only edits, and its
 * buttons call the tool back. The repeat page works in both directions: typed numbers, spin steps,
 * radio choices and clicks on the colour strip go to the tool, and the page is redrawn from what
 * the tool then holds. RegisterJoinDialogs supplies the page factories and the callbacks for
 * choosing a file, replacing a layer and opening a result.
 */
#include "tools/selection/gui/JoinDialogs.h"

#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Frame.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "tools/selection/JoinTools.h"
#include "tools/selection/gui/PasteDialogs.h"
#include "tools/selection/gui/SelectionPageText.h"
#include "workbench/MyFileDialog.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Each entry gives the English, Simplified Chinese and Traditional Chinese text in that order,
// which a new entry must keep.
constexpr PAGETEXT kJoin = {"Join", "拼接", "拼接"};
constexpr PAGETEXT kPicture = {"Picture", "图像", "影像"};
constexpr PAGETEXT kFrom = {"From", "起点", "起點"};
constexpr PAGETEXT kTo = {"To", "终点", "終點"};
constexpr PAGETEXT kRatio = {"Ratio", "比例", "比例"};
constexpr PAGETEXT kAngle = {"Angle", "角度", "角度"};
constexpr PAGETEXT kAntiAlias = {"Anti Alias", "消除锯齿", "消除鋸齒"};
constexpr PAGETEXT kCancelText = {"Cancel", "取消", "取消"};
constexpr PAGETEXT kJoinRepeat = {"Join Repeat", "回头拼接", "回頭拼接"};
constexpr PAGETEXT kLeftX = {"Left X", "左 X", "左 X"};
constexpr PAGETEXT kTopY = {"Top Y", "上 Y", "上 Y"};
constexpr PAGETEXT kWidthText = {"Width", "宽度", "寬度"};
constexpr PAGETEXT kHeightText = {"Height", "高度", "高度"};
constexpr PAGETEXT kPixel = {"Pixel", "像素", "像素"};
constexpr PAGETEXT kMoveColors = {"Move following colors", "移动下列颜色", "移動下列顏色"};
constexpr PAGETEXT kDontMoveColors = {"Don't move following colors", "不移动下列颜色", "不移動下列顏色"};
constexpr PAGETEXT kOkText = {"OK", "确定", "確定"};
constexpr PAGETEXT kPreviewText = {"Preview", "预览", "預覽"};
constexpr PAGETEXT kResetText = {"Reset", "重置", "重設"};

} // namespace

// Lays out the widgets, fills them from the tool and then shows the window itself, so creating the
// object is enough to open it. The tool is held by reference and must outlive the window.
CJoinDlgWindow::CJoinDlgWindow(CJoinTool& tool) : m_tool(tool)
{
  setWindowTitle(PageText(kJoin));
  setModal(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(PageText(kPicture), this), 0, 0);
  grid->addWidget(new QLabel(PageText(kFrom), this), 0, 1);
  grid->addWidget(new QLabel(PageText(kTo), this), 0, 2);
  m_pMasterLabel = new QLabel(this);
  m_pSlaveLabel = new QLabel(this);
  grid->addWidget(m_pMasterLabel, 1, 0);
  grid->addWidget(m_pSlaveLabel, 2, 0);
  // The indices follow the grid, shifted by one for the headings and labels: ids[0][1], the
  // master's To field, lands in grid row 1, column 2.
  const int ids[3][2] = {{IDC_JOIN_MASTER_FROM, IDC_JOIN_MASTER_TO}, {IDC_JOIN_SLAVE_FROM, IDC_JOIN_SLAVE_TO}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
    {
      auto* edit = new QLineEdit(this);
      edit->setReadOnly(true);
      // Wide enough in the current font for a pair of five-digit coordinates, with 12 pixels over
      // for the frame.
      edit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000, 00000")) + 12);
      m_edits[ids[row][col]] = edit;
      grid->addWidget(edit, row + 1, col + 1);
    }
  grid->addWidget(new QLabel(PageText(kRatio), this), 3, 0);
  grid->addWidget(new QLabel(PageText(kAngle), this), 4, 0);
  for (int id : {IDC_JOIN_RATIO, IDC_JOIN_ANGLE})
  {
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    m_edits[id] = edit;
    grid->addWidget(edit, id == IDC_JOIN_RATIO ? 3 : 4, 1);
  }
  m_pAntiAlias = new QCheckBox(PageText(kAntiAlias), this);
  m_pAntiAlias->setChecked(tool.m_dlg.m_bAntiAlias);
  grid->addWidget(m_pAntiAlias, 3, 2);
  auto* buttons = new QHBoxLayout;
  m_pJoin = new QPushButton(PageText(kJoin), this);
  m_pCancel = new QPushButton(PageText(kCancelText), this);
  for (QPushButton* b : {m_pJoin, m_pCancel})
  {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // Join or Cancel.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, 4, 2);
  QObject::connect(m_pJoin, &QPushButton::clicked, this, [this] { m_tool.Join(); });
  // Goes through reject so that the button and Esc share one path.
  QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  RefreshFields();
  show();
}

// Copies the tool's texts into every edit and both labels. The lookup with [] adds an empty string
// for an id the tool has not set, so such a field is shown blank and the map gains an entry.
void CJoinDlgWindow::RefreshFields()
{
  std::map<int, std::string>& f = m_tool.m_dlg.m_fields;
  for (auto& [id, edit] : m_edits)
    edit->setText(QString::fromStdString(f[id]));
  m_pMasterLabel->setText(QString::fromStdString(f[IDC_JOIN_MASTER_LABEL]));
  m_pSlaveLabel->setText(QString::fromStdString(f[IDC_JOIN_SLAVE_LABEL]));
}

void CJoinDlgWindow::ShowDialog(BOOL show) { setVisible(show != FALSE); }

// The box has no signal connected to the tool; its state is fetched here when asked for. The
// constructor only sets its starting value.
BOOL CJoinDlgWindow::ReadAntiAlias() { return m_pAntiAlias->isChecked() ? TRUE : FALSE; }

// Replaces QDialog's reject without calling it, so the dialog's finished and rejected signals are
// not sent. The window is hidden first and the tool is told last, with nothing of the window
// touched afterwards.
void CJoinDlgWindow::reject()
{
  hide();
  m_tool.Cancel();
}

void CJoinDlgWindow::keyPressEvent(QKeyEvent* event)
{
  // Enter (IDOK) does nothing; Esc is Cancel.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    return;
  // The remaining keys keep QDialog's handling, which is what turns Esc into a call of reject.
  QDialog::keyPressEvent(event);
}

CJoinRepeatStrip::CJoinRepeatStrip(CJoinRepeatTool& tool, QWidget* parent) : QWidget(parent), m_tool(tool)
{
  // Without tracking, Qt reports moves only while a button is held, and the hover colour and hand
  // cursor would not follow the pointer.
  setMouseTracking(true);
  setMinimumHeight(20);
}

// Divides the full width evenly among the colours, or draws one grey box when there are none,
// which also keeps the division by n away from zero.
void CJoinRepeatStrip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int w = width(), h = height(), n = m_tool.m_nColors;
  p.setPen(Qt::black);
  if (n == 0)
  {
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(0, 0, w - 2, h - 2);
    return;
  }
  for (int i = 0; i < n; ++i)
  {
    // Each edge is rounded from the exact fraction, so rounding errors do not add up along the
    // strip. With w = 200 and n = 3, the first cell has l = 0 and r = 68 and its border ends on
    // column 67, where the second cell starts: neighbours share one border line.
    const int l = static_cast<int>(std::lround(double(i) * w / n));
    const int r = static_cast<int>(std::lround(double(i + 1) * w / n + 1));
    const COLORREF c = m_tool.m_aColors[i];
    p.setBrush(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    p.drawRect(l, 0, r - l - 1, h - 2);
  }
}

// Stores the colour index under the pointer in the tool, using the same width and colour count as
// the painting. A negative index means that no colour is there.
void CJoinRepeatStrip::mouseMoveEvent(QMouseEvent* event)
{
  m_tool.m_nHoverColor = JoinRepeatColorAt(static_cast<int>(event->position().x()), width(), m_tool.m_nColors);
  if (m_tool.m_nHoverColor >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void CJoinRepeatStrip::leaveEvent(QEvent*) { m_tool.m_nHoverColor = -1; }

void CJoinRepeatStrip::mousePressEvent(QMouseEvent* event)
{
  // The index is worked out again at the press, because the last stored one may be out of date.
  // With four colours in a width of 200, x = 60 lies in the second cell; once three are left it
  // lies in the first, though the mouse has not moved. No button is checked, so any of them
  // removes the colour.
  mouseMoveEvent(event);
  if (m_tool.m_nHoverColor >= 0)
  {
    m_tool.RemoveColor(m_tool.m_nHoverColor);
    // The old index no longer names the same cell after the removal, so it is dropped until the
    // next move or press.
    m_tool.m_nHoverColor = -1;
    update();
  }
}

// Creates the controls first and calls RefreshPage last, since that uses the edits, the radio
// buttons and the strip. Changes by the user go straight to the tool, which must outlive the page.
CCmdJoinRepeatProperty::CCmdJoinRepeatProperty(CJoinRepeatTool& tool)
    : CPropertyPage(IDD, PageText(kJoinRepeat).toStdString()), m_tool(tool)
{
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const PAGETEXT* names[4] = {&kLeftX, &kTopY, &kWidthText, &kHeightText};
  for (int i = 0; i < 4; ++i)
  {
    // Two fields go in each row, each taking four columns for label, edit, spin buttons and unit.
    // Field 3, the height, has its label at row 1, column 4 and its edit at column 5.
    grid->addWidget(new QLabel(PageText(*names[i]), this), i / 2, (i % 2) * 4);
    // MakeBoxField fills in the edit pointer, so it has to run before the edit is added to the
    // grid. The step callback captures i by value, as the loop variable is gone when it runs.
    QVBoxLayout* spin = MakeBoxField(
        this, &m_apEdits[i], &m_apUp[i], &m_apDown[i], [this] { OnEditDone(); },
        [this, i](int step) { m_tool.SpinField(i, step); });
    grid->addWidget(m_apEdits[i], i / 2, (i % 2) * 4 + 1);
    grid->addLayout(spin, i / 2, (i % 2) * 4 + 2);
    if (i >= 2)
      grid->addWidget(new QLabel(PageText(kPixel), this), i / 2, (i % 2) * 4 + 3);
  }
  outer->addLayout(grid);
  m_pMove = new QRadioButton(PageText(kMoveColors), this);
  m_pDontMove = new QRadioButton(PageText(kDontMoveColors), this);
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_pMove);
  radios->addWidget(m_pDontMove);
  outer->addLayout(radios);
  m_pStrip = new CJoinRepeatStrip(tool, this);
  outer->addWidget(m_pStrip);
  auto* buttons = new QHBoxLayout;
  m_pOk = new QPushButton(PageText(kOkText), this);
  m_pPreview = new QPushButton(PageText(kPreviewText), this);
  m_pReset = new QPushButton(PageText(kResetText), this);
  buttons->addStretch();
  for (QPushButton* b : {m_pOk, m_pPreview, m_pReset})
    buttons->addWidget(b);
  outer->addLayout(buttons);
  // The clicked signal comes from the user and not from setChecked, so RefreshPage can set the
  // buttons without writing back to the tool.
  QObject::connect(m_pMove, &QRadioButton::clicked, this, [this] { m_tool.m_nInclude = 0; });
  QObject::connect(m_pDontMove, &QRadioButton::clicked, this, [this] { m_tool.m_nInclude = 1; });
  RefreshPage();
}

// Shows the tool's current values and reads nothing from the controls, so a number typed but not
// yet passed on is replaced. Any nonzero m_nInclude selects the "Don't move" button.
void CCmdJoinRepeatProperty::RefreshPage()
{
  ShowBoxFields(m_apEdits, {m_tool.m_nLeft, m_tool.m_nTop, m_tool.m_nWidth, m_tool.m_nHeight});
  (m_tool.m_nInclude ? m_pDontMove : m_pMove)->setChecked(true);
  m_pStrip->update();
}

void CCmdJoinRepeatProperty::OnEditDone()
{
  int v[4];
  ReadBoxFields(m_apEdits, v);
  // All four values are passed together, in the order of the edits. The refresh that follows shows
  // what the tool kept, which may differ from what was typed.
  m_tool.TypedValues(v[0], v[1], v[2], v[3]);
  RefreshPage();
}

// Only looks for the moment an edit is left; the event itself still goes on to the base class.
bool CCmdJoinRepeatProperty::eventFilter(QObject* watched, QEvent* event)
{
  if (LeavesBoxField(watched, event, m_apEdits))
    OnEditDone();
  return CPropertyPage::eventFilter(watched, event);
}

// Has to run before a join tool asks for its window or for one of these callbacks. None of the
// lambdas captures anything, so they depend on no object's lifetime.
void RegisterJoinDialogs()
{
  RegisterToolPageFactory(JOIN_DIALOG, MakeToolPageFactory<CJoinDlgWindow, CJoinTool>());
  RegisterToolPageFactory(JOINREPEAT_PAGE, MakeToolPageFactory<CCmdJoinRepeatProperty, CJoinRepeatTool>());
  SetJoinFileChooser([]() -> std::string {
    CMyFileDialog dialog(TRUE, nullptr, nullptr,
                         OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                         NamedFilters({{IDS_FILTER_ZUF, "*.zuf"},
                                       {IDS_FILTER_PCX, "*.pcx"},
                                       {IDS_FILTER_BMP, "*.bmp"},
                                       {IDS_FILTER_TIF, "*.tif"},
                                       {IDS_FILTER_ALL_TYPES, "*.zuf;*.pcx;*.bmp;*.tif"}}),
                         Workbench().MainWindow());
    // The index counts from one, so 5 preselects the last filter, which lists all four file types
    // together.
    dialog.m_nFilterIndex = 5;
    // An empty path tells the caller that the dialog was cancelled.
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
  });
  // The sink takes ownership of the image. Without a view or document it returns early and the
  // unique_ptr deletes the image; otherwise release hands it to the document.
  SetJoinLayerSink([](COstrelView* view, std::unique_ptr<CTiledImage> image) {
    if (!view || !view->GetDocument())
      return;
    view->GetDocument()->ReplaceActiveLayer(image.release());
    // The new layer may have another size, so the scroll ranges are updated after the replacement.
    view->UpdateScrollSizes();
  });
  // The program owns the image from here: the new document adopts it, or
  // it is gone when no document opens.
  SetJoinDocumentOpener(
    [](std::unique_ptr<CTiledImage>& image) -> BOOL { return Workbench().OpenImageAsDesign(std::move(image)); });
}
