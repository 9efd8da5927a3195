/*
 * Measures a printed ink card with a colour meter and keeps three views in step: the patch table
 * in m_table, the list that draws it, and the linked density, ink value and slider controls. Meter
 * samples go into m_table first, then the list is redrawn, the maximum densities are recomputed,
 * and the density shown is derived again from the ink value. The caller's INKMEASUREDATA is held
 * by reference, so ink limits stored when switching inks and the copied rows reach the caller's
 * data while the dialog is still open, and stay there after a cancel. m_nCurrentInk picks the ink
 * that the three controls describe; with no inks it stays 0, so handlers compare it with the ink
 * count before indexing.
 */
#include "color/gui/InkParameterMeasureDlg.h"

#include "color/ColorDataText.h"
#include "color/gui/MeasureDlgCommon.h"
#include "platform/core/CLocaleText.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

const DIALOGTEXT kTitle = {"Ink Paramenter Measure", "墨水参数测量", "墨水參數測量"};
const DIALOGTEXT kWhite = {"White calibration", "白校准", "白校準"};
const DIALOGTEXT kMedia = {"Media measure", "测量介质", "測量介質"};
const DIALOGTEXT kDensityCheck = {"Density check", "密度检查", "密度檢查"};
const DIALOGTEXT kMaxInkValue = {"Max ink value", "最大墨量", "最大墨量"};
const DIALOGTEXT kInkName = {"Ink Name", "墨水名称", "墨水名稱"};
const DIALOGTEXT kDensity = {"Density", "密度", "密度"};
const DIALOGTEXT kInkValue = {"Ink value", "墨量", "墨量"};
const DIALOGTEXT kReturn = {"Return", "返回", "返回"};
const DIALOGTEXT kMeasurePaper = {"Measure paper white?", "要测量纸白吗?", "要測量紙白嗎?"};
const DIALOGTEXT kIntRange = {"Please enter an integer between 0 and 100.", "请输入 0 到 100 之间的整数。",
                              "請輸入 0 到 100 之間的整數。"};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhiteColor = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

} // namespace

CInkParameterMeasureDlg::CInkParameterMeasureDlg(INKMEASUREDATA& measured, QWidget* parent)
  : QDialog(parent), m_data(measured)
{
  setWindowTitle(DialogText(kTitle));
  m_pList = new CInkMeasureListCtrl(this);
  m_pSwatch = MakeSwatch(this);
  // The meter is handed over as a function rather than a pointer because m_pMeter is created and
  // dropped while the dialog is open.
  MakeMeterButtons(this, m_meter, kWhite, kMedia, [this] { return m_pMeter.get(); });
  auto* check = new QPushButton(DialogText(kDensityCheck), this);
  SetDlgItemID(check, IDC_DENSITY_CHECK);
  // Push buttons in a QDialog are auto-default, so without this Enter in one of the edit fields
  // could start a density check.
  check->setAutoDefault(false);

  m_pInks = new QComboBox(this);
  SetDlgItemID(m_pInks, IDC_INK_NAME);
  m_pDensity = new QLineEdit(this);
  SetDlgItemID(m_pDensity, IDC_DENSITY);
  m_pInkValue = new QLineEdit(this);
  SetDlgItemID(m_pInkValue, IDC_INK_VALUE);
  m_pSlider = new QSlider(Qt::Horizontal, this);
  SetDlgItemID(m_pSlider, IDC_SLIDER);
  auto* group = new QGroupBox(DialogText(kMaxInkValue), this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(DialogText(kInkName), group), 0, 0);
  grid->addWidget(m_pInks, 0, 1);
  grid->addWidget(new QLabel(DialogText(kDensity), group), 1, 0);
  grid->addWidget(m_pDensity, 1, 1);
  grid->addWidget(new QLabel(DialogText(kInkValue), group), 2, 0);
  grid->addWidget(m_pInkValue, 2, 1);
  grid->addWidget(m_pSlider, 3, 0, 1, 2);

  auto* ret = new QPushButton(DialogText(kReturn), this);
  SetDlgItemID(ret, 1);
  ret->setObjectName(QStringLiteral("1"));
  auto* side = new QVBoxLayout;
  AddMeterColumn(side, m_pSwatch, m_meter);
  side->addWidget(check);
  side->addWidget(group);
  side->addStretch(1);
  side->addWidget(ret);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_pList, 1);
  layout->addLayout(side);

  connect(m_meter.pConnect, &QPushButton::clicked, this, [this] { OnConnect(); });
  connect(m_meter.pMode, &QComboBox::activated, this, [this] { OnModeChanged(); });
  connect(m_meter.pWhite, &QPushButton::clicked, this, [this] { OnWhiteCalibration(); });
  connect(m_meter.pMedia, &QPushButton::clicked, this, [this] { OnMediaMeasure(); });
  connect(check, &QPushButton::clicked, this, [this] { OnDensityCheck(); });
  connect(ret, &QPushButton::clicked, this, [this] { accept(); });
  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { OnListSelection(); });
  connect(m_pInkValue, &QLineEdit::editingFinished, this, [this] { OnInkValueEdited(); });
  connect(m_pDensity, &QLineEdit::editingFinished, this, [this] { OnDensityEdited(); });
  // Unlike the combo boxes' activated signal, valueChanged also fires when code moves the slider,
  // which is why ShowValues() blocks it.
  connect(m_pSlider, &QSlider::valueChanged, this, [this](int v) { OnSliderMoved(v); });
  connect(m_pInks, &QComboBox::activated, this, [this](int ink) { OnInkChosen(ink); });
  ConnectDeleteBlockMenu(m_pList, [this] { OnDeleteBlock(); });
  // Runs last because it fills the widgets created above.
  OnInitDialog();
}

CInkParameterMeasureDlg::~CInkParameterMeasureDlg() = default;

void CInkParameterMeasureDlg::DropMeter()
{
  ::DropMeter(m_pMeter, m_meter);
}

void CInkParameterMeasureDlg::OnInitDialog()
{
  DropMeter();
  m_pSwatch->hide();
  m_pList->ShowColumns();
  // An empty data set starts with one row named Paper, so the table is not loaded without a row to
  // fill.
  if (m_data.rows.empty())
    m_data.rows.push_back({"Paper", "", "", "", "", ""});
  m_table.LoadRows(m_data.rows);
  ShowTable();
  for (const INKRECORD& ink : m_data.inks)
    m_pInks->addItem(QString::fromStdString(ink.name));
  m_pInks->setCurrentIndex(m_data.inks.empty() ? -1 : 0);
  // Must come before the conversion below, which needs the paper density refreshed here from the
  // loaded rows.
  RecomputeMaxDensities();
  m_nCurrentInk = 0;
  if (!m_data.inks.empty())
  {
    const INKRECORD& ink = m_data.inks[0];
    m_dDensity = ink.dDensityLimit;
    m_nInkValue = InkValueFromDensity(m_dDensity, m_data.dPaperDensity, ink.dHighest);
  }
  m_pSlider->setRange(0, 100);
  m_pSlider->setSingleStep(1);
  m_pSlider->setPageStep(5);
  ShowValues();
}

void CInkParameterMeasureDlg::ShowTable()
{
  // Clearing and refilling the list can change its selection, and OnListSelection() would then
  // move the table's current row in the middle of the rebuild.
  const QSignalBlocker block(m_pList);
  m_pList->DeleteAllRows();
  const auto& rows = m_table.GetRows();
  for (int r = 0; r < m_table.GetRowCount(); ++r)
  {
    const INKMEASUREROW& row = rows[static_cast<size_t>(r)];
    m_pList->AddRow(std::vector<std::string>(row.begin(), row.end()));
    const COLORREF color = m_table.GetColorCell(r);
    // The same colour is given twice, so the cell shows as a plain patch with no text standing out
    // from it.
    m_pList->SetCellColors(r, INKROW_COLOR, color, color);
  }
  ShowMarks();
  // topLevelItem() returns null when the current row has no list item, and then there is nothing
  // to scroll to.
  if (QTreeWidgetItem* current = m_pList->topLevelItem(m_table.GetCurrentRow()))
    m_pList->scrollToItem(current);
  ShowSwatch();
}

void CInkParameterMeasureDlg::ShowMarks()
{
  for (int r = 0; r < m_table.GetRowCount(); ++r)
  {
    if (m_table.IsHighlighted(r))
      m_pList->SetCellColors(r, INKROW_INK, kBlack, kBlue);
    else
      m_pList->SetCellColors(r, INKROW_INK, kBlack, kWhiteColor);
    if (m_table.IsMarked(r))
      m_pList->SetCellColors(r, INKROW_DENSITY, kBlack, kRed);
    else
      m_pList->SetCellColors(r, INKROW_DENSITY, kBlack, kWhiteColor);
  }
  ShowSwatch();
}

void CInkParameterMeasureDlg::ShowSwatch()
{
  ShowLabSwatch(m_pSwatch, m_table.m_swatch[0], m_table.m_swatch[1], m_table.m_swatch[2]);
}

void CInkParameterMeasureDlg::ShowValues()
{
  // Moving the slider would otherwise call OnSliderMoved(), which derives the density again from
  // the whole-number ink value. A density just typed would then be replaced by the one belonging
  // to the rounded value.
  const QSignalBlocker block(m_pSlider);
  m_pDensity->setText(QString::fromStdString(colortext::FormatFixed(m_dDensity, 0, 4)));
  m_pInkValue->setText(QString::number(m_nInkValue));
  m_pSlider->setValue(m_nInkValue);
}

// Reads both edit fields into the members. Text that does not parse leaves the old number in
// place, and no range is checked here, so callers limit the values themselves.
void CInkParameterMeasureDlg::TakeValues()
{
  int value = 0;
  if (ParseIntText(m_pInkValue->text().toStdString(), &value))
    m_nInkValue = value;
  char* end = nullptr;
  const std::string density = m_pDensity->text().toStdString();
  const double d = CLocaleStrtod(density.c_str(), &end);
  // The end pointer only has to move, so text after a leading number is tolerated, while empty
  // text and infinite or NaN values are refused.
  if (end != density.c_str() && std::isfinite(d))
    m_dDensity = d;
  RefreshPaperDensity();
}

// Copies the table's rows and paper density into the caller's data. Conversions between density
// and ink value read dPaperDensity from there, so this has to run before them once the table has
// changed.
void CInkParameterMeasureDlg::RefreshPaperDensity()
{
  m_data.rows = m_table.GetRows();
  m_data.dPaperDensity = m_table.PaperDensity();
}

void CInkParameterMeasureDlg::RecomputeMaxDensities()
{
  RefreshPaperDensity();
  m_table.RecomputeMaxDensities(m_data.inks);
}

// Works as a toggle: with a meter present it disconnects, otherwise it connects and routes each
// record to OnMeterResult().
void CInkParameterMeasureDlg::OnConnect()
{
  if (m_pMeter)
  {
    DropMeter();
    return;
  }
  ConnectMeter(m_pMeter, m_meter,
               [this](const METERRECORD& record) { OnMeterResult(record); });
}

void CInkParameterMeasureDlg::OnModeChanged()
{
  ApplyMeterMode(m_pMeter.get(), m_meter);
}

void CInkParameterMeasureDlg::OnWhiteCalibration()
{
  if (m_pMeter)
    m_pMeter->WhiteCalibrate();
}

void CInkParameterMeasureDlg::OnMediaMeasure()
{
  if (!m_pMeter)
    return;
  m_pMeter->MeasurePaper();
  // Set when the measurement is requested, not when a result arrives; accept() reads it to decide
  // whether to ask about paper white.
  m_bPaperMeasured = 1;
}

void CInkParameterMeasureDlg::OnMeterResult(const METERRECORD& record)
{
  // The count reported by the record is capped at METER_MAX_SAMPLES before it is used to read the
  // samples.
  m_table.AddMeasurements(record.samples, std::min(record.nCount, METER_MAX_SAMPLES), record.bPaper);
  ShowTable();
  RecomputeMaxDensities();
  // The ink value is kept and the density follows it, now against the recomputed maximum. This
  // also repeats the range check, so invalid text in the ink value field brings up the message
  // here too.
  OnInkValueEdited();
}

void CInkParameterMeasureDlg::OnListSelection()
{
  const int row = SelectedListRow(m_pList);
  if (row < 0)
    return;
  m_table.SelectRow(row);
  // Only the cell colours are updated; rebuilding the list would lose the selection that caused
  // this call.
  ShowMarks();
}

void CInkParameterMeasureDlg::OnDeleteBlock()
{
  // With nothing selected the row passed on is negative, and a refused deletion leaves the list
  // and densities untouched.
  if (!m_table.DeleteRow(SelectedListRow(m_pList)))
    return;
  RecomputeMaxDensities();
  ShowTable();
}

void CInkParameterMeasureDlg::OnDensityCheck()
{
  RefreshPaperDensity();
  m_table.DensityCheck();
  ShowTable();
}

void CInkParameterMeasureDlg::OnInkValueEdited()
{
  int value = 0;
  if (!ParseIntText(m_pInkValue->text().toStdString(), &value) || value < 0 || value > 100)
  {
    AfxMessageBox(DialogText(kIntRange).toStdString(), MB_OK);
    // A rejected entry falls back to 100 instead of the previous value.
    value = 100;
  }
  TakeValues();
  // Has to follow TakeValues(), which reads the same field again. If 150 was typed, TakeValues()
  // may store 150, and this line puts the fallback 100 in its place.
  m_nInkValue = value;
  if (m_nCurrentInk < static_cast<int>(m_data.inks.size()))
    m_dDensity = DensityFromInkValue(m_nInkValue, m_data.dPaperDensity, m_data.inks[static_cast<size_t>(m_nCurrentInk)].dHighest);
  ShowValues();
}

void CInkParameterMeasureDlg::OnDensityEdited()
{
  TakeValues();
  if (m_nCurrentInk >= static_cast<int>(m_data.inks.size()))
    return;
  const double highest = m_data.inks[static_cast<size_t>(m_nCurrentInk)].dHighest;
  // Limits the density to the span from paper to the ink's highest. With paper 0.1 and highest
  // 1.5, an entry of 2.0 becomes 1.5 and 0.05 becomes 0.1. The paper limit is applied last, so it
  // wins if the highest lies below it.
  if (m_dDensity > highest)
    m_dDensity = highest;
  if (m_dDensity < m_data.dPaperDensity)
    m_dDensity = m_data.dPaperDensity;
  m_nInkValue = InkValueFromDensity(m_dDensity, m_data.dPaperDensity, highest);
  ShowValues();
}

void CInkParameterMeasureDlg::OnSliderMoved(int position)
{
  // TakeValues() is not used here: the slider position replaces the ink value and the density
  // follows from it, so pending text in the fields is overwritten.
  RefreshPaperDensity();
  m_nInkValue = position;
  if (m_nCurrentInk < static_cast<int>(m_data.inks.size()))
    m_dDensity = DensityFromInkValue(m_nInkValue, m_data.dPaperDensity, m_data.inks[static_cast<size_t>(m_nCurrentInk)].dHighest);
  ShowValues();
}

void CInkParameterMeasureDlg::OnInkChosen(int ink)
{
  TakeValues();
  const int count = static_cast<int>(m_data.inks.size());
  if (ink < 0 || ink >= count)
    return;
  // The ink being left gets its limit stored before the new one is read. Choosing the same ink
  // again therefore stores the current density and reads it straight back.
  if (m_nCurrentInk < count)
  {
    INKRECORD& left = m_data.inks[static_cast<size_t>(m_nCurrentInk)];
    if (m_dDensity > left.dHighest)
      m_dDensity = left.dHighest;
    if (m_dDensity < m_data.dPaperDensity)
      m_dDensity = m_data.dPaperDensity;
    left.dDensityLimit = m_dDensity;
  }
  INKRECORD& chosen = m_data.inks[static_cast<size_t>(ink)];
  if (chosen.dDensityLimit > chosen.dHighest)
    chosen.dDensityLimit = chosen.dHighest;
  m_dDensity = chosen.dDensityLimit;
  m_nInkValue = InkValueFromDensity(m_dDensity, m_data.dPaperDensity, chosen.dHighest);
  m_nCurrentInk = ink;
  ShowValues();
}

void CInkParameterMeasureDlg::accept()
{
  // Answering Yes keeps the dialog open so that the paper can be measured; No carries on with the
  // return.
  if (m_data.bPaperRequired && !m_bPaperMeasured &&
      AfxMessageBox(DialogText(kMeasurePaper).toStdString(), MB_YESNO) == IDYES)
    return;
  DropMeter();
  TakeValues();
  ApplyReturnLimits(m_data.inks, m_nCurrentInk, &m_dDensity, &m_nInkValue);
  m_data.rows = m_table.GetRows();
  QDialog::accept();
}

void CInkParameterMeasureDlg::reject()
{
  DropMeter();
  // The measured rows are kept even on cancel, but the edit fields are not read, so a density
  // pending for the current ink is not stored.
  m_data.rows = m_table.GetRows();
  QDialog::reject();
}

int RunInkParameterMeasureDlg(QWidget* parent, INKMEASUREDATA& data)
{
  CInkParameterMeasureDlg dialog(data, parent);
  return RunModalDialog(&dialog);
}
