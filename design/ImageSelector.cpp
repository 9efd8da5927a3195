/*
 * Lets the user pick a layer, a base point and a list of colours for the pattern-line tool, and
 * writes changes to the profile as they are made, not only on closing. Mouse events on the colour
 * strip are turned into dialog coordinates and passed to BeginDrag, MoveDrag and EndDrag, which
 * may remove a colour from the shared list, save it and repaint the strip. The constructor loads
 * the settings, but OnInitDialog must run before the dialog is used: it fills the layer list and
 * remembers the active layer that accept and reject bring back.
 */
#include "design/ImageSelector.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/View.h"
#include "design/ImageCommands.h"
#include "workbench/ProgramState.h"
#include "design/OstrelDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kSection = "PatternLine";
constexpr int kDragBox = 10; // the drag rectangle around the mouse

const DIALOGTEXT kTitle = {"Image Selector", "图像选择", "影像選擇"};
const DIALOGTEXT kLayer = {"Layer:", "图层:", "圖層:"};
const DIALOGTEXT kSelectColor = {"Select Color", "选择颜色", "選擇顏色"};
const DIALOGTEXT kInclude = {"Paste following colors", "粘贴以下颜色", "貼上以下顏色"};
const DIALOGTEXT kExclude = {"Don't paste following colors", "不粘贴以下颜色", "不貼上以下顏色"};
const DIALOGTEXT kBasePoint = {"Base point", "基点", "基點"};
const DIALOGTEXT kReset = {"Reset", "重置", "重設"};
const DIALOGTEXT kMergePalette = {"Merge Palette", "合并调色板", "合併調色盤"};

// A missing key reads as 0, so 0 is the starting value of every number kept here.
int ReadInt(const char* key)
{
  return static_cast<int>(GetProfileInt(kSection, key, 0));
}

// Stored as decimal text, which keeps the sign: a base point of -5 is written as "-5".
void WriteInt(const char* key, int value)
{
  WriteProfileString(kSection, key, std::to_string(value).c_str());
}

std::string ColorKey(int index)
{
  return "Color" + std::to_string(index);
}

} // namespace

// --- CImageSelectorColors ----------------------------------------------------------------

BOOL CImageSelectorColors::AddColor(DWORD value)
{
  // A full list and a value already listed both give FALSE, and the caller cannot tell them apart.
  if (GetCount() >= kMaxColors || std::find(m_colors.begin(), m_colors.end(), value) != m_colors.end())
    return FALSE;
  m_colors.push_back(value);
  return TRUE;
}

BOOL CImageSelectorColors::RemoveColor(int index)
{
  if (index < 0 || index >= GetCount())
    return FALSE;
  m_colors.erase(m_colors.begin() + index);
  return TRUE;
}

void CImageSelectorColors::ReadProfile()
{
  // Reading replaces the list, so a second call does not append to the first.
  m_colors.clear();
  // The count comes from a file anyone may edit: never more than the list holds.
  const int count = std::min(std::max(ReadInt("Colors"), 0), kMaxColors);
  for (int i = 0; i < count; ++i)
  {
    const std::string text = GetProfileString(kSection, ColorKey(i).c_str(), "");
    int low = 0, middle = 0, high = 0;
    // The colours read so far stay; the list is then shorter than the stored count.
    if (std::sscanf(text.c_str(), "%d %d %d", &low, &middle, &high) != 3)
      break;
    // The lowest byte comes first: "255 128 0" becomes 0x0080FF, and palette index 7 is stored as
    // "7 0 0". The masks keep an oversized number from spilling into its neighbour, so 300 counts
    // as 44.
    m_colors.push_back(static_cast<DWORD>(low & 0xFF) | static_cast<DWORD>(middle & 0xFF) << 8 |
                       static_cast<DWORD>(high & 0xFF) << 16);
  }
}

void CImageSelectorColors::WriteProfile() const
{
  // After a removal the higher-numbered keys of the longer list stay in the profile. The count
  // written here keeps ReadProfile from reaching them.
  WriteInt("Colors", GetCount());
  for (int i = 0; i < GetCount(); ++i)
  {
    const DWORD v = m_colors[static_cast<size_t>(i)];
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d", static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                  static_cast<int>(v >> 16 & 0xFF));
    WriteProfileString(kSection, ColorKey(i).c_str(), text);
  }
}

int CImageSelectorColors::CellWidth(int stripWidth, int count)
{
  // The lower limit of 1 also protects the division in IndexAt when there are more colours than
  // pixels.
  return count > 0 ? std::max(1, stripWidth / count) : std::max(1, stripWidth);
}

int CImageSelectorColors::IndexAt(int x, int stripWidth) const
{
  if (GetCount() == 0 || x < 0 || x >= stripWidth)
    return -1;
  // The division leaves a rest at the right edge that belongs to no colour. With 240 pixels and 7
  // colours a cell is 34 wide and the cells end at 238, so x = 238 gives index 7, which is out of
  // range and becomes -1.
  const int index = x / CellWidth(stripWidth, GetCount());
  return index < GetCount() ? index : -1;
}

QRect CImageSelectorColors::CellRect(int index, int stripWidth, int stripHeight) const
{
  // Uses the same cell width as IndexAt, so the colour painted under the mouse is the one a press
  // picks.
  const int cell = CellWidth(stripWidth, GetCount());
  return QRect(index * cell, 0, cell, stripHeight);
}

COLORREF StripColorOf(DWORD value, const CTiledImage* layer)
{
  if (layer && layer->m_nBits == 8 && layer->m_pPalette)
  {
    // The mask keeps the index within 256 entries, even if the value was picked as a full colour.
    // RGB() puts red in the lowest byte, whereas RGBQUAD stores blue first, so the entry cannot
    // simply be copied.
    const RGBQUAD& q = layer->m_pPalette[value & 0xFF];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  return value & 0xFFFFFF;
}

// --- CColorStripWnd ------------------------------------------------------------------------

CColorStripWnd::CColorStripWnd(CImageSelectorDlg* owner, QWidget* parent) : QWidget(parent), m_pOwner(owner)
{
  // At this width even the full 32 colours get 7 pixels each.
  setMinimumSize(240, 24);
}

void CColorStripWnd::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // Without a layer it is unknown whether the values are indices or colours, so nothing is
  // painted.
  const CTiledImage* layer = m_pOwner->StripLayer();
  if (!layer)
    return;
  const CImageSelectorColors& colors = m_pOwner->m_colors;
  if (colors.GetCount() == 0)
  {
    p.fillRect(rect(), QColor(192, 192, 192));
    return;
  }
  p.setPen(Qt::black);
  for (int i = 0; i < colors.GetCount(); ++i)
  {
    const COLORREF c = StripColorOf(colors.GetColor(i), layer);
    const QRect cell = colors.CellRect(i, width(), height());
    p.setBrush(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    // drawRect with a one-pixel pen covers one pixel more than the given width and height. Taking
    // one off each keeps the outline inside its own cell.
    p.drawRect(cell.adjusted(0, 0, -1, -1));
  }
}

void CColorStripWnd::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  const int index = m_pOwner->m_colors.IndexAt(e->position().toPoint().x(), width());
  // Positions go over in dialog coordinates, because the delete picture they are later compared
  // with is placed in the dialog and not in the strip.
  if (index >= 0)
    m_pOwner->BeginDrag(index, mapTo(m_pOwner, e->position().toPoint()));
}

void CColorStripWnd::mouseMoveEvent(QMouseEvent* e)
{
  // Qt keeps sending mouse events to the widget that was pressed while the button is down, so the
  // strip follows the drag outside its own area, up to the delete picture.
  if (m_pOwner->IsDragging())
    m_pOwner->MoveDrag(mapTo(m_pOwner, e->position().toPoint()));
}

void CColorStripWnd::mouseReleaseEvent(QMouseEvent* e)
{
  if (m_pOwner->IsDragging())
    m_pOwner->EndDrag(mapTo(m_pOwner, e->position().toPoint()));
}

// --- CImageSelectorDlg ---------------------------------------------------------------------

CImageSelectorDlg::CImageSelectorDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  // Anything but 1 counts as 0, so a damaged entry cannot leave both radio buttons unset.
  m_nInclude = ReadInt("m_nInclude") == 1 ? 1 : 0;
  m_nBaseX = ReadInt("ImageBaseX");
  m_nBaseY = ReadInt("ImageBaseY");
  m_bSelectColor = ReadInt("m_bSelectColor") ? TRUE : FALSE;
  m_colors.ReadProfile();

  m_pLayers = new QComboBox(this);
  SetDlgItemID(m_pLayers, IDC_LAYERS);
  m_pLayers->setMinimumContentsLength(20);
  m_pSelectColor = new QCheckBox(DialogText(kSelectColor), this);
  SetDlgItemID(m_pSelectColor, IDC_SELECT_COLOR);
  m_pSelectColor->setChecked(m_bSelectColor);
  m_pInclude = new QRadioButton(DialogText(kInclude), this);
  SetDlgItemID(m_pInclude, IDC_INCLUDE);
  m_pExclude = new QRadioButton(DialogText(kExclude), this);
  SetDlgItemID(m_pExclude, IDC_EXCLUDE);
  (m_nInclude == 0 ? m_pInclude : m_pExclude)->setChecked(true);
  m_pBaseX = new QLineEdit(QString::number(m_nBaseX), this);
  SetDlgItemID(m_pBaseX, IDC_BASE_X);
  m_pBaseY = new QLineEdit(QString::number(m_nBaseY), this);
  SetDlgItemID(m_pBaseY, IDC_BASE_Y);
  // The validator is a child of its edit field and is deleted with it.
  for (QLineEdit* edit : {m_pBaseX, m_pBaseY})
    edit->setValidator(new QIntValidator(edit));
  m_pStrip = new CColorStripWnd(this, this);
  SetDlgItemID(m_pStrip, IDC_STRIP);
  m_pDelete = new QLabel(this);
  SetDlgItemID(m_pDelete, IDC_DELETE);
  m_pDelete->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(24, 24));
  m_pDelete->setFixedSize(28, 28);
  m_pDelete->setAlignment(Qt::AlignCenter);
  m_pReset = new QPushButton(DialogText(kReset), this);
  SetDlgItemID(m_pReset, IDC_RESET);
  auto* merge = new QPushButton(DialogText(kMergePalette), this);
  SetDlgItemID(merge, IDC_MERGE_PALETTE);
  merge->hide();
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(ok, IDOK);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  SetDlgItemID(cancel, IDCANCEL);
  cancel->hide();

  auto* form = new QFormLayout;
  form->addRow(DialogText(kLayer), m_pLayers);
  auto* base = new QGroupBox(DialogText(kBasePoint), this);
  auto* baseLayout = new QHBoxLayout(base);
  baseLayout->addWidget(new QLabel(QStringLiteral("X:"), base));
  baseLayout->addWidget(m_pBaseX);
  baseLayout->addWidget(new QLabel(QStringLiteral("Y:"), base));
  baseLayout->addWidget(m_pBaseY);
  auto* stripRow = new QHBoxLayout;
  stripRow->addWidget(m_pStrip, 1);
  stripRow->addWidget(m_pDelete);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pReset);
  buttons->addStretch(1);
  buttons->addWidget(merge);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(base);
  top->addWidget(m_pSelectColor);
  top->addWidget(m_pInclude);
  top->addWidget(m_pExclude);
  top->addLayout(stripRow);
  top->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
  // activated comes only from a choice by the user, so clearing and filling the list in
  // OnInitDialog does not switch layers.
  connect(m_pLayers, &QComboBox::activated, this, [this](int index) { OnLayerChosen(index); });
  // clicked is not sent by setChecked, and it comes once per click, whereas toggled would report
  // both radio buttons when one replaces the other.
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_pSelectColor),
                                  static_cast<QAbstractButton*>(m_pInclude), static_cast<QAbstractButton*>(m_pExclude)})
    connect(button, &QAbstractButton::clicked, this, [this] { UpdateData(); });
  for (QLineEdit* edit : {m_pBaseX, m_pBaseY})
    connect(edit, &QLineEdit::editingFinished, this, [this] { UpdateData(); });
  ShowColorControls();
}

CImageSelectorDlg::~CImageSelectorDlg()
{
  // Done here, while the dialog's members still exist; the child controls are destroyed later, by
  // the base class.
  DisconnectControls(this);
}

const CTiledImage* CImageSelectorDlg::StripLayer() const
{
  return m_pLayer ? m_pLayer : GetActiveDesignLayer();
}

void CImageSelectorDlg::OnInitDialog()
{
  COstrelDoc* doc = GetActiveDesign();
  // The index is taken before the user can choose another layer; -1 means there is nothing to
  // restore.
  m_nRememberedLayer = doc ? doc->GetActiveLayerIndex() : -1;
  m_pLayers->clear();
  if (doc)
    for (const CTiledImage* layer : doc->m_aLayers)
      m_pLayers->addItem(QString::fromStdString(layer->m_pszTitle));
  // A combo box selects its first item as soon as it is filled, so the choice has to be taken back
  // afterwards.
  m_pLayers->setCurrentIndex(-1);
}

void CImageSelectorDlg::ShowColorControls()
{
  // The layer list, the base point and the "Select Color" box itself stay visible, so the user can
  // always switch the colour controls on again.
  for (QWidget* w : {static_cast<QWidget*>(m_pStrip), static_cast<QWidget*>(m_pInclude),
                     static_cast<QWidget*>(m_pExclude), static_cast<QWidget*>(m_pReset),
                     static_cast<QWidget*>(m_pDelete)})
    w->setVisible(m_bSelectColor);
}

void CImageSelectorDlg::SaveSettings()
{
  WriteInt("m_nInclude", m_nInclude);
  WriteInt("ImageBaseX", m_nBaseX);
  WriteInt("ImageBaseY", m_nBaseY);
  WriteInt("m_bSelectColor", m_bSelectColor);
  m_colors.WriteProfile();
}

void CImageSelectorDlg::UpdateData()
{
  m_bSelectColor = m_pSelectColor->isChecked() ? TRUE : FALSE;
  m_nInclude = m_pExclude->isChecked() ? 1 : 0;
  bool ok = false;
  // Text that is no number, such as an empty field or a lone minus sign, leaves the previous
  // coordinate in force.
  if (const int x = m_pBaseX->text().toInt(&ok); ok)
    m_nBaseX = x;
  if (const int y = m_pBaseY->text().toInt(&ok); ok)
    m_nBaseY = y;
  ShowColorControls();
  SaveSettings();
}

void CImageSelectorDlg::AddColor(DWORD value)
{
  // A refused colour changes nothing, so neither the profile nor the strip is touched.
  if (m_colors.AddColor(value))
  {
    m_colors.WriteProfile();
    m_pStrip->update();
  }
}

void CImageSelectorDlg::OnReset()
{
  m_colors.Reset();
  m_colors.WriteProfile();
  m_pStrip->update();
}

void CImageSelectorDlg::OnLayerChosen(int index)
{
  // With a single layer there is nothing to switch to.
  if (m_pLayers->count() <= 1 || index < 0)
    return;
  // The list was filled in the order of m_aLayers, so the row number serves as the layer index.
  // This holds only while the document's layers stay as they were in OnInitDialog.
  g_paintContext.SelectSingleLayer(index);
  // Hands the keyboard back to the drawing, which would otherwise stay with the combo box.
  if (CProgramState* app = ProgramState(); app && app->m_pActiveView)
    app->m_pActiveView->setFocus();
}

void CImageSelectorDlg::BeginDrag(int index, QPoint pos)
{
  m_nDragIndex = index;
  // Created at the first drag and reused afterwards. As a child of the dialog it takes the dialog
  // coordinates unchanged.
  if (!m_pDragBand)
    m_pDragBand = new QRubberBand(QRubberBand::Rectangle, this);
  // Moved before it is shown, so it does not flash up where the last drag ended.
  MoveDrag(pos);
  m_pDragBand->show();
}

void CImageSelectorDlg::MoveDrag(QPoint pos)
{
  if (m_pDragBand)
    m_pDragBand->setGeometry(pos.x() - kDragBox / 2, pos.y() - kDragBox / 2, kDragBox, kDragBox);
}

void CImageSelectorDlg::EndDrag(QPoint pos)
{
  const int index = m_nDragIndex;
  // Cleared first, so the drag is over whatever follows; the copy above still names the colour.
  m_nDragIndex = -1;
  if (m_pDragBand)
    m_pDragBand->hide();
  // A hidden label keeps its geometry, hence the visibility test. A release anywhere else drops
  // the drag and leaves the list alone.
  if (m_pDelete->isVisible() && m_pDelete->geometry().contains(pos) && m_colors.RemoveColor(index))
  {
    m_colors.WriteProfile();
    m_pStrip->update();
  }
}

void CImageSelectorDlg::RestoreLayer()
{
  COstrelDoc* doc = GetActiveDesign();
  // The design may have lost layers, or another one may be active, since the index was remembered,
  // so it is checked against the present list.
  if (doc && m_nRememberedLayer >= 0 && m_nRememberedLayer < static_cast<int>(doc->m_aLayers.size()))
    g_paintContext.SelectSingleLayer(m_nRememberedLayer);
}

void CImageSelectorDlg::accept()
{
  // The fields are read first, so a coordinate still being typed is saved as well.
  UpdateData();
  RestoreLayer();
  QDialog::accept();
}

void CImageSelectorDlg::reject()
{
  // Closed with the window frame too: the settings are kept all the same.
  UpdateData();
  // Only the layer choice is undone; edits to the base point and colours are not rolled back.
  RestoreLayer();
  QDialog::reject();
}
