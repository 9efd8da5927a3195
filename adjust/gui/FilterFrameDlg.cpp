/*
 * Builds the three filter dialogs from shared parts and moves their control values into the tool's
 * settings. A derived constructor calls Begin, adds its own check boxes with Check, lays them out
 * and calls Finish last, which connects the signals and opens the way for OnControlChanged. From
 * then on a change goes through the derived ReadControls into the settings and, if wanted, on to a
 * repaint of the view. OK takes the same reading path but stops at a refused value.
 */
#include "adjust/gui/FilterFrameDlg.h"

#include "adjust/gui/AdjustDialog.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/Frame.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WinApp.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace
{

constexpr ADJUSTTEXT kMode{"Mode", "模式", "模式"};
constexpr ADJUSTTEXT kAverage{"Average", "平均", "平均"};
constexpr ADJUSTTEXT kOutline{"Outline", "轮廓", "輪廓"};
constexpr ADJUSTTEXT kSize{"Size", "大小", "大小"};
constexpr ADJUSTTEXT kSoft{"Soft", "柔和", "柔和"};
constexpr ADJUSTTEXT kBack{"Back", "背景", "背景"};
constexpr ADJUSTTEXT kBackColor{"BackColor", "背景色", "背景色"};
const char* const kDeleteNoiseTitle[3] = {"Delete noise", "去除噪点", "去除雜點"};
const char* const kBlurTitle[3] = {"Blur", "模糊", "模糊"};
const char* const kSeamColorTitle[3] = {"Seam color", "接缝颜色", "接縫顏色"};

// Wraps the three language strings in an ADJUSTTEXT so that AdjustText makes the choice for window
// titles too.
QString Title(const char* const title[3])
{
  return AdjustText(ADJUSTTEXT{title[0], title[1], title[2]});
}

} // namespace

CFilterSpinEdit::CFilterSpinEdit(QWidget* parent, int id, int spinId, int spinLow, int spinHigh)
  : QWidget(parent), m_nSpinLow(spinLow), m_nSpinHigh(spinHigh)
{
  m_pEdit = new QLineEdit(this);
  m_pEdit->setFixedWidth(48);
  SetDlgItemID(m_pEdit, id);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  SetDlgItemID(up, spinId);
  for (QToolButton* b : {up, down})
    b->setFixedSize(16, 11);
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  arrows->addWidget(up);
  arrows->addWidget(down);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  row->addWidget(m_pEdit);
  row->addLayout(arrows);
  // The arrows belong to the edit: a wide dialog must not pull them apart.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CFilterSpinEdit::Step(int delta)
{
  // Text that is no integer becomes the low end and the step is dropped. Otherwise the stepped
  // value is clamped: with a range of 1 to 7 and 9 typed in, Down gives 8 and then 7, and Up gives
  // 10 and then 7 as well.
  int value = 0;
  if (!ParseIntText(m_pEdit->text().toStdString(), &value))
    value = m_nSpinLow;
  else
    value = std::clamp(value + delta, m_nSpinLow, m_nSpinHigh);
  m_pEdit->setText(QString::number(value));
}

CFilterFrameDlg::CFilterFrameDlg(CFilterFrameTool& tool, const char* const title[3])
  : QDialog(AfxGetMainWnd(), Qt::Tool), m_tool(tool)
{
  setWindowTitle(Title(title));
  setModal(false);
}

void CFilterFrameDlg::Finish(QVBoxLayout* body, bool cancel)
{
  using namespace adjusttext;
  // Needs m_pPreview and m_pValue, so Begin must have run. The controls got their starting values
  // before any connection is made here, so filling them does not trigger a read.
  m_pOK = new QPushButton(AdjustText(kOk), this);
  SetDlgItemID(m_pOK, 1);
  m_pOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_pOK);
  if (cancel)
  {
    m_pCancel = new QPushButton(AdjustText(kCancel), this);
    SetDlgItemID(m_pCancel, 2);
    buttons->addWidget(m_pCancel);
    connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  }
  body->addLayout(buttons);
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pPreview, &QCheckBox::clicked, this, [this] { OnControlChanged(true); });
  connect(m_pValue->m_pEdit, &QLineEdit::textChanged, this, [this] { OnControlChanged(false); });
  // The tool may have switched OK off before the button existed, when EnableOK had nothing to act
  // on; the tool's own flag supplies that state now.
  m_pOK->setEnabled(m_tool.m_bOkEnabled);
  // Set last, because ReadControls uses the derived dialog's check boxes, which must all exist by
  // then.
  m_bInitialised = TRUE;
}

void CFilterFrameDlg::EnableOK(BOOL enable)
{
  // Null until Finish has created the button.
  if (m_pOK)
    m_pOK->setEnabled(enable);
}

void CFilterFrameDlg::reject()
{
  // QDialog sends Esc here as well, so the key and the Cancel button share one path. The base
  // reject is not called; hiding is done here.
  hide();
  CFilterFrameTool::OnCancel();
}

void CFilterFrameDlg::OnOK()
{
  // The values as they stand are the ones applied; a refused one keeps the
  // dialog open.
  if (!ReadControls())
    return;
  hide();
  m_tool.OnOK();
}

void CFilterFrameDlg::OnControlChanged(bool always)
{
  if (!m_bInitialised)
    return;
  // The result is ignored on purpose of the flow: after a refused number the check boxes are still
  // stored and the view can repaint with the previous number. The settings must be read before
  // RefreshView so that the repaint sees the new state.
  ReadControls();
  // A click on Preview repaints in both directions, since switching it off has to take the preview
  // out of the view.
  if (always || m_pPreview->isChecked())
    m_tool.RefreshView();
}

bool CFilterFrameDlg::ReadValue(int low, int high, int* value)
{
  // The caller's value is written only after both checks pass, so a refused entry leaves the
  // setting as it was. Both bounds are allowed: with 1 to 10, the entries 1 and 10 pass, 0 and 11
  // bring up the range box.
  int v = 0;
  if (!ParseIntText(m_pValue->m_pEdit->text().toStdString(), &v))
  {
    AfxMessageBox(AFX_IDP_PARSE_INT);
    return false;
  }
  if (v < low || v > high)
  {
    AfxMessageBox(IntegerRangeText(low, high));
    return false;
  }
  *value = v;
  return true;
}

QVBoxLayout* CFilterFrameDlg::Begin(const ADJUSTTEXT& label, int value, int spinHigh, BOOL preview,
                                    QHBoxLayout** valueRow)
{
  // The arrows start at 1 in all three dialogs; only their upper end differs.
  m_pValue = new CFilterSpinEdit(this, 1102, 1105, 1, spinHigh);
  m_pValue->m_pEdit->setText(QString::number(value));
  // The box is created here but left out of the layout, so each dialog can place it among its own
  // check boxes.
  m_pPreview = new QCheckBox(AdjustText(adjusttext::kPreview), this);
  SetDlgItemID(m_pPreview, 1065);
  m_pPreview->setChecked(preview);
  auto* body = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(AdjustText(label), this));
  row->addWidget(m_pValue);
  row->addStretch();
  body->addLayout(row);
  if (valueRow)
    *valueRow = row;
  return body;
}

QCheckBox* CFilterFrameDlg::Check(const ADJUSTTEXT& text, int id, BOOL checked)
{
  auto* box = new QCheckBox(AdjustText(text), this);
  SetDlgItemID(box, id);
  box->setChecked(checked);
  // The clicked signal answers the user only, so setChecked above cannot start a read while the
  // dialog is being built.
  connect(box, &QCheckBox::clicked, this, [this] { OnControlChanged(false); });
  return box;
}

// --- Delete noise ------------------------------------------------------------------

CDeleteNoiseDlg::CDeleteNoiseDlg(CDeleteNoiseTool& tool) : CFilterFrameDlg(tool, kDeleteNoiseTitle)
{
  const DELETENOISESETTINGS& s = tool.m_settings;
  QHBoxLayout* mode = nullptr;
  QVBoxLayout* body = Begin(kMode, s.nMode, 10, s.bPreview, &mode);
  m_pAverage = Check(kAverage, 1071, s.bAverage);
  // The background is always index 255: the swatch shows it and does
  // nothing; its label stays hidden.
  auto* backLabel = new QLabel(AdjustText(kBackColor), this);
  backLabel->hide();
  m_pBackColor = new QPushButton(this);
  SetDlgItemID(m_pBackColor, 1137);
  m_pBackColor->setFixedSize(24, 16);
  m_pBackColor->setFlat(true);
  m_pBackColor->setStyleSheet("background: white; border: 1px solid black;");
  mode->addWidget(backLabel);
  mode->addWidget(m_pBackColor);
  body->addWidget(m_pPreview);
  body->addWidget(m_pAverage);
  Finish(body, true);
}

bool CDeleteNoiseDlg::ReadControls()
{
  DELETENOISESETTINGS& s = Tool().m_settings;
  // The result is kept until the end instead of returning early, so both check boxes reach the
  // settings even when the number is refused.
  const bool read = ReadValue(1, 10, &s.nMode);
  s.bPreview = m_pPreview->isChecked();
  s.bAverage = m_pAverage->isChecked();
  return read;
}

// --- Blur --------------------------------------------------------------------------

CBlurDlg::CBlurDlg(CBlurTool& tool) : CFilterFrameDlg(tool, kBlurTitle)
{
  const BLURSETTINGS& s = tool.m_settings;
  // The arrows stop at 7; 8 to 10 can be typed.
  QVBoxLayout* body = Begin(kMode, s.nMode, 7, s.bPreview, nullptr);
  m_pOutline = Check(kOutline, 1080, s.bOutline);
  body->addWidget(m_pPreview);
  body->addWidget(m_pOutline);
  Finish(body, true);
}

bool CBlurDlg::ReadControls()
{
  BLURSETTINGS& s = Tool().m_settings;
  // The accepted range is wider than the arrows' range, which lets a typed 8, 9 or 10 through.
  const bool read = ReadValue(1, 10, &s.nMode);
  s.bPreview = m_pPreview->isChecked();
  s.bOutline = m_pOutline->isChecked();
  return read;
}

// --- Seam colour --------------------------------------------------------------------

CSeamColorDlg::CSeamColorDlg(CSeamColorTool& tool) : CFilterFrameDlg(tool, kSeamColorTitle)
{
  const SEAMCOLORSETTINGS& s = tool.m_settings;
  QVBoxLayout* body = Begin(kSize, s.nSize, 30, s.bPreview, nullptr);
  m_pSoft = Check(kSoft, 1069, s.bSoft);
  // "Back" first, then the grey layers' titles in the list's sorted order.
  // The choice has no effect on the filter.
  m_pList = new QListWidget(this);
  SetDlgItemID(m_pList, 1079);
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->setFixedHeight(80);
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(tool.m_pView);
  QStringList titles;
  for (int i = 0, n = host.GetLayerCount(doc); i < n; ++i)
    if (CTiledImage* layer = host.GetLayer(doc, i); layer && layer->m_nSepType == 2)
      titles << QString::fromStdString(layer->m_pszTitle);
  titles.sort();
  m_pList->addItem(AdjustText(kBack));
  m_pList->addItems(titles);
  // Row 0 exists even if the document has no matching layer, because "Back" is added
  // unconditionally and outside the sorting.
  m_pList->item(0)->setSelected(true);
  body->addWidget(m_pSoft);
  body->addWidget(m_pPreview);
  body->addWidget(m_pList);
  // Without a Cancel button m_pCancel stays null; Esc still leaves through reject().
  Finish(body, false);
}

bool CSeamColorDlg::ReadControls()
{
  SEAMCOLORSETTINGS& s = Tool().m_settings;
  // Size 0 is accepted when typed, while the arrows go no lower than 1.
  const bool read = ReadValue(0, 30, &s.nSize);
  s.bPreview = m_pPreview->isChecked();
  s.bSoft = m_pSoft->isChecked();
  return read;
}
