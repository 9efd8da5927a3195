// The two pages' own quantities: Interactive (one value and a "Modifiable"
// flag each, the search and its result list) and Automatic (minimum, ideal
// and maximum each, one calculation).
#include "patterns/DesignTexts.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "platform/core/CLocaleText.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

const DIALOGTEXT kResultSelect = {"Design Result Select:", "设计结果选择:", "設計結果選擇:"};
const DIALOGTEXT kImageData = {"Image Data", "图像数据", "影像資料"};
const DIALOGTEXT kObliqueData = {"Oblique Data", "斜纹数据", "斜紋資料"};
// Labels the image's width and, in the oblique group, the stripe's width as well, so a change of
// wording shows in both.
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kHeight = {"Height:", "高度:", "高度:"};
const DIALOGTEXT kAngle = {"Angle:", "角度:", "角度:"};
const DIALOGTEXT kModifiable = {"Modifiable", "可修改", "可修改"};
const DIALOGTEXT kIdeal = {"Ideal:", "理想值:", "理想值:"};
const DIALOGTEXT kMin = {"Min:", "最小:", "最小:"};
const DIALOGTEXT kMax = {"Max:", "最大:", "最大:"};

// A length turned into inches or millimetres carries a long fraction
// ("6.66666666666667"). The edit shows two decimals, more only where two
// would show a value that is not zero as 0, and keeps the exact value for as
// long as its text is the one shown: a unit changed there and back then finds
// the same whole pixels, and the chosen design stays as it was.
const char* const kShownText = "shownText";
// Holds the exact double beside the shown text. It counts only while the edit's text equals
// kShownText, so the two properties have to be set together.
const char* const kShownValue = "shownValue";

// Starts at two decimals and adds more, up to six, while the text would read back as zero although
// v is not zero. So 0.004 gives "0.00", then "0.004", while 6.6667 stops at "6.67". A value too
// small for six decimals ends up as "0".
QString NumberText(double v)
{
  std::string text;
  for (int decimals = 2; decimals <= 6; ++decimals)
  {
    text = CLocaleFormat("%.*f", decimals, v);
    if (v == 0 || CLocaleStrtod(text.c_str(), nullptr) != 0)
      break;
  }
  if (text.find('.') != std::string::npos)
  {
    // Cuts the trailing zeros and then a bare point: "2.50" becomes "2.5", and "30.00" becomes
    // "30." and then "30". Text without a point is left alone, since its zeros would belong to the
    // whole number.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
      text.pop_back();
  }
  // A negative zero, or a negative value too small for six decimals, is trimmed to "-0".
  if (text == "-0")
    text = "0";
  return QString::fromStdString(text);
}

void ShowNumber(QLineEdit* edit, double v)
{
  // Known before the text changes: a change handler reads the edit back.
  const QString text = NumberText(v);
  edit->setProperty(kShownText, text);
  edit->setProperty(kShownValue, v);
  edit->setText(text);
}

// On false *value is left as it was, so a design field keeps its last good number while its edit
// is empty or half typed.
bool ReadNumber(const QLineEdit* edit, double* value)
{
  // Typing the shown characters again also counts as unchanged: 6.67 entered over a shown 6.67
  // still yields the stored fraction.
  if (const QVariant shown = edit->property(kShownValue);
      shown.isValid() && edit->text() == edit->property(kShownText).toString())
  {
    *value = shown.toDouble();
    return true;
  }
  const std::string text = edit->text().trimmed().toStdString();
  if (text.empty())
    return false;
  char* end = nullptr;
  const double v = CLocaleStrtod(text.c_str(), &end);
  // The number has to fill the whole trimmed text: "12mm" leaves "mm" behind and is refused, as is
  // a result that is infinite or not a number.
  if (!end || *end != '\0' || !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

double RoundIf(double v, bool round)
{
  return round ? RoundHalfAway(v) : v;
}

} // namespace

// --- Interactive ----------------------------------------------------------------------

StripeDesignPageFast::StripeDesignPageFast(CStripeDesignSheet* sheet)
  : CStripeDesignPage(sheet, IDD_STRIPE_DESIGN_FAST, IDD_STRIPE_DESIGN_FAST)
{
  // Index into the repeat combo, here Horizontal; the automatic page starts at 0, NonRepeat. It
  // has to be set before ShowCommon puts it into the combo.
  m_nRepeatFit = 1;
  // The design works on the sheet's own record, the one RefreshTexts shows and OnSave writes, so
  // both pages and the sheet see the same result.
  m_design.m_pRecord = m_pRecord;
  m_design.m_showMessage = [](int id) { AfxMessageBox(id); };

  auto* group = new QWidget(this);
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(0, 0, 0, 0);
  m_pResultLabel = new QLabel(DialogText(kResultSelect), group);
  m_pResultLabel->setObjectName(QString::number(IDC_STRIPE_RESULT_LABEL));
  m_pResult = new QComboBox(group);
  m_pResult->setObjectName(QString::number(IDC_STRIPE_RESULT));
  m_pResult->setMinimumContentsLength(40);
  grid->addWidget(m_pResultLabel, 0, 0);
  grid->addWidget(m_pResult, 0, 1, 1, 3);

  // Builds one row and hands its edit and check box back through the pointers. MakeEdit and
  // MakeCheck create them as children of the page and tie them to Validate; addWidget then moves
  // them into the group box of the grid.
  auto row = [&](QGroupBox* box, QGridLayout* g, int r, const DIALOGTEXT& label, QLineEdit** edit, QCheckBox** modify,
                 UINT editId, UINT modifyId) {
    g->addWidget(new QLabel(DialogText(label), box), r, 0);
    *edit = MakeEdit(editId);
    g->addWidget(*edit, r, 1);
    *modify = MakeCheck(modifyId);
    (*modify)->setText(DialogText(kModifiable));
    g->addWidget(*modify, r, 2);
  };
  auto* image = new QGroupBox(DialogText(kImageData), group);
  auto* imageGrid = new QGridLayout(image);
  row(image, imageGrid, 0, kWidth, &m_pWidth, &m_pWidthModify, IDC_STRIPE_WIDTH, IDC_STRIPE_WIDTH_MODIFY);
  row(image, imageGrid, 1, kHeight, &m_pHeight, &m_pHeightModify, IDC_STRIPE_HEIGHT, IDC_STRIPE_HEIGHT_MODIFY);
  auto* oblique = new QGroupBox(DialogText(kObliqueData), group);
  auto* obliqueGrid = new QGridLayout(oblique);
  row(oblique, obliqueGrid, 0, kAngle, &m_pAngle, &m_pAngleModify, IDC_STRIPE_ANGLE, IDC_STRIPE_ANGLE_MODIFY);
  row(oblique, obliqueGrid, 1, kWidth, &m_pOblique, &m_pObliqueModify, IDC_STRIPE_OBLIQUE, IDC_STRIPE_OBLIQUE_MODIFY);
  grid->addWidget(image, 1, 0, 1, 2);
  grid->addWidget(oblique, 1, 2, 1, 2);
  BuildCommon(group);

  // The activated signal comes only from the user's choice, so refilling the combo or setting its
  // index in FillResultList does not run OnSelectResult.
  connect(m_pResult, &QComboBox::activated, this, [this](int index) { OnSelectResult(index); });
  // These write into controls made by the rows above and by BuildCommon, so they have to come
  // after both.
  ShowCommon();
  ShowQuantities();
  UpdateModeControls();
}

bool StripeDesignPageFast::ReadQuantities()
{
  m_design.m_bModifyWidth = m_pWidthModify->isChecked();
  m_design.m_bModifyHeight = m_pHeightModify->isChecked();
  m_design.m_bModifyAngle = m_pAngleModify->isChecked();
  m_design.m_bModifyOblique = m_pObliqueModify->isChecked();
  // A single & instead of && reads all four edits even after one has failed: the good numbers
  // reach m_design and a bad one keeps its former value.
  const bool ok = ReadNumber(m_pWidth, &m_design.m_dWidth) & ReadNumber(m_pHeight, &m_design.m_dHeight) &
                  ReadNumber(m_pAngle, &m_design.m_dAngle) & ReadNumber(m_pOblique, &m_design.m_dObliqueWidth);
  return ok;
}

void StripeDesignPageFast::ShowQuantities()
{
  // Without the blockers the first setText could run Validate, whose ReadQuantities would copy the
  // old texts and check boxes back over the quantities not shown yet.
  const QSignalBlocker b1(m_pWidth), b2(m_pHeight), b3(m_pAngle), b4(m_pOblique);
  ShowNumber(m_pWidth, m_design.m_dWidth);
  ShowNumber(m_pHeight, m_design.m_dHeight);
  ShowNumber(m_pAngle, m_design.m_dAngle);
  ShowNumber(m_pOblique, m_design.m_dObliqueWidth);
  m_pWidthModify->setChecked(m_design.m_bModifyWidth);
  m_pHeightModify->setChecked(m_design.m_bModifyHeight);
  m_pAngleModify->setChecked(m_design.m_bModifyAngle);
  m_pObliqueModify->setChecked(m_design.m_bModifyOblique);
}

// Both ends of the angle range and an oblique width of zero are accepted, but the image's sides
// have to be above zero.
bool StripeDesignPageFast::QuantitiesValid() const
{
  const CInteractiveDesign& d = m_design;
  return d.m_dAngle >= -90 && d.m_dAngle <= 90 && d.m_dObliqueWidth >= 0 && d.m_dHeight > 0 && d.m_dWidth > 0 &&
         StripeUnitFactor(d.m_nUnit, d.m_nResolution) * std::max(d.m_dWidth, d.m_dHeight) <= STRIPE_MAX_SIDE;
}

// roundSizes concerns the image's sides alone. With a factor of 150, a width of 2.375 becomes
// 356.25 and is rounded to 356, while a stripe width of 0.25 becomes 37.5 and stays so.
void StripeDesignPageFast::ScaleLengths(double factor, bool roundSizes)
{
  m_design.m_dWidth = RoundIf(m_design.m_dWidth * factor, roundSizes);
  m_design.m_dHeight = RoundIf(m_design.m_dHeight * factor, roundSizes);
  m_design.m_dObliqueWidth *= factor;
}

// The sizes arrive already converted to the page's unit; the angle and the stripe width keep their
// values.
void StripeDesignPageFast::TakeImageSize(double width, double height)
{
  m_design.m_dWidth = width;
  m_design.m_dHeight = height;
}

// The list is disabled, not emptied; FillResultList enables it again once a search has results.
void StripeDesignPageFast::OnStart()
{
  m_pResultLabel->setEnabled(false);
  m_pResult->setEnabled(false);
}

void StripeDesignPageFast::OnUnitOrResolutionChanged()
{
  // Only the lines' texts follow the unit: the entry chosen, and the design
  // the sheet hands on (chosen or loaded from a file), stay.
  const QSignalBlocker blocker(m_pResult);
  // Line i of the combo stands for m_aResults[i]; the loop ends at the shorter of the two.
  for (int i = 0; i < m_pResult->count() && i < static_cast<int>(m_design.m_aResults.size()); ++i)
    m_pResult->setItemText(i, QString::fromStdString(FormatResultLine(m_design.m_aResults[static_cast<size_t>(i)],
                                                                      m_nUnit, m_nResolution)));
}

void StripeDesignPageFast::Design()
{
  CopySettingsTo(m_design);
  CStripeLayout layout;
  CInteractiveDesign::Outcome outcome = CInteractiveDesign::Failed;
  // Esc during the search shows "User Break" and changes nothing.
  if (!RunCommand([&] { outcome = m_design.Design(layout); }))
    return;
  switch (outcome)
  {
  // There is nothing to choose from, so only the texts follow the record and the combo is left as
  // it was.
  case CInteractiveDesign::NoStripes:
    RefreshTexts();
    break;
  case CInteractiveDesign::Found:
    FillResultList();
    break;
  // The page stays as it is and shows nothing itself; the design has m_showMessage for its
  // messages.
  case CInteractiveDesign::Failed:
    break;
  }
}

void StripeDesignPageFast::FillResultList()
{
  // The lines are added in the order of m_aResults, because OnSelectResult passes the combo's
  // index straight to SelectResult.
  m_pResult->clear();
  const bool any = !m_design.m_aResults.empty();
  for (const StripeDesignRecord& r : m_design.m_aResults)
    m_pResult->addItem(QString::fromStdString(FormatResultLine(r, m_nUnit, m_nResolution)));
  m_pResultLabel->setEnabled(any);
  m_pResult->setEnabled(any);
  if (!any)
  {
    // No entry is selected, and the return comes before SelectFirstResult, which needs a result to
    // select.
    m_design.m_nSelected = -1;
    return;
  }
  // What the combo shows selected is what the sheet hands on.
  m_design.SelectFirstResult();
  m_pResult->setCurrentIndex(m_design.m_nSelected);
  RefreshTexts();
}

void StripeDesignPageFast::OnSelectResult(int index)
{
  m_design.SelectResult(index);
  RefreshTexts();
}

// --- Automatic ------------------------------------------------------------------------

StripeDesignPageNormal::StripeDesignPageNormal(CStripeDesignSheet* sheet)
  : CStripeDesignPage(sheet, IDD_STRIPE_DESIGN_NORMAL, IDD_STRIPE_DESIGN_NORMAL)
{
  m_nRepeatFit = 0;
  // Row k follows the numbering of Quantity(k), and the columns run ideal, minimum, maximum. The
  // names, the headings, ReadQuantities and ShowQuantities rely on the same order, so a change has
  // to be made in all of them.
  const UINT ids[4][3] = {{IDC_STRIPE_WIDTH, IDC_STRIPE_WIDTH_MIN, IDC_STRIPE_WIDTH_MAX},
                          {IDC_STRIPE_HEIGHT, IDC_STRIPE_HEIGHT_MIN, IDC_STRIPE_HEIGHT_MAX},
                          {IDC_STRIPE_ANGLE, IDC_STRIPE_ANGLE_MIN, IDC_STRIPE_ANGLE_MAX},
                          {IDC_STRIPE_OBLIQUE, IDC_STRIPE_OBLIQUE_MIN, IDC_STRIPE_OBLIQUE_MAX}};
  const DIALOGTEXT* names[4] = {&kWidth, &kHeight, &kAngle, &kWidth};
  auto* group = new QWidget(this);
  auto* outer = new QHBoxLayout(group);
  outer->setContentsMargins(0, 0, 0, 0);
  QGroupBox* boxes[2] = {new QGroupBox(DialogText(kImageData), group), new QGroupBox(DialogText(kObliqueData), group)};
  QGridLayout* grids[2] = {new QGridLayout(boxes[0]), new QGridLayout(boxes[1])};
  const DIALOGTEXT* columns[3] = {&kIdeal, &kMin, &kMax};
  for (int b = 0; b < 2; ++b)
    for (int c = 0; c < 3; ++c)
      grids[b]->addWidget(new QLabel(DialogText(*columns[c]), boxes[b]), 0, c + 1);
  for (int k = 0; k < 4; ++k)
  {
    // k / 2 picks the group box and k % 2 the row below the headings: k = 3, the oblique width,
    // goes into box 1, grid row 2, with its edits in columns 1 to 3.
    QGridLayout* g = grids[k / 2];
    g->addWidget(new QLabel(DialogText(*names[k]), boxes[k / 2]), 1 + k % 2, 0);
    for (int c = 0; c < 3; ++c)
    {
      m_pEdits[k][c] = MakeEdit(ids[k][c]);
      g->addWidget(m_pEdits[k][c], 1 + k % 2, c + 1);
    }
  }
  outer->addWidget(boxes[0]);
  outer->addWidget(boxes[1]);
  BuildCommon(group);
  ShowCommon();
  ShowQuantities();
  UpdateModeControls();
}

// k has to be 0 to 3. The pointer leads into m_design, so writing through it changes the design
// itself.
QUANTITYRANGE* StripeDesignPageNormal::Quantity(int k)
{
  QUANTITYRANGE* q[4] = {&m_design.m_width, &m_design.m_height, &m_design.m_angle, &m_design.m_oblique};
  return q[k];
}

bool StripeDesignPageNormal::ReadQuantities()
{
  bool ok = true;
  for (int k = 0; k < 4; ++k)
  {
    QUANTITYRANGE* q = Quantity(k);
    // ReadNumber stands before "&& ok" so that the remaining edits are still read after a failure.
    ok = ReadNumber(m_pEdits[k][0], &q->dIdeal) && ok;
    ok = ReadNumber(m_pEdits[k][1], &q->dMin) && ok;
    ok = ReadNumber(m_pEdits[k][2], &q->dMax) && ok;
  }
  return ok;
}

void StripeDesignPageNormal::ShowQuantities()
{
  for (int k = 0; k < 4; ++k)
  {
    const QUANTITYRANGE* q = Quantity(k);
    const double values[3] = {q->dIdeal, q->dMin, q->dMax};
    for (int c = 0; c < 3; ++c)
    {
      // As on the interactive page, an unblocked change could read edits that still show old
      // numbers back into the design.
      const QSignalBlocker blocker(m_pEdits[k][c]);
      ShowNumber(m_pEdits[k][c], values[c]);
    }
  }
}

bool StripeDesignPageNormal::QuantitiesValid() const
{
  // A copy, because the resolution is replaced for the test and the page's design must keep its
  // own.
  CAutomaticDesign d = m_design;
  d.m_nResolution = 1; // the resolution edit is checked on its own
  return d.IsValid();
}

void StripeDesignPageNormal::ScaleLengths(double factor, bool roundSizes)
{
  // Index 2 is left out: an angle does not change with the unit of length.
  for (int k : {0, 1, 3})
  {
    QUANTITYRANGE* q = Quantity(k);
    const bool whole = roundSizes && k != 3; // oblique widths keep their fractions
    q->dIdeal = RoundIf(q->dIdeal * factor, whole);
    q->dMin = RoundIf(q->dMin * factor, whole);
    q->dMax = RoundIf(q->dMax * factor, whole);
  }
}

void StripeDesignPageNormal::TakeImageSize(double width, double height)
{
  // Ideal, minimum and maximum all become the image's size, so the design has no room to vary it
  // until the user widens the range.
  m_design.m_width = {width, width, width};
  m_design.m_height = {height, height, height};
}

void StripeDesignPageNormal::Design()
{
  CopySettingsTo(m_design);
  CStripeLayout layout;
  CAutomaticDesign::Outcome outcome = CAutomaticDesign::Failed;
  // The record is passed along with the call, while the interactive design holds a pointer to it.
  // After a break the texts stay as they were.
  if (!RunCommand([&] { outcome = m_design.Design(layout, m_pRecord); }))
    return;
  switch (outcome)
  {
  // This page shows the messages for both failures itself, from the outcome.
  case CAutomaticDesign::Failed:
    AfxMessageBox(IDS_DESIGN_FAILED);
    break;
  case CAutomaticDesign::OutOfMemory:
    AfxMessageBox(IDS_DESIGN_NO_MEMORY);
    break;
  // One calculation leaves one record, so there is no list to fill.
  case CAutomaticDesign::NoStripes:
  case CAutomaticDesign::Found:
    RefreshTexts();
    break;
  }
}
