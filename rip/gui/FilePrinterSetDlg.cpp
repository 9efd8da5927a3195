/*
 * Edits the current printer's profile section as media, resolution, channel count and compression.
 * The constructor builds the controls and reads the section straight into them. On OK, accept
 * collects them in a FILEPRINTERVALUES, checks the channel count itself and leaves the resolution
 * text and the storing to SaveFilePrinterSet. The dialog closes only when both steps succeed;
 * otherwise the focus goes to the field that stopped it.
 */
#include "rip/PrinterProfile.h"
#include "rip/gui/FilePrinterSetDlg.h"

#include "platform/core/Profile.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/PrinterSettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

const DIALOGTEXT kTitle = {"File Printer", "文件打印机", "檔案印表機"};
const DIALOGTEXT kMedia = {"Media Type:", "介质类型:", "媒體類型:"};
const DIALOGTEXT kResolution = {"Resolution (DPI):", "分辨率 (DPI):", "解析度 (DPI):"};
const DIALOGTEXT kColors = {"Color:", "颜色:", "色彩:"};
const DIALOGTEXT kCompression = {"Compression", "压缩", "壓縮"};
const DIALOGTEXT kChannelRange = {"Please enter an integer between 1 and 10.", "请输入 1 到 10 之间的整数。",
                                  "請輸入 1 到 10 之間的整數。"};

} // namespace

CFilePrinterSetDlg::CFilePrinterSetDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pMedia = new QComboBox(this);
  SetDlgItemID(m_pMedia, IDC_MEDIA);
  m_pMedia->addItem(QStringLiteral("Paper"));
  m_pResolution = new QComboBox(this);
  SetDlgItemID(m_pResolution, IDC_RESOLUTION);
  // Editable, so a resolution outside the list can be typed, and setEditText below can show a
  // stored pair that is not listed.
  m_pResolution->setEditable(true);
  for (const char* r : {"150", "180", "300", "360", "600", "720", "1200", "1440", "360 X 370", "180 X 185"})
    m_pResolution->addItem(QString::fromLatin1(r));
  m_pColors = new QLineEdit(this);
  SetDlgItemID(m_pColors, IDC_COLORS);
  m_pCompression = new QCheckBox(DialogText(kCompression), this);
  SetDlgItemID(m_pCompression, IDC_COMPRESSION);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kMedia), this), 0, 0);
  grid->addWidget(m_pMedia, 0, 1);
  grid->addWidget(new QLabel(DialogText(kResolution), this), 1, 0);
  grid->addWidget(m_pResolution, 1, 1);
  grid->addWidget(new QLabel(DialogText(kColors), this), 2, 0);
  grid->addWidget(m_pColors, 2, 1);
  grid->addWidget(m_pCompression, 3, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  const std::string printer = GetCurrentPrinterName();
  const char* section = printer.c_str();
  const int media = m_pMedia->findText(QString::fromStdString(GetProfileString(section, "Media", "Paper")));
  m_pMedia->setCurrentIndex(media < 0 ? 0 : media);
  // The two stored resolutions become one text, in the form the list uses. A missing key counts as
  // 360.
  m_pResolution->setEditText(QString::fromStdString(FormatFilePrinterResolution(
    static_cast<int>(GetProfileInt(section, "HorResolution", 360)),
    static_cast<int>(GetProfileInt(section, "VerResolution", 360)))));
  m_pColors->setText(QString::number(static_cast<int>(GetProfileInt(section, "ColorCount", 4))));
  m_pCompression->setChecked(GetProfileInt(section, "Compression", 1) != 0);
}

CFilePrinterSetDlg::~CFilePrinterSetDlg()
{
  DisconnectControls(this);
}

void CFilePrinterSetDlg::accept()
{
  FILEPRINTERVALUES values;
  values.strMedia = m_pMedia->currentText().toStdString();
  values.strResolution = m_pResolution->currentText().toStdString();
  bool number = false;
  // number turns false for text that is not a whole number, such as an empty field or 4.5. Blanks
  // around the digits are dropped first.
  values.nChannels = m_pColors->text().trimmed().toInt(&number);
  values.bCompression = m_pCompression->isChecked() ? TRUE : FALSE;
  // Checked before the save, so a bad count stores nothing: 1 and 10 pass, 0 and 11 bring up the
  // prompt. The prompt spells out the limit and has to change together with
  // PRINTER_SET_MAX_CHANNELS.
  if (!number || values.nChannels < 1 || values.nChannels > PRINTER_SET_MAX_CHANNELS)
  {
    AfxMessageBox(DialogText(kChannelRange).toStdString());
    m_pColors->setFocus();
    return;
  }
  // A refusal is put down to the resolution, the only typed field not yet checked at this point.
  if (!SaveFilePrinterSet(values))
  {
    m_pResolution->setFocus();
    return;
  }
  QDialog::accept();
}
