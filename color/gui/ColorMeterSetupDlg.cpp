/*
 * Lets the user pick a meter type and port, try them and save them. m_strType holds the type the
 * buttons are set for, and m_pMeter exists only while a trial connection is open. OnTypeChanged
 * and OnConnect keep the two and the buttons in step, with DropMeter as the common way back to the
 * disconnected state. Both OK and Cancel release the meter; only OK writes the profile.
 */
#include "color/gui/ColorMeterSetupDlg.h"

#include "color/ColorMeterFactory.h"
#include "platform/core/Profile.h"
#include "platform/gui/ModalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Color Meter Setup", "测色仪设置", "測色儀設定"};
const DIALOGTEXT kPort = {"Port:", "端口:", "連接埠:"};
const DIALOGTEXT kConnect = {"Connect", "连接", "連接"};
const DIALOGTEXT kDisconnect = {"Disconnect", "断开", "斷開"};
const DIALOGTEXT kWhite = {"White Calibration", "白校准", "白校準"};
const DIALOGTEXT kZero = {"Zero Calibration", "零校准", "零校準"};

const char* const kTypes[] = {METER_TYPE_MANUAL, METER_TYPE_MINOLTA, METER_TYPE_EYEONE};
const char* const kPorts[] = {"Com1", "Com2", "Com3", "USB"};

QComboBox* MakeList(QWidget* parent, int id)
{
  auto* combo = new QComboBox(parent);
  // The control's number serves as its object name, so the port list is found as "1487".
  combo->setObjectName(QString::number(id));
  return combo;
}

QPushButton* MakeButton(QWidget* parent, int id, const DIALOGTEXT& text)
{
  auto* button = new QPushButton(DialogText(text), parent);
  button->setObjectName(QString::number(id));
  // Enter does not press these buttons, so it cannot start a connection or a calibration.
  button->setAutoDefault(false);
  return button;
}

} // namespace

void SelectComboPrefix(QComboBox* combo, const QString& text)
{
  const int count = combo->count();
  int found = 0;
  if (!text.isEmpty())
  {
    for (int step = 1; step <= count; ++step)
    {
      // With four entries the order is 1, 2, 3, 0: "Com" finds "Com2", while "Com1" is found last,
      // at index 0.
      const int index = step % count;
      if (combo->itemText(index).startsWith(text, Qt::CaseInsensitive))
      {
        found = index;
        break;
      }
    }
  }
  combo->setCurrentIndex(count > 0 ? found : -1);
}

CColorMeterSetupDlg::CColorMeterSetupDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pType = MakeList(this, IDC_METER_TYPE);
  for (const char* type : kTypes)
    m_pType->addItem(QString::fromLatin1(type));
  m_pPort = MakeList(this, IDC_METER_PORT);
  for (const char* port : kPorts)
    m_pPort->addItem(QString::fromLatin1(port));
  m_pConnect = MakeButton(this, IDC_CONNECT, kConnect);
  m_pWhite = MakeButton(this, IDC_WHITE_CALIBRATION, kWhite);
  m_pZero = MakeButton(this, IDC_ZERO_CALIBRATION, kZero);

  auto* grid = new QGridLayout;
  grid->addWidget(m_pType, 0, 0, 1, 2);
  grid->addWidget(new QLabel(DialogText(kPort), this), 1, 0);
  grid->addWidget(m_pPort, 1, 1);
  grid->addWidget(m_pConnect, 0, 2);
  grid->addWidget(m_pWhite, 1, 2);
  grid->addWidget(m_pZero, 2, 2);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(DialogText(kDialogOk), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  buttons->addButton(DialogText(kDialogCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);

  // The type list acts when it closes up, as a choice made with the keys
  // does: activated covers both.
  connect(m_pType, &QComboBox::activated, this, [this] { OnTypeChanged(); });
  connect(m_pConnect, &QPushButton::clicked, this, [this] { OnConnect(); });
  connect(m_pWhite, &QPushButton::clicked, this, [this] { OnWhiteCalibration(); });
  connect(m_pZero, &QPushButton::clicked, this, [this] { OnZeroCalibration(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Comes last because it selects in the lists and sets the buttons made above.
  OnInitDialog();
}

CColorMeterSetupDlg::~CColorMeterSetupDlg() = default;

void CColorMeterSetupDlg::OnInitDialog()
{
  m_pMeter.reset();
  const std::string type = GetProfileString(METER_SECTION, METER_NAME_KEY, "");
  SelectComboPrefix(m_pType, QString::fromStdString(type));
  // The port is kept in a section named after the type, so each type remembers its own. With no
  // type saved, the first entry, the manual one, is selected.
  SelectComboPrefix(m_pPort, QString::fromStdString(GetProfileString(type.c_str(), METER_PORT_KEY, "")));
  // Cleared so that OnTypeChanged does not take the type for unchanged and return early. It is
  // called by hand because selecting from code does not emit activated.
  m_strType.clear();
  OnTypeChanged();
}

void CColorMeterSetupDlg::DropMeter()
{
  m_pMeter.reset(); // the meter disconnects as it goes
  m_pZero->setEnabled(false);
  m_pWhite->setEnabled(false);
  m_pConnect->setText(DialogText(kConnect));
}

void CColorMeterSetupDlg::OnTypeChanged()
{
  const QString type = m_pType->currentText();
  // activated also comes when the same type is picked again; a connected meter then stays
  // connected.
  if (type == m_strType)
    return;
  m_strType = type;
  DropMeter();
  // The manual type has no port and nothing to connect to.
  const bool instrument = type != QLatin1String(METER_TYPE_MANUAL);
  m_pConnect->setEnabled(instrument);
  m_pPort->setEnabled(instrument);
}

void CColorMeterSetupDlg::OnConnect()
{
  // The same button connects and disconnects; a meter that exists means it now reads "Disconnect".
  if (m_pMeter)
  {
    DropMeter();
    return;
  }
  m_pMeter = CreateColorMeter(m_strType.toStdString(), m_pPort->currentText().toStdString());
  // The buttons still show the disconnected state, so nothing has to be undone.
  if (!m_pMeter)
    return; // the meter has said why
  // Zero calibration is offered for the Minolta type only, white calibration for every connected
  // meter.
  m_pZero->setEnabled(m_strType == QLatin1String(METER_TYPE_MINOLTA));
  m_pWhite->setEnabled(true);
  m_pConnect->setText(DialogText(kDisconnect));
}

void CColorMeterSetupDlg::OnWhiteCalibration()
{
  if (m_pMeter)
    m_pMeter->WhiteCalibrate();
}

void CColorMeterSetupDlg::OnZeroCalibration()
{
  if (m_pMeter)
    m_pMeter->ZeroCalibrate();
}

void CColorMeterSetupDlg::OnOK()
{
  // The trial connection ends before the choice is saved.
  m_pMeter.reset();
  const std::string type = m_strType.toStdString();
  WriteProfileString(METER_SECTION, METER_NAME_KEY, type.c_str());
  // For the manual type no port is written, and the ports saved for the other types stay as they
  // were.
  if (m_strType != QLatin1String(METER_TYPE_MANUAL))
    WriteProfileString(type.c_str(), METER_PORT_KEY, m_pPort->currentText().toStdString().c_str());
}

void CColorMeterSetupDlg::accept()
{
  OnOK();
  QDialog::accept();
}

void CColorMeterSetupDlg::reject()
{
  // Released here rather than in the destructor, so that a cancelled dialog that still exists does
  // not hold the instrument.
  m_pMeter.reset();
  QDialog::reject();
}

int RunColorMeterSetupDlg(QWidget* parent)
{
  CColorMeterSetupDlg dialog(parent);
  return RunModalDialog(&dialog);
}
