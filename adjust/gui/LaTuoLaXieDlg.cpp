/*
 * Runs a modal dialog that collects the settings of a bow or skew operation on a 1-bit image, has
 * the result planned and built, and either saves it as a TIFF or opens it as a new design. The
 * source is the active layer or a TIFF file, of which only the header is read until the build.
 * m_pSource points at whichever of the two is in use, or is null, and the info line and OnApply go
 * by it. SetActiveLayer must run before OnInitDialog, which restores the last settings from the
 * profile; OnApply stores them again once its checks have passed.
 */
#include "adjust/gui/LaTuoLaXieDlg.h"

#include "fileio/ImageFile.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace
{

// OnInitDialog reads this section and WriteSettings fills it. A key renamed in one must be renamed
// in the other, or the stored value is no longer found and the default comes back.
constexpr const char* kSection = "LaTuoLaXie";
constexpr int IDS_PARSE_INT = 61712;       // "Please enter an integer."
constexpr int IDS_PARSE_REAL = 61713;      // "Please enter a number."

const DIALOGTEXT kTitle = {"La Tu / La Xie", "拉图 / 拉斜", "拉圖 / 拉斜"};
const DIALOGTEXT kApply = {"Apply", "应用", "套用"};
const DIALOGTEXT kOperator = {"Operator", "操作", "操作"};
const DIALOGTEXT kBow = {"Angle adjustment", "角度调整", "角度調整"};
const DIALOGTEXT kSkew = {"Pattern adjustment", "花型调整", "花型調整"};
const DIALOGTEXT kDistance = {"Distance", "距离", "距離"};
const DIALOGTEXT kAngle = {"Angle", "角度", "角度"};
const DIALOGTEXT kMm = {"mm", "毫米", "公釐"};
const DIALOGTEXT kDegree = {"Degree", "度", "度"};
const DIALOGTEXT kSourceFile = {"Source File", "源文件", "來源檔"};
const DIALOGTEXT kDestFile = {"Dest File", "目标文件", "目標檔"};
const DIALOGTEXT kBrowse = {"Browse ...", "浏览 ...", "瀏覽 ..."};
const DIALOGTEXT kZoom = {"Zoom", "放大", "放大"};
const DIALOGTEXT kTimes = {"times", "倍", "倍"};
const DIALOGTEXT kSelectSource = {"Select Source File", "选择源文件", "選擇來源檔"};
const DIALOGTEXT kSelectDest = {"Select Dest File", "选择目标文件", "選擇目標檔"};
const DIALOGTEXT kTiffFilter = {"TIFF Files (*.tif)", "TIFF 文件 (*.tif)", "TIFF 檔案 (*.tif)"};

std::string Text(const QLineEdit* edit)
{
  return edit->text().toStdString();
}

// Accepts the end of the text at once, so a number with nothing behind it passes too. Only spaces
// and tabs count as blanks.
bool OnlyBlanks(const char* p)
{
  while (*p == ' ' || *p == '\t')
    ++p;
  return *p == 0;
}

// A number as the dialog's data exchange reads it: the whole text, in the C
// locale, surrounding blanks allowed.
bool ParseNumber(const std::string& text, double* out)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would look like a failure.
  errno = 0;
  const double v = CLocaleStrtod(begin, &end);
  // Refuses text without a number, a value out of range and anything but blanks behind the number:
  // " 2.5 " passes, "2.5mm" does not. On refusal *out keeps its old value.
  if (end == begin || errno == ERANGE || !OnlyBlanks(end))
    return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& text, int* out)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(begin, &end, 10);
  // long may be wider than int, so the int limits are tested as well as ERANGE. "3.5" is refused
  // because strtol stops at the point and the rest is not blank.
  if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX || !OnlyBlanks(end))
    return false;
  *out = static_cast<int>(v);
  return true;
}

void ShowIntRange(int min, int max)
{
  AfxMessageBox(IntegerRangeText(min, max), MB_OK | MB_ICONEXCLAMATION);
}

// A stored text that is no number, for instance one edited by hand, falls back to the default
// instead of to 0.
double ProfileNumber(const char* key, const char* def)
{
  const std::string text = GetProfileString(kSection, key, def);
  double v = 0;
  return ParseNumber(text, &v) ? v : CLocaleStrtod(def);
}

} // namespace

std::string BowSkewSourceInfo(const CTiledImage* source)
{
  // The resolution is the divisor below, so a source without one gives an empty line, as a missing
  // source does.
  if (!source || source->m_nDpi <= 0)
    return std::string();
  // Adding 0.5 before the cast rounds to the nearest millimetre. At 300 dpi, 1000 x 600 pixels are
  // 84.67 x 50.8 mm and show as 85mm X 51mm.
  const int mmW = static_cast<int>(source->m_nWidth * 25.4 / source->m_nDpi + 0.5);
  const int mmH = static_cast<int>(source->m_nHeight * 25.4 / source->m_nDpi + 0.5);
  return CLocaleFormat("%d X %d [%dmm X %dmm]  %d dpi", source->m_nWidth, source->m_nHeight, mmW, mmH,
                       source->m_nDpi);
}

// Replaces an extension or adds one: "a.bmp" and "a" both become "a.tif". An empty path would
// become ".tif", so callers have to sort that case out first.
std::string ForceTifExtension(const std::string& path)
{
  std::filesystem::path p(path);
  p.replace_extension(".tif");
  return p.string();
}

CLaTuoLaXieDlg::CLaTuoLaXieDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  auto named = [](QWidget* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  m_pZoom = new QLineEdit(this);
  named(m_pZoom, IDC_ZOOM);
  m_pZoom->setFixedWidth(40);
  m_pSpin = new QSpinBox(this);
  named(m_pSpin, IDC_SPIN);
  m_pSpin->setRange(1, 8);
  m_pSpin->setFixedWidth(20);
  m_pSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Hides the spin box's own editor so that only its arrows remain; the number is shown and typed
  // in m_pZoom beside it.
  m_pSpin->findChild<QLineEdit*>()->hide();

  auto* group = new QGroupBox(DialogText(kOperator), this);
  m_pBow = new QRadioButton(DialogText(kBow), group);
  m_pSkew = new QRadioButton(DialogText(kSkew), group);
  m_pByDistance = new QRadioButton(DialogText(kDistance), group);
  m_pByAngle = new QRadioButton(DialogText(kAngle), group);
  named(m_pBow, IDC_BOW);
  named(m_pSkew, IDC_SKEW);
  named(m_pByDistance, IDC_BY_DISTANCE);
  named(m_pByAngle, IDC_BY_ANGLE);
  // Two radio groups in one frame: each pair excludes only its partner.
  m_pBow->setAutoExclusive(false);
  m_pSkew->setAutoExclusive(false);
  m_pByDistance->setAutoExclusive(false);
  m_pByAngle->setAutoExclusive(false);
  m_pDistance = new QLineEdit(group);
  m_pDegree = new QLineEdit(group);
  named(m_pDistance, IDC_DISTANCE);
  named(m_pDegree, IDC_DEGREE);
  auto* operators = new QGridLayout(group);
  operators->addWidget(m_pBow, 0, 0, 1, 2);
  operators->addWidget(m_pSkew, 0, 2, 1, 2);
  operators->addWidget(m_pByDistance, 1, 0, 1, 2);
  operators->addWidget(m_pByAngle, 1, 2, 1, 2);
  operators->addWidget(m_pDistance, 2, 0);
  operators->addWidget(new QLabel(DialogText(kMm), group), 2, 1);
  operators->addWidget(m_pDegree, 2, 2);
  operators->addWidget(new QLabel(DialogText(kDegree), group), 2, 3);

  auto* zoomBox = new QGridLayout;
  zoomBox->addWidget(new QLabel(DialogText(kZoom), this), 0, 0, 1, 3);
  zoomBox->addWidget(m_pZoom, 1, 0);
  zoomBox->addWidget(m_pSpin, 1, 1);
  zoomBox->addWidget(new QLabel(DialogText(kTimes), this), 1, 2);
  zoomBox->setRowStretch(2, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(zoomBox);
  top->addWidget(group, 1);

  m_pSourceCheck = new QCheckBox(DialogText(kSourceFile), this);
  m_pDestCheck = new QCheckBox(DialogText(kDestFile), this);
  m_pSourceFile = new QLineEdit(this);
  m_pDestFile = new QLineEdit(this);
  m_pBrowseSource = new QPushButton(DialogText(kBrowse), this);
  m_pBrowseDest = new QPushButton(DialogText(kBrowse), this);
  named(m_pSourceCheck, IDC_SOURCE_CHECK);
  named(m_pDestCheck, IDC_DEST_CHECK);
  named(m_pSourceFile, IDC_SOURCE_FILE);
  named(m_pDestFile, IDC_DEST_FILE);
  named(m_pBrowseSource, IDC_BROWSE_SOURCE);
  named(m_pBrowseDest, IDC_BROWSE_DEST);
  m_pSourceFile->setMinimumWidth(360);
  auto* files = new QGridLayout;
  files->addWidget(m_pSourceCheck, 0, 0);
  files->addWidget(m_pSourceFile, 0, 1);
  files->addWidget(m_pBrowseSource, 0, 2);
  files->addWidget(m_pDestCheck, 1, 0);
  files->addWidget(m_pDestFile, 1, 1);
  files->addWidget(m_pBrowseDest, 1, 2);

  m_pInfo = new QLabel(this);
  named(m_pInfo, IDC_SOURCE_INFO);
  m_pApply = new QPushButton(DialogText(kApply), this);
  named(m_pApply, IDC_APPLY);
  m_pApply->setDefault(true);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  named(cancel, IDCANCEL);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_pApply);
  buttons->addSpacing(40);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(files);
  layout->addWidget(m_pInfo);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The arrows write into the zoom field and typing there moves the spin box. textEdited fires for
  // user input only, so this setText does not start the handler below.
  connect(m_pSpin, &QSpinBox::valueChanged, this, [this](int v) { m_pZoom->setText(QString::number(v)); });
  connect(m_pZoom, &QLineEdit::textEdited, this, [this](const QString& t) {
    int v = 0;
    if (ParseInt(t.toStdString(), &v) && v >= 1 && v <= 8)
    {
      // Without the blocker setValue would write the number back into the field being typed in,
      // turning "03" into "3" under the caret. Text outside 1..8 leaves the spin box where it was.
      const QSignalBlocker block(m_pSpin);
      m_pSpin->setValue(v);
    }
  });
  // With auto-exclusion off, a click on a button that is already checked would uncheck it. Each
  // handler therefore checks its own button again before clearing the partner, so one of the pair
  // stays chosen.
  connect(m_pBow, &QRadioButton::clicked, this, [this] { m_pBow->setChecked(true), m_pSkew->setChecked(false); });
  connect(m_pSkew, &QRadioButton::clicked, this, [this] { m_pSkew->setChecked(true), m_pBow->setChecked(false); });
  connect(m_pByDistance, &QRadioButton::clicked, this, [this] {
    m_pByDistance->setChecked(true);
    m_pByAngle->setChecked(false);
    OnMeasureRadio();
  });
  connect(m_pByAngle, &QRadioButton::clicked, this, [this] {
    m_pByAngle->setChecked(true);
    m_pByDistance->setChecked(false);
    OnMeasureRadio();
  });
  connect(m_pSourceCheck, &QCheckBox::clicked, this, [this] { OnSourceFileCheck(); });
  connect(m_pDestCheck, &QCheckBox::clicked, this, [this] { OnDestFileCheck(); });
  connect(m_pBrowseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
  connect(m_pBrowseDest, &QPushButton::clicked, this, [this] { OnBrowseDest(); });
  connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // eventFilter needs these to learn when either path field loses the focus.
  m_pSourceFile->installEventFilter(this);
  m_pDestFile->installEventFilter(this);

  // The file chooser is kept in a function member, so another one can be put in its place. *path
  // goes in as the suggested name and is changed only when the user confirms; FALSE means
  // cancelled. Opening asks for an existing file, saving only for an existing folder.
  m_choosePath = [this](bool open, std::string* path) {
    CMyFileDialog dlg(open ? TRUE : FALSE, "tif", path->c_str(),
                      open ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST,
                      {{DialogText(kTiffFilter).toStdString(), "*.tif"}}, this);
    dlg.setWindowTitle(DialogText(open ? kSelectSource : kSelectDest));
    if (dlg.DoModal() != IDOK)
      return FALSE;
    *path = dlg.GetPathName();
    return TRUE;
  };
}

CLaTuoLaXieDlg::~CLaTuoLaXieDlg() = default;

void CLaTuoLaXieDlg::SetActiveLayer(CTiledImage* layer)
{
  // Only a 1-bit layer can be a source. A layer of another depth counts as none, and OnApply then
  // reports a missing source unless a file is used. The dialog keeps the plain pointer, so the
  // layer must outlive it.
  m_pActiveLayer = layer && layer->m_nBits == 1 ? layer : nullptr;
  m_pSource = m_pActiveLayer;
}

void CLaTuoLaXieDlg::OnInitDialog()
{
  m_bSourceFile = GetProfileInt(kSection, "CSource", 0) != 0;
  m_bDestFile = GetProfileInt(kSection, "CDest", 0) != 0;
  m_strSourceFile = GetProfileString(kSection, "SourceFile", "");
  m_strDestFile = GetProfileString(kSection, "DestFile", "");
  m_nZoom = static_cast<int>(GetProfileInt(kSection, "Zoom", 1));
  m_nOperator = static_cast<int>(GetProfileInt(kSection, "LaTuo", 0));
  m_nMeasure = static_cast<int>(GetProfileInt(kSection, "RDISTANCE", 0));
  m_dDistance = ProfileNumber("distance", "10.0");
  m_dDegree = ProfileNumber("Degree", "0.0");
  // The header is loaded even when the source box is off, so that ticking the box later finds it
  // ready. The source is chosen after this, since loading replaces m_pHeader.
  if (!m_strSourceFile.empty())
    LoadSourceHeader(m_strSourceFile);
  m_pSource = m_bSourceFile ? m_pHeader.get() : m_pActiveLayer;
  ShowSourceInfo();
  EnableControls();
  UpdateData(FALSE);
}

// FALSE copies the members into the controls, TRUE reads them back. The way back leaves out the
// zoom, distance and angle, which OnApply parses itself because their text can be refused.
void CLaTuoLaXieDlg::UpdateData(BOOL save)
{
  if (!save)
  {
    m_pSourceCheck->setChecked(m_bSourceFile);
    m_pDestCheck->setChecked(m_bDestFile);
    m_pSourceFile->setText(QString::fromStdString(m_strSourceFile));
    m_pDestFile->setText(QString::fromStdString(m_strDestFile));
    m_pDistance->setText(QString::fromStdString(CLocaleFormat("%g", m_dDistance)));
    m_pDegree->setText(QString::fromStdString(CLocaleFormat("%g", m_dDegree)));
    m_pBow->setChecked(m_nOperator == 0);
    m_pSkew->setChecked(m_nOperator == 1);
    m_pByDistance->setChecked(m_nMeasure == 0);
    m_pByAngle->setChecked(m_nMeasure == 1);
    m_pInfo->setText(QString::fromStdString(m_strSourceInfo));
    m_pZoom->setText(QString::number(m_nZoom));
    // The spin box would clamp a stored zoom outside 1..8, so such a value is shown only in the
    // text field. The blocker keeps valueChanged from writing to that field again.
    if (m_nZoom >= 1 && m_nZoom <= 8)
    {
      const QSignalBlocker block(m_pSpin);
      m_pSpin->setValue(m_nZoom);
    }
    return;
  }
  m_bSourceFile = m_pSourceCheck->isChecked();
  m_bDestFile = m_pDestCheck->isChecked();
  m_strSourceFile = Text(m_pSourceFile);
  m_strDestFile = Text(m_pDestFile);
  // 0 stands for the first button of each pair and 1 for the second, the same coding that the
  // profile and BOWSKEWPARAMS get.
  m_nOperator = m_pSkew->isChecked() ? 1 : 0;
  m_nMeasure = m_pByAngle->isChecked() ? 1 : 0;
}

void CLaTuoLaXieDlg::ShowSourceInfo()
{
  m_strSourceInfo = BowSkewSourceInfo(m_pSource);
  m_pInfo->setText(QString::fromStdString(m_strSourceInfo));
}

// Works from the members, not from the controls, so a handler has to update its member before
// calling this.
void CLaTuoLaXieDlg::EnableControls()
{
  m_pSourceFile->setEnabled(m_bSourceFile);
  m_pBrowseSource->setEnabled(m_bSourceFile);
  m_pDestFile->setEnabled(m_bDestFile);
  m_pBrowseDest->setEnabled(m_bDestFile);
  m_pDistance->setEnabled(m_nMeasure == 0);
  m_pDegree->setEnabled(m_nMeasure == 1);
}

// Checks that the file is a 1-bit TIFF and keeps its measurements in a new m_pHeader. A refused
// file returns before any member changes, so an earlier header stays unless the caller has dropped
// it.
void CLaTuoLaXieDlg::LoadSourceHeader(const std::string& path)
{
  RunCommand([&] {
    // The rows are read by the TIFF row reader: no other file type can
    // be a source, whatever its depth.
    if (CImageFile::GetFileType(path.c_str()) != IMAGEFILE_TIFF)
    {
      ShowErrorMessage(IDS_SOURCE_NOT_ONE_BIT_TIFF);
      return;
    }
    CImageFile file;
    file.ReadHeaderInfo(path.c_str(), 0);
    if (file.m_nBits != 1)
    {
      ShowErrorMessage(IDS_SOURCE_NOT_ONE_BIT_TIFF);
      return;
    }
    // This image carries size, resolution and depth but no rows. That is enough for the info line
    // and for PlanBowSkew; BuildResult reads the pixels from the file.
    auto header = std::make_unique<CTiledImage>();
    header->m_nWidth = file.m_nWidth;
    header->m_nHeight = file.m_nHeight;
    header->m_nDpi = file.m_nDpi;
    header->m_nBits = 1;
    // The assignment below destroys the old header, so m_pSource must let go of it first.
    if (m_pSource == m_pHeader.get())
      m_pSource = nullptr;
    m_pHeader = std::move(header);
    // OnInitDialog passes m_strSourceFile itself as path; assigning a string to itself leaves it
    // unchanged.
    m_strSourceFile = path;
    m_pSourceFile->setText(QString::fromStdString(path));
    // With the box off the active layer stays the source, and the new header waits for
    // OnSourceFileCheck.
    if (m_bSourceFile)
    {
      m_pSource = m_pHeader.get();
      ShowSourceInfo();
    }
  });
}

void CLaTuoLaXieDlg::OnSourceFileCheck()
{
  m_bSourceFile = m_pSourceCheck->isChecked();
  // Ticking the box without a loaded header leaves m_pSource null, which empties the info line.
  m_pSource = m_bSourceFile ? m_pHeader.get() : m_pActiveLayer;
  ShowSourceInfo();
  EnableControls();
}

void CLaTuoLaXieDlg::OnDestFileCheck()
{
  m_bDestFile = m_pDestCheck->isChecked();
  EnableControls();
}

void CLaTuoLaXieDlg::OnMeasureRadio()
{
  m_nMeasure = m_pByAngle->isChecked() ? 1 : 0;
  EnableControls();
}

void CLaTuoLaXieDlg::OnBrowseSource()
{
  std::string path = Text(m_pSourceFile);
  if (!m_choosePath || !m_choosePath(true, &path))
    return;
  m_pSourceFile->setText(QString::fromStdString(path));
  // The same path is read again only if no header is held for it, for example after an earlier
  // load was refused.
  if (path != m_strSourceFile || !m_pHeader)
    LoadSourceHeader(path);
}

void CLaTuoLaXieDlg::OnBrowseDest()
{
  std::string path = Text(m_pDestFile);
  if (!m_choosePath || !m_choosePath(false, &path))
    return;
  m_strDestFile = ForceTifExtension(path);
  m_pDestFile->setText(QString::fromStdString(m_strDestFile));
}

// Typed paths take effect here, when the field loses the focus. Unchanged text returns at once, so
// merely passing through the field does not read the file again.
void CLaTuoLaXieDlg::OnKillFocusSourceFile()
{
  const std::string path = Text(m_pSourceFile);
  if (path == m_strSourceFile)
    return;
  // The old header no longer fits the typed path and goes before the new file is tried. m_pSource
  // is cleared first so that it never points at the destroyed image.
  if (m_pSource == m_pHeader.get())
    m_pSource = nullptr;
  m_pHeader.reset();
  // Stored before loading, so that a further focus change with the same text does not load and
  // report the same file twice.
  m_strSourceFile = path;
  if (!path.empty())
    LoadSourceHeader(path);
  ShowSourceInfo();
}

void CLaTuoLaXieDlg::OnKillFocusDestFile()
{
  const std::string path = Text(m_pDestFile);
  // An empty field is left alone, as ForceTifExtension would make ".tif" of it; OnApply reports
  // the missing name if a destination file is wanted.
  if (path.empty())
    return;
  m_strDestFile = ForceTifExtension(path);
  m_pDestFile->setText(QString::fromStdString(m_strDestFile));
}

bool CLaTuoLaXieDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut)
  {
    if (watched == m_pSourceFile)
      OnKillFocusSourceFile();
    else if (watched == m_pDestFile)
      OnKillFocusDestFile();
  }
  // The event is passed on so that the edit field still does its own focus handling.
  return QDialog::eventFilter(watched, event);
}

void CLaTuoLaXieDlg::WriteSettings()
{
  WriteProfileInt(kSection, "CSource", m_bSourceFile ? 1 : 0);
  WriteProfileInt(kSection, "CDest", m_bDestFile ? 1 : 0);
  WriteProfileString(kSection, "SourceFile", m_strSourceFile.c_str());
  WriteProfileString(kSection, "DestFile", m_strDestFile.c_str());
  WriteProfileInt(kSection, "Zoom", m_nZoom);
  WriteProfileInt(kSection, "LaTuo", m_nOperator);
  WriteProfileInt(kSection, "RDISTANCE", m_nMeasure);
  // Written in the C locale, which ParseNumber reads back whatever the user's decimal sign is.
  // 12.5 is stored as "12.500000" and shown as "12.5" by the %g in UpdateData.
  WriteProfileString(kSection, "distance", CLocaleFormat("%f", m_dDistance).c_str());
  WriteProfileString(kSection, "Degree", CLocaleFormat("%f", m_dDegree).c_str());
}

void CLaTuoLaXieDlg::BuildResult(const BOWSKEWPLAN& plan)
{
  // Tells the two sources apart by pointer. m_pSource must not be null here: with no header loaded
  // either, two null pointers would compare equal and the file branch would run. OnApply makes
  // sure of that.
  if (m_pSource == m_pHeader.get())
    m_pResult = BuildBowSkewFromFile(m_strSourceFile.c_str(), plan);
  else
    m_pResult = BuildBowSkewFromLayer(m_pSource, plan);
}

void CLaTuoLaXieDlg::OnApply()
{
  UpdateData(TRUE);
  // The number fields as the data exchange reads them: text that is no
  // number stops here; a zoom outside 1..8 is reported, then refused below.
  int zoom = 0;
  if (!ParseInt(Text(m_pZoom), &zoom))
  {
    AfxMessageBox(IDS_PARSE_INT, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_nZoom = zoom;
  if (zoom < 1 || zoom > 8)
    ShowIntRange(1, 8);
  // Both fields must hold a number, even the one that EnableControls has disabled.
  if (!ParseNumber(Text(m_pDistance), &m_dDistance) || !ParseNumber(Text(m_pDegree), &m_dDegree))
  {
    AfxMessageBox(IDS_PARSE_REAL, MB_OK | MB_ICONEXCLAMATION);
    return;
  }

  // Null when the file box is ticked but no header is loaded, or when it is off and there is no
  // 1-bit active layer.
  if (!m_pSource)
  {
    ShowErrorMessage(IDS_SOURCE_FILE_MISSING);
    return;
  }
  BOWSKEWPARAMS params;
  params.nOperator = m_nOperator;
  params.nMeasure = m_nMeasure;
  params.dDistance = m_dDistance;
  params.dDegree = m_dDegree;
  params.nZoom = m_nZoom;
  BOWSKEWPLAN plan;
  // Planning needs only the source's size and resolution. It returns 0 or the id of the message to
  // show, so bad settings are refused before any pixel is read or setting stored.
  if (const int id = PlanBowSkew(params, m_pSource->m_nWidth, m_pSource->m_nHeight, m_pSource->m_nDpi, &plan))
  {
    ShowErrorMessage(id);
    return;
  }
  if (m_bDestFile && m_strDestFile.empty())
  {
    ShowErrorMessage(IDS_NO_DEST_FILE);
    return;
  }

  // Stored before the build, so the entries are kept for next time even if building or saving
  // fails.
  WriteSettings();
  // A failure leaves a result file that was there before as it was: the
  // save writes a temporary file and puts it in place only when complete.
  const bool done = RunCommand([&] {
    if (m_bDestFile)
    {
      // A destination of another type is refused before BuildResult does its work.
      if (CImageFile::GetFileType(m_strDestFile.c_str()) != IMAGEFILE_TIFF)
        throw IDS_FILE_TYPE_ERROR;
      BuildResult(plan);
      CImageFile file;
      file.Save(m_strDestFile.c_str(), m_pResult.get(), IMAGEFILE_TIFF);
    }
    else
    {
      BuildResult(plan);
      // The built image is handed over to the workbench here. The thrown id makes a refusal count
      // as a failure of the command, like the one above.
      if (!Workbench().OpenImageAsDesign(std::move(m_pResult)))
        throw IDS_SCAN_FAILURE;
    }
  });
  // Releases the image after saving or after a failure; once handed over, there is nothing left to
  // release. On failure the dialog stays open with its entries for another try.
  m_pResult.reset();
  if (done)
    accept();
}

void RunLaTuoLaXieCommand(QWidget* parent)
{
  CLaTuoLaXieDlg dlg(parent);
  // The layer has to be set first, because OnInitDialog falls back to it when no source file is
  // used.
  dlg.SetActiveLayer(g_paintContext.GetActiveImage(nullptr));
  dlg.OnInitDialog();
  RunModalDialog(&dlg);
}

void RegisterLaTuoLaXieDialog()
{
  // The frame passed to the runner is not used; the dialog's parent is the workbench's main
  // window.
  SetMenuCommandRunner(32962, [](CMainFrame*) { RunLaTuoLaXieCommand(Workbench().MainWindow()); });
}
