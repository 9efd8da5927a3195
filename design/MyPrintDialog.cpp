/*
 * Builds the design print dialog, checks its values after each watched change and hands them over
 * on OK. The watched controls and the printer group end in UpdateLayout, which reads the controls
 * into m_data, has UpdateDesignPrintLayout check that record against the printer's page and writes
 * the outcome back to the controls. m_bFilling and m_bInitDone keep the filling of the controls
 * from starting another pass. OnInitDialog runs once after construction and loads the caller's
 * settings; they are written only from OnOK, which then sets up the QPrinter as well.
 */
#include "design/MyPrintDialog.h"

#include "imaging/TiledImage.h"
#include "jobs/JobText.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>


namespace {

const DIALOGTEXT kTitle = {"Print", "打印", "列印"};
const DIALOGTEXT kPrinter = {"Printer", "打印机", "印表機"};
const DIALOGTEXT kName = {"&Name:", "名称(&N):", "名稱(&N):"};
const DIALOGTEXT kProperties = {"&Properties", "属性(&P)", "內容(&P)"};
const DIALOGTEXT kStatus = {"Status:", "状态:", "狀態:"};
const DIALOGTEXT kType = {"Type:", "类型:", "類型:"};
const DIALOGTEXT kWhere = {"Where:", "位置:", "位置:"};
const DIALOGTEXT kComment = {"Comment:", "备注:", "註解:"};
const DIALOGTEXT kToFile = {"Print to fi&le", "打印到文件(&L)", "列印至檔案(&L)"};
const DIALOGTEXT kPdf = {"PDF file", "PDF 文件", "PDF 檔案"};
// The order is that of QPrinter::PrinterState (Idle, Active, Aborted, Error), because
// ShowPrinterFacts uses the state as the index.
const DIALOGTEXT kStates[] = {
  {"Ready", "就绪", "就緒"}, {"Printing", "正在打印", "列印中"}, {"Aborted", "已中止", "已中止"}, {"Error", "错误", "錯誤"}};
const DIALOGTEXT kRange = {"Print range", "打印范围", "列印範圍"};
const DIALOGTEXT kSelection = {"&Selection", "选定范围(&S)", "選取範圍(&S)"};
const DIALOGTEXT kPages = {"Pa&ges", "页码范围(&G)", "頁數範圍(&G)"};
const DIALOGTEXT kFrom = {"&from:", "从(&F):", "從(&F):"};
const DIALOGTEXT kTo = {"&to:", "到(&T):", "到(&T):"};
const DIALOGTEXT kCopies = {"Copies", "份数", "份數"};
const DIALOGTEXT kCopyCount = {"Number of &copies:", "份数(&C):", "份數(&C):"};
const DIALOGTEXT kCollate = {"C&ollate", "逐份打印(&O)", "自動分頁(&O)"};
const DIALOGTEXT kMargins = {"Margins (Inch)", "页边距 (英寸)", "邊界 (英吋)"};
const DIALOGTEXT kLeft = {"Left:", "左:", "左:"};
const DIALOGTEXT kRight = {"Right:", "右:", "右:"};
const DIALOGTEXT kTop = {"Top:", "上:", "上:"};
const DIALOGTEXT kBottom = {"Bottom:", "下:", "下:"};
const DIALOGTEXT kOverlap = {"Overlap", "重叠", "重疊"};
const DIALOGTEXT kZoomMode = {"Zoom Mode:", "缩放方式:", "縮放方式:"};
const DIALOGTEXT kProportion = {"Zoom Proportion :", "缩放比例 :", "縮放比例 :"};
const DIALOGTEXT kRepeat = {"Repeat", "重复", "重複"};
const DIALOGTEXT kColorLabel = {"Color Label", "颜色标签", "顏色標籤"};
const DIALOGTEXT kFootnote = {"Footnote:", "脚注:", "註腳:"};
const DIALOGTEXT kPrintArea = {"Print Area:", "打印区域:", "列印區域:"};

QString Str(int id)
{
  return QString::fromStdString(LoadString(id));
}

// The control id is kept as the object name in decimal, which is how FocusId later turns the
// focused widget back into an id.
QLineEdit* Field(QWidget* parent, int id, int width = 70)
{
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setMinimumWidth(width);
  return edit;
}

template <class T>
T* Named(T* widget, int id)
{
  widget->setObjectName(QString::number(id));
  return widget;
}

QLabel* Label(const DIALOGTEXT& text, QWidget* parent, QWidget* buddy = nullptr)
{
  auto* label = new QLabel(DialogText(text), parent);
  if (buddy)
    label->setBuddy(buddy);
  return label;
}

} // namespace

// --- Shared parts ---------------------------------------------------------------------------

double FieldDouble(const QLineEdit* edit, double previous)
{
  // The fields show '.' whatever the desktop's locale, and read it back so.
  double v = 0;
  return ParseJobDouble(edit->text().left(200).toStdString(), &v) ? v : previous;
}

// 15 digits hide binary rounding and 'g' drops trailing zeros: 0.1 + 0.2 shows as 0.3. A value
// with more digits is shortened for good at the next read, since the field's text then becomes the
// record's value.
QString DoubleText(double value)
{
  return QString::number(value, 'g', 15);
}

CPrinterGroup::CPrinterGroup(QPrinter* printer, QWidget* parent)
  : QGroupBox(DialogText(kPrinter), parent), m_pPrinter(printer)
{
  m_pName = Named(new QComboBox(this), 1139);
  m_pName->setMinimumWidth(220);
  const QStringList names = QPrinterInfo::availablePrinterNames();
  for (const QString& name : names)
    m_pName->addItem(name, name);
  // Without a printer the pages go to a PDF file, which the preview shows
  // just the same.
  if (names.isEmpty())
    m_pName->addItem(DialogText(kPdf), QString());
  const QString current = printer ? printer->printerName() : QPrinterInfo::defaultPrinterName();
  // The item data, not the shown text, identifies the printer; an empty name marks the PDF entry.
  // A name that is not in the list falls back to the first entry, and the ChoosePrinter call at
  // the end sets the QPrinter to match.
  const int at = m_pName->findData(current);
  m_pName->setCurrentIndex(at >= 0 ? at : 0);
  m_pProperties = Named(new QPushButton(DialogText(kProperties), this), IDC_PRINT_PROPERTIES);
  m_pProperties->setAutoDefault(false);
  m_pStatus = new QLabel(this);
  m_pType = new QLabel(this);
  m_pWhere = new QLabel(this);
  m_pComment = new QLabel(this);
  m_pToFile = Named(new QCheckBox(DialogText(kToFile), this), IDC_PRINT_TOFILE);
  m_pCopies = Named(new QSpinBox(this), 1154);
  m_pCopies->setRange(1, 9999);
  m_pCollate = Named(new QCheckBox(DialogText(kCollate), this), 1041);
  if (printer)
  {
    m_pCopies->setValue(std::max(printer->copyCount(), 1));
    m_pCollate->setChecked(printer->collateCopies());
  }

  auto* grid = new QGridLayout(this);
  QLabel* nameLabel = Label(kName, this, m_pName);
  QLabel* labels[] = {Label(kStatus, this), Label(kType, this), Label(kWhere, this), Label(kComment, this)};
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(m_pName, 0, 1);
  grid->addWidget(m_pProperties, 0, 2);
  QLabel* facts[] = {m_pStatus, m_pType, m_pWhere, m_pComment};
  for (int i = 0; i < 4; ++i)
  {
    grid->addWidget(labels[i], i + 1, 0);
    grid->addWidget(facts[i], i + 1, 1, 1, 2);
  }
  grid->addWidget(m_pToFile, 5, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  // To file, copies and collate are left out, so they stay usable when
  // SetPrinterControlsEnabled(false) greys the rest.
  m_printerControls = {nameLabel, m_pName, m_pProperties, labels[0], labels[1], labels[2], labels[3],
                       m_pStatus, m_pType, m_pWhere, m_pComment};

  connect(m_pName, &QComboBox::activated, this, [this](int i) { ChoosePrinter(i); });
  connect(m_pProperties, &QPushButton::clicked, this, [this] {
    if (m_pPrinter)
    {
      // The printer's own page setup may change the paper.
      QPageSetupDialog setup(m_pPrinter, window());
      RunModalDialog(&setup);
    }
    if (m_onChanged)
      m_onChanged();
  });
  // The labels must exist by now, as this fills them. m_onChanged is still empty, so no layout
  // check starts from the constructor.
  ChoosePrinter(m_pName->currentIndex());
}

// Only a different name touches the QPrinter, so picking the current printer again keeps its page
// setup. The facts and m_onChanged follow in both cases.
void CPrinterGroup::ChoosePrinter(int index)
{
  const QString name = m_pName->itemData(index).toString();
  if (m_pPrinter && m_pPrinter->printerName() != name)
  {
    if (name.isEmpty())
      m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
    else
    {
      m_pPrinter->setOutputFormat(QPrinter::NativeFormat);
      m_pPrinter->setPrinterName(name);
    }
  }
  ShowPrinterFacts();
  if (m_onChanged)
    m_onChanged();
}

void CPrinterGroup::ShowPrinterFacts()
{
  const QString name = m_pName->currentData().toString();
  if (name.isEmpty())
  {
    m_pStatus->setText(DialogText(kStates[0]));
    m_pType->setText(QStringLiteral("PDF"));
    m_pWhere->clear();
    m_pComment->clear();
    return;
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  // The clamp keeps the index inside kStates; a state above 3 would show as Error.
  const int state = std::clamp(static_cast<int>(info.state()), 0, 3);
  m_pStatus->setText(DialogText(kStates[state]));
  m_pType->setText(info.makeAndModel());
  m_pWhere->setText(info.location());
  m_pComment->setText(info.description());
}

void CPrinterGroup::SetPrinterControlsEnabled(bool enable)
{
  for (QWidget* w : m_printerControls)
    w->setEnabled(enable);
}

// Copies and collation come straight from the controls, the range from the checked record. The
// page numbers are passed on for all pages too, and the print range tells the two cases apart.
// Print to file is not set here and stays in the record.
void CPrinterGroup::ApplyToPrinter(const PRINTDLGPAGE& page)
{
  if (!m_pPrinter)
    return;
  m_pPrinter->setCopyCount(m_pCopies->value());
  m_pPrinter->setCollateCopies(m_pCollate->isChecked());
  m_pPrinter->setPrintRange(page.nRangeButton == IDC_RANGE_PAGES ? QPrinter::PageRange : QPrinter::AllPages);
  m_pPrinter->setFromTo(page.nFromPage, page.nToPage);
}

// The radio buttons share this group as parent, so Qt makes them exclusive; ReadPage relies on
// that and asks only m_pPages. m_pAll has no text until ShowData puts in the page count.
CPrintRangeGroup::CPrintRangeGroup(QWidget* parent) : QGroupBox(DialogText(kRange), parent)
{
  m_pAll = Named(new QRadioButton(this), IDC_RANGE_ALL);
  m_pPages = Named(new QRadioButton(DialogText(kPages), this), IDC_RANGE_PAGES);
  // The views print no selection: the button is there, never offered.
  m_pSelection = Named(new QRadioButton(DialogText(kSelection), this), IDC_RANGE_SELECTION);
  m_pSelection->setEnabled(false);
  m_pFrom = Field(this, IDC_PRINT_FROM, 50);
  m_pTo = Field(this, IDC_PRINT_TO, 50);
  m_pFromLabel = Label(kFrom, this, m_pFrom);
  m_pToLabel = Label(kTo, this, m_pTo);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_pAll, 0, 0, 1, 5);
  grid->addWidget(m_pPages, 1, 0);
  grid->addWidget(m_pFromLabel, 1, 1);
  grid->addWidget(m_pFrom, 1, 2);
  grid->addWidget(m_pToLabel, 1, 3);
  grid->addWidget(m_pTo, 1, 4);
  grid->addWidget(m_pSelection, 2, 0, 1, 5);
}

// --- CPrintDialogBase -----------------------------------------------------------------------

CPrintDialogBase::CPrintDialogBase(const QString& title, CTiledImage* image, PRINTSETTINGS* settings,
                                   QPrinter* printer, QWidget* parent)
  : QDialog(parent), m_pImage(image), m_pSettings(settings)
{
  setWindowTitle(title);
  // Holds the bare pointer, so the QPrinter has to outlive the dialog. Without one the page is a
  // default PRINTDEVICE unless m_queryPrinter is replaced.
  m_queryPrinter = [printer] { return printer ? PrintDeviceOf(printer) : PRINTDEVICE{}; };
  m_pPrinterGroup = new CPrinterGroup(printer, this);
  m_pRange = new CPrintRangeGroup(this);
  m_pFootnote = Field(this, IDC_PRINT_FOOTNOTE, 360);
  m_pPrintArea = Named(new QLabel(this), IDC_PRINT_AREA);
  m_pOk = Named(new QPushButton(DialogText(kDialogOk), this), IDOK);
  m_pCancel = Named(new QPushButton(DialogText(kDialogCancel), this), IDCANCEL);
  // Enter in a field moves on: only the OK button closes.
  m_pOk->setAutoDefault(false);
  m_pCancel->setAutoDefault(false);
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Set after the group's constructor has run and guarded by m_bInitDone, because UpdateLayout is
  // pure virtual here and needs controls that the subclass creates later.
  m_pPrinterGroup->m_onChanged = [this] {
    if (!m_bFilling && m_bInitDone)
      UpdateLayout(nullptr);
  };
}

// Creates the four margin fields, so a subclass calls it before it hands them to WatchChanges or
// lets ReadPage and ShowPage use them.
QGroupBox* CPrintDialogBase::MarginsGroup()
{
  auto* margins = new QGroupBox(DialogText(kMargins), this);
  m_pLeft = Field(margins, IDC_PRINT_LEFT);
  m_pRight = Field(margins, IDC_PRINT_RIGHT);
  m_pTop = Field(margins, IDC_PRINT_TOP);
  m_pBottom = Field(margins, IDC_PRINT_BOTTOM);
  auto* grid = new QGridLayout(margins);
  const std::pair<const DIALOGTEXT*, QLineEdit*> fields[] = {
    {&kLeft, m_pLeft}, {&kRight, m_pRight}, {&kTop, m_pTop}, {&kBottom, m_pBottom}};
  // Two pairs of label and field share a row: for i = 3 (bottom) the label goes to row 1, column 2
  // and the field to row 1, column 3.
  for (int i = 0; i < 4; ++i)
  {
    grid->addWidget(Label(*fields[i].first, margins, fields[i].second), i / 2, (i % 2) * 2);
    grid->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
  }
  return margins;
}

// Adding the two controls to this layout makes them children of the copies box instead of the
// printer group. The group keeps its pointers, which ApplyToPrinter reads.
QGroupBox* CPrintDialogBase::CopiesGroup()
{
  auto* copies = new QGroupBox(DialogText(kCopies), this);
  auto* grid = new QGridLayout(copies);
  grid->addWidget(Label(kCopyCount, copies, m_pPrinterGroup->m_pCopies), 0, 0);
  grid->addWidget(m_pPrinterGroup->m_pCopies, 0, 1);
  grid->addWidget(m_pPrinterGroup->m_pCollate, 1, 0, 1, 2);
  return copies;
}

QGridLayout* CPrintDialogBase::FootnoteRows()
{
  auto* rows = new QGridLayout;
  rows->addWidget(Label(kFootnote, this, m_pFootnote), 0, 0);
  rows->addWidget(m_pFootnote, 0, 1);
  rows->addWidget(Label(kPrintArea, this), 1, 0);
  rows->addWidget(m_pPrintArea, 1, 1);
  return rows;
}

QHBoxLayout* CPrintDialogBase::ButtonRow()
{
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(m_pOk);
  row->addWidget(m_pCancel);
  return row;
}

void CPrintDialogBase::WatchChanges(std::initializer_list<QLineEdit*> edits,
                                    std::initializer_list<QAbstractButton*> buttons,
                                    std::initializer_list<QComboBox*> lists)
{
  auto update = [this] {
    // ShowData may disable the field that has the focus, and the editingFinished this can cause
    // must not start a nested pass over half-filled controls.
    if (!m_bFilling && m_bInitDone)
      UpdateLayout(nullptr);
  };
  for (QLineEdit* edit : edits)
    connect(edit, &QLineEdit::editingFinished, this, update);
  for (QAbstractButton* button : buttons)
    connect(button, &QAbstractButton::clicked, this, update);
  for (QComboBox* list : lists)
    connect(list, &QComboBox::activated, this, update);
}

// RunDesignPrintDialog calls this before the dialog shows and showEvent calls it again; the second
// call must not load the record over the current values.
void CPrintDialogBase::OnInitDialog()
{
  if (m_bInitDone)
    return;
  m_bFilling = true;
  InitControls();
  m_bFilling = false;
  m_bInitDone = true;
  // With a null m_pSettings this reads the controls instead, and the still empty number fields
  // leave the values in m_data as they are.
  UpdateLayout(m_pSettings);
}

// Only what parses replaces a value in d: " 12 " gives page 12, while "3.5" or an empty page field
// keeps the old number. Ranges are left to the layout check that follows. bPrintToFile is not read
// here; the subclass does that.
void CPrintDialogBase::ReadPage(PRINTDLGPAGE& d) const
{
  d.nRangeButton = m_pRange->m_pPages->isChecked() ? IDC_RANGE_PAGES : IDC_RANGE_ALL;
  bool ok = false;
  if (const int from = m_pRange->m_pFrom->text().trimmed().toInt(&ok); ok)
    d.nFromPage = from;
  if (const int to = m_pRange->m_pTo->text().trimmed().toInt(&ok); ok)
    d.nToPage = to;
  d.dLeft = FieldDouble(m_pLeft, d.dLeft);
  d.dRight = FieldDouble(m_pRight, d.dRight);
  d.dTop = FieldDouble(m_pTop, d.dTop);
  d.dBottom = FieldDouble(m_pBottom, d.dBottom);
  d.strFootnote = m_pFootnote->text().toStdString();
}

void CPrintDialogBase::ShowPage(PRINTDLGPAGE& d)
{
  m_pLeft->setText(DoubleText(d.dLeft));
  m_pRight->setText(DoubleText(d.dRight));
  m_pTop->setText(DoubleText(d.dTop));
  m_pBottom->setText(DoubleText(d.dBottom));
  // A footnote is one line: the line feed of the time text has no place,
  // and the field's limit holds.
  QString foot = QString::fromStdString(d.strFootnote);
  while (foot.endsWith(QLatin1Char('\n')) || foot.endsWith(QLatin1Char('\r')))
    foot.chop(1);
  m_pFootnote->setText(foot);
  // The record takes back what the field kept, which is why d is not const: under the limit of 100
  // that CMyPrintDialog sets, a footnote of 120 characters is cut to 100 in both.
  d.strFootnote = m_pFootnote->text().toStdString();
  (d.nRangeButton == IDC_RANGE_PAGES ? m_pRange->m_pPages : m_pRange->m_pAll)->setChecked(true);
  m_pRange->m_pFrom->setText(QString::number(d.nFromPage));
  m_pRange->m_pTo->setText(QString::number(d.nToPage));
  m_pPrinterGroup->m_pToFile->setChecked(d.bPrintToFile);
}

// Gives 0 when the focus is outside the dialog or on a widget whose name is not a number.
int CPrintDialogBase::FocusId() const
{
  const QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus))
    return 0;
  return focus->objectName().toInt();
}

PRINTDEVICE CPrintDialogBase::QueryPrinter() const
{
  return m_queryPrinter ? m_queryPrinter() : PRINTDEVICE{};
}

// The check reads the controls once more, so changes that WatchChanges does not follow are in the
// record before it is stored. When it fails, the dialog stays open with the values the check has
// put in.
void CPrintDialogBase::OnOK()
{
  if (!UpdateLayout(nullptr))
    return;
  if (QApplication::focusWidget() != m_pOk)
  {
    focusNextChild();
    return;
  }
  StoreSettings();
  m_pPrinterGroup->ApplyToPrinter(PageData());
  accept();
}

void CPrintDialogBase::showEvent(QShowEvent* event)
{
  OnInitDialog();
  QDialog::showEvent(event);
}

// A QLineEdit passes Enter on after its editingFinished, so the value has been checked by the time
// the focus moves. Enter is kept from QDialog, which has its own default button handling; Escape
// and the other keys go there.
void CPrintDialogBase::keyPressEvent(QKeyEvent* event)
{
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
    QDialog::keyPressEvent(event);
  else if (QApplication::focusWidget() == m_pOk)
    OnOK();
  else
    focusNextChild();
}

// --- CMyPrintDialog -------------------------------------------------------------------------

CMyPrintDialog::CMyPrintDialog(CTiledImage* image, PRINTSETTINGS* settings, QPrinter* printer, QWidget* parent)
  : CPrintDialogBase(DialogText(kTitle), image, settings, printer, parent)
{
  m_pFootnote->setMaxLength(100);

  m_pOverlap = Field(this, IDC_PRINT_OVERLAP);
  m_pOverlapLabel = Named(Label(kOverlap, this, m_pOverlap), 1163);
  m_pZoomMode = Named(new QComboBox(this), IDC_PRINT_ZOOMMODE);
  m_pProportion = Field(this, IDC_PRINT_PROPORTION);
  m_pProportionLabel = Named(Label(kProportion, this, m_pProportion), 1166);
  m_pRepeat = Named(new QCheckBox(DialogText(kRepeat), this), IDC_PRINT_REPEAT);
  m_pColorLabel = Named(new QCheckBox(DialogText(kColorLabel), this), IDC_PRINT_COLORLABEL);
  auto* options = new QGridLayout;
  options->addWidget(m_pOverlapLabel, 0, 0);
  options->addWidget(m_pOverlap, 0, 1);
  options->addWidget(Label(kZoomMode, this, m_pZoomMode), 1, 0);
  options->addWidget(m_pZoomMode, 1, 1);
  options->addWidget(m_pProportionLabel, 2, 0);
  options->addWidget(m_pProportion, 2, 1);
  auto* checks = new QHBoxLayout;
  checks->addWidget(m_pRepeat);
  checks->addWidget(m_pColorLabel);
  checks->addStretch(1);
  options->addLayout(checks, 3, 0, 1, 2);

  auto* middle = new QHBoxLayout;
  middle->addWidget(m_pRange, 1);
  middle->addWidget(CopiesGroup());
  auto* design = new QHBoxLayout;
  design->addWidget(MarginsGroup());
  design->addLayout(options);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pPrinterGroup);
  top->addLayout(middle);
  top->addLayout(design);
  top->addLayout(FootnoteRows());
  top->addLayout(ButtonRow());
  top->setSizeConstraint(QLayout::SetFixedSize);

  // MarginsGroup has to have created the margin fields by now. Repeat and print to file are not
  // watched: a tick there is read with the next check, at the latest on OK.
  WatchChanges({m_pRange->m_pFrom, m_pRange->m_pTo, m_pLeft, m_pRight, m_pTop, m_pBottom, m_pOverlap, m_pProportion,
                m_pFootnote},
               {m_pRange->m_pAll, m_pRange->m_pPages, m_pColorLabel}, {m_pZoomMode});
}

void CMyPrintDialog::InitControls()
{
  m_pZoomMode->clear();
  // The list position is what nZoomMode stores, so the strings have to stay in this order: string
  // 102 is mode 2.
  for (int id = 100; id <= 103; ++id)
    m_pZoomMode->addItem(Str(id));
  m_pRepeat->setEnabled(CanPrintRepeat(m_pImage));
}

// Without settings the controls are read over m_data, whose values from the last pass are the
// fallback for fields that do not parse. With settings the controls are not read, since on the
// first call they are not filled yet.
bool CMyPrintDialog::UpdateLayout(const PRINTSETTINGS* settings)
{
  if (!settings)
  {
    CDesignPrintSettings& d = m_data;
    ReadPage(d);
    d.dOverlap = FieldDouble(m_pOverlap, d.dOverlap);
    d.dProportion = FieldDouble(m_pProportion, d.dProportion);
    d.nZoomMode = std::max(m_pZoomMode->currentIndex(), 0);
    d.bRepeat = m_pRepeat->isChecked();
    d.bColorLabel = m_pColorLabel->isChecked();
    d.bPrintToFile = m_pPrinterGroup->m_pToFile->isChecked();
  }
  const PRINTDEVICE dev = QueryPrinter();
  const bool stands = UpdateDesignPrintLayout(m_data, settings, dev, m_pImage, FocusId());
  // Runs even when a value had to give way, so the user sees the adjusted numbers before trying OK
  // again.
  ShowData(dev);
  return stands;
}

void CMyPrintDialog::ShowData(const PRINTDEVICE& dev)
{
  CDesignPrintSettings& d = m_data;
  m_bFilling = true;
  ShowPage(d);
  m_pOverlap->setText(DoubleText(d.dOverlap));
  m_pProportion->setText(DoubleText(d.dProportion));
  m_pZoomMode->setCurrentIndex(d.nZoomMode);
  m_pRepeat->setChecked(d.bRepeat);
  m_pColorLabel->setChecked(d.bColorLabel);
  const QString inch = DialogText(kLengthUnitTexts[3]);
  // The unit stands after both numbers: the separator carries the first one and the next line adds
  // the second. The temporary string lives until the end of this statement, so its c_str() can be
  // passed directly.
  const std::string area = PrintAreaText(dev, (" " + inch + " x ").toStdString().c_str());
  m_pPrintArea->setText(area.empty() ? QString() : QString::fromStdString(area) + " " + inch);
  QString all = Str(104);
  all.replace(QStringLiteral("%d"), QString::number(d.nPageCount));
  m_pRange->m_pAll->setText(all);
  // Overlap is offered in every mode but fit, the proportion only in its own mode, and the colour
  // label only for fit with at least one colour. A disabled control keeps its content, and
  // UpdateLayout goes on reading it.
  const bool fit = d.nZoomMode == PRINTZOOM_FIT;
  m_pColorLabel->setEnabled(fit && d.nColors >= 1);
  m_pOverlap->setEnabled(!fit);
  m_pOverlapLabel->setEnabled(!fit);
  m_pProportion->setEnabled(d.nZoomMode == PRINTZOOM_PROPORTION);
  m_pProportionLabel->setEnabled(d.nZoomMode == PRINTZOOM_PROPORTION);
  const bool pages = d.nRangeButton == IDC_RANGE_PAGES;
  for (QWidget* w : {static_cast<QWidget*>(m_pRange->m_pFrom), static_cast<QWidget*>(m_pRange->m_pTo),
                     static_cast<QWidget*>(m_pRange->m_pFromLabel), static_cast<QWidget*>(m_pRange->m_pToLabel)})
    w->setEnabled(pages);
  m_bFilling = false;
}

void CMyPrintDialog::StoreSettings()
{
  if (m_pSettings)
    StoreDesignPrintData(m_data, *m_pSettings);
  // Written even when there is no settings record to store into.
  WriteProfileString("COMPANY", "NAME", CompanyNameOfFootnote(m_data.strFootnote).c_str());
}

bool RunDesignPrintDialog(PRINTSETTINGS& settings, CTiledImage* active, QPrinter* printer, QWidget* parent)
{
  CMyPrintDialog dialog(active, &settings, printer, parent);
  dialog.OnInitDialog();
  return RunModalDialog(&dialog) == IDOK;
}
