/*
 * Builds the two scanner dialogs and presents them to the SANE manager through CSaneDialogs.
 * SelectSource runs a modal list and returns a row number; EnableSource shows a non-modal dialog
 * whose controls are generated from the device's options. A changed control writes to the options
 * object, then queues a Refresh that rebuilds the whole grid from what the device now reports.
 * Scan, Close and Escape only post a CTwainSourceEvent, which SourceMessage later turns back into
 * its message number. DisableSource is what finally takes the dialog down.
 */
#include "shell/ScannerDialogs.h"

#include "platform/gui/Frame.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

const DIALOGTEXT kSelectTitle = {"Select Source", "选择来源", "選擇來源"};
const DIALOGTEXT kSources = {"Sources:", "来源:", "來源:"};
const DIALOGTEXT kVendor = {"Vendor", "厂商", "廠商"};
const DIALOGTEXT kModel = {"Model", "型号", "型號"};
const DIALOGTEXT kDevice = {"Device", "设备", "裝置"};
const DIALOGTEXT kSelect = {"Select", "选择", "選擇"};
const DIALOGTEXT kScannerTitle = {"Scanner - %1", "扫描仪 - %1", "掃描器 - %1"};
const DIALOGTEXT kScan = {"Scan", "扫描", "掃描"};
const DIALOGTEXT kClose = {"Close", "关闭", "關閉"};
const DIALOGTEXT kArea = {"Scan area", "扫描区域", "掃描區域"};

struct OPTIONLABEL
{
  // Compared exactly, upper and lower case included, with the device's own spelling.
  const char* name;
  DIALOGTEXT text;
};
const OPTIONLABEL kOptionLabels[] = {
  {"mode", {"Mode:", "模式:", "模式:"}},
  {"depth", {"Bit depth:", "位深度:", "位元深度:"}},
  {"resolution", {"Resolution:", "分辨率:", "解析度:"}},
  {"tl-x", {"Left:", "左:", "左:"}},
  {"tl-y", {"Top:", "上:", "上:"}},
  {"br-x", {"Right:", "右:", "右:"}},
  {"br-y", {"Bottom:", "下:", "下:"}},
};

// The modes most devices name, in the program's language; others as the device says.
const OPTIONLABEL kModeNames[] = {
  {"Lineart", {"Line art", "线条图", "線條圖"}},
  {"Gray", {"Gray", "灰度", "灰階"}},
  {"Color", {"Color", "彩色", "彩色"}},
  {"Halftone", {"Halftone", "半色调", "半色調"}},
};

// Looks the name up from the first row on. For the option table "tl-x" gives "Left:" in English,
// while a name not listed gives the fallback, which callers fill with the device's own words.
QString Translated(const OPTIONLABEL* table, size_t count, const std::string& name, const QString& fallback)
{
  for (size_t i = 0; i < count; ++i)
    if (name == table[i].name)
      return DialogText(table[i].text);
  return fallback;
}

QString UnitSuffix(int unit)
{
  // The codes follow the order of SANE_Unit. A code without a case here, such as 0 for no unit,
  // shows the bare number.
  switch (unit)
  {
  case 1: return QStringLiteral(" px");
  case 2: return QStringLiteral(" bit");
  case 3: return QStringLiteral(" mm");
  case 4: return QStringLiteral(" dpi");
  case 5: return QStringLiteral(" %");
  default: return QString();
  }
}

} // namespace

QEvent::Type CTwainSourceEvent::EventType()
{
  // The number is registered once and kept, since the event's constructor and SourceMessage must
  // see the same type. Registering at each call would make the comparison fail.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// --- Select Source --------------------------------------------------------------------------

CSelectSourceDlg::CSelectSourceDlg(const std::vector<SANEDEVICEINFO>& devices, int current, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(DialogText(kSelectTitle));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(DialogText(kSources), this));
  m_pList = new QTreeWidget(this);
  m_pList->setRootIsDecorated(false);
  m_pList->setHeaderLabels({DialogText(kVendor), DialogText(kModel), DialogText(kDevice)});
  // Rows are added in the order of devices, and GetSelection returns the row number as the index
  // into that list. Sorting the rows would break this link.
  for (const SANEDEVICEINFO& d : devices)
    m_pList->addTopLevelItem(new QTreeWidgetItem(
      {QString::fromStdString(d.strVendor), QString::fromStdString(d.strModel), QString::fromStdString(d.strName)}));
  for (int c = 0; c < 3; ++c)
    m_pList->resizeColumnToContents(c);
  m_pList->setMinimumWidth(420);
  layout->addWidget(m_pList);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_pOk = buttons->button(QDialogButtonBox::Ok);
  m_pOk->setText(DialogText(kSelect));
  buttons->button(QDialogButtonBox::Cancel)->setText(DialogText(kDialogCancel));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(m_pList, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { m_pOk->setEnabled(item != nullptr); });
  // An index outside the list, such as -1, selects nothing here.
  if (current >= 0 && current < m_pList->topLevelItemCount())
    m_pList->setCurrentItem(m_pList->topLevelItem(current));
  // The signal above fires only when the current row changes, so the button's first state is set
  // by hand. With no devices it stays disabled.
  m_pOk->setEnabled(m_pList->currentItem() != nullptr);
}

int CSelectSourceDlg::GetSelection() const
{
  QTreeWidgetItem* item = m_pList->currentItem();
  return item ? m_pList->indexOfTopLevelItem(item) : -1;
}

// --- the source dialog ----------------------------------------------------------------------

CScanSourceDlg::CScanSourceDlg(CSaneSourceOptions& options, QObject* target, QWidget* parent)
    : QDialog(parent), m_options(options), m_pTarget(target)
{
  setWindowTitle(DialogText(kScannerTitle).arg(QString::fromStdString(options.GetDeviceName())));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  m_pGrid = new QGridLayout();
  layout->addLayout(m_pGrid);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  m_pScan = new QPushButton(DialogText(kScan), this);
  m_pScan->setDefault(true);
  m_pClose = new QPushButton(DialogText(kClose), this);
  buttons->addWidget(m_pScan);
  buttons->addWidget(m_pClose);
  layout->addLayout(buttons);
  // The buttons post a message instead of acting, so the session does its work after the click
  // handler has returned.
  connect(m_pScan, &QPushButton::clicked, this, [this] { Post(MSG_XFERREADY); });
  connect(m_pClose, &QPushButton::clicked, this, [this] { Post(MSG_CLOSEDSREQ); });
  Refresh();
}

void CScanSourceDlg::Refresh()
{
  // While this flag is up the change handlers return at once, so a rebuild cannot write values
  // back to the device.
  m_bRefreshing = true;
  // takeAt hands over the layout item but not the widget inside it, so both are deleted. Taking
  // index 0 until null comes back empties the grid.
  while (QLayoutItem* item = m_pGrid->takeAt(0))
  {
    delete item->widget();
    delete item;
  }
  int row = 0;
  bool areaTitle = false;
  for (const SANEOPTIONINFO& o : m_options.GetOptions())
  {
    // Matches four-letter names with a dash in third place, such as "tl-x" and "br-y". The heading
    // goes above the first of them and takes a grid row of its own.
    const bool area = o.strName.size() == 4 && o.strName[2] == '-';
    if (area && !areaTitle)
    {
      auto* title = new QLabel(DialogText(kArea), this);
      QFont bold = title->font();
      bold.setBold(true);
      title->setFont(bold);
      m_pGrid->addWidget(title, row++, 0, 1, 2);
      areaTitle = true;
    }
    // The label does not advance row; the control placed beside it at the end of the loop does.
    m_pGrid->addWidget(new QLabel(Translated(kOptionLabels, std::size(kOptionLabels), o.strName,
                                             QString::fromStdString(o.strTitle)),
                                  this),
                       row, 0);
    QWidget* control = nullptr;
    const std::string name = o.strName;
    // Text options and numbers with a fixed list become a combo box, other numbers a spin box.
    // Choice and Number each find just one of these kinds.
    if (o.kind == SANEOPTIONINFO::Text || !o.numbers.empty())
    {
      auto* combo = new QComboBox(this);
      if (o.kind == SANEOPTIONINFO::Text)
      {
        // Each entry shows the translated mode but carries the device's spelling as data. A user
        // may see another word for "Gray", yet SetText receives "Gray".
        for (const std::string& c : o.choices)
          combo->addItem(Translated(kModeNames, std::size(kModeNames), c, QString::fromStdString(c)),
                         QString::fromStdString(c));
        // findData gives -1 for a value that is not among the choices, which leaves the combo
        // without a selection.
        combo->setCurrentIndex(combo->findData(QString::fromStdString(o.strValue)));
      }
      else
      {
        for (double v : o.numbers)
          combo->addItem(QString::number(v) + UnitSuffix(o.nUnit), v);
        for (int i = 0; i < combo->count(); ++i)
          if (combo->itemData(i).toDouble() == o.dValue)
            combo->setCurrentIndex(i);
      }
      const bool text = o.kind == SANEOPTIONINFO::Text;
      // Connected after the entries and the value are set, so filling the combo does not count as
      // a change. The name is captured by copy, because the handler runs long after this loop.
      connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, name, text](int index) {
        if (m_bRefreshing || index < 0)
          return;
        if (text)
          m_options.SetText(name, combo->itemData(index).toString().toStdString());
        else
          m_options.SetNumber(name, combo->itemData(index).toDouble());
        // Deferred: the combo that changed is among the controls Refresh replaces.
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
      });
      // Choice and Number look controls up by this object name.
      combo->setObjectName(QString::fromStdString(name));
      control = combo;
    }
    else
    {
      auto* spin = new QDoubleSpinBox(this);
      spin->setDecimals(o.bFixed ? 1 : 0);
      // The range is set before the value, since a spin box clamps what it is given and its
      // default range ends at 99.99. An option without a range gets limits wide enough not to
      // interfere.
      spin->setRange(o.bRange ? o.dMin : -1e9, o.bRange ? o.dMax : 1e9);
      if (o.bRange && o.dQuant > 0)
        spin->setSingleStep(o.dQuant);
      spin->setSuffix(UnitSuffix(o.nUnit));
      spin->setValue(o.dValue);
      // Typing 300 then reports one change when the entry is finished, not 3, 30 and 300, each of
      // which would reach the device and rebuild the grid.
      spin->setKeyboardTracking(false);
      connect(spin, &QDoubleSpinBox::valueChanged, this, [this, name](double v) {
        if (m_bRefreshing)
          return;
        m_options.SetNumber(name, v);
        // The spin box is replaced by Refresh as well, so this waits until its signal has
        // returned.
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
      });
      spin->setObjectName(QString::fromStdString(name));
      control = spin;
    }
    control->setEnabled(o.bSettable);
    m_pGrid->addWidget(control, row++, 1);
  }
  m_bRefreshing = false;
}

QComboBox* CScanSourceDlg::Choice(const char* name) const
{
  return findChild<QComboBox*>(QString::fromUtf8(name));
}

QDoubleSpinBox* CScanSourceDlg::Number(const char* name) const
{
  return findChild<QDoubleSpinBox*>(QString::fromUtf8(name));
}

void CScanSourceDlg::Post(TW_UINT16 message)
{
  if (m_bDetached)
    return;
  // The QPointer turns null when the target window is destroyed, and the event then goes to the
  // application as if no target had been given. postEvent takes ownership of the event.
  QObject* target = m_pTarget ? m_pTarget.data() : QCoreApplication::instance();
  QCoreApplication::postEvent(target, new CTwainSourceEvent(message));
}

void CScanSourceDlg::closeEvent(QCloseEvent* e)
{
  // The window stays until the session disables the source; closing it asks for that.
  e->ignore();
  Post(MSG_CLOSEDSREQ);
}

// Escape arrives here. The base class is not called, so the dialog stays open until DisableSource,
// as with closeEvent.
void CScanSourceDlg::reject()
{
  Post(MSG_CLOSEDSREQ);
}

// --- the manager's user interface -----------------------------------------------------------

int CSaneDialogs::SelectSource(const std::vector<SANEDEVICEINFO>& devices, int current)
{
  CSelectSourceDlg dlg(devices, current, AfxGetMainWnd());
  if (RunModalDialog(&dlg) != IDOK)
    return -1;
  return dlg.GetSelection();
}

bool CSaneDialogs::EnableSource(CSaneSourceOptions& options, void* parent, bool showUI)
{
  auto* owner = static_cast<QWidget*>(parent);
  if (!showUI)
  {
    // No interface: the transfer is asked for at once.
    QCoreApplication::postEvent(owner ? static_cast<QObject*>(owner) : QCoreApplication::instance(),
                                new CTwainSourceEvent(MSG_XFERREADY));
    return true;
  }
  // An earlier dialog is removed first, so there is at most one. The new one gets the owner both
  // as its parent and as the receiver of its events.
  DisableSource();
  m_pSource = new CScanSourceDlg(options, owner, owner);
  m_pSource->setAttribute(Qt::WA_DeleteOnClose, false);
  m_pSource->show();
  return true;
}

void CSaneDialogs::DisableSource()
{
  if (!m_pSource)
    return;
  // Detached before it is hidden, so nothing is posted for a source that is already disabled.
  // Deletion waits for the event loop, as this may be reached from one of the dialog's own
  // handlers.
  m_pSource->Detach();
  m_pSource->hide();
  m_pSource->deleteLater();
  // Cleared now and not at the later deletion, so GetSourceDialog gives null at once.
  m_pSource = nullptr;
}

TW_UINT16 CSaneDialogs::SourceMessage(void* event)
{
  auto* e = static_cast<QEvent*>(event);
  // The type is tested before the cast, which is valid for this event class alone. Null and
  // foreign events give MSG_NULL.
  if (!e || e->type() != CTwainSourceEvent::EventType())
    return MSG_NULL;
  return static_cast<CTwainSourceEvent*>(e)->m_nMessage;
}
