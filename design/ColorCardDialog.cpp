/*
 * Arranges the colour card's print dialog and carries its values between the controls, m_data and
 * the settings record. UpdateLayout is the hub: it fills m_data from the record or from the
 * controls, lets UpdateColorCardLayout correct it, and shows the corrected values again. Storing
 * writes m_data rather than the controls, so it saves what the last UpdateLayout left there.
 */
#include "design/ColorCardDialog.h"

#include "imaging/TiledImage.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Color Card", "色卡", "色卡"};
const DIALOGTEXT kOutput = {"Output", "输出", "輸出"};
const DIALOGTEXT kPrinter = {"Printer", "打印机", "印表機"};
const DIALOGTEXT kPrnFile = {"PRN File", "PRN 文件", "PRN 檔案"};
const DIALOGTEXT kImage = {"Current Image", "当前图像", "目前影像"};
const DIALOGTEXT kPagesLabel = {"Color Card:", "色卡:", "色卡:"};
// The order is fixed: UpdateLayout uses the list index as nPages, where 0 means 21 pages and 1
// means 101.
const DIALOGTEXT kPageCounts[] = {{"21 Pages", "21 页", "21 頁"}, {"101 Pages", "101 页", "101 頁"}};
const DIALOGTEXT kAll = {"All", "全部", "全部"};

QRadioButton* Radio(const DIALOGTEXT& text, int id, QWidget* parent)
{
  auto* radio = new QRadioButton(DialogText(text), parent);
  radio->setObjectName(QString::number(id));
  return radio;
}

} // namespace

CColorCardDialog::CColorCardDialog(CTiledImage* image, PRINTSETTINGS* settings, QPrinter* printer,
                                   QWidget* parent)
  : CPrintDialogBase(DialogText(kTitle), image, settings, printer, parent)
{
  // The destination buttons say where the pages go; the check box stays
  // behind them.
  m_pPrinterGroup->m_pToFile->hide();

  auto* output = new QGroupBox(DialogText(kOutput), this);
  m_pToPrinter = Radio(kPrinter, IDC_CARD_PRINTER, output);
  m_pToFile = Radio(kPrnFile, IDC_CARD_PRNFILE, output);
  m_pToImage = Radio(kImage, IDC_CARD_IMAGE, output);
  m_pPages = new QComboBox(output);
  m_pPages->setObjectName(QString::number(IDC_CARD_PAGES));
  auto* pagesLabel = new QLabel(DialogText(kPagesLabel), output);
  pagesLabel->setBuddy(m_pPages);
  auto* outputGrid = new QGridLayout(output);
  outputGrid->addWidget(m_pToPrinter, 0, 0, 1, 2);
  outputGrid->addWidget(m_pToFile, 1, 0, 1, 2);
  outputGrid->addWidget(m_pToImage, 2, 0, 1, 2);
  outputGrid->addWidget(pagesLabel, 3, 0);
  outputGrid->addWidget(m_pPages, 3, 1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(m_pRange, 1);
  middle->addWidget(output);
  // Constructed on the dialog itself, which installs it as the dialog's layout; the nested rows
  // are then added from top to bottom.
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pPrinterGroup);
  top->addLayout(middle);
  auto* lower = new QHBoxLayout;
  lower->addWidget(MarginsGroup(), 1);
  lower->addWidget(CopiesGroup());
  top->addLayout(lower);
  top->addLayout(FootnoteRows());
  top->addLayout(ButtonRow());
  // Ties the dialog to its size hint, so the user cannot resize it.
  top->setSizeConstraint(QLayout::SetFixedSize);

  WatchChanges({m_pRange->m_pFrom, m_pRange->m_pTo, m_pLeft, m_pRight, m_pTop, m_pBottom, m_pFootnote},
               {m_pRange->m_pAll, m_pRange->m_pPages, m_pToPrinter, m_pToFile, m_pToImage}, {m_pPages});
}

void CColorCardDialog::InitControls()
{
  // Cleared first so that a second call does not list the page counts twice.
  m_pPages->clear();
  for (const DIALOGTEXT& text : kPageCounts)
    m_pPages->addItem(DialogText(text));
  m_pRange->m_pAll->setText(DialogText(kAll));
  // A rough filter by depth; UpdateColorCardLayout makes the exact test for 8 or 24 bits and falls
  // back to the printer.
  m_pToImage->setEnabled(m_pImage && m_pImage->m_nBits != 1);
}

// A null settings pointer means the user changed something and the controls hold the newest
// values; otherwise the record wins and the controls are overwritten.
bool CColorCardDialog::UpdateLayout(const PRINTSETTINGS* settings)
{
  COLORCARDDLGDATA& d = m_data;
  if (!settings)
  {
    ReadPage(d);
    // The index is -1 when nothing is selected, which counts as the 21-page book.
    d.nPages = std::max(m_pPages->currentIndex(), 0);
    d.nOutput = m_pToImage->isChecked() ? CARDOUT_IMAGE : m_pToFile->isChecked() ? CARDOUT_FILE : CARDOUT_PRINTER;
  }
  PRINTDEVICE page;
  const bool stands = UpdateColorCardLayout(d, settings, QueryPrinter(), m_pImage, FocusId(), &page);

  // Marks that the code, not the user, is setting the controls. A return placed before the reset
  // below would leave the flag raised.
  m_bFilling = true;
  ShowPage(d);
  m_pPages->setCurrentIndex(d.nPages);
  (d.nOutput == CARDOUT_IMAGE ? m_pToImage : d.nOutput == CARDOUT_FILE ? m_pToFile : m_pToPrinter)->setChecked(true);
  m_pPrintArea->setText(QString::fromStdString(PrintAreaText(page, " x ")));
  const bool toImage = d.nOutput == CARDOUT_IMAGE;
  const bool pages = d.nRangeButton == IDC_RANGE_PAGES;
  m_pPrinterGroup->SetPrinterControlsEnabled(!toImage);
  // With the image as destination the range is forced to the page fields and only the To field
  // stays open, since one page is drawn.
  m_pRange->m_pAll->setEnabled(!toImage);
  m_pRange->m_pTo->setEnabled(pages);
  m_pRange->m_pToLabel->setEnabled(pages);
  m_pRange->m_pFrom->setEnabled(pages && !toImage);
  m_pRange->m_pFromLabel->setEnabled(pages && !toImage);
  m_bFilling = false;
  return stands;
}

void CColorCardDialog::StoreSettings()
{
  if (m_pSettings)
    StoreColorCardData(m_data, *m_pSettings);
}

// The dialog keeps a pointer to settings, so the record must outlive the modal run. Anything but
// OK returns false.
bool RunColorCardDialog(PRINTSETTINGS& settings, CTiledImage* active, QPrinter* printer, QWidget* parent)
{
  CColorCardDialog dialog(active, &settings, printer, parent);
  dialog.OnInitDialog();
  return RunModalDialog(&dialog) == IDOK;
}
