/*
 * Collects two source paths, a destination, the placement and an operator, and hands them to
 * m_model, which does the combining. The constructor builds the controls and ends by loading the
 * settings through OnInitDialog(). Centring clicks go into the model at once, because the enabled
 * states are worked out from it. Paths, offsets and the operator stay in the controls until
 * accept() collects them with UpdateData(TRUE), and the dialog closes only if the model's work
 * succeeds.
 */
#include "halftone/gui/FilmCatalogueDialog.h"

#include "imaging/PaintContext.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Film Catalogue", "菲林拼版", "菲林拼版"};
const DIALOGTEXT kSource1 = {"Source File 1 :", "源文件 1 :", "來源檔案 1 :"};
const DIALOGTEXT kSource2 = {"Source File 2 :", "源文件 2 :", "來源檔案 2 :"};
const DIALOGTEXT kDest = {"Dest File :", "目标文件 :", "目標檔案 :"};
const DIALOGTEXT kBrowse = {"Browse ...", "浏览 ...", "瀏覽 ..."};
const DIALOGTEXT kCenterX = {"X Center", "X 居中", "X 置中"};
const DIALOGTEXT kCenterY = {"Y Center", "Y 居中", "Y 置中"};
const DIALOGTEXT kOffset = {"Top-Left Offset :", "左上偏移 :", "左上偏移 :"};
const DIALOGTEXT kOr = {"OR", "合并 (OR)", "合併 (OR)"};
const DIALOGTEXT kAndNot = {"And-Not", "挖空 (And-Not)", "挖空 (And-Not)"};
const DIALOGTEXT kSelectSource1 = {"Select Source File 1", "选择源文件 1", "選擇來源檔案 1"};
const DIALOGTEXT kSelectSource2 = {"Select Source File 2", "选择源文件 2", "選擇來源檔案 2"};
const DIALOGTEXT kSelectDest = {"Select Dest File", "选择目标文件", "選擇目標檔案"};

// Empty means that the real file dialog is used. The value is shared by all instances, so a caller
// that sets it should keep the returned old one and put it back.
CFilmCatalogueDialog::FilmFileChooser g_chooser;

std::string ChooseFilmFile(QWidget* parent, const char* title, bool mustExist)
{
  // The destination is asked for with the same kind of dialog as the sources; leaving out
  // OFN_FILEMUSTEXIST is what lets a new name through.
  CMyFileDialog dialog(TRUE, "tif", nullptr, (mustExist ? OFN_FILEMUSTEXIST : 0) | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       NamedFilters({{IDS_FILTER_TIF, "*.tif"}}), parent);
  dialog.setWindowTitle(QString::fromUtf8(title));
  dialog.setDirectory(QString::fromStdString(g_paintContext.m_strAppDir));
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

} // namespace

CFilmCatalogueDialog::FilmFileChooser CFilmCatalogueDialog::SetFilmFileChooser(FilmFileChooser chooser)
{
  FilmFileChooser old = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return old;
}

CFilmCatalogueDialog::CFilmCatalogueDialog(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  SetDlgItemID(this, 256);
  auto* files = new QGridLayout;
  // Ties each label to its edit and its button. Both handlers receive the edit's id, so a button
  // is known by the edit it fills.
  const struct
  {
    const DIALOGTEXT* label;
    int edit;
    int browse;
  } rows[] = {{&kSource1, IDC_SOURCE1, IDC_BROWSE1}, {&kSource2, IDC_SOURCE2, IDC_BROWSE2}, {&kDest, IDC_DEST, IDC_BROWSE_DEST}};
  for (int i = 0; i < 3; ++i)
  {
    files->addWidget(new QLabel(DialogText(*rows[i].label), this), i, 0);
    auto* edit = Tag(new QLineEdit(this), rows[i].edit);
    edit->setMinimumWidth(260);
    files->addWidget(edit, i, 1);
    auto* browse = Tag(new QPushButton(DialogText(kBrowse), this), rows[i].browse);
    browse->setAutoDefault(false);
    files->addWidget(browse, i, 2);
    // The lambdas run long after this loop, so they capture the id by value and do not reach into
    // the local table.
    const int editId = rows[i].edit;
    connect(edit, &QLineEdit::editingFinished, this, [this, editId] { OnPathEdited(editId); });
    connect(browse, &QPushButton::clicked, this, [this, editId] { OnBrowse(editId); });
  }

  m_pCenterX = Tag(new QCheckBox(DialogText(kCenterX), this), IDC_CENTER_X);
  m_pCenterY = Tag(new QCheckBox(DialogText(kCenterY), this), IDC_CENTER_Y);
  m_pOffsetLabel = new QLabel(DialogText(kOffset), this);
  auto* place = new QHBoxLayout;
  place->addWidget(m_pCenterX);
  place->addWidget(m_pCenterY);
  place->addSpacing(12);
  place->addWidget(m_pOffsetLabel);
  auto* offsetX = Tag(new QLineEdit(this), IDC_OFFSET_X);
  auto* offsetY = Tag(new QLineEdit(this), IDC_OFFSET_Y);
  offsetX->setMaximumWidth(70);
  offsetY->setMaximumWidth(70);
  place->addWidget(offsetX);
  place->addWidget(new QLabel(QStringLiteral("X"), this));
  place->addWidget(offsetY);
  // clicked() comes from the user and not from setChecked(), so loading the boxes in
  // UpdateData(FALSE) does not lead back here.
  connect(m_pCenterX, &QCheckBox::clicked, this, [this] {
    m_model.m_bCenterX = m_pCenterX->isChecked();
    SetEnabledStates();
  });
  connect(m_pCenterY, &QCheckBox::clicked, this, [this] {
    m_model.m_bCenterY = m_pCenterY->isChecked();
    SetEnabledStates();
  });

  m_pOr = Tag(new QRadioButton(DialogText(kOr), this), IDC_OR);
  m_pAndNot = Tag(new QRadioButton(DialogText(kAndNot), this), IDC_AND_NOT);
  auto* op = new QHBoxLayout;
  op->addWidget(m_pOr);
  op->addWidget(m_pAndNot);
  op->addStretch();

  auto* ok = Tag(new QPushButton(DialogText(kDialogOk), this), IDC_OK);
  ok->setDefault(true);
  auto* cancel = Tag(new QPushButton(DialogText(kDialogCancel), this), IDCANCEL);
  cancel->setAutoDefault(false);
  op->addWidget(ok);
  op->addWidget(cancel);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addLayout(place);
  layout->addLayout(op);
  // Must stay last: it looks controls up by id and uses the member pointers set above.
  OnInitDialog();
}

QLineEdit* CFilmCatalogueDialog::Edit(int id) const
{
  return qobject_cast<QLineEdit*>(GetDlgItem(this, id));
}

void CFilmCatalogueDialog::OnInitDialog()
{
  m_model.LoadSettings();
  UpdateData(FALSE);
  SetEnabledStates();
}

BOOL CFilmCatalogueDialog::UpdateData(BOOL bSave)
{
  CWidgetDataExchange dx(this, bSave);
  // The table points into the model, so one loop serves both directions.
  const std::pair<int, std::string*> paths[] = {
    {IDC_DEST, &m_model.m_strDestFile}, {IDC_SOURCE1, &m_model.m_strSource1}, {IDC_SOURCE2, &m_model.m_strSource2}};
  for (const auto& [id, path] : paths)
  {
    if (bSave)
      *path = Edit(id)->text().toStdString();
    else
      Edit(id)->setText(QString::fromStdString(*path));
  }
  if (bSave)
  {
    m_model.m_bCenterX = m_pCenterX->isChecked();
    m_model.m_bCenterY = m_pCenterY->isChecked();
  }
  else
  {
    m_pCenterX->setChecked(m_model.m_bCenterX != 0);
    m_pCenterY->setChecked(m_model.m_bCenterY != 0);
  }
  // The exchange reports a rejected offset through m_bFailed, so it is tested after each one. By
  // then the paths and the centring are already in the model, while the operator is not yet read.
  DDX_Text(&dx, IDC_OFFSET_X, m_model.m_nOffsetX);
  if (dx.m_bFailed)
    return FALSE;
  DDX_Text(&dx, IDC_OFFSET_Y, m_model.m_nOffsetY);
  if (dx.m_bFailed)
    return FALSE;
  // And-Not is stored as 1 and OR as 0. When loading, a value other than 1 selects OR.
  if (bSave)
    m_model.m_nOperator = m_pAndNot->isChecked() ? 1 : 0;
  else
    (m_model.m_nOperator == 1 ? m_pAndNot : m_pOr)->setChecked(true);
  return TRUE;
}

// Reads the model and not the check boxes, so m_bCenterX and m_bCenterY must be up to date before
// the call.
void CFilmCatalogueDialog::SetEnabledStates()
{
  const bool x = m_model.OffsetXEnabled(), y = m_model.OffsetYEnabled();
  m_pOffsetLabel->setEnabled(x || y);
  Edit(IDC_OFFSET_X)->setEnabled(x);
  Edit(IDC_OFFSET_Y)->setEnabled(y);
}

void CFilmCatalogueDialog::OnPathEdited(int id)
{
  QLineEdit* edit = Edit(id);
  const std::string path = CFilmCatalogueDlg::WithTiffExtension(edit->text().toStdString());
  // Written back only when it differs, since setText() also moves the cursor and drops the undo
  // history.
  if (QString::fromStdString(path) != edit->text())
    edit->setText(QString::fromStdString(path));
}

void CFilmCatalogueDialog::OnBrowse(int id)
{
  const DIALOGTEXT& title = id == IDC_SOURCE1 ? kSelectSource1 : id == IDC_SOURCE2 ? kSelectSource2 : kSelectDest;
  // Kept in a local because the chooser takes a plain character pointer, which must stay valid
  // during the call.
  const std::string utf8 = DialogText(title).toStdString();
  const bool mustExist = id != IDC_DEST;
  const std::string path = g_chooser ? g_chooser(this, utf8.c_str(), mustExist) : ChooseFilmFile(this, utf8.c_str(), mustExist);
  if (path.empty())
    return;
  // setText() does not emit editingFinished(), so the extension is applied here and not left to
  // OnPathEdited().
  Edit(id)->setText(QString::fromStdString(CFilmCatalogueDlg::WithTiffExtension(path)));
}

void CFilmCatalogueDialog::accept()
{
  if (!UpdateData(TRUE))
    return;
  // The base class is named explicitly because a plain accept() would call this method again.
  if (RunCommand([this] { m_model.Ok(); }))
    QDialog::accept();
}

int RunFilmCatalogueDialog(QWidget* parent)
{
  CFilmCatalogueDialog dialog(parent);
  return RunModalDialog(&dialog);
}
