/*
 * Turns an image layer's fields into eight lines of text and shows them in a modal box with one OK
 * button. RunImageInfoCommand builds the dialog, OnInitDialog gets the texts from ImageInfoLines
 * and puts them into the labels made by the constructor, and only then does the box open. The
 * formats come from the string tables, so their placeholders must fit the argument types passed
 * here. The layer is only read.
 */
#include "adjust/gui/ImageInfoDlg.h"

#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>

namespace
{

const DIALOGTEXT kTitle = {"Image Information", "图像信息", "影像資訊"};
constexpr int IDS_FILE_NAME = 118;
constexpr int IDS_NOT_SEPARATED = 53;
constexpr int IDS_SEPARATED = 54;
constexpr int IDS_RESOLUTION = 119;
constexpr int IDS_SIZE = 120;
constexpr int IDS_MEMORY = 121;
constexpr int IDS_REPEAT_MODE = 122;
constexpr int IDS_MASKING = 123;
constexpr int IDS_NO_MASKING = 124;
constexpr int IDS_BIT_COUNT = 125;
constexpr int IDS_REPEAT_NAME_FIRST = 57371; // "Normal"; 57391 "YSymmRot270"
constexpr int IDS_BIT = 57395;
constexpr int IDS_BITS = 57396;

// printf over a format from the string tables.
template <class... A>
std::string Format(const std::string& format, A... args)
{
  // The first call only measures. It returns the length without the closing NUL, hence the extra
  // byte in the buffer and the resize that cuts it off again. A failed or empty result gives an
  // empty string.
  const int n = CLocaleSnprintf(nullptr, 0, format.c_str(), args...);
  if (n <= 0)
    return std::string();
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  CLocaleSnprintf(out.data(), out.size(), format.c_str(), args...);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

const char* FileTypeExtension(int type)
{
  switch (type)
  {
  case 1: return ".pcx";
  case 2: return ".tif";
  case 3: return ".bmp";
  case 5: return ".zuf";
  case 7: return ".grp";
  default: return "";
  }
}

} // namespace

std::string RepeatModeName(int type, int dropNum, int dropDen)
{
  // Type 20 ends the name range at 57391. Type 1 with 1 and 2 gives its name followed by "(1/2)";
  // type 25 gives just "25".
  std::string name = type >= 0 && type <= 20 ? LoadString(IDS_REPEAT_NAME_FIRST + type) : std::to_string(type);
  if (type == 1 || type == 2)
    name += "(" + std::to_string(dropNum) + "/" + std::to_string(dropDen) + ")";
  return name;
}

IMAGEINFOLINES ImageInfoLines(const CTiledImage* layer)
{
  IMAGEINFOLINES lines;
  if (!layer)
    return lines;
  const int w = layer->m_nWidth, h = layer->m_nHeight, dpi = layer->m_nDpi;
  lines.strFileName = Format(LoadString(IDS_FILE_NAME), layer->m_pszTitle.c_str()) + FileTypeExtension(layer->m_nFileType);
  lines.strSeparation = layer->m_nSepType == 1 || layer->m_nSepType == 2
                          ? Format(LoadString(IDS_SEPARATED), layer->m_nSepColors)
                          : LoadString(IDS_NOT_SEPARATED);
  lines.strResolution = Format(LoadString(IDS_RESOLUTION), dpi);
  // Dividing by a dpi of 0 is avoided by measuring such a layer at 1 dpi. At 254 dpi a width of
  // 2540 pixels gives 254 mm and 10 inches.
  const double d = dpi > 0 ? dpi : 1;
  lines.strSize = Format(LoadString(IDS_SIZE), w, h, w / d * 25.4, h / d * 25.4, w / d, h / d);
  // A 24-bit layer of 20000 x 5000 pixels already holds 2^31 bits.
  const long long kb = (static_cast<std::int64_t>(w) * h * layer->m_nBits / 8 + 1023) / 1024;
  // The loaded format has an int placeholder, but kb is a long long, so "%0d" must become "%lld"
  // before formatting. kb is rounded up: 300,000,000 bytes show as 292,969.
  std::string memory = LoadString(IDS_MEMORY);
  if (auto at = memory.find("%0d"); at != std::string::npos)
    memory.replace(at, 3, "%lld");
  lines.strMemory = Format(memory, kb);
  lines.strRepeat = LoadString(IDS_REPEAT_MODE) + RepeatModeName(layer->m_nRepeatType, layer->m_nDropNum, layer->m_nDropDen);
  lines.strMasking = LoadString(layer->m_nMaskRuns[0] > 0 || layer->m_nMaskRuns[1] > 0 ? IDS_MASKING : IDS_NO_MASKING);
  lines.strBitCount = Format(LoadString(IDS_BIT_COUNT), static_cast<int>(layer->m_nBits)) +
                      LoadString(layer->m_nBits == 1 ? IDS_BIT : IDS_BITS);
  return lines;
}

CImageInfoDlg::CImageInfoDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  auto* group = new QGroupBox(this);
  auto* inner = new QVBoxLayout(group);
  for (int i = 0; i < 8; ++i)
  {
    m_apLine[i] = new QLabel(group);
    m_apLine[i]->setObjectName(QString::number(kLineIds[i]));
    m_apLine[i]->setMinimumWidth(300);
    inner->addWidget(m_apLine[i]);
  }
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* right = new QVBoxLayout;
  right->addStretch(1);
  right->addWidget(ok);
  auto* top = new QHBoxLayout(this);
  top->addWidget(group, 1);
  top->addLayout(right);
  // The labels are still empty here; the fixed-size constraint makes the window follow its layout
  // once OnInitDialog sets the texts.
  top->setSizeConstraint(QLayout::SetFixedSize);
}

void CImageInfoDlg::OnInitDialog(const CTiledImage* layer)
{
  const IMAGEINFOLINES lines = ImageInfoLines(layer);
  // This order must match kLineIds, because label i carries the control number kLineIds[i].
  const std::string* texts[8] = {&lines.strFileName, &lines.strSeparation, &lines.strResolution, &lines.strBitCount,
                                 &lines.strSize,     &lines.strMemory,     &lines.strRepeat,     &lines.strMasking};
  for (int i = 0; i < 8; ++i)
    m_apLine[i]->setText(QString::fromStdString(*texts[i]));
}

void RunImageInfoCommand(const CTiledImage* layer, QWidget* parent)
{
  CImageInfoDlg dlg(parent);
  dlg.OnInitDialog(layer);
  RunModalDialog(&dlg);
}
