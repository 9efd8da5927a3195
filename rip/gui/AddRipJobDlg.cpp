/*
 * Lets the user choose a RIP file and set copy distance, offset and either a total height or a
 * number of copies for a new print job. The edits work in the display unit, while the file's sizes
 * are in millimetres, so m_unit.dMm converts between them. Height and copies express the same
 * amount through the file's height, and editing one rewrites the other. Choosing a file runs
 * LoadFileInfo, which fills in what the header gives; accept checks the values and turns distance
 * and offset into millimetres for the caller.
 */
#include "rip/gui/AddRipJobDlg.h"

#include "imaging/AppState.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/gui/JobImagePreviewWnd.h"
#include "rip/gui/PrintDialog.h"
#include "workbench/DesignFileDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const DIALOGTEXT kTitle = {"Add New Job", "添加新作业", "新增工作"};
const DIALOGTEXT kFileLabel = {"RIP FileName:", "RIP 文件名:", "RIP 檔案名稱:"};
const DIALOGTEXT kOutputSet = {"Output Set", "输出设置", "輸出設定"};
const DIALOGTEXT kCopyDistance = {"Copy Distance:", "副本间距:", "副本間距:"};
const DIALOGTEXT kHeight = {"Height:", "高度:", "高度:"};
const DIALOGTEXT kOffset = {"Offset:", "偏移:", "偏移:"};
const DIALOGTEXT kCopies = {"Copy Number:", "份数:", "份數:"};
const DIALOGTEXT kFileInfo = {"RIP File Info", "RIP 文件信息", "RIP 檔案資訊"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kChooseTitle = {"Open", "打开", "開啟"};

QString Text(const std::string& s)
{
  return QString::fromStdString(s);
}

// %g keeps six significant digits, and ReadValues later reads this text back, so a third becomes
// 0.333333 in the member too.
QString Number(double value)
{
  return Text(CLocaleFormat("%g", value));
}

// The whole text must be one finite number: "12 mm" fails at the space. On failure *value keeps
// what it had.
bool ReadNumber(const QLineEdit* edit, double* value)
{
  const std::string text = edit->text().trimmed().toStdString();
  char* end = nullptr;
  const double v = CLocaleStrtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

} // namespace

CAddRipJobDlg::CAddRipJobDlg(QWidget* parent, const std::string& fileName)
  : QDialog(parent), m_strFileName(fileName), m_unit(RipDisplayUnit(AppState().m_nUnits))
{
  setWindowTitle(DialogText(kTitle));
  // 10 mm, or an inch where lengths are in inches.
  m_dCopyDistance = (m_unit.dMm == 25.4 ? 25.4 : 10) / m_unit.dMm;

  auto label = [this](int id) {
    auto* l = new QLabel(this);
    SetDlgItemID(l, id);
    return l;
  };
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    SetDlgItemID(e, id);
    return e;
  };
  m_pFileName = label(IDC_FILE_NAME);
  m_pFileName->setMinimumWidth(260);
  m_pBrowse = new QPushButton(QStringLiteral("->"), this);
  SetDlgItemID(m_pBrowse, IDC_BROWSE);
  m_pCopyDistance = edit(IDC_COPY_DISTANCE);
  m_pHeight = edit(IDC_HEIGHT);
  m_pOffset = edit(IDC_OFFSET);
  m_pCopies = edit(IDC_COPIES);
  m_pFileHeight = label(IDC_FILE_HEIGHT);
  m_pFileWidth = label(IDC_FILE_WIDTH);
  m_pPreview = new CJobImagePreviewWnd(this);
  m_pPreview->setMinimumSize(160, 120);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(DialogText(kFileLabel), this));
  fileRow->addWidget(m_pFileName, 1);
  fileRow->addWidget(m_pBrowse);

  auto* output = new QGroupBox(DialogText(kOutputSet), this);
  SetDlgItemID(output, 1656);
  auto* grid = new QGridLayout(output);
  const QString unit = Text(m_unit.strText);
  int row = 0;
  // A unit id of 0 means no unit label, as the number of copies has no unit.
  for (auto [text, field, unitId] : {std::tuple{&kCopyDistance, m_pCopyDistance, 1581}, {&kHeight, m_pHeight, 1660},
                                     {&kOffset, m_pOffset, 1661}, {&kCopies, m_pCopies, 0}})
  {
    grid->addWidget(new QLabel(DialogText(*text), output), row, 0);
    // The fields were created as children of the dialog; adding them to this grid makes the group
    // box their parent, which then owns them.
    grid->addWidget(field, row, 1);
    if (unitId)
    {
      QLabel* u = label(unitId);
      u->setText(unit);
      grid->addWidget(u, row, 2);
    }
    ++row;
  }

  auto* info = new QGroupBox(DialogText(kFileInfo), this);
  auto* infoGrid = new QGridLayout(info);
  infoGrid->addWidget(new QLabel(DialogText(kHeight), info), 0, 0);
  infoGrid->addWidget(m_pFileHeight, 0, 1);
  infoGrid->addWidget(new QLabel(DialogText(kWidth), info), 1, 0);
  infoGrid->addWidget(m_pFileWidth, 1, 1);
  auto* previewBox = new QVBoxLayout;
  previewBox->setContentsMargins(4, 4, 4, 4);
  previewBox->addWidget(m_pPreview, 1);
  infoGrid->addLayout(previewBox, 2, 0, 1, 2);

  auto* left = new QVBoxLayout;
  left->addLayout(fileRow);
  left->addWidget(output);
  left->addWidget(info, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  // textEdited fires for typing but not for setText. That lets the height and copies handlers
  // write each other's field without calling each other in a loop.
  connect(m_pHeight, &QLineEdit::textEdited, this, [this] { OnHeightChanged(); });
  connect(m_pCopies, &QLineEdit::textEdited, this, [this] { OnCopiesChanged(); });
  connect(m_pOffset, &QLineEdit::textEdited, this, [this] { OnOffsetChanged(); });

  ShowValues();
  if (!m_strFileName.empty())
    LoadFileInfo();
}

CAddRipJobDlg::~CAddRipJobDlg()
{
  DisconnectControls(this);
}

// Each read stands before "&& ok", so a bad field does not stop the later ones from being read.
// Fields that parse are stored even when the result is false.
bool CAddRipJobDlg::ReadValues()
{
  bool ok = ReadNumber(m_pCopyDistance, &m_dCopyDistance);
  ok = ReadNumber(m_pHeight, &m_dHeight) && ok;
  ok = ReadNumber(m_pOffset, &m_dOffset) && ok;
  return ReadNumber(m_pCopies, &m_dCopies) && ok;
}

void CAddRipJobDlg::ShowValues()
{
  m_pFileName->setText(Text(m_strFileName));
  m_pCopyDistance->setText(Number(m_dCopyDistance));
  m_pHeight->setText(Number(m_dHeight));
  m_pOffset->setText(Number(m_dOffset));
  m_pCopies->setText(Number(m_dCopies));
}

bool CAddRipJobDlg::LoadFileInfo()
{
  if (m_strFileName.empty())
    return false;
  // Picks up the copies typed so far, since the height below is worked out from them. A field that
  // does not parse keeps its last good value, so the result is not needed.
  ReadValues();
  CRipFile file;
  if (!file.Open(m_strFileName))
  {
    // Without a readable file the name is dropped, and a file height of 0 turns off the conversion
    // between height and copies. The other values the user entered stay.
    m_strFileName.clear();
    m_dFileHeight = m_dFileWidth = 0;
    m_pFileHeight->clear();
    m_pFileWidth->clear();
    m_pPreview->SetImage(nullptr, 0, 0);
    ShowValues();
    AfxMessageBox(RIP_READ_ERROR);
    return false;
  }
  const CRipFileHeader& h = *file.GetHeader();
  m_dFileHeight = h.m_dHeight;
  m_dFileWidth = h.m_dWidth;
  // The file's own left margin replaces any offset entered before. In inches, a margin of 50.8 mm
  // shows as 2, and 3 copies of a 508 mm file give a height of 60.
  m_dOffset = h.m_dLeft / m_unit.dMm;
  m_dHeight = m_dCopies * h.m_dHeight / m_unit.dMm;
  ShowValues();
  m_pFileHeight->setText(Text(RipLengthText(h.m_dHeight, m_unit) + m_unit.strText));
  m_pFileWidth->setText(Text(RipLengthText(h.m_dWidth, m_unit) + m_unit.strText));
  m_pPreview->SetImage(h.m_pPreview.empty() ? nullptr : h.m_pPreview.data(), h.m_nPreviewWidth, h.m_nPreviewHeight);
  return true;
}

void CAddRipJobDlg::OnBrowse()
{
  // The saved folder keeps its trailing slash.
  const std::string folder = RipFileStartFolder();
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.strTitle = DialogText(kChooseTitle).toStdString();
  request.aFilters = {{"Rip File(*.rip)", "*.rip"}};
  request.strFileName = folder.empty() ? std::string("default.rip")
                                       : folder + (folder.back() == '/' ? "" : "/") + "default.rip";
  request.strInitialDir = folder;
  const std::string chosen = RunFileDialog(request, this);
  // An empty answer leaves the dialog as it was.
  if (chosen.empty())
    return;
  // Must run before ShowValues rewrites the edits: a typed copy distance has no handler of its own
  // and would be lost.
  ReadValues();
  if (!QFileInfo::exists(Text(chosen)))
  {
    m_strFileName.clear();
    ShowValues();
    return;
  }
  m_strFileName = chosen;
  ShowValues();
  // The folder is remembered only once the file has been read, and with its slash: "/jobs/a.rip"
  // stores "/jobs/".
  if (LoadFileInfo())
  {
    const std::size_t slash = chosen.find_last_of('/');
    WriteProfileString("RIPFile", "RecentDir", slash == std::string::npos ? "" : chosen.substr(0, slash + 1).c_str());
  }
}

void CAddRipJobDlg::OnHeightChanged()
{
  // Without the file's length there is nothing to convert.
  if (!ReadNumber(m_pHeight, &m_dHeight) || m_dFileHeight <= 0)
    return;
  // In inches, a height of 30 for a 508 mm file is 762 / 508 = 1.5 copies; fractions are kept.
  m_dCopies = m_dHeight * m_unit.dMm / m_dFileHeight;
  m_pCopies->setText(Number(m_dCopies));
}

void CAddRipJobDlg::OnCopiesChanged()
{
  // ReadNumber has already stored the copies when the file height is tested, so they count even
  // before a file is loaded.
  if (!ReadNumber(m_pCopies, &m_dCopies) || m_dFileHeight <= 0)
    return;
  m_dHeight = m_dCopies * m_dFileHeight / m_unit.dMm;
  m_pHeight->setText(Number(m_dHeight));
}

void CAddRipJobDlg::OnOffsetChanged()
{
  // A lone "-" does not parse and may stay while typing; once it reads "-5" the field turns to 0.
  if (ReadNumber(m_pOffset, &m_dOffset) && m_dOffset < 0)
  {
    m_dOffset = 0;
    m_pOffset->setText(Number(m_dOffset));
  }
}

void CAddRipJobDlg::accept()
{
  // Returning without QDialog::accept keeps the dialog open for a correction.
  if (!ReadValues())
  {
    AfxMessageBox(AFX_IDP_PARSE_REAL);
    return;
  }
  // No copies would print nothing and give a negative row total.
  if (!(m_dCopies > 0) || m_dCopies > kMaxCopies)
  {
    AfxMessageBox(
      Text(LoadString(AFX_IDP_PARSE_REAL_RANGE)).arg(QStringLiteral("0"), Number(kMaxCopies)).toStdString(),
      MB_OK | MB_ICONEXCLAMATION);
    // With the text selected, the next key typed replaces the refused number.
    m_pCopies->setFocus();
    m_pCopies->selectAll();
    return;
  }
  // From here distance and offset are in millimetres, though the edits still show the display
  // unit: 1 inch becomes 25.4. m_dHeight is not converted.
  m_dCopyDistance *= m_unit.dMm;
  // The limit is applied again because an offset set by LoadFileInfo does not pass through
  // OnOffsetChanged.
  m_dOffset = std::max(m_dOffset, 0.0) * m_unit.dMm;
  QDialog::accept();
}
