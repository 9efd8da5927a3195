/*
 * Lets the user set a percentage for each of four ink channels and name a curve file, both kept in
 * the profile under a printer's section. RunChannelAdjustDlg sets the section, loads the values
 * with OnInitDialog and shows the dialog; accept saves through OnOK before closing. m_nAdjust is
 * the state between sliders, labels and profile: slider movements write it, and ShowValues prints
 * it. Nothing is stored in the profile by this dialog until OK.
 */
#include "color/gui/ChannelAdjustDlg.h"

#include "color/ChannelCurves.h"
#include "color/gui/ColorFileChoice.h"
#include "color/gui/DensityAdjustDlg.h"
#include "platform/core/Profile.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"channel adjust", "通道调整", "通道調整"};
const DIALOGTEXT kLock = {"channel lock", "通道锁定", "通道鎖定"};
const DIALOGTEXT kCurve = {"adjust curve:", "调整曲线:", "調整曲線:"};
const DIALOGTEXT kCurveAdjust = {"Curve Adjust", "曲线调整", "曲線調整"};
const DIALOGTEXT kSelectCurve = {"Select Curve", "选择曲线", "選擇曲線"};
const DIALOGTEXT kNames[4] = {{"C", "C", "C"}, {"M", "M", "M"}, {"Y", "Y", "Y"}, {"K", "K", "K"}};
// The index is the channel in all of these tables and in m_slider, m_label and m_nAdjust, so their
// order must stay the same. Changing a key loses the values already saved under it.
const char* const kKeys[4] = {"CAdjust", "MAdjust", "YAdjust", "KAdjust"};
// The ids are not consecutive, so they are looked up by channel and not computed.
constexpr int kSliderIds[4] = {1567, 1139, 1140, 1141};
constexpr int kLabelIds[4] = {1569, 1570, 1571, 1572};

} // namespace

CChannelAdjustDlg::CChannelAdjustDlg(QWidget* parent) : QDialog(parent)
{
  m_strCaption = DialogText(kTitle);
  setWindowTitle(m_strCaption);
  auto* grid = new QGridLayout;
  for (int c = 0; c < 4; ++c)
  {
    m_slider[c] = new CNotifySliderCtrl(this);
    m_slider[c]->setObjectName(QString::number(kSliderIds[c]));
    m_slider[c]->setRange(0, 100);
    m_slider[c]->setTickInterval(5);
    m_slider[c]->setTickPosition(QSlider::TicksBelow);
    m_slider[c]->setPageStep(10);
    m_slider[c]->setMinimumWidth(220);
    // A placeholder only; ShowValues replaces it during OnInitDialog.
    m_label[c] = new QLabel(QStringLiteral("50"), this);
    m_label[c]->setObjectName(QString::number(kLabelIds[c]));
    m_label[c]->setMinimumWidth(40);
    grid->addWidget(new QLabel(DialogText(kNames[c]), this), c, 0);
    grid->addWidget(m_slider[c], c, 1);
    grid->addWidget(m_label[c], c, 2);
    // c is captured by value, so each slider reports its own channel after the loop has ended.
    connect(m_slider[c], &QSlider::valueChanged, this, [this, c] { OnSliderMoved(c); });
  }
  m_pLock = new QCheckBox(DialogText(kLock), this);
  m_pLock->setObjectName(QString::number(IDC_LOCK));
  m_pCurveFile = new QLineEdit(this);
  m_pCurveFile->setObjectName(QString::number(IDC_CURVE_FILE));
  auto* curveAdjust = new QPushButton(DialogText(kCurveAdjust), this);
  curveAdjust->setObjectName(QString::number(IDC_CURVE_ADJUST));
  curveAdjust->setAutoDefault(false);
  auto* selectCurve = new QPushButton(DialogText(kSelectCurve), this);
  selectCurve->setObjectName(QString::number(IDC_SELECT_CURVE));
  selectCurve->setAutoDefault(false);
  auto* curveRow = new QGridLayout;
  curveRow->addWidget(new QLabel(DialogText(kCurve), this), 0, 0);
  curveRow->addWidget(m_pCurveFile, 0, 1, 1, 2);
  curveRow->addWidget(curveAdjust, 1, 1);
  curveRow->addWidget(selectCurve, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  // The object name tells the two buttons apart, so the loop does not depend on the order in which
  // the box returns them.
  for (QAbstractButton* b : buttons->buttons())
    b->setText(DialogText(b->objectName() == QLatin1String("1") ? kDialogOk : kDialogCancel));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(m_pLock);
  layout->addLayout(curveRow);
  layout->addWidget(buttons);
  connect(curveAdjust, &QPushButton::clicked, this, [this] { OnCurveAdjust(); });
  connect(selectCurve, &QPushButton::clicked, this, [this] { OnSelectCurve(); });
  // accept is virtual, so this reaches the override below, which saves first.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CChannelAdjustDlg::~CChannelAdjustDlg() = default;

void CChannelAdjustDlg::SetPrinterSection(const std::string& section)
{
  // Must run before OnInitDialog, which takes an empty section as a request to use the printer's
  // own name.
  m_strSection = section;
  m_pCurveFile->setText(QString::fromStdString(GetProfileString(section.c_str(), "ChannelCurveFile", "")));
}

bool CChannelAdjustDlg::OnInitDialog()
{
  if (m_strSection.empty())
  {
    // Without a printer device there is no section to load from or save to, so the dialog is not
    // shown.
    m_pDevice = CreatePrinterInks();
    if (!m_pDevice)
      return false;
    m_strSection = m_pDevice->m_strPrinterName;
  }
  setWindowTitle(QString::fromStdString(m_strSection) + m_strCaption);
  for (int c = 0; c < 4; ++c)
  {
    // A channel never saved starts at 100.
    m_nAdjust[c] = static_cast<int>(GetProfileInt(m_strSection.c_str(), kKeys[c], 100));
    // Keeps setValue from calling OnSliderMoved while the channels are still being loaded; the
    // labels are written once after the loop.
    QSignalBlocker block(m_slider[c]);
    m_slider[c]->setValue(m_nAdjust[c]);
  }
  ShowValues();
  return true;
}

void CChannelAdjustDlg::ShowValues()
{
  for (int c = 0; c < 4; ++c)
    m_label[c]->setText(QStringLiteral("%1%").arg(m_nAdjust[c]));
}

void CChannelAdjustDlg::OnSliderMoved(int channel)
{
  m_nAdjust[channel] = m_slider[channel]->value();
  // Locked channels take the same value and do not keep their distances: with C at 80 and M at 60,
  // moving C to 70 sets all four to 70.
  if (m_pLock->isChecked())
    for (int c = 0; c < 4; ++c)
    {
      m_nAdjust[c] = m_nAdjust[channel];
      // Without the block each setValue would enter this method again for another channel.
      QSignalBlocker block(m_slider[c]);
      m_slider[c]->setValue(m_nAdjust[c]);
    }
  ShowValues();
}

void CChannelAdjustDlg::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonUp();
  QDialog::mouseReleaseEvent(e);
}

void CChannelAdjustDlg::OnLButtonUp()
{
  // Reads all four sliders back, so m_nAdjust matches what is on screen whatever changed it last.
  for (int c = 0; c < 4; ++c)
    m_nAdjust[c] = m_slider[c]->value();
  ShowValues();
}

void CChannelAdjustDlg::OnSelectCurve()
{
  COLORFILECHOICE choice;
  choice.bOpen = true;
  // The proposal is the section's default curve file, not the name now in the edit.
  choice.strProposed = CChannelCurves::DefaultCurveFile(m_strSection);
  choice.strFilter = "cha File(*.cha)";
  choice.strPattern = "*.cha";
  choice.dwFlags = OFN_HIDEREADONLY;
  const std::string path = ChooseColorFile(this, choice);
  // Only the edit changes here; the profile follows in OnOK, so Cancel drops the choice.
  if (!path.empty())
    m_pCurveFile->setText(QString::fromStdString(path));
}

void CChannelAdjustDlg::OnCurveAdjust()
{
  CDensityAdjustDlg dialog(this);
  // Passes the name now in the edit, even one not yet saved. How that dialog ends is ignored, and
  // the edit keeps its name.
  dialog.SetCurveFile(m_pCurveFile->text().toStdString(), m_strSection);
  dialog.OnInitDialog();
  RunModalDialog(&dialog);
}

void CChannelAdjustDlg::OnOK()
{
  // Takes the slider positions first, so the saved numbers are the ones shown. The curve file name
  // is saved as typed, also when empty.
  OnLButtonUp();
  for (int c = 0; c < 4; ++c)
    WriteProfileInt(m_strSection.c_str(), kKeys[c], m_nAdjust[c]);
  WriteProfileString(m_strSection.c_str(), "ChannelCurveFile", m_pCurveFile->text().toStdString().c_str());
}

void CChannelAdjustDlg::accept()
{
  // Saving comes before QDialog::accept, which ends the modal loop and returns control to the
  // caller.
  OnOK();
  QDialog::accept();
}

int RunChannelAdjustDlg(QWidget* parent, const std::string& section)
{
  CChannelAdjustDlg dialog(parent);
  dialog.SetPrinterSection(section);
  // The caller cannot tell a missing printer device from a press of Cancel; in both cases nothing
  // was saved.
  if (!dialog.OnInitDialog())
    return IDCANCEL;
  return RunModalDialog(&dialog);
}
