/*
 * Runs the modal sheet in which an oblique stripe design is worked out on an interactive or an
 * automatic page, both writing to one shared record. BeginRun marks the pages as not started, and
 * each takes over the active image's size, resolution and drop when it is first activated. From
 * then on edits lead to Validate, which reads the controls into the page and switches the sheet's
 * design button. Clicks on OK and the design button, and the Enter key, go through OnApplyNow to
 * the active page's OnApply, which closes, designs or moves the focus. OK and the design button
 * also copy the page's resolution and unit to the sheet.
 */
#include "patterns/gui/StripeDesignSheet.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "patterns/DesignTexts.h"
#include "patterns/gui/StripeTexts.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/DesignFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const DIALOGTEXT kMode = {"Mode:", "模式:", "模式:"};
// The index is the value of m_nDropMode: 0 is no drop, and 1 and 2 equal the image repeat types
// that StartPage takes over.
const DIALOGTEXT kModes[] = {
  {"Normal", "正常", "正常"}, {"Hor. Repeat", "水平错位", "水平錯位"}, {"Ver. Repeat", "垂直错位", "垂直錯位"}};
const DIALOGTEXT kRepeat = {"Repeat:", "重复:", "重複:"};
// The index is the value of m_nRepeatFit; UpdateModeControls relies on Both being 3.
const DIALOGTEXT kRepeats[] = {
  {"NonRepeat", "不重复", "不重複"}, {"Horizontal", "水平", "水平"}, {"Vertical", "垂直", "垂直"}, {"Both", "双向", "雙向"}};
const DIALOGTEXT kConstant = {"Constant", "恒定", "恆定"};
const DIALOGTEXT kImage = {"Image:", "图像:", "影像:"};
const DIALOGTEXT kStripe = {"Obl. Stripe:", "斜纹:", "斜紋:"};
const DIALOGTEXT kLoad = {"Load", "载入", "載入"};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};

void Name(QWidget* w, UINT id)
{
  w->setObjectName(QString::number(id));
}

QLabel* MakeLabel(QWidget* parent, const DIALOGTEXT& text, UINT id = 0)
{
  auto* label = new QLabel(DialogText(text), parent);
  if (id)
    Name(label, id);
  return label;
}

QComboBox* MakeCombo(QWidget* parent, UINT id, const DIALOGTEXT* items, int count)
{
  auto* combo = new QComboBox(parent);
  Name(combo, id);
  for (int k = 0; k < count; ++k)
    combo->addItem(DialogText(items[k]));
  return combo;
}

// Takes whole numbers from 0 to 4294967295 and writes *value only on success. Parsing in 64 bits
// first lets 4294967296 be refused instead of wrapping to 0.
bool ParseUnsigned(const QLineEdit* edit, unsigned* value)
{
  bool ok = false;
  const qulonglong v = edit->text().trimmed().toULongLong(&ok);
  if (!ok || v > 0xFFFFFFFFull)
    return false;
  *value = static_cast<unsigned>(v);
  return true;
}

} // namespace

// --- Shared page behaviour ---------------------------------------------------------

CStripeDesignPage::CStripeDesignPage(CStripeDesignSheet* sheet, UINT nIDTemplate, int nCaption)
  : CPropertyPage(nIDTemplate, LoadString(nCaption)), m_pOwner(sheet), m_pRecord(&sheet->m_record)
{
}

CStripeDesignPage::~CStripeDesignPage() = default;

QLineEdit* CStripeDesignPage::MakeEdit(UINT id)
{
  auto* edit = new QLineEdit(this);
  Name(edit, id);
  // textChanged also fires for texts set by code, so code that fills these edits has to raise
  // m_bShowing or block the signals.
  connect(edit, &QLineEdit::textChanged, this, [this] {
    if (!m_bShowing)
      Validate();
  });
  return edit;
}

QCheckBox* CStripeDesignPage::MakeCheck(UINT id)
{
  auto* box = new QCheckBox(this);
  Name(box, id);
  // clicked is not sent by setChecked, so showing stored flags does not start a validation.
  connect(box, &QCheckBox::clicked, this, [this] { Validate(); });
  return box;
}

// Has to run once in a page's constructor, after its quantity controls are made and before
// ShowCommon or UpdateModeControls, which use the controls created here.
void CStripeDesignPage::BuildCommon(QWidget* quantities)
{
  m_pModeLabel = MakeLabel(this, kMode, IDC_STRIPE_MODE_LABEL);
  m_pMode = MakeCombo(this, IDC_STRIPE_MODE, kModes, 3);
  m_pDropNum = MakeEdit(IDC_STRIPE_DROP_NUM);
  m_pDropSlash = new QLabel(QStringLiteral("/"), this);
  Name(m_pDropSlash, IDC_STRIPE_DROP_SLASH);
  m_pDropDen = MakeEdit(IDC_STRIPE_DROP_DEN);
  m_pRepeatLabel = MakeLabel(this, kRepeat, IDC_STRIPE_REPEAT_LABEL);
  m_pRepeat = MakeCombo(this, IDC_STRIPE_REPEAT, kRepeats, 4);
  m_pConstant = MakeCheck(IDC_STRIPE_CONSTANT);
  m_pConstant->setText(DialogText(kConstant));
  m_pResolution = MakeEdit(IDC_STRIPE_RESOLUTION);
  // A new resolution takes effect when the edit loses the focus, not with each key: typing 300
  // passes through 3 and 30, and each would rescale the lengths.
  m_pResolution->installEventFilter(this);
  m_pUnit = MakeCombo(this, IDC_STRIPE_UNIT, kStripeUnits, 3);
  m_pImageText = new QLabel(this);
  Name(m_pImageText, IDC_STRIPE_IMAGE_TEXT);
  m_pStripeText = new QLabel(this);
  Name(m_pStripeText, IDC_STRIPE_STRIPE_TEXT);
  m_pAngleText = new QLabel(this);
  Name(m_pAngleText, IDC_STRIPE_ANGLE_TEXT);
  m_pLoad = new QPushButton(DialogText(kLoad), this);
  Name(m_pLoad, IDC_STRIPE_LOAD);
  m_pSave = new QPushButton(DialogText(kSave), this);
  Name(m_pSave, IDC_STRIPE_SAVE);
  // An auto-default button with the focus would take Enter itself; without it the key reaches the
  // sheet's keyPressEvent.
  for (QPushButton* b : {m_pLoad, m_pSave})
    b->setAutoDefault(false);

  auto* drop = new QHBoxLayout;
  drop->addWidget(m_pModeLabel);
  drop->addWidget(m_pMode);
  drop->addWidget(m_pDropNum);
  drop->addWidget(m_pDropSlash);
  drop->addWidget(m_pDropDen);
  auto* repeat = new QHBoxLayout;
  repeat->addWidget(m_pRepeatLabel);
  repeat->addWidget(m_pRepeat);
  repeat->addWidget(m_pConstant);
  auto* output = new QHBoxLayout;
  output->addWidget(MakeLabel(this, kStripeResolution));
  output->addWidget(m_pResolution);
  output->addWidget(MakeLabel(this, kStripeUnit));
  output->addWidget(m_pUnit);

  auto* dataBox = new QGroupBox(DialogText(kStripeDesignData), this);
  auto* dataGrid = new QGridLayout(dataBox);
  dataGrid->addWidget(MakeLabel(dataBox, kImage), 0, 0);
  dataGrid->addWidget(m_pImageText, 0, 1);
  dataGrid->addWidget(MakeLabel(dataBox, kStripe), 1, 0);
  dataGrid->addWidget(m_pStripeText, 1, 1);
  dataGrid->addWidget(m_pAngleText, 2, 1);
  dataGrid->setColumnStretch(1, 1);
  auto* files = new QHBoxLayout;
  files->addStretch(1);
  files->addWidget(m_pLoad);
  files->addWidget(m_pSave);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(quantities);
  layout->addLayout(drop);
  layout->addLayout(repeat);
  layout->addLayout(output);
  layout->addWidget(dataBox);
  layout->addLayout(files);

  // activated leaves out index changes made by code, so ShowCommon can set the combos without
  // changing the mode or scaling the lengths.
  connect(m_pMode, &QComboBox::activated, this, [this](int index) { OnModeChosen(index); });
  connect(m_pRepeat, &QComboBox::activated, this, [this] { Validate(); });
  connect(m_pUnit, &QComboBox::activated, this, [this](int index) { OnUnitChosen(index); });
  connect(m_pLoad, &QPushButton::clicked, this, [this] { OnLoad(); });
  connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
}

// Leaves m_nResolution alone, since OnResolutionKillFocus is where a typed resolution is taken
// over.
bool CStripeDesignPage::ReadCommon()
{
  // A combo without a selection reports -1, which becomes entry 0 here and below.
  m_nDropMode = std::max(0, m_pMode->currentIndex());
  m_nRepeatFit = std::max(0, m_pRepeat->currentIndex());
  m_nUnit = std::max(0, m_pUnit->currentIndex());
  m_bConstant = m_pConstant->isChecked();
  bool ok = true;
  // The drop counts only while it is in use, so in Normal mode its disabled edits cannot make the
  // page invalid. A number over the limit is still stored: 1000 over 3 sets m_nDropNum to 1000 and
  // returns false.
  if (m_pDropNum->isEnabled() || m_nDropMode != 0)
  {
    // The drop as the layer's drop dialog takes it: 0..999 over 1..999.
    ok = ParseUnsigned(m_pDropNum, &m_nDropNum) && m_nDropNum <= 999 && ok;
    ok = ParseUnsigned(m_pDropDen, &m_nDropDen) && m_nDropDen >= 1 && m_nDropDen <= 999 && ok;
  }
  return ok;
}

void CStripeDesignPage::ShowCommon()
{
  // Keeps the edits from validating halfway, when ReadCommon would read controls that still show
  // the former values.
  m_bShowing = true;
  m_pMode->setCurrentIndex(m_nDropMode);
  m_pRepeat->setCurrentIndex(m_nRepeatFit);
  m_pUnit->setCurrentIndex(m_nUnit);
  m_pConstant->setChecked(m_bConstant);
  m_pDropNum->setText(QString::number(m_nDropNum));
  m_pDropDen->setText(QString::number(m_nDropDen));
  m_pResolution->setText(QString::number(m_nResolution));
  m_bShowing = false;
}

void CStripeDesignPage::UpdateModeControls()
{
  const bool drop = m_nDropMode != 0;
  // A drop fixes the repeat to Both, and without one the fraction returns to 1/1. Going back to
  // Normal leaves the repeat on Both, since the earlier choice is not kept.
  if (drop)
    m_nRepeatFit = 3;
  else
    m_nDropNum = m_nDropDen = 1;
  m_bShowing = true;
  m_pRepeat->setCurrentIndex(m_nRepeatFit);
  m_pDropNum->setText(QString::number(m_nDropNum));
  m_pDropDen->setText(QString::number(m_nDropDen));
  m_bShowing = false;
  m_pRepeatLabel->setEnabled(!drop);
  m_pRepeat->setEnabled(!drop);
  m_pDropNum->setEnabled(drop);
  m_pDropSlash->setEnabled(drop);
  m_pDropDen->setEnabled(drop);
}

void CStripeDesignPage::StartPage()
{
  m_bStarted = true;
  // Without an active image the page keeps the sizes, resolution and drop it already has.
  if (const CTiledImage* image = g_paintContext.GetActiveImage(nullptr))
  {
    // Has to come before the unit factor, which depends on it; an image without a positive
    // resolution leaves the page's own in place.
    m_nResolution = image->m_nDpi > 0 ? static_cast<unsigned>(image->m_nDpi) : m_nResolution;
    // The image's pixels, shown in the page's unit.
    const double f = StripeUnitFactor(m_nUnit, m_nResolution);
    // The factor is pixels per unit: with the unit inches and a resolution of 300, a width of 3000
    // pixels is taken over as 3000 / 300 = 10.
    TakeImageSize(image->m_nWidth / f, image->m_nHeight / f);
    if (image->m_nRepeatType == 1 || image->m_nRepeatType == 2)
    {
      m_nDropMode = image->m_nRepeatType;
      // Negative values are cut to 0 before the conversion to unsigned. A denominator of 0 then
      // fails the range test in ReadCommon until the user enters another.
      m_nDropDen = static_cast<unsigned>(std::max(0, image->m_nDropDen));
      m_nDropNum = static_cast<unsigned>(std::max(0, image->m_nDropNum));
    }
    else
      m_nDropMode = 0;
  }
  // In this mode the drop is switched off even if the image has one, and the mode combo is
  // disabled so that none can be chosen.
  const bool check = m_pOwner->m_nMode == 1;
  if (check)
    m_nDropMode = 0;
  m_pModeLabel->setEnabled(!check);
  m_pMode->setEnabled(!check);
  ShowCommon();
  ShowQuantities();
  // Follows ShowCommon because it settles the repeat and the fraction for the mode just taken over
  // and enables the matching controls.
  UpdateModeControls();
  OnStart();
  Validate();
}

void CStripeDesignPage::OnSetActive()
{
  // The "running" property covers the first activation from BeginRun, which comes before the
  // window is visible.
  if (!m_pOwner->isVisible() && !m_pOwner->property("running").toBool())
    return; // pages being added while the sheet is built
  // Happens once per run for a page, so switching away and back keeps what was entered.
  if (!m_bStarted)
    StartPage();
  RefreshTexts();
  // The design button is shared by both pages and has to follow the one now in front.
  Validate();
}

bool CStripeDesignPage::Validate()
{
  // A page in the background must not switch the button of the page in front.
  if (m_pOwner->GetActiveDesignPage() != this)
    return false;
  unsigned resolution = 0;
  // The chain ends at the first failure: with a bad drop the quantities are not read at all. The
  // resolution is only tested here, not stored.
  const bool valid = ReadCommon() && ReadQuantities() && QuantitiesValid() &&
                     ParseUnsigned(m_pResolution, &resolution) && resolution != 0;
  m_pOwner->GetApplyButton()->setEnabled(valid);
  return valid;
}

void CStripeDesignPage::RefreshTexts()
{
  const DESIGNDATATEXTS texts = FormatDesignData(*m_pRecord, m_nUnit, m_nResolution);
  m_pImageText->setText(QString::fromStdString(texts.strImage));
  m_pStripeText->setText(QString::fromStdString(texts.strStripe));
  m_pAngleText->setText(QString::fromStdString(texts.strAngle));
  // The sheet starts its record with a width of -1, so Save stays off until a design or a loaded
  // file brings a stripe width above zero.
  m_pSave->setEnabled(m_pRecord->dObliqueWidth > 0);
}

// True lets the sheet close, and only OK returns it.
bool CStripeDesignPage::OnApply(QWidget* focus)
{
  if (focus == m_pOwner->GetOkButton())
  {
    // OK hands on the record as it stands, without designing again, so quantities typed after the
    // last design do not enter it.
    m_pOwner->m_nResolution = m_nResolution;
    m_pOwner->m_nUnit = m_nUnit;
    return true;
  }
  if (focus == m_pOwner->GetApplyButton())
  {
    // Validating again also reads the current edits into the page just before the design uses
    // them.
    if (Validate())
      Design();
    m_pOwner->m_nResolution = m_nResolution;
    m_pOwner->m_nUnit = m_nUnit;
    return false;
  }
  // Enter in an edit: on to the next control, and no apply.
  if (!focus)
    return false;
  // Goes round the focus chain at most once and ends at the starting control, so the focus stays
  // put if no other control qualifies. The visibility test passes over controls of the page that
  // is not in front.
  for (QWidget* next = focus->nextInFocusChain(); next && next != focus; next = next->nextInFocusChain())
    if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(m_pOwner))
    {
      next->setFocus(Qt::TabFocusReason);
      break;
    }
  return false;
}

void CStripeDesignPage::OnModeChosen(int index)
{
  const bool wasDrop = m_nDropMode != 0;
  m_nDropMode = index;
  // Only a switch between drop and no drop changes the controls; going from Hor. Repeat to Ver.
  // Repeat leaves the typed fraction alone.
  if (wasDrop != (index != 0))
    UpdateModeControls();
  Validate();
}

void CStripeDesignPage::OnUnitChosen(int index)
{
  const int old = m_nUnit;
  if (index < 0 || index == old)
    return;
  // Needed because Validate may have stopped before reading the lengths. An edit that cannot be
  // read supplies its last good number, which ShowQuantities then writes over the text.
  ReadQuantities();
  // Index 0 is pixels, where the image's sides have to be whole numbers. The old unit is still
  // needed here, so m_nUnit changes only afterwards.
  ScaleLengths(StripeUnitChangeFactor(old, index, m_nResolution), index == 0);
  m_nUnit = index;
  ShowQuantities();
  RefreshTexts();
  OnUnitOrResolutionChanged();
  Validate();
}

void CStripeDesignPage::OnResolutionKillFocus()
{
  unsigned resolution = 0;
  if (!ParseUnsigned(m_pResolution, &resolution) || resolution == 0)
  {
    AfxMessageBox(IDS_RESOLUTION_POSITIVE);
    // Puts the last valid resolution back without validating in between, returns the focus to the
    // edit and then validates once.
    m_bShowing = true;
    m_pResolution->setText(QString::number(m_nResolution));
    m_bShowing = false;
    m_pResolution->setFocus(Qt::OtherFocusReason);
    Validate();
    return;
  }
  if (resolution == m_nResolution)
    return;
  const unsigned old = m_nResolution;
  m_nResolution = resolution;
  // Lengths in pixels do not depend on the resolution, so with unit 0 there is nothing to scale.
  if (m_nUnit != 0)
  {
    // The pixel sizes stay: every length follows the resolution.
    ReadQuantities();
    // Going from 300 to 600 gives the factor 0.5: 10 inches, 3000 pixels, become 5 inches, again
    // 3000 pixels. The cast matters, as 300 / 600 in integers would be 0.
    ScaleLengths(static_cast<double>(old) / resolution, false);
    ShowQuantities();
    RefreshTexts();
    OnUnitOrResolutionChanged();
  }
  Validate();
}

bool CStripeDesignPage::eventFilter(QObject* watched, QEvent* event)
{
  // Only watches the event; it still goes on to the base class, and so to the edit unless that
  // filter stops it.
  if (watched == m_pResolution && event->type() == QEvent::FocusOut)
    OnResolutionKillFocus();
  return CPropertyPage::eventFilter(watched, event);
}

void CStripeDesignPage::OnLoad()
{
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.aFilters = {{kStpFilterName, kStpPattern}};
  const std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  // Loaded into a local first, so a file that fails or is refused leaves the shared record
  // untouched.
  StripeDesignRecord loaded;
  if (!LoadDesignRecordFile(path, &loaded))
  {
    AfxMessageBox(IDS_STP_LOAD_FAILED);
    return;
  }
  // A check has no drop: such a record stays out of a check design.
  if (m_pOwner->m_nMode == 1 && loaded.nDropMode != 0)
    return;
  *m_pRecord = loaded;
  // Only the data texts and Save follow the loaded record; the quantities in the edits stay.
  RefreshTexts();
}

void CStripeDesignPage::OnSave()
{
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strFileName = "Normal";
  request.aFilters = {{kStpFilterName, kStpPattern}};
  const std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  // Writes the shared record, not the edits: what was typed after the last design or load is not
  // in the file.
  if (!SaveDesignRecordFile(path, *m_pRecord))
    AfxMessageBox(IDS_STP_SAVE_FAILED);
}

// --- The sheet ----------------------------------------------------------------------

CStripeDesignSheet::CStripeDesignSheet(int nMode, QWidget* parent) : QDialog(parent), m_nMode(nMode)
{
  m_record.dObliqueWidth = -1.0;
  const QString caption = QString::fromStdString(LoadString(IDS_STRIPE_DESIGN_SHEET));
  setWindowTitle(caption);
  m_pSheet = new CPropertySheet(caption.toStdString(), this);
  m_pOk = new QPushButton(DialogText(kDialogOk), this);
  m_pOk->setObjectName(QStringLiteral("1"));
  m_pCancel = new QPushButton(DialogText(kDialogCancel), this);
  m_pCancel->setObjectName(QStringLiteral("2"));
  m_pApply = new QPushButton(QString::fromStdString(LoadString(IDS_DESIGN_BUTTON)), this);
  Name(m_pApply, ID_APPLY_NOW);
  // Enter goes through OnApplyNow, never to a default button.
  for (QPushButton* b : {m_pOk, m_pCancel, m_pApply})
  {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_pOk);
  buttons->addWidget(m_pCancel);
  buttons->addWidget(m_pApply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pSheet);
  layout->addLayout(buttons);

  m_pageFast = std::make_unique<StripeDesignPageFast>(this);
  m_pageNormal = std::make_unique<StripeDesignPageNormal>(this);
  // The property sheet receives plain pointers; the unique_ptr members keep the ownership.
  m_pSheet->AddPage(m_pageFast.get());
  m_pSheet->AddPage(m_pageNormal.get());

  connect(m_pOk, &QPushButton::clicked, this, [this] { OnApplyNow(m_pOk); });
  connect(m_pApply, &QPushButton::clicked, this, [this] { OnApplyNow(m_pApply); });
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CStripeDesignSheet::~CStripeDesignSheet()
{
  // The pages leave the sheet before the dialog's children go.
  m_pageFast.reset();
  m_pageNormal.reset();
}

CStripeDesignPage* CStripeDesignSheet::GetActiveDesignPage() const
{
  // The cast relies on the constructor adding only pages derived from CStripeDesignPage.
  return static_cast<CStripeDesignPage*>(m_pSheet->GetActivePage());
}

void CStripeDesignSheet::BeginRun()
{
  m_pageFast->m_bStarted = false;
  m_pageNormal->m_bStarted = false;
  // Has to be set before OnSetActive below, which otherwise returns at once because the sheet is
  // not visible yet.
  setProperty("running", true);
  if (CStripeDesignPage* page = GetActiveDesignPage())
    page->OnSetActive();
}

int CStripeDesignSheet::DoModal()
{
  BeginRun();
  const int result = RunModalDialog(this);
  // From here on OnSetActive goes by the sheet's visibility alone, until the next BeginRun.
  setProperty("running", false);
  return result;
}

void CStripeDesignSheet::OnApplyNow(QWidget* focus)
{
  // Enter on another button (Cancel, Load, Save) presses that button.
  if (auto* button = qobject_cast<QPushButton*>(focus); button && button != m_pOk && button != m_pApply)
  {
    button->click();
    return;
  }
  CStripeDesignPage* page = GetActiveDesignPage();
  // A null focus gets this far too, and OnApply answers it with false, so the sheet stays open.
  if (page && page->OnApply(focus))
    accept();
}

void CStripeDesignSheet::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
  {
    // The key is not passed on to QDialog, which would look for a default button to press; other
    // keys, Esc among them, do go there.
    OnApplyNow(focusWidget());
    return;
  }
  QDialog::keyPressEvent(event);
}
