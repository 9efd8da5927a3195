/*
 * Loads the printer's settings from the profile into controls the constructor builds, and writes
 * them back from accept. Both ends ask for the current printer's name and use it as the profile
 * section; in between, the values live only in the widgets. OnResolutionCloseUp is the one link
 * between two settings, tying micro weave to the resolution. While loading, a stored value the
 * controls cannot show falls back to a default, so the lists have a selection that accept can
 * read.
 */
#include "rip/PrinterProfile.h"
#include "rip/gui/EpsonPrinterSetDlg.h"

#include "platform/core/Profile.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// accept compares the section name with this text exactly, so it must be spelled as the stored
// printer name is.
constexpr char kEpsonPrinter[] = "Epson_Stylus_Photo_750";

const DIALOGTEXT kTitle = {"Epson Stylus Photo 750", "Epson Stylus Photo 750", "Epson Stylus Photo 750"};
const DIALOGTEXT kMedia = {"Media Type:", "介质类型:", "媒體類型:"};
const DIALOGTEXT kMicroWeave = {"Micro Weave:", "微交织:", "微交織:"};
const DIALOGTEXT kResolution = {"Resolution (DPI):", "分辨率 (DPI):", "解析度 (DPI):"};
const DIALOGTEXT kDirection = {"Bi / Uni-Direction", "双向 / 单向", "雙向 / 單向"};
const DIALOGTEXT kDirections[3] = {{"Bi-Direction", "双向", "雙向"},
                                   {"Uni-Direction", "单向", "單向"},
                                   {"Automatic", "自动", "自動"}};
const DIALOGTEXT kCompression = {"Compression", "压缩", "壓縮"};
const DIALOGTEXT kOff = {"Off", "关", "關"};
const DIALOGTEXT kOn = {"On", "开", "開"};

std::string Section()
{
  return GetCurrentPrinterName();
}

} // namespace

CEpsonPrinterSetDlg::CEpsonPrinterSetDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pMedia = new QComboBox(this);
  SetDlgItemID(m_pMedia, IDC_MEDIA);
  m_pMedia->addItem(QStringLiteral("Paper"));
  m_pMicroWeave = new QComboBox(this);
  SetDlgItemID(m_pMicroWeave, IDC_MICRO_WEAVE);
  m_pMicroWeave->addItems({DialogText(kOff), DialogText(kOn)}); // index 1 weaves
  m_pResolution = new QComboBox(this);
  SetDlgItemID(m_pResolution, IDC_RESOLUTION);
  m_pResolution->addItems({QStringLiteral("180"), QStringLiteral("360"), QStringLiteral("720")});
  // activated is emitted only for a choice by the user, so selecting the stored resolution further
  // down does not run the handler and micro weave shows what was stored.
  connect(m_pResolution, &QComboBox::activated, this, [this] { OnResolutionCloseUp(); });

  auto* group = new QGroupBox(DialogText(kDirection), this);
  auto* directions = new QVBoxLayout(group);
  // The order matches the stored values 0, 1 and 2, so one loop index serves as button, label, id
  // and stored direction.
  const int ids[3] = {IDC_BI_DIRECTION, IDC_UNI_DIRECTION, IDC_AUTO_DIRECTION};
  for (int i = 0; i < 3; ++i)
  {
    m_apDirection[i] = new QRadioButton(DialogText(kDirections[i]), group);
    SetDlgItemID(m_apDirection[i], ids[i]);
    directions->addWidget(m_apDirection[i]);
  }
  m_pCompression = new QCheckBox(DialogText(kCompression), this);
  SetDlgItemID(m_pCompression, IDC_COMPRESSION);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kMedia), this), 0, 0);
  grid->addWidget(m_pMedia, 0, 1);
  grid->addWidget(new QLabel(DialogText(kMicroWeave), this), 1, 0);
  grid->addWidget(m_pMicroWeave, 1, 1);
  grid->addWidget(new QLabel(DialogText(kResolution), this), 2, 0);
  grid->addWidget(m_pResolution, 2, 1);
  grid->addWidget(group, 3, 0, 1, 2);
  grid->addWidget(m_pCompression, 4, 0, 1, 2);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  const std::string printer = Section();
  const char* section = printer.c_str();
  // findText gives -1 for a medium that is not listed, which would leave the box blank; the first
  // entry is shown instead.
  const int media = m_pMedia->findText(QString::fromStdString(GetProfileString(section, "Media", "Paper")));
  m_pMedia->setCurrentIndex(media < 0 ? 0 : media);
  const int resolution =
    m_pResolution->findText(QString::number(static_cast<int>(GetProfileInt(section, "HorResolution", 360))));
  // A resolution the list does not hold would be stored as 0, which the
  // device divides by: show the default instead.
  m_pResolution->setCurrentIndex(resolution < 0 ? 1 : resolution);
  m_pMicroWeave->setCurrentIndex(GetProfileInt(section, "Band", 1) != 0 ? 1 : 0);
  const int direction = static_cast<int>(GetProfileInt(section, "BiUniDirection", 2));
  // Anything but 0 or 1 selects Automatic: a stored 1 checks Uni-Direction, while a stored 7
  // checks index 2 and is written back as 2 on OK.
  m_apDirection[direction == 0 || direction == 1 ? direction : 2]->setChecked(true);
  m_pCompression->setChecked(GetProfileInt(section, "Compression", 1) != 0);
}

CEpsonPrinterSetDlg::~CEpsonPrinterSetDlg()
{
  // This body runs while the child controls still exist; the base class destroys them only
  // afterwards.
  DisconnectControls(this);
}

// A disabled list still reports its index, so accept stores the forced value: choosing 720 puts
// index 1 here and Band becomes 1. Choosing 360 only unlocks the list and leaves its last setting
// until the user changes it.
void CEpsonPrinterSetDlg::OnResolutionCloseUp()
{
  const QString resolution = m_pResolution->currentText();
  if (resolution == "720" || resolution == "180")
  {
    m_pMicroWeave->setCurrentIndex(resolution == "720" ? 1 : 0);
    m_pMicroWeave->setEnabled(false);
  }
  else
    m_pMicroWeave->setEnabled(true);
}

void CEpsonPrinterSetDlg::accept()
{
  const std::string printer = Section();
  const char* section = printer.c_str();
  WriteProfileString(section, "Media", m_pMedia->currentText().toStdString().c_str());
  WriteProfileInt(section, "Band", m_pMicroWeave->currentIndex() == 0 ? 0 : 1);
  WriteProfileInt(section, "HorResolution", m_pResolution->currentText().toInt());
  int direction = 2;
  for (int i = 0; i < 3; ++i)
    if (m_apDirection[i]->isChecked())
      direction = i;
  WriteProfileInt(section, "BiUniDirection", direction);
  WriteProfileInt(section, "Compression", m_pCompression->isChecked() ? 1 : 0);
  // Only the section of this exact name gets the fixed ink count and page size; another printer
  // set up through this dialog keeps its own values for these keys.
  if (printer == kEpsonPrinter)
  {
    // The device prints six inks on A4.
    WriteProfileInt(section, "ColorCount", 6);
    WriteProfileInt(section, "MediaWidth", 210);
    WriteProfileInt(section, "MediaLength", 297);
  }
  QDialog::accept();
}
