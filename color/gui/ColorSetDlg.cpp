/*
 * Fills three combo boxes from profile lists, preselects each from its stored setting, and writes
 * the three choices back when the dialog is accepted. One index from 0 to 2 ties the parts
 * together: kKeys, kIds, m_lists and m_pCombos run in parallel, so a number names a setting, its
 * control and its list. The list objects hold the remembered choice, and ShowList redraws a combo
 * box from them. A user's pick goes through OnChoose, which either records it or asks for a file.
 */
#include "color/gui/ColorSetDlg.h"

#include "color/gui/ColorFileChoice.h"
#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"ColorSet", "颜色设置", "顏色設定"};
const DIALOGTEXT kInput = {"Input", "输入", "輸入"};
const DIALOGTEXT kOutput = {"Output", "输出", "輸出"};
const DIALOGTEXT kNotRgb = {"Not a RGB profile!", "不是 RGB 特性文件!", "不是 RGB 特性檔!"};
const DIALOGTEXT kNotCmyk = {"Not a CMYK profile!", "不是 CMYK 特性文件!", "不是 CMYK 特性檔!"};
const DIALOGTEXT kOk = {"&OK", "确定(&O)", "確定(&O)"};
const DIALOGTEXT kCancel = {"&Cancel", "取消(&C)", "取消(&C)"};

// Index 0 is input RGB, 1 input CMYK and 2 output CMYK, the same order as kIds and m_lists.
// Reordering this table alone would store a profile under another list's key.
const char* const kKeys[3] = {INPUT_RGB_PROFILE_KEY, INPUT_CMYK_PROFILE_KEY, OUTPUT_CMYK_PROFILE_KEY};
const int kIds[3] = {CColorSetDlg::IDC_INPUT_RGB, CColorSetDlg::IDC_INPUT_CMYK, CColorSetDlg::IDC_OUTPUT_CMYK};

} // namespace

COLORFILECHOICE ProfileFileChoice()
{
  COLORFILECHOICE ask;
  ask.bOpen = true;
  ask.strDefExt = "icm";
  ask.strFilter = "ICM/ICC File(*.icm *.icc)";
  ask.strPattern = "*.icm *.icc";
  ask.strProposed = GetProgramFolder() + "/";
  return ask;
}

CColorSetDlg::CColorSetDlg(QWidget* parent, const std::string& programFolder) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  const std::string folder = programFolder.empty() ? GetProgramFolder() : programFolder;
  for (int i = 0; i < 3; ++i)
  {
    m_pCombos[i] = new QComboBox(this);
    SetDlgItemID(m_pCombos[i], kIds[i]);
    m_pCombos[i]->setMinimumWidth(260);
    // Fill comes before SelectStored, so that the stored text meets a filled list; ShowList then
    // copies the items and the selection to the combo box.
    m_lists[i].Fill(folder);
    m_lists[i].SelectStored(GetProfileString(ICC_PROFILE_SECTION, kKeys[i], "default"));
    ShowList(i);
    // activated: a choice made with the mouse or the keys, also of the item
    // already shown ("Open..." asks again).
    connect(m_pCombos[i], &QComboBox::activated, this, [this, i](int item) { OnChoose(i, item); });
  }
  auto* input = new QGroupBox(DialogText(kInput), this);
  auto* inputGrid = new QGridLayout(input);
  inputGrid->addWidget(new QLabel(QStringLiteral("RGB"), input), 0, 0);
  inputGrid->addWidget(m_pCombos[0], 0, 1);
  inputGrid->addWidget(new QLabel(QStringLiteral("CMYK"), input), 1, 0);
  inputGrid->addWidget(m_pCombos[1], 1, 1);
  auto* output = new QGroupBox(DialogText(kOutput), this);
  auto* outputGrid = new QGridLayout(output);
  outputGrid->addWidget(new QLabel(QStringLiteral("CMYK"), output), 0, 0);
  outputGrid->addWidget(m_pCombos[2], 0, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(DialogText(kOk), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
  buttons->addButton(DialogText(kCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(input);
  layout->addWidget(output);
  layout->addWidget(buttons);
}

void CColorSetDlg::ShowList(int list)
{
  QComboBox* combo = m_pCombos[list];
  // Clearing and refilling would otherwise send index-change signals for half-built contents. The
  // blocker holds until the method returns.
  const QSignalBlocker block(combo);
  combo->clear();
  for (const std::string& item : m_lists[list].Items())
    combo->addItem(QString::fromStdString(item));
  combo->setCurrentIndex(m_lists[list].GetRemembered());
}

void CColorSetDlg::OnChoose(int list, int item)
{
  CProfileChoiceList& choice = m_lists[list];
  if (item != choice.GetOpenItem())
  {
    choice.Choose(item);
    return;
  }
  const std::string path = ChooseColorFile(this, ProfileFileChoice());
  // An empty path skips ChooseFile. A negative result from it brings the message for the list's
  // colour kind: RGB for list 0, CMYK for 1 and 2.
  if (!path.empty() && choice.ChooseFile(path) < 0)
    AfxMessageBox(DialogText(list == 0 ? kNotRgb : kNotCmyk).toStdString(), MB_OK);
  // Needed in every outcome: the combo box still stands on the item that opened the file dialog,
  // and this moves it to the one the list remembers.
  ShowList(list);
}

void CColorSetDlg::accept()
{
  // The row comes from the combo box and ValueOf turns it into the text to store. Writing before
  // QDialog::accept means the settings are in place when the modal loop returns.
  for (int i = 0; i < 3; ++i)
    WriteProfileString(ICC_PROFILE_SECTION, kKeys[i], m_lists[i].ValueOf(m_pCombos[i]->currentIndex()).c_str());
  QDialog::accept();
}

int RunColorSetDlg(QWidget* parent)
{
  CColorSetDlg dialog(parent);
  return RunModalDialog(&dialog);
}
