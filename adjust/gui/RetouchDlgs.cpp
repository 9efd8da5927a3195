/*
 * Builds the dialogs of three retouching tools: isolated noise, masking coverage and solid seam
 * colour. Colours, lists and most settings live in the tool, and the dialogs read them through
 * Tool() whenever they refresh. Each constructor hooks m_refreshDialog into its tool so that the
 * tool can have its colours shown again, and two also hook m_readDialog, through which the tool
 * fetches the entered numbers. These callbacks capture the dialog, so the destructors clear them.
 * RegisterRetouchDialogs registers a factory for each dialog under its class name.
 */
#include "adjust/gui/RetouchDlgs.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/View.h"
#include "workbench/ToolCursors.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace
{
constexpr int kStripCursor = 332;

constexpr ADJUSTTEXT kIsolatedNoise{"Isolated noise", "孤立噪点", "孤立雜點"};
constexpr ADJUSTTEXT kArea{"Area", "面积", "面積"};
constexpr ADJUSTTEXT kLength{"Length", "长度", "長度"};
constexpr ADJUSTTEXT kColor{"Color", "颜色", "顏色"};
constexpr ADJUSTTEXT kAllColors{"All", "全部", "全部"};
constexpr ADJUSTTEXT kMaskingCoverage{"Masking coverage", "遮盖覆盖", "遮蓋覆蓋"};
constexpr ADJUSTTEXT kDirection{"Direction", "方向", "方向"};
constexpr ADJUSTTEXT kHorizontal{"Horizontal", "水平", "水平"};
constexpr ADJUSTTEXT kVertical{"Vertical", "垂直", "垂直"};
constexpr ADJUSTTEXT kMaskingColor{"Masking color", "遮盖颜色", "遮蓋顏色"};
constexpr ADJUSTTEXT kMaskingSpace{"Masking space", "遮盖间距", "遮蓋間距"};
constexpr ADJUSTTEXT kAutoMask{"Auto mask", "自动遮盖", "自動遮蓋"};
constexpr ADJUSTTEXT kSeamColor{"Seam color", "接缝颜色", "接縫顏色"};
constexpr ADJUSTTEXT kColor1{"Color 1", "颜色 1", "顏色 1"};
constexpr ADJUSTTEXT kColor2{"Color 2", "颜色 2", "顏色 2"};
constexpr ADJUSTTEXT kDot{"Dot:", "点数:", "點數:"};
constexpr ADJUSTTEXT kExit{"Exit", "退出", "結束"};

// The framework's integer exchange: a number within low..high, else the
// message and FALSE with the focus on the edit.
BOOL ReadIntEdit(QLineEdit* edit, int low, int high, int* out)
{
  bool ok = false;
  // Empty text and a number too large for an int both fail here, so they bring up the parse
  // message and not the range message. The caller's *out is written only after both tests have
  // passed.
  const int v = edit->text().trimmed().toInt(&ok);
  if (!ok)
  {
    AfxMessageBox(AFX_IDP_PARSE_INT);
    edit->setFocus();
    return FALSE;
  }
  if (v < low || v > high)
  {
    AfxMessageBox(IntegerRangeText(low, high));
    edit->setFocus();
    return FALSE;
  }
  *out = v;
  return TRUE;
}

// 0xFFFFFFFF means "no colour". It cannot collide with a palette entry, because RGB leaves the top
// byte zero: white is 0x00FFFFFF.
COLORREF PaletteColor(const CTiledImage* layer, int index)
{
  if (!layer || !layer->m_pPalette || index < 0 || index > 255)
    return 0xFFFFFFFF;
  const RGBQUAD& e = layer->m_pPalette[index];
  return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
}

QColor ToQColor(COLORREF cr)
{
  return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// Gives the keyboard back to the design view the user works in.
void FocusActiveView()
{
  Workbench().FocusActiveView();
}

} // namespace

// --- Swatch ---------------------------------------------------------------------------

CRetouchSwatch::CRetouchSwatch(QWidget* parent, int margin) : QFrame(parent), m_nMargin(margin)
{
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setMinimumSize(40, 20);
}

// Refreshes often bring the same colour again; returning early saves a repaint.
void CRetouchSwatch::SetColor(COLORREF cr)
{
  if (cr == m_cr)
    return;
  m_cr = cr;
  update();
}

void CRetouchSwatch::paintEvent(QPaintEvent* e)
{
  QFrame::paintEvent(e);
  // Without a colour only the sunken frame is drawn and the panel's background shows through.
  if (m_cr == 0xFFFFFFFF)
    return;
  QPainter p(this);
  // The margin is counted from inside the frame: a frame of 1 and a margin of 2 start the fill 3
  // pixels in on each side.
  const int inset = frameWidth() + m_nMargin;
  p.fillRect(rect().adjusted(inset, inset, -inset, -inset), ToQColor(m_cr));
}

// --- Isolated noise -------------------------------------------------------------------

CIsolatedNoiseDlg::CIsolatedNoiseDlg(CIsolatedNoiseTool& tool) : CAdjustDialog(tool, kIsolatedNoise)
{
  auto* grid = new QGridLayout(this);
  m_pArea = new QLineEdit(QString::number(tool.m_nArea), this);
  m_pLength = new QLineEdit(QString::number(tool.m_nLength), this);
  for (QLineEdit* edit : {m_pArea, m_pLength})
    edit->setMaximumWidth(60);
  m_pSwatch = new CRetouchSwatch(this, 2);
  m_pIndex = new QLabel(this);
  m_pIndex->setMinimumWidth(30);
  grid->addWidget(new QLabel(AdjustText(kArea), this), 0, 0);
  grid->addWidget(m_pArea, 0, 1);
  grid->addWidget(new QLabel(AdjustText(kLength), this), 1, 0);
  grid->addWidget(m_pLength, 1, 1);
  grid->addWidget(new QLabel(AdjustText(kColor), this), 2, 0);
  grid->addWidget(m_pSwatch, 2, 1);
  grid->addWidget(m_pIndex, 2, 2);
  // The tool pulls the numbers through this hook when it needs them, so typing in the edits does
  // not change the tool by itself.
  tool.m_readDialog = [this] { return ReadControls(); };
  tool.m_refreshDialog = [this] { RefreshColor(); };
  RefreshColor();
  show();
}

CIsolatedNoiseDlg::~CIsolatedNoiseDlg()
{
  Tool().m_readDialog = nullptr;
  Tool().m_refreshDialog = nullptr;
}

// Both edits are read into locals before the tool is touched, so a bad length cannot leave it with
// a new area and an old length. The || stops at the first failure, so the user gets one message at
// a time. Both numbers must lie in 1..500.
BOOL CIsolatedNoiseDlg::ReadControls()
{
  int area = 0, length = 0;
  if (!ReadIntEdit(m_pArea, 1, 500, &area) || !ReadIntEdit(m_pLength, 1, 500, &length))
    return FALSE;
  Tool().m_nArea = area;
  Tool().m_nLength = length;
  return TRUE;
}

// An index outside 0..255, or no active layer, is shown as "All" with a blank swatch.
void CIsolatedNoiseDlg::RefreshColor()
{
  const int index = Tool().m_nColor;
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (layer && index >= 0 && index <= 255)
  {
    m_pIndex->setText(QString::number(index));
    m_pSwatch->SetColor(PaletteColor(layer, index));
  }
  else
  {
    m_pIndex->setText(AdjustText(kAllColors));
    m_pSwatch->SetColor(0xFFFFFFFF);
  }
}

void CIsolatedNoiseDlg::keyPressEvent(QKeyEvent* e)
{
  // Enter and Esc hand the keyboard back to the view; Esc also hides the
  // dialog, which the tool keeps.
  switch (e->key())
  {
  case Qt::Key_Return:
  case Qt::Key_Enter: FocusActiveView(); return;
  case Qt::Key_Escape:
    FocusActiveView();
    hide();
    return;
  default: CAdjustDialog::keyPressEvent(e);
  }
}

// --- Masking coverage ----------------------------------------------------------------

CMaskingCoverageDlg::CMaskingCoverageDlg(CMaskingCoverageTool& tool) : CAdjustDialog(tool, kMaskingCoverage)
{
  using namespace adjusttext;
  auto* grid = new QGridLayout(this);
  auto* direction = new QGroupBox(AdjustText(kDirection), this);
  auto* dirLayout = new QVBoxLayout(direction);
  m_pHorizontal = new QRadioButton(AdjustText(kHorizontal), direction);
  m_pVertical = new QRadioButton(AdjustText(kVertical), direction);
  m_pHorizontal->setChecked(true);
  dirLayout->addWidget(m_pHorizontal);
  dirLayout->addWidget(m_pVertical);
  grid->addWidget(direction, 0, 0, 1, 3);

  m_pSwatch = new CRetouchSwatch(this, 1);
  m_pIndex = new QLabel(" ", this);
  m_pIndex->setMinimumWidth(30);
  grid->addWidget(new QLabel(AdjustText(kMaskingColor), this), 1, 0);
  grid->addWidget(m_pSwatch, 1, 1);
  grid->addWidget(m_pIndex, 1, 2);

  m_pSpacing = new QLineEdit("0", this);
  m_pSpacing->setMaximumWidth(80);
  grid->addWidget(new QLabel(AdjustText(kMaskingSpace), this), 2, 0);
  grid->addWidget(m_pSpacing, 2, 1);
  m_pAutoMask = new QCheckBox(AdjustText(kAutoMask), this);
  grid->addWidget(m_pAutoMask, 3, 0, 1, 3);

  auto* buttons = new QHBoxLayout;
  m_pOk = new QPushButton(AdjustText(kOk), this);
  auto* cancel = new QPushButton(AdjustText(kCancel), this);
  // OK stays disabled until RefreshColor finds that the tool can run.
  m_pOk->setEnabled(false);
  m_pOk->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(m_pOk);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 4, 0, 1, 3);

  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // A change of the spacing text sets the bit of value 2 in the tool's state, then RefreshColor
  // tests again whether OK may be enabled. The initial "0" was set before this connection, so it
  // does not count as a change.
  connect(m_pSpacing, &QLineEdit::textChanged, this, [this] {
    Tool().m_nState |= 2;
    RefreshColor();
  });
  tool.m_refreshDialog = [this] { RefreshColor(); };
  // This callback captures nothing and so does not depend on the dialog's life, which is why the
  // destructor clears only m_refreshDialog.
  tool.m_box = [](int id, BOOL question) {
    return AfxMessageBox(id, question ? MB_YESNO | MB_ICONEXCLAMATION : MB_OK | MB_ICONEXCLAMATION);
  };
  RefreshColor();
  show();
}

CMaskingCoverageDlg::~CMaskingCoverageDlg()
{
  Tool().m_refreshDialog = nullptr;
}

void CMaskingCoverageDlg::RefreshColor()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  const int index = Tool().ShownIndex();
  m_pIndex->setText(index >= 0 ? QString::number(index) : QString(" "));
  // On an 8-bit layer without an index to show, the swatch and the OK button keep their present
  // state; only the number is blanked.
  if (layer->m_nBits == 8 && index < 0)
    return;
  // The bit of value 1 in the state tells whether m_color holds a colour to show; without it the
  // swatch is blank.
  m_pSwatch->SetColor(Tool().m_nState & 1 ? Tool().m_color.cr : 0xFFFFFFFF);
  m_pOk->setEnabled(Tool().CanRun());
}

void CMaskingCoverageDlg::OnOK()
{
  MASKINGSETTINGS settings;
  // The limits span the whole int range, so only text that does not parse is refused. The dialog
  // then stays open with the focus on the edit, and the tool is not called.
  if (!ReadIntEdit(m_pSpacing, INT_MIN, INT_MAX, &settings.nSpacing))
    return;
  settings.nDirection = m_pVertical->isChecked() ? 1 : 0;
  settings.bAutoMask = m_pAutoMask->isChecked();
  // The dialog is hidden before the tool gets the settings, so it is out of the way of whatever
  // the tool shows next.
  hide();
  Tool().OnOK(settings);
}

void CMaskingCoverageDlg::OnCancel()
{
  hide();
  Tool().OnCancel();
}

// --- Solid seam colour ------------------------------------------------------------------

CSeamColorStrip::CSeamColorStrip(CSolidSeamColorDlg& dlg, int list) : QFrame(&dlg), m_dlg(dlg), m_nList(list)
{
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setMinimumSize(256, 22);
  setCursor(ToolCursor(kStripCursor));
}

// Returns the tool's own vector, not a copy, so each call sees the current colours. A list number
// other than 1 means the second list.
const std::vector<int>& CSeamColorStrip::List() const
{
  return m_nList == 1 ? m_dlg.Tool().m_list1 : m_dlg.Tool().m_list2;
}

// Finds the swatch by integer division and rejects the leftover pixels at the right. With 4
// colours on 254 pixels w is 63: an offset of 130 gives swatch 2, while 252 gives 4, which is past
// the end and becomes -1. With more colours than pixels w is 0 and no swatch can be hit.
int CSeamColorStrip::SwatchAt(int x) const
{
  const int count = static_cast<int>(List().size());
  if (count == 0)
    return -1;
  const int w = contentsRect().width() / count;
  if (w <= 0 || x < contentsRect().left())
    return -1;
  const int i = (x - contentsRect().left()) / w;
  return i < count ? i : -1;
}

void CSeamColorStrip::paintEvent(QPaintEvent* e)
{
  QFrame::paintEvent(e);
  const std::vector<int>& list = List();
  if (list.empty())
    return;
  const QRect area = contentsRect();
  // This must stay the same division as in SwatchAt, or clicks would remove a colour other than
  // the one drawn there.
  const int w = area.width() / static_cast<int>(list.size());
  if (w <= 0)
    return;
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  QPainter p(this);
  p.setPen(Qt::black);
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    const QRect r(area.left() + static_cast<int>(i) * w, area.top(), w, area.height());
    const COLORREF cr = PaletteColor(layer, list[i]);
    // A colour that cannot be looked up, for want of a layer or palette or because its index is
    // out of range, is drawn white, so its swatch can still be seen and clicked.
    p.fillRect(r, cr == 0xFFFFFFFF ? QColor(Qt::white) : ToQColor(cr));
    // The pen adds one pixel to the rectangle's width and height, so both are reduced by one to
    // keep the outline inside the swatch.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

// The strip changes only the tool's list and does not repaint itself; RefreshLists does that when
// the tool calls m_refreshDialog.
void CSeamColorStrip::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  const int i = SwatchAt(e->position().toPoint().x());
  if (i >= 0)
    m_dlg.Tool().RemoveColor(m_nList, i);
}

CSolidSeamColorDlg::CSolidSeamColorDlg(CSolidSeamColorTool& tool) : CAdjustDialog(tool, kSeamColor)
{
  using namespace adjusttext;
  auto* grid = new QGridLayout(this);
  m_pStrip1 = new CSeamColorStrip(*this, 1);
  m_pStrip2 = new CSeamColorStrip(*this, 2);
  m_pCount1 = new QLabel("0", this);
  m_pCount2 = new QLabel("0", this);
  for (QLabel* count : {m_pCount1, m_pCount2})
    count->setMinimumWidth(30);
  grid->addWidget(new QLabel(AdjustText(kColor1), this), 0, 0);
  grid->addWidget(m_pStrip1, 0, 1);
  grid->addWidget(m_pCount1, 0, 2);
  grid->addWidget(new QLabel(AdjustText(kColor2), this), 1, 0);
  grid->addWidget(m_pStrip2, 1, 1);
  grid->addWidget(m_pCount2, 1, 2);

  auto* bottom = new QHBoxLayout;
  m_pDot = new QSpinBox(this);
  m_pDot->setRange(1, 10);
  // The spin box clamps to 1..10: a stored 15 shows as 10. As the change signal is not yet
  // connected, the tool keeps its 15 until the value is edited or read.
  m_pDot->setValue(tool.m_nDot);
  m_pOk = new QPushButton(AdjustText(kOk), this);
  auto* exit = new QPushButton(AdjustText(kExit), this);
  m_pOk->setDefault(true);
  bottom->addWidget(new QLabel(AdjustText(kDot), this));
  bottom->addWidget(m_pDot);
  bottom->addStretch();
  bottom->addWidget(m_pOk);
  bottom->addWidget(exit);
  grid->addLayout(bottom, 2, 0, 1, 3);

  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(exit, &QPushButton::clicked, this, [this] { OnExit(); });
  // m_bReady holds back writes to the tool while the constructor is still filling the controls.
  connect(m_pDot, &QSpinBox::valueChanged, this, [this](int v) {
    if (m_bReady)
      Tool().m_nDot = v;
  });
  // Unlike the typed edits of the noise dialog this cannot fail, because the spin box yields only
  // values in its range; hence the fixed TRUE.
  tool.m_readDialog = [this] {
    Tool().m_nDot = m_pDot->value();
    return TRUE;
  };
  tool.m_refreshDialog = [this] { RefreshLists(); };
  RefreshLists();
  m_bReady = TRUE;
  show();
}

CSolidSeamColorDlg::~CSolidSeamColorDlg()
{
  Tool().m_readDialog = nullptr;
  Tool().m_refreshDialog = nullptr;
}

// Call this after each change to the lists: the counts, the OK button and both strips all derive
// from them and are not updated on their own.
void CSolidSeamColorDlg::RefreshLists()
{
  m_pCount1->setText(QString::number(Tool().m_list1.size()));
  m_pCount2->setText(QString::number(Tool().m_list2.size()));
  m_pOk->setEnabled(Tool().CanRun());
  m_pStrip1->update();
  m_pStrip2->update();
}

// The dialog stays open after OK, so that several runs can follow each other; the refresh picks up
// what the run did to the lists and to CanRun.
void CSolidSeamColorDlg::OnOK()
{
  Tool().OnOK();
  RefreshLists();
}

void CSolidSeamColorDlg::OnExit()
{
  hide();
  Tool().OnExit();
}

// Each call pairs a dialog with the tool type its constructor takes. The strings are the lookup
// keys, so renaming a class must not change its string unless the lookups change too.
void RegisterRetouchDialogs()
{
  RegisterToolPageFactory("CIsolatedNoiseDlg", MakeToolPageFactory<CIsolatedNoiseDlg, CIsolatedNoiseTool>());
  RegisterToolPageFactory("CMaskingCoverageDlg", MakeToolPageFactory<CMaskingCoverageDlg, CMaskingCoverageTool>());
  RegisterToolPageFactory("CSolidSeamColorDlg", MakeToolPageFactory<CSolidSeamColorDlg, CSolidSeamColorTool>());
}
