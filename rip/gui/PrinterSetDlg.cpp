/*
 * Lets the user pick a printer and its port, network address, model and colour file, and saves the
 * choice on OK. The printer in the name list drives the rest: a change of it runs ShowPrinterKind
 * for the controls that apply and TakeColorFile for the data file. m_strColorFile holds the
 * accepted file for the handlers and for accept, and the read-only field only mirrors it. Setup
 * and Density write profile keys at once, while the other choices wait for accept, which gathers
 * them into one PRINTERSETVALUES for SavePrinterSet.
 */
#include "rip/PrinterProfile.h"
#include "rip/gui/PrinterSetDlg.h"

#include "color/ColorDataCheck.h"
#include "color/gui/ChannelAdjustDlg.h"
#include "color/gui/ColorSetDlg.h"
#include "color/gui/PrinterChannelSetDlg.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/DllPrinter.h"
#include "rip/PrinterRegistry.h"
#include "rip/PrinterSettingsKeys.h"
#include "rip/gui/ComboText.h"
#include "rip/gui/EpsonPrinterSetDlg.h"
#include "rip/gui/FilePrinterSetDlg.h"
#include "rip/gui/MimakiMutohSetDlg.h"
#include "workbench/MyFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Printer Set", "打印机设置", "印表機設定"};
const DIALOGTEXT kName = {"Name:", "名称:", "名稱:"};
const DIALOGTEXT kPort = {"Port:", "端口:", "連接埠:"};
const DIALOGTEXT kNetIp = {"Net IP:", "网络 IP:", "網路 IP:"};
const DIALOGTEXT kNetPort = {"Net Port:", "网络端口:", "網路連接埠:"};
const DIALOGTEXT kModel = {"Model:", "型号:", "型號:"};
// The caption only until ShowPrinterKind runs at the end of the constructor, which replaces it
// with one of the next two texts.
const DIALOGTEXT kSetup = {"Setup", "设置", "設定"};
const DIALOGTEXT kPrinterSetup = {"Printer Setup", "打印机设置", "印表機設定"};   // string 61462
const DIALOGTEXT kProperties = {"Properties", "属性", "內容"};                   // string 61461
const DIALOGTEXT kColorFile = {"Color File", "颜色文件", "色彩檔案"};
const DIALOGTEXT kDensity = {"Density", "密度", "密度"};
const DIALOGTEXT kColorAdjust = {"Color Adjust", "颜色调整", "色彩調整"};
const DIALOGTEXT kChannelSet = {"Channel Set", "通道设置", "通道設定"};
const DIALOGTEXT kIccProfile = {"ICC Profile", "ICC 特性文件", "ICC 描述檔"};
const DIALOGTEXT kNoColorManagement = {"No Colormanagement", "不使用色彩管理", "不使用色彩管理"};

// Gives the settings dialogs one plain function signature, so that OnSetup can hold them in a
// table of function pointers. The dialog's result is dropped.
template <class Dialog>
void RunSettingsDialog(QWidget* parent)
{
  Dialog dialog(parent);
  RunModalDialog(&dialog);
}

// Returns the pointer with its own type, so that a control can be made, numbered and stored in one
// statement.
template <class T>
T* Control(T* control, int id)
{
  SetDlgItemID(control, id);
  return control;
}

} // namespace

CPrinterSetDlg::CPrinterSetDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pName = Control(new QComboBox(this), IDC_NAME);
  m_pPort = Control(new QComboBox(this), IDC_PORT);
  // Added in the order of PrinterPortNames(), because the index found in that list is used further
  // down as the index in this box.
  for (const std::string& port : PrinterPortNames())
    m_pPort->addItem(QString::fromStdString(port));
  m_pAddress = Control(new QLineEdit(this), IDC_NET_IP);
  m_pNetPort = Control(new QLineEdit(this), IDC_NET_PORT);
  // The validator still lets the field stand empty while typing; accept then reads 0 from it.
  m_pNetPort->setValidator(new QIntValidator(0, 65535, m_pNetPort));
  m_pAddressLabel = new QLabel(DialogText(kNetIp), this);
  m_pNetPortLabel = new QLabel(DialogText(kNetPort), this);
  m_pModel = Control(new QComboBox(this), IDC_MODEL);
  m_pModelLabel = new QLabel(DialogText(kModel), this);
  m_pSetup = Control(new QPushButton(DialogText(kSetup), this), IDC_SETUP);
  m_pColorFile = Control(new QLineEdit(this), IDC_COLOR_FILE);
  m_pColorFile->setReadOnly(true);
  m_pDensity = Control(new QPushButton(DialogText(kDensity), this), IDC_DENSITY);
  m_pColorAdjust = Control(new QPushButton(DialogText(kColorAdjust), this), IDC_COLOR_ADJUST);
  m_pChannelSet = Control(new QPushButton(DialogText(kChannelSet), this), IDC_CHANNEL_SET);
  m_pIccProfile = Control(new QPushButton(DialogText(kIccProfile), this), IDC_ICC_PROFILE);
  // Push buttons in a QDialog are auto-default, so Enter would press the one with the focus.
  // Switched off for these, and below for Setup and Density.
  for (QPushButton* button : {m_pColorAdjust, m_pChannelSet, m_pIccProfile})
    button->setAutoDefault(false);
  m_pNoColorManagement = Control(new QCheckBox(DialogText(kNoColorManagement), this), IDC_NO_COLOR_MANAGEMENT);
  // Offered in the Chinese resources only.
  m_pNoColorManagement->setVisible(GetStringLanguage() != LANGUAGE_ENGLISH);
  for (QPushButton* button : {m_pSetup, m_pDensity})
    button->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kName), this), 0, 0);
  grid->addWidget(m_pName, 0, 1, 1, 3);
  grid->addWidget(new QLabel(DialogText(kPort), this), 1, 0);
  grid->addWidget(m_pPort, 1, 1);
  grid->addWidget(m_pModelLabel, 1, 2);
  grid->addWidget(m_pModel, 1, 3);
  grid->addWidget(m_pAddressLabel, 2, 0);
  grid->addWidget(m_pAddress, 2, 1);
  grid->addWidget(m_pNetPortLabel, 2, 2);
  grid->addWidget(m_pNetPort, 2, 3);
  grid->addWidget(m_pSetup, 3, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  auto* colorGroup = new QGroupBox(DialogText(kColorFile), this);
  auto* colorLayout = new QGridLayout(colorGroup);
  colorLayout->addWidget(m_pColorFile, 0, 0, 1, 4);
  colorLayout->addWidget(m_pDensity, 1, 0);
  colorLayout->addWidget(m_pColorAdjust, 1, 1);
  colorLayout->addWidget(m_pChannelSet, 1, 2);
  colorLayout->addWidget(m_pIccProfile, 1, 3);
  colorLayout->addWidget(m_pNoColorManagement, 2, 0, 1, 4);

  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addWidget(colorGroup);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  // Opening: the stored printer, port, colour file and network settings.
  const std::string stored = GetCurrentPrinterName();
  CPrinterRegistry registry;
  registry.LoadPrinterList();
  for (const std::string& name : registry.m_astrPrinterNames)
    m_pName->addItem(QString::fromStdString(name));
  // -1 stands for both nothing stored and a name the list does not have. The first printer is then
  // shown, or no entry when the list is empty, since index 0 would not exist.
  const int entry = stored.empty() ? -1 : FindListEntry(registry.m_astrPrinterNames, stored);
  m_pName->setCurrentIndex(entry < 0 ? (m_pName->count() ? 0 : -1) : entry);
  // With nothing stored, the profile section is that of the printer just selected in the list, so
  // this has to follow setCurrentIndex.
  const std::string printer = stored.empty() ? GetPrinterName() : stored;
  const int port = FindListEntry(PrinterPortNames(), GetProfileString(printer.c_str(), "PrinterPortName", ""));
  // A missing or unknown port name falls back to the first port.
  m_pPort->setCurrentIndex(port < 0 ? 0 : port);
  TakeColorFile(printer);
  m_pAddress->setText(QString::fromStdString(GetProfileString("DigitalPrinter", "PrinterIPAddress", "192.168.0.100")));
  m_pNetPort->setText(QString::number(GetProfileInt("DigitalPrinter", "PrinterPortNumber", 9100)));
  // The signals are not connected yet, so filling the lists above ran no handler and the two rules
  // are applied by hand. OnPortChanged needs the port already selected.
  ShowPrinterKind();
  OnPortChanged();

  // The handlers read the boxes themselves and ignore the index that the signal carries.
  // Connecting earlier would run them during the fill, on controls not yet set.
  connect(m_pName, &QComboBox::currentIndexChanged, this, [this] { OnPrinterChanged(); });
  connect(m_pPort, &QComboBox::currentIndexChanged, this, [this] { OnPortChanged(); });
  connect(m_pSetup, &QPushButton::clicked, this, [this] { OnSetup(); });
  connect(m_pDensity, &QPushButton::clicked, this, [this] { OnDensity(); });
  connect(m_pColorAdjust, &QPushButton::clicked, this, [this] { OnColorAdjust(); });
  connect(m_pChannelSet, &QPushButton::clicked, this, [this] { RunPrinterChannelSetDlg(this, m_strColorFile); });
  connect(m_pIccProfile, &QPushButton::clicked, this, [this] { RunColorSetDlg(this); });
  // Profiles only matter while colour management is on.
  connect(m_pNoColorManagement, &QCheckBox::toggled, this, [this](bool off) { m_pIccProfile->setEnabled(!off); });
  // toggled is sent only on a change, and TakeColorFile set the box before the connection was
  // made, so the first state is applied here.
  m_pIccProfile->setEnabled(!m_pNoColorManagement->isChecked());
}

void CPrinterSetDlg::OnColorAdjust()
{
  // The section is the printer named in the list, chosen or not yet stored.
  RunChannelAdjustDlg(this, GetPrinterName());
}

// The child controls are deleted by the QWidget destructor, after this class's members are gone. A
// signal sent that late must not reach a handler that uses m_strColorFile.
CPrinterSetDlg::~CPrinterSetDlg()
{
  DisconnectControls(this);
}

std::string CPrinterSetDlg::GetPrinterName() const
{
  return ComboText(m_pName);
}

std::string CPrinterSetDlg::GetPortName() const
{
  return ComboText(m_pPort);
}

// Refills the model list and selects the stored model. The list is cleared first, so a printer
// whose models do not load ends with an empty list and index -1. A stored model that is not among
// the new entries gives way to the first one.
void CPrinterSetDlg::FillModels(const std::string& printer)
{
  m_pModel->clear();
  CPrinterRegistry registry;
  if (registry.LoadModels(printer))
    for (const std::string& model : registry.m_astrModelNames)
      m_pModel->addItem(QString::fromStdString(model));
  const QString stored = QString::fromStdString(GetProfileString(printer.c_str(), "Model", ""));
  const int index = m_pModel->findText(stored, Qt::MatchExactly);
  m_pModel->setCurrentIndex(index >= 0 ? index : (m_pModel->count() ? 0 : -1));
}

// Only a driver-library printer has a model list and a "Printer Setup" caption. Its port choice is
// disabled, as is that of Group_File_Printer. For other printers the model box is hidden but not
// emptied, so its entries mean nothing while it is hidden.
void CPrinterSetDlg::ShowPrinterKind()
{
  const std::string printer = GetPrinterName();
  const bool library = IsDriverLibraryPrinter(printer);
  m_pPort->setEnabled(!library && printer != "Group_File_Printer");
  if (library)
    FillModels(printer);
  m_pModel->setVisible(library);
  m_pModelLabel->setVisible(library);
  m_pSetup->setText(DialogText(library ? kPrinterSetup : kProperties));
  m_pDensity->setEnabled(true);
}

// A file counts only when its channels equal the printer's ColorCount: a file of 6 channels under
// a ColorCount of 8 leaves the name empty. Only the dialog's copy is dropped here; the stored key
// is not touched.
void CPrinterSetDlg::TakeColorFile(const std::string& printer)
{
  m_strColorFile = GetProfileString(printer.c_str(), "ColorFileDir", "");
  // Only the value 1 ticks the box; a missing key or another number leaves colour management on.
  // Once the constructor has connected the box, a change here also switches the ICC Profile
  // button.
  m_pNoColorManagement->setChecked(GetProfileInt(printer.c_str(), "DensitySelector", 0) == 1);
  if (ReadColorFileChannels(m_strColorFile) != static_cast<int>(GetProfileInt(printer.c_str(), "ColorCount", -1)))
    m_strColorFile.clear();
  m_pColorFile->setText(QString::fromStdString(m_strColorFile));
}

// The selected port and the network fields are left as they are; only the kind rules, the colour
// file and the colour management box follow the printer.
void CPrinterSetDlg::OnPrinterChanged()
{
  ShowPrinterKind();
  TakeColorFile(GetPrinterName());
}

// Disabled fields keep their text, and accept still passes it on whatever the port is.
void CPrinterSetDlg::OnPortChanged()
{
  const bool nic = GetPortName() == "NIC";
  for (QWidget* w : std::initializer_list<QWidget*>{m_pAddress, m_pNetPort, m_pAddressLabel, m_pNetPortLabel})
    w->setEnabled(nic);
}

void CPrinterSetDlg::OnSetup()
{
  const std::string printer = GetPrinterName();
  if (IsDriverLibraryPrinter(printer))
  {
    // Takes the model selected in the list, which need not be the stored one yet.
    CDllPrinter device(printer, ComboText(m_pModel));
    // With an unusable library neither the driver's set-up runs nor the keys below are written.
    if (device.IsLibraryUsable())
    {
      device.DriverSet();
      // Written back so that they exist in the profile.
      const char* section = printer.c_str();
      // A stored value goes back unchanged and a missing one takes the default: a count of 6 stays
      // 6, none becomes 8. Reading after DriverSet keeps a value that was stored during it.
      WriteProfileInt(section, "ColorCount", static_cast<int>(GetProfileInt(section, "ColorCount", 8)));
      WriteProfileInt(section, "MediaWidth", static_cast<int>(GetProfileInt(section, "MediaWidth", 1600)));
      WriteProfileInt(section, "MediaLength", static_cast<int>(GetProfileInt(section, "MediaLength", 800000)));
    }
  }
  else
  {
    // The printers whose settings have a dialog of their own.
    static const std::pair<const char*, void (*)(QWidget*)> dialogs[] = {
      {"Group_File_Printer", &RunSettingsDialog<CFilePrinterSetDlg>},
      {"Epson_Stylus_Photo_750", &RunSettingsDialog<CEpsonPrinterSetDlg>},
      {"MiMaki_Tx_1600S", &RunSettingsDialog<CMimakiSetDlg>},
      {"MiMaki_Tx2_1600", &RunSettingsDialog<CMimakiTx2SetDlg>},
      {"Mutoh", &RunSettingsDialog<CMutohSetDlg>},
      {"Mutoh8000", &RunSettingsDialog<CMutoh8000SetDlg>},
    };
    // Names must match in full and in case; a printer that is not in the table opens nothing.
    for (const auto& [name, run] : dialogs)
      if (printer == name)
        run(this);
  }
  // A set-up may change the channel count: a colour file of another count
  // goes.
  const int channels = ReadColorFileChannels(m_strColorFile);
  // A negative result means that no file could be read, and the name then stays. With 4 channels
  // in the file and a ColorCount now 6, the file is dropped from the dialog.
  if (channels >= 0 && channels != static_cast<int>(GetProfileInt(printer.c_str(), "ColorCount", -1)))
  {
    m_strColorFile.clear();
    m_pColorFile->clear();
  }
}

// The chosen file decides the printer: its name is read from the file, and the dialog switches to
// it. Cancel, an unreadable file, data without ink and an unlisted printer each return before the
// first write.
void CPrinterSetDlg::OnDensity()
{
  CMyFileDialog dialog(TRUE, "clr", "*", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       FILEDIALOGFILTERS{{"Color Data(*.clr)", "*.clr"}, {"All Files(*.*)", "*.*"}}, this);
  dialog.setDirectory(QString::fromStdString(GetPrinterFolder()));
  if (dialog.DoModal() != IDOK)
    return;
  const std::string path = dialog.GetPathName();
  std::string printer;
  const int channels = ReadColorFileChannels(path, &printer);
  if (channels < 0)
  {
    AfxMessageBox("Open File Fail!");
    return;
  }
  // Data that give no ink would print blank pages: refused before anything
  // is written, so the printer keeps the file it had.
  if (JudgeColorFileInk(path, m_pNoColorManagement->isChecked() ? 1 : 0) == ColorFileInk::None)
  {
    AfxMessageBox(LoadStringWith(IDS_COLOR_FILE_GIVES_NO_INK, {path}), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const int entry = FindListEntry(ComboEntries(m_pName), printer);
  // The file belongs to a printer that is not in the list. The selection is taken away without
  // blocking signals, so OnPrinterChanged runs on that change.
  if (entry < 0)
  {
    m_pName->setCurrentIndex(-1);
    return;
  }
  // Count and path are written as a pair, because TakeColorFile accepts the file later only when
  // the two agree.
  WriteProfileInt(printer.c_str(), "ColorCount", channels);
  WriteProfileString(printer.c_str(), "ColorFileDir", path.c_str());
  m_strColorFile = path;
  {
    // Without the blocker the new index would run OnPrinterChanged, and TakeColorFile would reset
    // the colour management box from the profile, losing a tick not yet saved.
    const QSignalBlocker quiet(m_pName);
    m_pName->setCurrentIndex(entry);
  }
  m_pColorFile->setText(QString::fromStdString(path));
  // The blocked signal would have done this, so the port, model and caption rules are applied by
  // hand.
  ShowPrinterKind();
}

void CPrinterSetDlg::accept()
{
  PRINTERSETVALUES values;
  values.strPrinter = GetPrinterName();
  values.strPort = GetPortName();
  values.strAddress = m_pAddress->text().toStdString();
  values.nPortNumber = m_pNetPort->text().toInt();
  values.strColorFile = m_strColorFile;
  values.bNoColorManagement = m_pNoColorManagement->isChecked() ? TRUE : FALSE;
  // isVisible is false for a control whose dialog is not on screen, so the kind of printer is
  // asked as well. For other printers strModel keeps its initial value.
  if (m_pModel->isVisible() || IsDriverLibraryPrinter(values.strPrinter))
    values.strModel = ComboText(m_pModel);
  if (SavePrinterSet(values) != PrinterSetResult::Written)
    return; // a colour file refused: the dialog stays open
  // Reached only after a successful save; the base call is what closes the dialog with OK.
  QDialog::accept();
}

BOOL RunPrinterSetDlg(QWidget* parent)
{
  CPrinterSetDlg dialog(parent);
  return RunModalDialog(&dialog) == IDOK ? TRUE : FALSE;
}
