/*
 * Edits one ink combination per row and shows where that row's colour lies in the image.
 * OnInitDialog copies the caller's list and fills the rows; from then on a change of row goes
 * through OnSelectRow, which stores the fields into the old entry, shows the new one and masks or
 * loads its preview. The row number is the shared key: it indexes m_list, m_rowColors and, for an
 * unnamed list, the image's palette. The delegate paints straight from m_list, so a stored edit
 * needs only a repaint to show.
 */
#include "color/gui/ColorCombineDlg.h"

#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ImagePreviewWnd.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const DIALOGTEXT kTitle = {"Color Combine", "颜色组合", "顏色組合"};
const DIALOGTEXT kPlanes = {"Planes", "通道", "通道"};
const DIALOGTEXT kColors = {"Colors", "颜色", "顏色"};
const char* const kInkNames[COMBINE_CHANNELS] = {"C", "M", "Y", "K", "B"};
constexpr int kPatchWidth = 100;
constexpr int kPatchHeight = 10;
constexpr BYTE kGrey = 0xBC;

// A reduced copy of the file, its options given to the loading object so that
// no program-wide flag is set; a file read from disk on demand keeps its reader.
void LoadReducedPreview(const std::string& path, CTiledImage* image)
{
  auto file = std::make_unique<CImageFile>();
  file->SetLoadOptions({.bPreviewLoad = TRUE});
  image->m_pImageFile.reset();
  // Only this result hands the reader over to the image, which then owns it; after any other
  // result the reader is destroyed on return.
  if (file->Load(path.c_str(), image, 0) == IMAGEFILE_ZUF)
  {
    file->FreeBuffers();
    image->m_pImageFile = std::move(file);
  }
}

std::string FileNameOf(const std::string& path)
{
  // Both separators: the names may come from job files written elsewhere.
  const size_t slash = path.find_last_of("/\\");
  // "C:\jobs\rose.bmp" gives "rose.bmp"; a path without a separator is returned whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The owner-drawn rows: the row's text at its left and top, pure red when
// selected and black otherwise, and the combination's patch at the right
// end; the background is left as it is.
class CColorRowDelegate : public QStyledItemDelegate
{
public:
  explicit CColorRowDelegate(CColorCombineDlg* dialog) : QStyledItemDelegate(dialog), m_pDialog(dialog) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const int row = index.row();
    const CColorCombineDlg& d = *m_pDialog;
    // Rows and entries can differ in number: reject empties m_list while the list still has its
    // rows, and a given list may be shorter than the palette's rows.
    if (row < 0 || row >= static_cast<int>(d.m_list.size()))
      return;
    const CColorEntry& entry = d.m_list[static_cast<size_t>(row)];
    const COLORREF palette = row < static_cast<int>(d.m_rowColors.size()) ? d.m_rowColors[static_cast<size_t>(row)] : 0;
    const COLORREF patch = CombinationPatchColor(entry.m_aValues.data(), d.m_nPlanes == 1, d.Named(), palette);
    const QRect r = option.rect;
    painter->save();
    // QRect::right() is the last pixel inside, hence the + 1: a row from 0 with width 320 has
    // right() 319, and its patch covers 220 to 319.
    painter->fillRect(QRect(r.right() + 1 - kPatchWidth, r.top(), kPatchWidth, kPatchHeight),
                      QColor(GetRValue(patch), GetGValue(patch), GetBValue(patch)));
    painter->setPen((option.state & QStyle::State_Selected) ? QColor(255, 0, 0) : QColor(0, 0, 0));
    const std::string text = CombineRowText(entry, d.m_strImageName, palette);
    painter->drawText(QRect(r.left(), r.top(), r.width() - kPatchWidth, r.height()), Qt::AlignLeft | Qt::AlignTop,
                      QString::fromStdString(text));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    // At least 12 pixels high, so that the patches of neighbouring rows stay 2 pixels apart.
    return {option.rect.width(), std::max(option.fontMetrics.height(), kPatchHeight + 2)};
  }

private:
  CColorCombineDlg* m_pDialog;
};

void MaskPreviewPalette(RGBQUAD* palette, int count, int keep)
{
  // An index outside the palette leaves it unmasked, and keeps the read of palette[keep] in range.
  if (keep < 0 || keep >= count)
    return;
  const RGBQUAD& own = palette[keep];
  // For a red entry the others become 255, for a white one 188. The index decides, not the colour:
  // a second entry of the same colour is masked too.
  const BYTE v = own.rgbRed == 255 && own.rgbGreen == 255 && own.rgbBlue == 255 ? kGrey : 255;
  for (int i = 0; i < count; ++i)
    if (i != keep)
      palette[i] = RGBQUAD{v, v, v, 0};
}

std::string CombineRowText(const CColorEntry& entry, const std::string& imageName, COLORREF colour)
{
  if (!entry.m_pszName.empty())
    return FileNameOf(entry.m_pszName) + "'";
  char text[64];
  // For "jobs/rose.bmp" and the colour 255, 0, 16 the row reads "rose.bmp^255.0.16'".
  std::snprintf(text, sizeof text, "^%d.%d.%d'", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return FileNameOf(imageName) + text;
}

CColorListCtrl::CColorListCtrl(CColorCombineDlg* dialog) : QListWidget(dialog)
{
  setMinimumWidth(320);
  setUniformItemSizes(true);
  setItemDelegate(new CColorRowDelegate(dialog));
}

CColorCombineDlg::CColorCombineDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pRows = new CColorListCtrl(this);
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel(DialogText(kPlanes), this), 1);
  auto* colors = new QLabel(DialogText(kColors), this);
  colors->setFixedWidth(kPatchWidth);
  header->addWidget(colors);
  auto* list = new QVBoxLayout;
  list->addLayout(header);
  list->addWidget(m_pRows);

  m_pPreview = new CImagePreviewWnd(this);
  m_pPreview->setFixedSize(240, 240);

  auto* inks = new QGridLayout;
  for (int c = 0; c < COMBINE_CHANNELS; ++c)
  {
    m_pInk[c] = new QDoubleSpinBox(this);
    m_pInk[c]->setRange(0, 100);
    m_pInk[c]->setDecimals(2);
    inks->addWidget(new QLabel(QString::fromLatin1(kInkNames[c]), this), c, 0);
    inks->addWidget(m_pInk[c], c, 1);
    // The row is read when the signal comes, not when it is connected. The setValue calls in
    // StoreCombination do not emit editingFinished, so storing does not start itself again.
    connect(m_pInk[c], &QDoubleSpinBox::editingFinished, this, [this] { StoreCombination(m_nCurrentRow); });
  }
  m_pCmyk = new QRadioButton(QStringLiteral("CMYK"), this);
  m_pCmykb = new QRadioButton(QStringLiteral("CMYKB"), this);
  m_pCmyk->setChecked(true);
  auto planes = [this] {
    m_nPlanes = m_pCmykb->isChecked() ? 1 : 0;
    m_pInk[4]->setEnabled(m_nPlanes == 1);
    m_pRows->viewport()->update();
  };
  // One connection covers both buttons: they exclude each other, so choosing CMYKB also toggles
  // CMYK. It is made after setChecked above, so that building the dialog does not run it.
  connect(m_pCmyk, &QRadioButton::toggled, this, planes);
  auto* inkBox = new QGroupBox(this);
  auto* inkLayout = new QVBoxLayout(inkBox);
  auto* planeButtons = new QHBoxLayout;
  planeButtons->addWidget(m_pCmyk);
  planeButtons->addWidget(m_pCmykb);
  inkLayout->addLayout(planeButtons);
  inkLayout->addLayout(inks);

  // The box works on m_settings through this pointer; accept relies on that when it saves the
  // settings.
  m_pSample = new CColorSampleBox(&m_settings, this);

  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  // Without auto-default, Enter on a button is left to keyPressEvent, which moves the focus.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* top = new QHBoxLayout;
  top->addLayout(list, 1);
  top->addWidget(m_pPreview, 0, Qt::AlignTop);
  top->addLayout(buttons);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(inkBox);
  bottom->addWidget(m_pSample, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  connect(m_pRows, &QListWidget::currentRowChanged, this, [this](int row) { OnSelectRow(row); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CColorCombineDlg::Named() const
{
  // The first entry speaks for the whole list: either all rows are files or all are palette
  // colours. An empty list counts as unnamed.
  return !m_list.empty() && !m_list.front().m_pszName.empty();
}

void CColorCombineDlg::OnInitDialog(const std::vector<CColorEntry>& list, const RGBQUAD* palette, int paletteSize,
                                    const std::string& imageName, const CPlacedImage* placed)
{
  m_list = list;
  m_strImageName = imageName;
  m_settings = LoadColorSampleSettings(placed);
  m_pSample->EnableColorSampleControls(m_settings.bPrint);
  m_pSample->ShowSettings();
  m_pCmykb->setChecked(m_nPlanes == 1);
  // Set by hand because toggled does not come when the radio buttons already match m_nPlanes.
  m_pInk[4]->setEnabled(m_nPlanes == 1);
  // Clearing and selecting would otherwise run OnSelectRow, which would store the fields' old
  // values into the new list.
  QSignalBlocker block(m_pRows);
  m_pRows->clear();
  m_rowColors.clear();
  if (Named())
  {
    for (const CColorEntry& e : m_list)
    {
      // This item text is not what the user sees: the delegate draws the text from CombineRowText.
      m_pRows->addItem(QString::fromStdString(e.m_pszName) + QLatin1Char('\''));
      m_rowColors.push_back(RGB(0, 0, 0));
    }
  }
  else
  {
    const int rows = palette ? PaletteRowCount(palette, paletteSize) : 0;
    for (int i = 0; i < rows; ++i)
    {
      const RGBQUAD& c = palette[i];
      char text[64];
      std::snprintf(text, sizeof text, "~%d.%d.%d'", c.rgbRed, c.rgbGreen, c.rgbBlue);
      m_pRows->addItem(QString::fromStdString(imageName + text));
      m_rowColors.push_back(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    // Entries passed in are kept even when their number differs from the rows; ShowEntry,
    // StoreCombination and LoadPreview therefore check the row against m_list.
    if (list.empty())
      m_list.assign(static_cast<size_t>(rows), CColorEntry{});
    for (size_t i = 0; i < m_list.size(); ++i)
      m_list[i].m_nIndex = static_cast<BYTE>(i);
  }
  // With the signals blocked, the steps of OnSelectRow are done here by hand, except the storing,
  // as the fields do not belong to this list yet.
  m_nCurrentRow = 0;
  m_pRows->setCurrentRow(m_pRows->count() > 0 ? 0 : -1);
  ShowEntry(0);
  delete m_pPreview->m_pImage; // a dialog opened again loads its new image
  m_pPreview->m_pImage = nullptr;
  LoadPreview(0);
}

void CColorCombineDlg::ShowEntry(int row)
{
  // Without an entry the fields keep what they show.
  if (row < 0 || row >= static_cast<int>(m_list.size()))
    return;
  for (int c = 0; c < COMBINE_CHANNELS; ++c)
    m_pInk[c]->setValue(CombinationPercent(m_list[static_cast<size_t>(row)].m_aValues[static_cast<size_t>(c)]));
}

void CColorCombineDlg::LoadPreview(int row)
{
  const bool named = Named();
  const bool inList = row >= 0 && row < static_cast<int>(m_list.size());
  // One image for every row: loaded once, each row masks its palette.
  if (!named && m_pPreview->m_pImage)
  {
    if (inList && !m_imagePalette.empty())
    {
      // The last row's mask has overwritten the other entries, the new row's colour among them, so
      // the full palette goes back before masking again. An image that is not 8-bit has no saved
      // palette and is shown as it is.
      std::copy(m_imagePalette.begin(), m_imagePalette.end(), m_pPreview->m_pImage->m_pPalette);
      MaskPreviewPalette(m_pPreview->m_pImage->m_pPalette, 256, row);
    }
    m_pPreview->update();
    return;
  }
  delete m_pPreview->m_pImage;
  m_pPreview->m_pImage = nullptr;
  // Cleared together with the image, so that a saved palette is not applied to a different one.
  m_imagePalette.clear();
  if (inList)
  {
    const std::string& path = named ? m_list[static_cast<size_t>(row)].m_pszName : m_strImageName;
    auto image = std::make_unique<CTiledImage>();
    // When the load fails, the unique_ptr frees the image and the preview stays empty.
    if (!path.empty() && RunCommand([&] { LoadReducedPreview(path, image.get()); }))
    {
      if (!named && image->m_nBits == 8 && image->m_pPalette)
      {
        // Copied before the first mask, since later rows start from the unmasked colours.
        m_imagePalette.assign(image->m_pPalette, image->m_pPalette + 256);
        MaskPreviewPalette(image->m_pPalette, 256, row);
      }
      m_pPreview->m_pImage = image.release();
    }
  }
  m_pPreview->update();
}

void CColorCombineDlg::StoreCombination(int row)
{
  // With CMYK the entry's fifth byte is left alone, so a B value set earlier is still there after
  // a switch back to CMYKB.
  const int inks = m_nPlanes == 1 ? 5 : 4;
  for (int c = 0; c < inks; ++c)
  {
    // 33.33 typed becomes 33.3 in the field and 85 in the entry. The field is rounded even when
    // the row has no entry.
    const double shown = RoundToTenth(m_pInk[c]->value());
    m_pInk[c]->setValue(shown);
    if (row >= 0 && row < static_cast<int>(m_list.size()))
      m_list[static_cast<size_t>(row)].m_aValues[static_cast<size_t>(c)] = CombinationByte(shown);
  }
  m_pRows->viewport()->update();
}

void CColorCombineDlg::OnSelectRow(int row)
{
  // This must come before the row number changes and ShowEntry refills the fields, which still
  // hold the old row's values. The row can be -1 when nothing is selected; the calls below accept
  // that.
  StoreCombination(m_nCurrentRow);
  m_nCurrentRow = row;
  ShowEntry(row);
  LoadPreview(row);
}

void CColorCombineDlg::accept()
{
  // Takes over the fields once more and then the sample box, so that m_list and m_settings are
  // complete when the caller reads them.
  StoreCombination(m_nCurrentRow);
  m_pSample->ReadSettings();
  StoreColorSampleSettings(m_settings);
  QDialog::accept();
}

void CColorCombineDlg::reject()
{
  // Escape and closing the window end here as well, so an empty list is what the caller finds
  // after any cancel.
  m_list.clear();
  QDialog::reject();
}

void CColorCombineDlg::keyPressEvent(QKeyEvent* e)
{
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
  {
    // Enter works like Tab, so the percentages can be typed one after another; the field being
    // left stores its value through editingFinished.
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}
