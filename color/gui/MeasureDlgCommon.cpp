/*
 * Provides the meter controls, list set-up and colour swatch that measuring dialogs share. A
 * dialog creates the controls with MakeMeterButtons, places them with AddMeterColumn, and then
 * moves between two states with ConnectMeter and DropMeter. The dialog owns the meter through a
 * unique_ptr that these two functions fill and empty, while METERBUTTONS carries the pointers to
 * the controls. Results come back through the callback given to ConnectMeter.
 */
#include "color/gui/MeasureDlgCommon.h"

#include "color/ColorMeterFactory.h"
#include "color/InkMeasureTable.h"
#include "color/ColorDataText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/DialogData.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kConnect = {"Connect", "连接", "連接"};
const DIALOGTEXT kDisconnect = {"Disconnect", "断开", "斷開"};
const DIALOGTEXT kSpotMode = {"Spot Mode", "单点模式", "單點模式"};
const DIALOGTEXT kScanMode = {"Scan Mode", "扫描模式", "掃描模式"};
const DIALOGTEXT kDeleteBlock = {"Delete block", "删除色块", "刪除色塊"};
const DIALOGTEXT kMeasure = {"Measure", "测量", "測量"};
const DIALOGTEXT kSimulated = {"Simulated Eye-One: no instrument is attached. Press Measure for each reading.",
                               "模拟 Eye-One：未连接仪器。每次读数请按“测量”。",
                               "模擬 Eye-One：未連接儀器。每次讀數請按「測量」。"};
const DIALOGTEXT kNotReady = {"The simulated Eye-One takes readings once it is calibrated on the white tile and the "
                              "paper is measured.",
                              "模拟 Eye-One 须先在白板上校准并测量纸张，才能读数。",
                              "模擬 Eye-One 須先在白板上校準並測量紙張，才能讀數。"};

QPushButton* MakeButton(QWidget* parent, int id, const DIALOGTEXT& text)
{
  auto* button = new QPushButton(DialogText(text), parent);
  SetDlgItemID(button, id);
  button->setAutoDefault(false);
  return button;
}

} // namespace

// Takes a function that returns the meter rather than a pointer, because connecting and dropping
// replace the object while the button lives on. A null meter makes the click do nothing. The
// reading button is the only one connected here; the dialog has to connect the others.
void MakeMeterButtons(QWidget* dialog, METERBUTTONS& buttons, const DIALOGTEXT& white, const DIALOGTEXT& media,
                      std::function<CColorMeter*()> meter)
{
  buttons.pMode = new QComboBox(dialog);
  SetDlgItemID(buttons.pMode, 1695);
  buttons.pMode->addItem(DialogText(kSpotMode));
  buttons.pMode->addItem(DialogText(kScanMode));
  buttons.pConnect = MakeButton(dialog, 1488, kConnect);
  buttons.pWhite = MakeButton(dialog, 1486, white);
  buttons.pMedia = MakeButton(dialog, 1693, media);
  buttons.pSimulated = new QLabel(DialogText(kSimulated), dialog);
  buttons.pSimulated->setWordWrap(true);
  // The note wraps in the buttons' column, which it widens to a few words
  // where the buttons' texts are short.
  buttons.pSimulated->setMinimumWidth(buttons.pSimulated->fontMetrics().averageCharWidth() * 22);
  buttons.pReading = MakeButton(dialog, IDC_SIMULATED_READING, kMeasure);
  QObject::connect(buttons.pReading, &QPushButton::clicked, dialog, [meter = std::move(meter)] {
    CColorMeter* m = meter();
    if (m && !m->PressButton())
      AfxMessageBox(DialogText(kNotReady).toStdString(), MB_OK);
  });
}

// Touches the controls alone and needs no meter, so it can also set a dialog's starting state.
void ShowDisconnected(const METERBUTTONS& buttons)
{
  buttons.pWhite->setEnabled(false);
  buttons.pMedia->setEnabled(false);
  buttons.pMode->hide();
  buttons.pSimulated->hide();
  buttons.pReading->hide();
  buttons.pConnect->setText(DialogText(kConnect));
}

void DropMeter(std::unique_ptr<CColorMeter>& meter, const METERBUTTONS& buttons)
{
  meter.reset(); // the meter disconnects as it goes
  ShowDisconnected(buttons);
}

// On failure the pointer is null and the controls are left as they were. A meter already held is
// destroyed by the assignment, after the attempt to create the new one.
bool ConnectMeter(std::unique_ptr<CColorMeter>& meter, const METERBUTTONS& buttons,
                  std::function<void(const METERRECORD&)> onResult)
{
  meter = CreateColorMeter("", "");
  if (!meter)
    return false;
  // Strip-count messages (1943) change nothing here.
  meter->SetOwner([onResult = std::move(onResult)](UINT message, const METERRECORD& record) {
    if (message == WM_METER_RESULT)
      onResult(record);
  });
  const bool calibrated = meter->IsCalibrated() != 0;
  // Exactly one of the two buttons is enabled: white calibration while the meter is uncalibrated,
  // the media measurement once it is calibrated.
  buttons.pWhite->setEnabled(!calibrated);
  buttons.pMedia->setEnabled(calibrated);
  buttons.pConnect->setText(DialogText(kDisconnect));
  if (colortext::EqualsNoCase(meter->GetName(), "Eye_one"))
  {
    buttons.pMode->show();
    // The box and the meter are both set to 0, spot mode, so that they agree from the start.
    buttons.pMode->setCurrentIndex(0);
    meter->SetMeasureMode(0);
  }
  else
    buttons.pMode->hide();
  buttons.pSimulated->setVisible(meter->IsSimulated());
  buttons.pReading->setVisible(meter->IsSimulated());
  return true;
}

// The index in the box is the mode number itself, so the order in which MakeMeterButtons adds the
// entries matters: 0 is spot, 1 is scan.
void ApplyMeterMode(CColorMeter* meter, const METERBUTTONS& buttons)
{
  if (meter)
    meter->SetMeasureMode(buttons.pMode->currentIndex());
}

// Hidden widgets take no room in a Qt layout, so the mode box and the simulation controls can be
// added here whether or not they are showing.
void AddMeterColumn(QVBoxLayout* column, QWidget* swatch, const METERBUTTONS& buttons)
{
  column->addWidget(swatch);
  column->addWidget(buttons.pMode);
  column->addWidget(buttons.pConnect);
  column->addWidget(buttons.pWhite);
  column->addWidget(buttons.pMedia);
  column->addWidget(buttons.pSimulated);
  column->addWidget(buttons.pReading);
}

namespace {

// What both measuring lists are: control 1473, no sorting, one row selected
// at a time.
void SetUpMeasureList(CColumnListCtrl* list, int minimumWidth)
{
  SetDlgItemID(list, 1473);
  // SelectedListRow reports a position in the list, and sorting would change which entry that
  // position means.
  list->EnableSort(FALSE);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setMinimumSize(minimumWidth, 260);
}

} // namespace

CInkMeasureListCtrl::CInkMeasureListCtrl(QWidget* dialog) : CColumnListCtrl(dialog, 369)
{
  SetUpMeasureList(this, 440);
}

void CInkMeasureListCtrl::ShowColumns()
{
  SetColumns("INK,80;Color,80;Density,80;L,60;a,60;b,60");
}

CBlockMeasureListCtrl::CBlockMeasureListCtrl(QWidget* dialog) : CColumnListCtrl(dialog, 10114)
{
  SetUpMeasureList(this, 560);
}

void CBlockMeasureListCtrl::ShowColumns()
{
  SetColumns("ID,30;Color,60;L,60;a,60;b,60;C,60;M,60;Y,60;K,60");
}

QWidget* MakeSwatch(QWidget* dialog)
{
  auto* swatch = new QWidget(dialog);
  SetDlgItemID(swatch, 1144);
  swatch->setFixedSize(60, 40);
  swatch->hide();
  return swatch;
}

// An L below -1000 stands for no colour and hides the swatch. Real L values run from 0 to 100, so
// no reading is mistaken for it.
void ShowLabSwatch(QWidget* swatch, double L, double a, double b)
{
  if (L < -1000)
  {
    swatch->hide();
    return;
  }
  const COLORREF c = LabDisplayColor(L, a, b);
  swatch->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid black;")
                            .arg(GetRValue(c))
                            .arg(GetGValue(c))
                            .arg(GetBValue(c)));
  swatch->show();
}

// Gives the topmost selected row, or -1 without a selection. The cast is needed because
// indexOfTopLevelItem takes a non-const pointer, though it does not change the item.
int SelectedListRow(const CColumnListCtrl* list)
{
  int first = -1;
  for (const QTreeWidgetItem* item : list->selectedItems())
  {
    const int row = list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    if (first < 0 || row < first)
      first = row;
  }
  return first;
}

// The callback is copied into the connection, which lasts as long as the list. It gets no row, so
// it has to find the selected one itself.
void ConnectDeleteBlockMenu(CColumnListCtrl* list, std::function<void()> onDelete)
{
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, list, [list, onDelete](const QPoint& pos) {
    QMenu menu(list);
    QAction* remove = menu.addAction(DialogText(kDeleteBlock));
    remove->setObjectName(QStringLiteral("20182"));
    // A scroll area reports the menu position relative to its viewport, hence the mapping through
    // it. exec returns null when the menu is dismissed, and nothing is deleted then.
    if (menu.exec(list->viewport()->mapToGlobal(pos)) == remove)
      onDelete();
  });
}
