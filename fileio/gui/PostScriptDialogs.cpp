/*
 * Builds two modal Qt dialogs and gives the PostScript import callbacks that run them. Each
 * callback creates its dialog for one call, runs it and copies the controls' values through the
 * caller's pointers only after OK, so a cancelled dialog leaves them untouched. The scale dialog
 * keeps the page size and resolution it was opened with and derives the displayed size from them
 * at each edit. The pages dialog hands its page list on as plain text, without parsing it.
 */
#include "fileio/gui/PostScriptDialogs.h"

#include "fileio/PostScript.h"
#include "platform/core/CLocaleText.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const DIALOGTEXT kScaleTitle = {"Scale", "缩放", "縮放"};
const DIALOGTEXT kImageSize = {"Image Size:", "图像尺寸:", "影像尺寸:"};
const DIALOGTEXT kDpiX = {"DPIx:", "水平DPI:", "水平DPI:"};
const DIALOGTEXT kDpiY = {"DPIy:", "垂直DPI:", "垂直DPI:"};
const DIALOGTEXT kPagesTitle = {"Pages", "页面", "頁面"};
// The pages dialog substitutes %d by text replacement, not by a printf call, so each translation
// must contain exactly these two characters or the count does not appear.
const DIALOGTEXT kPagesQuestion = {"This document contains %d pages,which of them do you want to be imported?",
                                   "本文档共有 %d 页，要导入哪些页？", "本文件共有 %d 頁，要匯入哪些頁？"};
const DIALOGTEXT kAll = {"all", "全部", "全部"};
const DIALOGTEXT kFollowing = {"the following", "下列页", "下列頁"};
const DIALOGTEXT kPageHint = {"e.g. 1,2,3", "例如 1,2,3", "例如 1,2,3"};

// The sign is split off because floor(v + 0.5) alone would turn -2.5 into -2; this way 2.5 gives 3
// and -2.5 gives -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The value of an edit as the C library reads "%f" in the C locale (the
// edits show the values with a decimal point): 0 without a number.
float EditValue(const QLineEdit* edit) { return CLocaleStrtof(edit->text().toStdString().c_str()); }

// The box is a child of the dialog and is deleted with it, so callers only place it in a layout.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(DialogText(kDialogOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(DialogText(kDialogCancel));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Seven significant digits hide the noise of widening a float: 299.99f shows as 299.99.
// QString::number ignores the locale and writes a decimal point, which EditValue needs to read the
// text back.
QString Number(float v)
{
  // The resolution as the user typed it: no trailing zeros.
  return QString::number(static_cast<double>(v), 'g', 7);
}

} // namespace

CPostScriptScaleDlg::CPostScriptScaleDlg(float xres, float yres, int pages, QWidget* parent)
    : QDialog(parent), m_fInitialX(xres), m_fInitialY(yres), m_nPages(pages)
{
  setWindowTitle(DialogText(kScaleTitle));
  m_pSize = new QLabel(this);
  // Object names carry the numeric control ids, so a control can be looked up by id with
  // findChild.
  m_pSize->setObjectName(QString::number(IDC_IMAGE_SIZE));
  m_pSize->setMinimumWidth(120);
  m_pDpiX = new QLineEdit(Number(xres), this);
  m_pDpiX->setObjectName(QString::number(IDC_DPI_X));
  m_pDpiY = new QLineEdit(Number(yres), this);
  m_pDpiY->setObjectName(QString::number(IDC_DPI_Y));
  auto* form = new QGridLayout;
  form->addWidget(new QLabel(DialogText(kImageSize), this), 0, 0);
  form->addWidget(m_pSize, 0, 1, 1, 3);
  form->addWidget(new QLabel(DialogText(kDpiX), this), 1, 0);
  form->addWidget(m_pDpiX, 1, 1);
  form->addWidget(new QLabel(DialogText(kDpiY), this), 1, 2);
  form->addWidget(m_pDpiY, 1, 3);
  form->setColumnStretch(1, 1); // the two edits equally wide
  form->setColumnStretch(3, 1);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(OkCancel(this));
  top->setSizeConstraint(QLayout::SetFixedSize);
  // Connected after the edits got their first text, so filling them does not call OnDpiChanged
  // while the page size is still 0.
  connect(m_pDpiX, &QLineEdit::textChanged, this, [this] { OnDpiChanged(); });
  connect(m_pDpiY, &QLineEdit::textChanged, this, [this] { OnDpiChanged(); });
}

// Must run before the first edit, since OnDpiChanged scales these members. The edits are not read
// here: 2480 x 3508 with 3 pages shows "2480 X 10524".
void CPostScriptScaleDlg::SetPageSize(int width, int height)
{
  m_nWidth = width;
  m_nHeight = height;
  m_pSize->setText(QStringLiteral("%1 X %2 ").arg(width).arg(static_cast<long long>(height) * m_nPages));
}

// Scales from the stored size, not the displayed one, so rounding does not build up over edits.
// Each page is rounded before the multiplication: height 3507 at 300 dpi, typed 150, gives 1753.5,
// then 1754, and 5262 for 3 pages. An initial resolution of 0 or less yields 0 instead of a
// division by zero.
void CPostScriptScaleDlg::OnDpiChanged()
{
  const double x = m_fInitialX > 0 ? m_nWidth * static_cast<double>(GetDpiX()) / m_fInitialX : 0;
  const double y = m_fInitialY > 0 ? m_nHeight * static_cast<double>(GetDpiY()) / m_fInitialY : 0;
  m_pSize->setText(
    QStringLiteral("%1 X %2 ").arg(RoundHalfAway(x)).arg(static_cast<long long>(RoundHalfAway(y)) * m_nPages));
}

// Parsed from the text at each call, so the size display and the values returned after OK come
// from the same source.
float CPostScriptScaleDlg::GetDpiX() const { return EditValue(m_pDpiX); }
float CPostScriptScaleDlg::GetDpiY() const { return EditValue(m_pDpiY); }

CPostScriptPagesDlg::CPostScriptPagesDlg(int pageCount, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kPagesTitle));
  m_pText = new QLabel(DialogText(kPagesQuestion).replace(QStringLiteral("%d"), QString::number(pageCount)), this);
  m_pText->setObjectName(QString::number(IDC_PAGES_TEXT));
  m_pText->setWordWrap(true);
  m_pText->setMinimumWidth(260);
  m_pAll = new QRadioButton(DialogText(kAll), this);
  m_pAll->setObjectName(QString::number(IDC_ALL));
  m_pFollowing = new QRadioButton(DialogText(kFollowing), this);
  m_pFollowing->setObjectName(QString::number(IDC_FOLLOWING));
  auto* group = new QButtonGroup(this);
  group->addButton(m_pAll, 0);
  group->addButton(m_pFollowing, 1);
  m_pList = new QLineEdit(this);
  m_pList->setObjectName(QString::number(IDC_PAGE_LIST));
  m_pList->setPlaceholderText(DialogText(kPageHint));
  // The group's idClicked signal does not fire for setChecked, so the list has to be disabled by
  // hand to match the initial choice.
  m_pAll->setChecked(true);
  m_pList->setEnabled(false);
  auto* form = new QGridLayout;
  form->addWidget(m_pText, 0, 0, 1, 2);
  form->addWidget(m_pAll, 1, 0);
  form->addWidget(m_pFollowing, 2, 0);
  form->addWidget(m_pList, 2, 1);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(OkCancel(this));
  top->setSizeConstraint(QLayout::SetFixedSize);
  connect(group, &QButtonGroup::idClicked, this, [this] { OnChoice(); });
}

// The radio buttons already hold their new state when idClicked arrives. Disabling the list keeps
// its text for a return to "the following".
void CPostScriptPagesDlg::OnChoice() { m_pList->setEnabled(GetChoice() == 1); }

int CPostScriptPagesDlg::GetChoice() const { return m_pFollowing->isChecked() ? 1 : 0; }

QString CPostScriptPagesDlg::GetPageList() const { return m_pList->text(); }

void InstallPostScriptDialogs()
{
  PostScriptPrompts prompts;
  // xres and yres are both input and output: they fill the edits and are overwritten only after
  // OK.
  prompts.scale = [](float* xres, float* yres, int width, int height, int pages) {
    CPostScriptScaleDlg dlg(*xres, *yres, pages);
    dlg.SetPageSize(width, height);
    if (RunModalDialog(&dlg) != IDOK)
      return false;
    *xres = dlg.GetDpiX();
    *yres = dlg.GetDpiY();
    return true;
  };
  // The list is filled in even when *all is true, so it has a meaning only when *all is false.
  prompts.pages = [](int pageCount, bool* all, std::string* list) {
    CPostScriptPagesDlg dlg(pageCount);
    if (RunModalDialog(&dlg) != IDOK)
      return false;
    *all = dlg.GetChoice() == 0;
    *list = dlg.GetPageList().toStdString();
    return true;
  };
  SetPostScriptPrompts(prompts);
  DscUserInterface ui;
  ui.message = [](const std::string& text) { AfxMessageBox(text, MB_OK); };
  // Any answer other than Yes counts as a refusal.
  ui.ask = [](const std::string& text) { return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES; };
  SetDscUserInterface(ui);
}
