/*
 * Lets the user set how much physical memory to keep free and which folder takes the swap file.
 * Free memory and system use are two views of one amount: whichever field is left is read, turned
 * into megabytes, clamped, and both fields are rewritten from the result. The free amount must be
 * set before OnInitDialog, which derives the percentage and fills the controls. OK writes the
 * settings to the profile, and the command then applies the new reserve to the running tile
 * memory.
 */
#include "shell/MemoryCacheSetupDlg.h"

#include "imaging/TileMemory.h"
#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/ModalDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kSection = "SystemSetUp";
constexpr std::int64_t kMegabyte = 1048576;

const DIALOGTEXT kTitle = {"Memory and cache", "内存和缓存", "記憶體和快取"};
const DIALOGTEXT kSwapDisk = {"Swap disk:", "交换磁盘:", "交換磁碟:"};
const DIALOGTEXT kNextStart = {"Valid On Next Execution", "下次运行时生效", "下次執行時生效"};
const DIALOGTEXT kMemory = {"Memory", "内存", "記憶體"};
const DIALOGTEXT kPhysical = {"Physical memory (MB):", "物理内存 (MB):", "實體記憶體 (MB):"};
const DIALOGTEXT kFree = {"Free memory (MB):", "保留内存 (MB):", "保留記憶體 (MB):"};
const DIALOGTEXT kSystemUse = {"System use (%):", "系统使用 (%):", "系統使用 (%):"};
const DIALOGTEXT kGrayLevels = {"Grayscale levels:", "灰度级数:", "灰階級數:"};

// A folder as the profile keeps it: with a trailing separator.
QString WithSeparator(QString folder)
{
  // An empty folder stays empty, since a separator alone would name the root directory.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  return folder;
}

} // namespace

// With 1000 MB of memory, 10 becomes 20 and 800 becomes 500. With 30 MB the floor gives 20, but
// the ceiling brings it down to 15.
int ClampFreeMemory(int freeMB, int physicalMB)
{
  // The floor first, then the ceiling: on a machine of less than 40 MB half
  // of its memory is all the tile memory leaves.
  return std::min(std::max(freeMB, 20), physicalMB / 2);
}

// The free share is rounded down, so the use is rounded up: 333 MB free of 1000 is 33 percent free
// and 67 in use. The product is formed in 64 bits because freeMB * 100 can overflow an int.
int SystemUseOf(int freeMB, int physicalMB)
{
  return physicalMB > 0 ? 100 - static_cast<int>(static_cast<std::int64_t>(freeMB) * 100 / physicalMB) : 0;
}

CMemoryCacheSetupDlg::CMemoryCacheSetupDlg(QWidget* parent, std::int64_t physicalBytes) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  if (physicalBytes <= 0)
    physicalBytes = GetTotalPhysicalMemory();
  // The division drops the fraction and one is added, so 1023.5 MB counts as 1024. Even zero bytes
  // give 1, and the cap keeps the value within an int.
  m_nPhysical = static_cast<int>(std::min<std::int64_t>(physicalBytes / kMegabyte + 1, 0x7FFFFFFF));
  m_strSwapDisk = QString::fromStdString(GetProfileString(kSection, "TmpDisk", GetTempFolder().c_str()));
  m_nGrayLevels = static_cast<int>(GetProfileInt(kSection, "GrayscaleLevels", 256));
  // The field is hidden, so a value outside its range could never be
  // corrected by the user: the default takes its place.
  if (m_nGrayLevels < 128 || m_nGrayLevels > 256)
    m_nGrayLevels = 256;

  m_pSwapDisk = new QComboBox(this);
  m_pSwapDisk->setObjectName(QString::number(IDC_SWAP_DISK));
  m_pSwapDisk->setEditable(true);
  m_pSwapDisk->setMinimumContentsLength(28);
  m_pPhysical = new QLineEdit(this);
  m_pPhysical->setObjectName(QString::number(IDC_PHYSICAL));
  m_pPhysical->setReadOnly(true);
  m_pFreeMem = new QLineEdit(this);
  m_pFreeMem->setObjectName(QString::number(IDC_FREE_MEMORY));
  m_pFreeMem->setValidator(new QIntValidator(0, 0x7FFFFFFF, m_pFreeMem));
  m_pSystemUse = new QLineEdit(this);
  m_pSystemUse->setObjectName(QString::number(IDC_SYSTEM_USE));
  m_pSystemUse->setValidator(new QIntValidator(0, 100, m_pSystemUse));
  // Qt sends editingFinished on Enter or loss of focus, and with a validator only when the text is
  // acceptable, so half-typed numbers do not trigger a recalculation.
  connect(m_pFreeMem, &QLineEdit::editingFinished, this, [this] { OnFreeMemoryLeft(); });
  connect(m_pSystemUse, &QLineEdit::editingFinished, this, [this] { OnSystemUseLeft(); });

  auto* swap = new QGroupBox(DialogText(kSwapDisk), this);
  auto* swapLayout = new QVBoxLayout(swap);
  swapLayout->addWidget(m_pSwapDisk);
  swapLayout->addWidget(new QLabel(DialogText(kNextStart), swap));
  auto* memory = new QGroupBox(DialogText(kMemory), this);
  auto* form = new QFormLayout(memory);
  form->addRow(DialogText(kPhysical), m_pPhysical);
  form->addRow(DialogText(kFree), m_pFreeMem);
  form->addRow(DialogText(kSystemUse), m_pSystemUse);
  // The grey levels are kept in the profile but not offered.
  auto* gray = new QLineEdit(QString::number(m_nGrayLevels), this);
  gray->setObjectName(QString::number(IDC_GRAY_LEVELS));
  auto* grayLabel = new QLabel(DialogText(kGrayLevels), this);
  gray->hide();
  grayLabel->hide();

  QVBoxLayout* buttons = MakeOkCancelColumn(this, IDOK_SETUP);
  auto* left = new QVBoxLayout;
  left->addWidget(swap);
  left->addWidget(memory);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);
}

CMemoryCacheSetupDlg::~CMemoryCacheSetupDlg()
{
  // The child edits are destroyed later, by the QWidget base, when this class's members are
  // already gone; a late signal must not reach the handlers then.
  DisconnectControls(this);
}

void CMemoryCacheSetupDlg::OnInitDialog()
{
  m_nSystemUse = SystemUseOf(m_nFreeMem, m_nPhysical);
  // The places a swap file may go: the one in use, the system's temporary
  // folder and the user's cache folder.
  m_pSwapDisk->clear();
  // The folder in use comes first, and findText drops repeats, as when the swap folder is already
  // the temporary one.
  for (const QString& folder : {WithSeparator(m_strSwapDisk), QString::fromStdString(GetTempFolder()),
                                QString::fromStdString(GetUserCacheFolder())})
    if (!folder.isEmpty() && m_pSwapDisk->findText(folder) < 0)
      m_pSwapDisk->addItem(folder);
  // findText gives -1 when no folder is set; the first entry is selected then.
  m_pSwapDisk->setCurrentIndex(std::max(0, m_pSwapDisk->findText(WithSeparator(m_strSwapDisk))));
  m_pPhysical->setText(QString::number(m_nPhysical));
  ShowMemory();
}

// Text that is not a number, an empty field included, leaves the previous value in place.
void CMemoryCacheSetupDlg::ReadControls()
{
  m_strSwapDisk = m_pSwapDisk->currentText().trimmed();
  bool ok = false;
  if (const int value = m_pFreeMem->text().toInt(&ok); ok)
    m_nFreeMem = value;
  if (const int value = m_pSystemUse->text().toInt(&ok); ok)
    m_nSystemUse = value;
}

void CMemoryCacheSetupDlg::ShowMemory()
{
  m_pFreeMem->setText(QString::number(m_nFreeMem));
  m_pSystemUse->setText(QString::number(m_nSystemUse));
}

void CMemoryCacheSetupDlg::OnFreeMemoryLeft()
{
  ReadControls();
  m_nFreeMem = ClampFreeMemory(m_nFreeMem, m_nPhysical);
  m_nSystemUse = SystemUseOf(m_nFreeMem, m_nPhysical);
  ShowMemory();
}

// With 1000 MB, a typed 70 gives 300 MB free and stays 70. A typed 100 gives 0 MB, which is
// clamped to 20, so the field changes to 98.
void CMemoryCacheSetupDlg::OnSystemUseLeft()
{
  ReadControls();
  m_nFreeMem = static_cast<int>((100 - static_cast<std::int64_t>(m_nSystemUse)) * m_nPhysical / 100);
  m_nFreeMem = ClampFreeMemory(m_nFreeMem, m_nPhysical);
  m_nSystemUse = SystemUseOf(m_nFreeMem, m_nPhysical);
  ShowMemory();
}

void CMemoryCacheSetupDlg::accept()
{
  // OK taken while an edit still has the focus: its value is checked too.
  OnFreeMemoryLeft();
  WriteProfileString(kSection, "TmpDisk", m_strSwapDisk.toStdString().c_str());
  WriteProfileString(kSection, "FreeMem", std::to_string(m_nFreeMem).c_str());
  WriteProfileString(kSection, "GrayscaleLevels", std::to_string(m_nGrayLevels).c_str());
  QDialog::accept();
}

int RunMemoryCacheCommand(QWidget* parent)
{
  CMemoryCacheSetupDlg dlg(parent, g_tileMemory.m_nTotalPhys);
  dlg.m_nFreeMem = static_cast<int>(g_tileMemory.m_nReserve / kMegabyte);
  dlg.OnInitDialog();
  const int result = RunModalDialog(&dlg);
  // Cancel keeps the reserve in force, as it keeps the profile.
  if (result == IDOK)
    g_tileMemory.SetReserve(CTileMemory::ComputeReserve(dlg.m_nFreeMem, g_tileMemory.m_nTotalPhys));
  return result;
}
