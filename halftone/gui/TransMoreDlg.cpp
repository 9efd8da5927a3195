/*
 * Runs a modal form over a copy of a film generator's layout values. The constructor builds the
 * controls, wires the handlers and only then loads the values through OnInitDialog, which looks
 * the controls up by ID. Leaving a ratio, net size or cross count field updates what depends on
 * it, while edited cross points stay in the list control. On OK, UpdateData gathers the fields and
 * points into m_values, and RunTransMoreDlg hands these to the generator.
 */
#include "halftone/gui/TransMoreDlg.h"

#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Trans More", "更多设置", "更多設定"};
const DIALOGTEXT kResize = {"Resize Size", "缩放尺寸", "縮放尺寸"};
const DIALOGTEXT kOldNet = {"Old Net Size", "原净尺寸", "原淨尺寸"};
const DIALOGTEXT kNewNet = {"New Net Size", "新净尺寸", "新淨尺寸"};
const DIALOGTEXT kRatio = {"Ratio", "比例", "比例"};
const DIALOGTEXT kColorLabel = {"Color Label", "颜色标签", "顏色標籤"};
const DIALOGTEXT kColorNo = {"Color No.", "颜色号", "顏色號"};
const DIALOGTEXT kGapX = {"X Gap", "X 间距", "X 間距"};
const DIALOGTEXT kGapY = {"Y Gap", "Y 间距", "Y 間距"};
const DIALOGTEXT kLeft = {"Left", "左", "左"};
const DIALOGTEXT kRight = {"Right", "右", "右"};
const DIALOGTEXT kLeftRight = {"Left-Right", "左右", "左右"};
const DIALOGTEXT kCross = {"Cross", "十字线", "十字線"};
const DIALOGTEXT kVertical = {"Vertical ", "垂直 ", "垂直 "};
const DIALOGTEXT kPair = {"Pair", "对", "對"};
const DIALOGTEXT kFirst = {"First Position :", "首个位置 :", "首個位置 :"};
const DIALOGTEXT kCoordinate = {"Coordinate", "坐标", "座標"};

// The edit and the arrows beside it that step its number within min..max.
QHBoxLayout* EditWithSpin(QWidget* parent, int editId, int spinId, int min, int max)
{
  QLineEdit* edit = MakeIdEdit(parent, editId);
  auto* spin = Tag(new QSpinBox(parent), spinId);
  spin->setRange(min, max);
  spin->setFixedWidth(22);
  // setText() does not emit editingFinished, so it is emitted by hand to make an arrow step count
  // as leaving the field. OnCrossCountLeft, which resizes the point list, relies on this.
  QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) {
    edit->setText(QString::number(v));
    emit edit->editingFinished();
  });
  QObject::connect(edit, &QLineEdit::textChanged, spin, [spin](const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
    {
      // Without the block, the spin box would clamp a number outside its range and write it back
      // while the user types: with 2..12, the "1" on the way to "12" would become "2". The edit
      // keeps its text and UpdateData checks the range later.
      const QSignalBlocker block(spin);
      spin->setValue(v);
    }
  });
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addWidget(edit);
  row->addWidget(spin);
  return row;
}

QString Mm(double v)
{
  return QString::number(v, 'f', 2);
}

} // namespace

CCrossPointListCtrl::CCrossPointListCtrl(QWidget* parent) : QTreeWidget(parent)
{
  setColumnCount(1);
  setHeaderLabels({DialogText(kCoordinate)});
  setRootIsDecorated(false);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnEndLabelEdit(item); });
}

// Rebuilds the rows from m_aPoints, so the points must be in place first. Points past count are
// kept: going from 5 rows to 3 and back to 5 shows the old values again. Clamping count keeps the
// index inside the array.
void CCrossPointListCtrl::Fill(int count)
{
  // Setting the flags of an item already in the tree emits itemChanged, which would otherwise be
  // taken for a user's edit.
  m_bFilling = true;
  clear();
  for (int i = 0; i < std::clamp(count, 0, FILM_MAX_SELF_CROSSES); ++i)
  {
    auto* item = new QTreeWidgetItem(this, {QString::fromStdString(FormatCrossPoint(m_aPoints[i]))});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  m_bFilling = false;
}

void CCrossPointListCtrl::OnEndLabelEdit(QTreeWidgetItem* item)
{
  if (m_bFilling)
    return;
  const int i = indexOfTopLevelItem(item);
  if (i < 0 || i >= FILM_MAX_SELF_CROSSES)
    return;
  ParseCrossPoint(item->text(0).toStdString(), &m_aPoints[i]);
  // The row is rewritten from the stored point, so it shows what was kept and not what was typed.
  // The flag stops the itemChanged from setText() from entering this method again.
  m_bFilling = true;
  item->setText(0, QString::fromStdString(FormatCrossPoint(m_aPoints[i])));
  m_bFilling = false;
}

void CCrossPointListCtrl::resizeEvent(QResizeEvent* event)
{
  QTreeWidget::resizeEvent(event);
  setColumnWidth(0, std::max(width() - 20, 20));
}

CTransMoreDlg::CTransMoreDlg(const TRANSMOREVALUES& values, QWidget* parent) : QDialog(parent), m_values(values)
{
  setWindowTitle(DialogText(kTitle));
  SetDlgItemID(this, 1550);

  auto* resize = Tag(new QGroupBox(DialogText(kResize), this), IDC_RESIZE_GROUP);
  auto* rg = new QGridLayout(resize);
  rg->addWidget(Tag(new QLabel(DialogText(kOldNet), resize), IDC_OLD_LABEL), 0, 0);
  rg->addWidget(Tag(new QLabel(DialogText(kNewNet), resize), IDC_NEW_LABEL), 0, 1);
  rg->addWidget(Tag(new QLabel(DialogText(kRatio), resize), IDC_RATIO_LABEL), 0, 2);
  rg->addWidget(MakeIdEdit(resize, IDC_OLD_WIDTH, true), 1, 0);
  rg->addWidget(MakeIdEdit(resize, IDC_NEW_WIDTH), 1, 1);
  rg->addWidget(MakeIdEdit(resize, IDC_RATIO_X), 1, 2);
  rg->addWidget(MakeIdEdit(resize, IDC_OLD_HEIGHT, true), 2, 0);
  rg->addWidget(MakeIdEdit(resize, IDC_NEW_HEIGHT), 2, 1);
  rg->addWidget(MakeIdEdit(resize, IDC_RATIO_Y), 2, 2);
  rg->addWidget(new QLabel(QStringLiteral("mm"), resize), 1, 3);
  rg->addWidget(new QLabel(QStringLiteral("mm"), resize), 2, 3);

  auto* label = Tag(new QGroupBox(DialogText(kColorLabel), this), IDC_LABEL_GROUP);
  auto* lg = new QGridLayout(label);
  lg->addWidget(new QLabel(DialogText(kColorNo), label), 0, 0);
  lg->addLayout(EditWithSpin(label, IDC_COLOR_NO, IDC_COLOR_NO_SPIN, 1, 20), 0, 1);
  m_pSide = Tag(new QComboBox(label), IDC_LABEL_SIDE);
  // The order of the entries matters: nLabelSide is the combo box index, 0 left, 1 right, 2
  // left-right.
  for (const DIALOGTEXT* side : {&kLeft, &kRight, &kLeftRight})
    m_pSide->addItem(DialogText(*side));
  lg->addWidget(m_pSide, 0, 2);
  lg->addWidget(new QLabel(DialogText(kGapX), label), 1, 0);
  lg->addWidget(MakeIdEdit(label, IDC_GAP_X), 1, 1);
  lg->addWidget(new QLabel(QStringLiteral("mm"), label), 1, 2);
  lg->addWidget(new QLabel(DialogText(kGapY), label), 2, 0);
  lg->addWidget(MakeIdEdit(label, IDC_GAP_Y), 2, 1);
  lg->addWidget(new QLabel(QStringLiteral("mm"), label), 2, 2);

  auto* cross = Tag(new QGroupBox(DialogText(kCross), this), IDC_CROSS_GROUP);
  auto* cg = new QGridLayout(cross);
  m_pVertical = Tag(new QCheckBox(DialogText(kVertical), cross), IDC_VERTICAL);
  cg->addWidget(m_pVertical, 0, 0);
  cg->addLayout(EditWithSpin(cross, IDC_PAIRS, IDC_PAIRS_SPIN, 2, 12), 0, 1);
  cg->addWidget(new QLabel(DialogText(kPair), cross), 0, 2);
  cg->addWidget(new QLabel(DialogText(kFirst), cross), 1, 0);
  cg->addWidget(MakeIdEdit(cross, IDC_FIRST_X), 1, 1);
  cg->addWidget(MakeIdEdit(cross, IDC_FIRST_Y), 1, 2);
  cg->addLayout(EditWithSpin(cross, IDC_CROSS_COUNT, IDC_CROSS_COUNT_SPIN, 0, 20), 2, 1);
  cg->addWidget(new QLabel(DialogText(kCross), cross), 2, 2);
  m_pList = Tag(new CCrossPointListCtrl(cross), IDC_CROSS_LIST);
  m_pList->setMinimumHeight(120);
  cg->addWidget(m_pList, 3, 0, 1, 3);

  auto* ok = Tag(new QPushButton(DialogText(kDialogOk), this), IDC_OK);
  ok->setDefault(true);
  auto* cancel = Tag(new QPushButton(DialogText(kDialogCancel), this), IDCANCEL);
  // Focus on Cancel must not make it the default button; Enter stays with OK.
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* left = new QVBoxLayout;
  left->addWidget(resize);
  left->addWidget(label);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(cross);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  // setText() does not emit editingFinished, so neither the initial load nor ShowNetSizes sets off
  // these handlers.
  const auto leave = [this](int id, auto handler) {
    connect(static_cast<QLineEdit*>(Item(id)), &QLineEdit::editingFinished, this, handler);
  };
  leave(IDC_RATIO_X, [this] { OnRatioLeft(true); });
  leave(IDC_RATIO_Y, [this] { OnRatioLeft(false); });
  leave(IDC_NEW_WIDTH, [this] { OnNetSizeLeft(true); });
  leave(IDC_NEW_HEIGHT, [this] { OnNetSizeLeft(false); });
  leave(IDC_CROSS_COUNT, [this] { OnCrossCountLeft(); });
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  OnInitDialog();
}

QWidget* CTransMoreDlg::Item(int id) const
{
  return GetDlgItem(this, id);
}

void CTransMoreDlg::OnInitDialog()
{
  // The net sizes come first because UpdateData(FALSE) shows them, and the points are copied
  // before Fill reads them.
  ComputeNetSizes(m_values);
  std::copy_n(m_values.aSelfCross, FILM_MAX_SELF_CROSSES, m_pList->m_aPoints);
  UpdateData(FALSE);
  m_pList->Fill(m_values.nSelfCrossCount);
  const TRANSMORESTATES s = TransMoreStates(m_values);
  // A control in a disabled group stays disabled whatever its own state. With bResize and bResizeX
  // set but not bResizeY, the width row can be edited and the height row is grey.
  Item(IDC_LABEL_GROUP)->setEnabled(s.bColorLabel);
  for (int id : {IDC_RESIZE_GROUP, IDC_OLD_LABEL, IDC_NEW_LABEL, IDC_RATIO_LABEL})
    Item(id)->setEnabled(s.bResize);
  for (int id : {IDC_NEW_WIDTH, IDC_OLD_WIDTH, IDC_RATIO_X})
    Item(id)->setEnabled(s.bResizeX);
  for (int id : {IDC_NEW_HEIGHT, IDC_OLD_HEIGHT, IDC_RATIO_Y})
    Item(id)->setEnabled(s.bResizeY);
  Item(IDC_CROSS_GROUP)->setEnabled(s.bCross);
  for (int id : {IDC_VERTICAL, IDC_PAIRS, IDC_PAIRS_SPIN})
    Item(id)->setEnabled(s.bRozid);
  for (int id : {IDC_FIRST_X, IDC_FIRST_Y})
    Item(id)->setEnabled(s.bFirstPosition);
  for (int id : {IDC_CROSS_COUNT, IDC_CROSS_COUNT_SPIN, IDC_CROSS_LIST})
    Item(id)->setEnabled(s.bSelf);
}

void CTransMoreDlg::ShowNetSizes()
{
  // Sizes are shown to two decimals and saving reads the new ones back from the text, so a new
  // width of 123.456 becomes 123.46 on OK.
  static_cast<QLineEdit*>(Item(IDC_OLD_WIDTH))->setText(Mm(m_values.dOldWidth));
  static_cast<QLineEdit*>(Item(IDC_OLD_HEIGHT))->setText(Mm(m_values.dOldHeight));
  static_cast<QLineEdit*>(Item(IDC_NEW_WIDTH))->setText(Mm(m_values.dNewWidth));
  static_cast<QLineEdit*>(Item(IDC_NEW_HEIGHT))->setText(Mm(m_values.dNewHeight));
  static_cast<QLineEdit*>(Item(IDC_RATIO_X))->setText(RealFieldText(m_values.dRatioX));
  static_cast<QLineEdit*>(Item(IDC_RATIO_Y))->setText(RealFieldText(m_values.dRatioY));
}

// When saving, the checks stop at the first field that fails. Fields before it are already in
// m_values and later ones keep their former values; the dialog then stays open, so a partly read
// set does not reach the generator.
BOOL CTransMoreDlg::UpdateData(BOOL bSave)
{
  CWidgetDataExchange dx(this, bSave);
  TRANSMOREVALUES& v = m_values;
  if (!bSave)
  {
    ShowNetSizes();
    m_pSide->setCurrentIndex(std::clamp(v.nLabelSide, 0, 2));
    m_pVertical->setChecked(v.bVerticalCross != 0);
  }
  else
  {
    v.nLabelSide = m_pSide->currentIndex();
    v.bVerticalCross = m_pVertical->isChecked();
    // Only here are the ratios held to 0.9..1.1; OnRatioLeft passes other limits when a field is
    // left.
    if (!dx.Real(IDC_NEW_WIDTH, v.dNewWidth, 1, 0) || !dx.Real(IDC_NEW_HEIGHT, v.dNewHeight, 1, 0) ||
        !dx.Real(IDC_RATIO_X, v.dRatioX, 0.9, 1.1) || !dx.Real(IDC_RATIO_Y, v.dRatioY, 0.9, 1.1))
      return FALSE;
  }
  if (!dx.Int(IDC_COLOR_NO, v.nLabelNo, 1, 20) || !dx.Int(IDC_GAP_X, v.nLabelGapX, 10, 100) ||
      !dx.Int(IDC_GAP_Y, v.nLabelGapY, 0, 300) || !dx.Int(IDC_PAIRS, v.nRozidPairs, 2, 12) ||
      !dx.Int(IDC_FIRST_X, v.nCrossFX, 1, 0) || !dx.Int(IDC_FIRST_Y, v.nCrossFY, 1, 0) ||
      !dx.Int(IDC_CROSS_COUNT, v.nSelfCrossCount, 0, 20))
    return FALSE;
  // Point edits stay in the list until every field has passed; then the whole array is copied,
  // including points past the count in use.
  if (bSave)
    std::copy_n(m_pList->m_aPoints, FILM_MAX_SELF_CROSSES, v.aSelfCross);
  return TRUE;
}

void CTransMoreDlg::OnRatioLeft(bool x)
{
  CWidgetDataExchange dx(this, TRUE);
  // Only the field just left is read, and a failure leaves the other figures alone. The call below
  // needs its :: because this member hides the free function of the same name.
  if (!dx.Real(x ? IDC_RATIO_X : IDC_RATIO_Y, x ? m_values.dRatioX : m_values.dRatioY, 1, 0))
    return;
  ::OnRatioLeft(m_values, x);
  ShowNetSizes();
}

void CTransMoreDlg::OnNetSizeLeft(bool x)
{
  CWidgetDataExchange dx(this, TRUE);
  if (!dx.Real(x ? IDC_NEW_WIDTH : IDC_NEW_HEIGHT, x ? m_values.dNewWidth : m_values.dNewHeight, 1, 0))
    return;
  ::OnNetSizeLeft(m_values, x);
  ShowNetSizes();
}

void CTransMoreDlg::OnCrossCountLeft()
{
  const int before = m_values.nSelfCrossCount;
  // Read into a local, so that m_values keeps the old count until a usable one is found.
  int count = before;
  CWidgetDataExchange dx(this, TRUE);
  if (!dx.Int(IDC_CROSS_COUNT, count, 0, 20))
  {
    // The range box has been shown; a count too large is capped.
    int typed = 0;
    // Text that is not a number, or is negative, stays in the field and the list is unchanged; a
    // typed 25 goes on to be clamped.
    if (!ParseIntText(static_cast<QLineEdit*>(Item(IDC_CROSS_COUNT))->text().toStdString(), &typed) || typed < 0)
      return;
    count = ClampSelfCrossCount(typed);
  }
  static_cast<QLineEdit*>(Item(IDC_CROSS_COUNT))->setText(QString::number(count));
  // Fill would discard the rows and the selection with them, so an unchanged count stops here.
  if (count == before)
    return;
  m_values.nSelfCrossCount = count;
  m_pList->Fill(count);
}

void CTransMoreDlg::accept()
{
  if (UpdateData(TRUE))
    QDialog::accept();
}

int RunTransMoreDlg(QWidget* parent, CTransDlg& generator)
{
  CTransMoreDlg dialog(TransMoreValuesOf(generator), parent);
  const int result = RunModalDialog(&dialog);
  if (result == IDOK)
  {
    // The values must be in the generator before it lays out its marks.
    ApplyTransMoreValues(dialog.m_values, generator);
    generator.ComputeMarkLayout();
  }
  return result;
}
