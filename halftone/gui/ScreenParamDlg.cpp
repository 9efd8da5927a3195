/*
 * Edits the parameters of a halftone screening and lets the user preview them before they take
 * effect. Values pass from the stored settings through the dialog's own CScreening into m_params,
 * and UpdateData moves them between m_params and the controls. Preview and OK write them back to
 * that CScreening; Preview only lends it to g_paintContext, while OK makes RunScreenParamDlg hand
 * it over for good. m_params must therefore be filled before DoModal, which loads the controls
 * from it.
 */
#include "halftone/gui/ScreenParamDlg.h"

#include "halftone/gui/CorrectionTableDlg.h"

#include "fileio/ImageFile.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"
#include "workbench/Workbench.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


namespace {

constexpr int IDS_NEED_8BIT_TEMPLATE = 18;      // "We need 8 bit template."

const DIALOGTEXT kTitle = {"Raster Parameter", "网点参数", "網點參數"};
const DIALOGTEXT kResolution = {"Resolution", "分辨率", "解析度"};
const DIALOGTEXT kIn = {"In", "输入", "輸入"};
const DIALOGTEXT kOut = {"Out", "输出", "輸出"};
const DIALOGTEXT kScreen = {"Screen", "网点", "網點"};
const DIALOGTEXT kSand = {"Sand", "砂目", "砂目"};
const DIALOGTEXT kStandard = {"Standard", "标准", "標準"};
const DIALOGTEXT kNSeries = {"N Series", "N 系列", "N 系列"};
const DIALOGTEXT kBeeNest = {"Bee Nest", "蜂窝", "蜂窩"};
const DIALOGTEXT kPattern = {"Pattern", "图案", "圖案"};
const DIALOGTEXT kSandSize = {"Sand Size", "砂目大小", "砂目大小"};
const DIALOGTEXT kMax = {"Max", "最大", "最大"};
const DIALOGTEXT kMin = {"Min", "最小", "最小"};
const DIALOGTEXT kLpi = {"LPI", "线数", "線數"};
const DIALOGTEXT kDegree = {"Degree", "角度", "角度"};
const DIALOGTEXT kShape = {"Shape :", "形状 :", "形狀 :"};
const DIALOGTEXT kCircle = {"Circle", "圆形", "圓形"};
const DIALOGTEXT kEllipse = {"Ellipse", "椭圆", "橢圓"};
const DIALOGTEXT kAutoReverse = {"Auto Reverse", "自动反转", "自動反轉"};
const DIALOGTEXT kBrowse = {"Browse...", "浏览...", "瀏覽..."};
const DIALOGTEXT kRatio = {"Ratio :", "比例 :", "比例 :"};
const DIALOGTEXT kPreview = {"Preview", "预览", "預覽"};
const DIALOGTEXT kUnpreview = {"Unpreview", "取消预览", "取消預覽"};
const DIALOGTEXT kCorrection = {"Correction ...", "校正 ...", "校正 ..."};
const DIALOGTEXT kSelectPattern = {"Select Pattern File", "选择图案文件", "選擇圖案檔案"};

CScreenParamDlg::PatternFileChooser g_chooser;

// Cancel gives an empty string, which OnPatternChosen takes as no change.
std::string ChoosePatternFile(QWidget* parent)
{
  CMyFileDialog dialog(TRUE, "bmp", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       NamedFilters({{IDS_FILTER_BMP, "*.bmp"}}), parent);
  dialog.setWindowTitle(DialogText(kSelectPattern));
  dialog.setDirectory(QString::fromStdString(g_paintContext.m_strAppDir));
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

} // namespace

// Returns the chooser that was set before, so a caller can put it back. An empty chooser makes
// OnBrowse use the file dialog again.
CScreenParamDlg::PatternFileChooser CScreenParamDlg::SetPatternFileChooser(PatternFileChooser chooser)
{
  PatternFileChooser old = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return old;
}

CScreenParamDlg::CScreenParamDlg(QWidget* parent) : QDialog(parent), m_pScreening(std::make_unique<CScreening>())
{
  setWindowTitle(DialogText(kTitle));
  SetDlgItemID(this, 1551);

  auto* resolution = Tag(new QGroupBox(DialogText(kResolution), this), IDC_RESOLUTION);
  auto* resGrid = new QGridLayout(resolution);
  resGrid->addWidget(new QLabel(DialogText(kIn), resolution), 0, 0);
  resGrid->addWidget(MakeIdEdit(resolution, IDC_IN), 0, 1);
  resGrid->addWidget(new QLabel(DialogText(kOut), resolution), 1, 0);
  resGrid->addWidget(MakeIdEdit(resolution, IDC_OUT), 1, 1);

  auto* screen = Tag(new QGroupBox(DialogText(kScreen), this), IDC_SCREEN);
  auto* screenGrid = new QGridLayout(screen);
  m_pMethods = new QButtonGroup(this);
  const std::pair<int, const DIALOGTEXT*> methods[] = {
    {IDC_SAND, &kSand}, {IDC_STANDARD, &kStandard}, {IDC_NSERIES, &kNSeries}, {IDC_BEENEST, &kBeeNest},
    {IDC_PATTERN, &kPattern}};
  for (int i = 0; i < 5; ++i)
  {
    auto* radio = Tag(new QRadioButton(DialogText(*methods[i].second), screen), methods[i].first);
    // The group id is the loop index, not the control id, and UpdateData stores it as nMethod.
    // Sand is 0, Standard 1 and Pattern 4, so reordering the table changes the meaning of stored
    // parameters.
    m_pMethods->addButton(radio, i);
    screenGrid->addWidget(radio, i, 0);
  }
  screenGrid->addWidget(Tag(new QLabel(DialogText(kLpi), screen), IDC_LPI_LABEL), 0, 1);
  screenGrid->addWidget(MakeIdEdit(screen, IDC_LPI), 0, 2);
  screenGrid->addWidget(Tag(new QLabel(DialogText(kDegree), screen), IDC_DEGREE_LABEL), 1, 1);
  screenGrid->addWidget(MakeIdEdit(screen, IDC_ANGLE), 1, 2);
  screenGrid->addWidget(Tag(new QLabel(DialogText(kShape), screen), IDC_SHAPE_LABEL), 2, 1);
  m_pShape = Tag(new QComboBox(screen), IDC_SHAPE);
  // The list position is the value of nDotShape: Circle 0, Ellipse 1.
  m_pShape->addItem(DialogText(kCircle));
  m_pShape->addItem(DialogText(kEllipse));
  screenGrid->addWidget(m_pShape, 2, 2);
  m_pAutoReverse = Tag(new QCheckBox(DialogText(kAutoReverse), screen), IDC_AUTO_REVERSE);
  screenGrid->addWidget(m_pAutoReverse, 3, 1, 1, 2);

  auto* sand = Tag(new QGroupBox(DialogText(kSandSize), this), IDC_SAND_SIZE);
  auto* sandGrid = new QGridLayout(sand);
  sandGrid->addWidget(Tag(new QLabel(DialogText(kMax), sand), IDC_MAX_LABEL), 0, 0);
  sandGrid->addWidget(MakeIdEdit(sand, IDC_SAND_MAX), 0, 1);
  sandGrid->addWidget(Tag(new QLabel(DialogText(kMin), sand), IDC_MIN_LABEL), 1, 0);
  sandGrid->addWidget(MakeIdEdit(sand, IDC_SAND_MIN), 1, 1);

  auto* pattern = Tag(new QGroupBox(DialogText(kPattern), this), IDC_PATTERN_GROUP);
  auto* patGrid = new QGridLayout(pattern);
  auto* path = MakeIdEdit(pattern, IDC_PATTERN_FILE);
  // Lifts any width limit so that the path can stretch over its three grid columns.
  path->setMaximumWidth(QWIDGETSIZE_MAX);
  path->setMinimumWidth(200);
  patGrid->addWidget(path, 0, 0, 1, 3);
  patGrid->addWidget(MakeIdButton(pattern, IDC_BROWSE, kBrowse), 0, 3);
  patGrid->addWidget(Tag(new QLabel(DialogText(kRatio), pattern), IDC_RATIO_LABEL), 1, 0);
  patGrid->addWidget(MakeIdEdit(pattern, IDC_RATIO_X), 1, 1);
  patGrid->addWidget(MakeIdEdit(pattern, IDC_RATIO_Y), 1, 2);

  auto* buttons = new QVBoxLayout;
  QPushButton* ok = MakeIdButton(this, IDC_OK, kDialogOk);
  ok->setDefault(true);
  QPushButton* cancel = MakeIdButton(this, IDCANCEL, kDialogCancel);
  QPushButton* preview = MakeIdButton(this, IDC_PREVIEW, kPreview);
  m_pUnpreview = MakeIdButton(this, IDC_UNPREVIEW, kUnpreview);
  QPushButton* correction = MakeIdButton(this, IDC_CORRECTION, kCorrection);
  for (QPushButton* b : {ok, cancel, preview, m_pUnpreview, correction})
    buttons->addWidget(b);
  buttons->addStretch();

  auto* grid = new QGridLayout;
  grid->addWidget(resolution, 0, 0);
  grid->addWidget(sand, 1, 0);
  grid->addWidget(screen, 0, 1, 2, 1);
  grid->addWidget(pattern, 2, 0, 1, 2);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // idClicked comes from clicks and not from setChecked, so loading the radio buttons in
  // UpdateData does not call OnMethod again.
  connect(m_pMethods, &QButtonGroup::idClicked, this, [this](int) { OnMethod(); });
  connect(static_cast<QPushButton*>(GetDlgItem(this, IDC_BROWSE)), &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
  connect(m_pUnpreview, &QPushButton::clicked, this, [this] { OnUnpreview(); });
  connect(correction, &QPushButton::clicked, this, [this] { OnCorrection(); });
  // Leads to this class's accept, which can refuse to close the dialog; Cancel closes it without
  // reading the controls.
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CScreenParamDlg::~CScreenParamDlg()
{
  // A preview of this dialog's screening must not outlive it.
  if (g_paintContext.m_pPreviewScreening && g_paintContext.m_pPreviewScreening == m_pScreening.get())
    g_paintContext.m_pPreviewScreening = nullptr;
}

QWidget* CScreenParamDlg::Item(int id) const
{
  return GetDlgItem(this, id);
}

int CScreenParamDlg::DoModal()
{
  OnInitDialog();
  return RunModalDialog(this);
}

void CScreenParamDlg::OnInitDialog()
{
  const CScreening* preview = g_paintContext.m_pPreviewScreening;
  // A preview may already be set in the context when the dialog opens; it can be taken back only
  // if its matrix is ready.
  m_pUnpreview->setEnabled(preview && preview->m_bMatrixReady);
  UpdateData(FALSE);
  SetControlStates();
}

// TRUE reads the controls into m_params, FALSE does the reverse. The exchange stops at the first
// field that fails, and what was read before it stays in m_params, so callers must not apply the
// parameters after a FALSE result.
BOOL CScreenParamDlg::UpdateData(BOOL bSave)
{
  CWidgetDataExchange dx(this, bSave);
  SCREENPARAMS& p = m_params;
  if (bSave)
    p.bAutoReverse = m_pAutoReverse->isChecked() ? 1 : 0;
  else
    m_pAutoReverse->setChecked(p.bAutoReverse != 0);
  if (!dx.Real(IDC_ANGLE, p.dAngle, 1, 0) || !dx.Real(IDC_LPI, p.dLpi, 10, 250) ||
      !dx.String(IDC_PATTERN_FILE, p.strPatternFile) || !dx.Int(IDC_IN, p.nDpiIn, 1, 0) ||
      !dx.Int(IDC_OUT, p.nDpiOut, 50, 5000) || !dx.Int(IDC_SAND_MAX, p.nSandSizeMax, 1, 200) ||
      !dx.Int(IDC_SAND_MIN, p.nSandSizeMin, 1, 200))
    return FALSE;
  // checkedId gives -1 when no method is selected. Loading such a value finds no button and ends
  // in the branch that clears the selection.
  if (bSave)
    p.nMethod = m_pMethods->checkedId();
  else if (QAbstractButton* radio = m_pMethods->button(p.nMethod))
    radio->setChecked(true);
  else if (QAbstractButton* checked = m_pMethods->checkedButton())
  {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment of clearing.
    m_pMethods->setExclusive(false);
    checked->setChecked(false);
    m_pMethods->setExclusive(true);
  }
  // The ratios are exchanged after the method, so a ratio of 9 fails here with nMethod already
  // updated. OnMethod allows for this by comparing with m_nShownMethod.
  if (!dx.Real(IDC_RATIO_X, p.dRatioX, 0.2, 5) || !dx.Real(IDC_RATIO_Y, p.dRatioY, 0.2, 5))
    return FALSE;
  if (bSave)
    p.nDotShape = m_pShape->currentIndex();
  else
    m_pShape->setCurrentIndex(p.nDotShape >= 0 && p.nDotShape < m_pShape->count() ? p.nDotShape : -1);
  return TRUE;
}

// Enables the controls that the current method uses. It ends up loading all controls from
// m_params, so anything typed must have been saved first, as OnMethod does.
void CScreenParamDlg::SetControlStates()
{
  const SCREENPARAMSTATES s = ScreenParamStates(m_params.nMethod);
  // Records the method the controls now reflect, which can differ from m_params.nMethod after a
  // failed save.
  m_nShownMethod = m_params.nMethod;
  for (int id : {IDC_SAND_SIZE, IDC_MAX_LABEL, IDC_MIN_LABEL, IDC_SAND_MAX, IDC_SAND_MIN})
    Item(id)->setEnabled(s.bSandSize);
  for (int id : {IDC_LPI_LABEL, IDC_LPI, IDC_DEGREE_LABEL})
    Item(id)->setEnabled(s.bLpi);
  Item(IDC_ANGLE)->setEnabled(s.bAngle);
  Item(IDC_SHAPE_LABEL)->setEnabled(s.bShape);
  Item(IDC_SHAPE)->setEnabled(s.bShape);
  // The method dictates the auto-reverse value, replacing the former one; the UpdateData call
  // below brings it to the check box.
  m_params.bAutoReverse = s.nAutoReverse;
  UpdateData(FALSE);
  m_pAutoReverse->setEnabled(s.bAutoReverse);
  for (int id : {IDC_PATTERN_GROUP, IDC_BROWSE, IDC_RATIO_LABEL, IDC_RATIO_X, IDC_RATIO_Y, IDC_PATTERN_FILE})
    Item(id)->setEnabled(s.bPattern);
}

// Saves first, so that typed values survive the reload in SetControlStates. If a field fails, the
// enabled states stay those of the former method; a later click that saves still sees the
// difference and updates them. Clicking the method already shown changes no states.
void CScreenParamDlg::OnMethod()
{
  if (!UpdateData(TRUE))
    return;
  if (m_params.nMethod != m_nShownMethod)
    SetControlStates();
}

void CScreenParamDlg::OnBrowse()
{
  const std::string path = g_chooser ? g_chooser(this) : ChoosePatternFile(this);
  OnPatternChosen(path);
}

void CScreenParamDlg::OnPatternChosen(const std::string& path)
{
  RunCommand([&] {
    // Cancel and the file already in use end here, before the file is opened.
    if (path.empty() || path == m_params.strPatternFile)
      return;
    if (CImageFile::GetFileType(path.c_str()) != IMAGEFILE_BMP)
    {
      AfxMessageBox("Only support 8-bit BMP File", MB_OK);
      return;
    }
    CImageFile file;
    file.ReadBmpInfo(path.c_str());
    if (file.m_nBits != 8)
    {
      ShowErrorMessage(IDS_NEED_8BIT_TEMPLATE);
      return;
    }
    // A resolution below 10 leaves the former pattern in place without a message: 9 is ignored, 10
    // is accepted.
    if (file.m_nDpi < 10)
      return;
    m_params.strPatternFile = path;
    UpdateData(FALSE);
  });
}

void CScreenParamDlg::OnPreview()
{
  if (!UpdateData(TRUE))
    return;
  // The result is not tested here; m_bMatrixReady decides below whether Unpreview becomes
  // available.
  ApplyScreenParams(m_params, *m_pScreening);
  // The context only borrows the pointer; the dialog still owns the screening, and a further
  // preview refills the same object.
  g_paintContext.m_pPreviewScreening = m_pScreening.get();
  m_pUnpreview->setEnabled(m_pScreening->m_bMatrixReady != 0);
  Workbench().RepaintActiveView();
}

// Drops the context's preview pointer whoever set it, including one that was there before the
// dialog opened. The screening itself is not deleted.
void CScreenParamDlg::OnUnpreview()
{
  m_pUnpreview->setEnabled(false);
  g_paintContext.m_pPreviewScreening = nullptr;
  Workbench().RepaintActiveView();
}

void CScreenParamDlg::OnCorrection()
{
  // The correction table runs as a child window of its own; its result is not used and m_params is
  // left as it is.
  CCorrectionTableDlg dialog(this);
  RunModalDialog(&dialog);
}

// Closes the dialog only when the fields were read and the parameters could be applied; otherwise
// it stays open. Applying here also brings the screening up to date for RunScreenParamDlg, even if
// Preview was never pressed.
void CScreenParamDlg::accept()
{
  if (!UpdateData(TRUE))
    return;
  if (ApplyScreenParams(m_params, *m_pScreening))
    QDialog::accept();
}

// Works on a separate screening loaded from the settings, so Cancel leaves the context's own
// screening untouched. Returns the dialog's result.
int RunScreenParamDlg(QWidget* parent, const CTiledImage* image)
{
  CPaintContext& pc = g_paintContext;
  CScreenParamDlg dialog(parent);
  CScreening& screening = *dialog.GetScreening();
  screening.LoadSettings();
  dialog.m_params = ScreenParamsOf(screening);
  // The layer's resolution takes the place of the stored input resolution; without a layer the
  // stored one stays.
  if (image)
    dialog.m_params.nDpiIn = image->m_nDpi;
  const int result = dialog.DoModal();
  if (result == IDOK)
  {
    // The preview pointer may refer to the context's screening, which is destroyed below, so it is
    // cleared first.
    pc.m_pPreviewScreening = nullptr;
    std::unique_ptr<CScreening> taken = dialog.TakeScreening();
    taken->SaveSettings();
    DestroyScreening(pc.m_pScreening);
    // Ownership moves from the dialog to the context's raw pointer, which is why the former
    // screening had to be destroyed just before.
    pc.m_pScreening = taken.release();
  }
  // Runs after OK and Cancel alike and ends the dialog's preview. With RIP preview on, the view
  // shows the new screening after OK and the former one after Cancel; with it off, none. The
  // dialog still exists here, so the context lets go of its screening before that is destroyed.
  pc.m_pPreviewScreening = pc.m_bRipPreview ? pc.m_pScreening : nullptr;
  Workbench().RepaintActiveView();
  return result;
}
