#include "workbench/MyFileDialog.h"

#include "fileio/ImageFile.h"
#include "imaging/Render.h"
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Dc.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <exception>

namespace {

// Pane layout in pixels: the size text sits 13 pixels below the top of the
// box, to its right, as the dialog template places them (dialog units scaled
// by 1.5 across and 1.625 down).
constexpr int kTextLeft = 177;
constexpr int kTextTop = 17;
constexpr int kTextWidth = 147;
constexpr int kTextHeight = 21;
constexpr int kPaneWidth = 435;
constexpr int kPaneHeight = kTextTop - 13 + PREVIEW_BOX_SIDE + 4;

int DibRowBytes(int width, int bits)
{
  return ((width * bits + 31) / 32) * 4;
}

// While the preview renders, a failure of this thread (a damaged tile of a
// tiled file) is only the -1 the call returns: the preview stays blank and
// no message box appears. Failures of other threads go where they always go.
thread_local bool t_bQuietRender = false;
RenderErrorHandler g_previousRenderHandler = nullptr;

void QuietRenderHandler(std::exception_ptr failure)
{
  if (!t_bQuietRender && g_previousRenderHandler)
    g_previousRenderHandler(failure);
}

class CQuietRender
{
public:
  CQuietRender()
  {
    g_previousRenderHandler = SetRenderErrorHandler(QuietRenderHandler);
    t_bQuietRender = true;
  }
  ~CQuietRender()
  {
    t_bQuietRender = false;
    SetRenderErrorHandler(g_previousRenderHandler);
  }
  CQuietRender(const CQuietRender&) = delete;
  CQuietRender& operator=(const CQuietRender&) = delete;
};

// The reduced load of previews, cleared on every way out.
class CPreviewLoad
{
public:
  CPreviewLoad() { g_bPreviewLoad = TRUE; }
  ~CPreviewLoad() { g_bPreviewLoad = FALSE; }
  CPreviewLoad(const CPreviewLoad&) = delete;
  CPreviewLoad& operator=(const CPreviewLoad&) = delete;
};

// A thumbnail as the header readers hand it over: width and height
// (little-endian 32-bit), then height top-down rows of width blue, green, red
// pixels padded to 4 bytes. False when what was read is not whole.
bool TakeThumbnail(const CImageFile& file, FILEPREVIEW& p)
{
  if (!file.m_pThumbnail || file.m_nThumbnailBytes < 8)
    return false;
  const BYTE* t = file.m_pThumbnail.get();
  const std::uint32_t w = GetLE32(t), h = GetLE32(t + 4);
  if (w < 1 || h < 1 || w > PREVIEW_BOX_SIDE || h > PREVIEW_BOX_SIDE)
    return false;
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  const std::size_t bytes = static_cast<std::size_t>(DibRowBytes(width, 24)) * static_cast<std::size_t>(height);
  if (static_cast<std::size_t>(file.m_nThumbnailBytes) < bytes + 8)
    return false;
  BITMAPINFOHEADER& hdr = p.bmi.bmiHeader;
  hdr.biWidth = width;
  hdr.biHeight = -height;
  hdr.biBitCount = 24;
  p.bits.assign(t + 8, t + 8 + bytes);
  return true;
}

// The image loaded reduced and rendered into its fitted size, in the image's
// own depth (8 and 1 bit with its palette).
void RenderLoadedImage(const std::string& path, FILEPREVIEW& p)
{
  CTiledImage image;
  {
    CPreviewLoad reduced;
    image.LoadFile(path.c_str());
  }
  if (p.nBits == 0)
    p.nBits = image.m_nBits;
  if (image.m_nWidth < 1 || image.m_nHeight < 1)
    return;
  const SIZE fit = FitPreviewSize(p.nWidth, p.nHeight);
  const int bits = image.m_nBits;
  BITMAPINFOHEADER& hdr = p.bmi.bmiHeader;
  hdr.biWidth = fit.cx;
  hdr.biHeight = fit.cy;
  hdr.biBitCount = static_cast<WORD>(bits);
  if (bits != 24 && image.m_pPalette)
  {
    const int colors = bits == 1 ? 2 : 256;
    std::copy(image.m_pPalette, image.m_pPalette + colors, p.bmi.bmiColors);
    hdr.biClrUsed = static_cast<DWORD>(colors);
  }
  std::vector<BYTE> dib(static_cast<std::size_t>(DibRowBytes(fit.cx, bits)) * static_cast<std::size_t>(fit.cy), 0xFF);
  CQuietRender quiet;
  if (image.RenderToDib(&hdr, dib.data(), 0, 0, fit.cx, fit.cy, 0, 0, image.m_nWidth, image.m_nHeight, 1, 0) == 0)
    p.bits = std::move(dib);
}

QString QtFilterText(const std::pair<std::string, std::string>& filter)
{
  QString text = QString::fromStdString(filter.first);
  if (!text.endsWith(QLatin1Char(')')))
  {
    QString patterns = QString::fromStdString(filter.second);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    text += QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return text;
}

} // namespace

FILEDIALOGFILTERS NamedFilters(std::initializer_list<std::pair<FILTERNAMEID, const char*>> filters)
{
  FILEDIALOGFILTERS out;
  out.reserve(filters.size());
  for (const auto& [name, pattern] : filters)
    out.emplace_back(LoadString(name), pattern);
  return out;
}

std::string FilterDefaultExtension(const FILEDIALOGFILTERS& filters, int index)
{
  const std::size_t k = static_cast<std::size_t>(std::max(index, 1) - 1);
  if (k >= filters.size())
    return std::string();
  const std::string& pattern = filters[k].second;
  if (pattern.find(';') != std::string::npos || pattern.size() <= 2 || pattern.compare(0, 2, "*.") != 0)
    return std::string();
  std::string ext = pattern.substr(2);
  // "*.*" and the like name no extension a file could be given.
  if (ext.find_first_of("*?") != std::string::npos)
    return std::string();
  return ext;
}

std::string AdjustExtension(const std::string& name, const std::string& extension)
{
  if (name.empty() || extension.empty())
    return name;
  // A typed name may carry folders: only a dot of its last part starts an
  // extension.
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (slash == name.size() - 1)
    return name;
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return name + "." + extension;
  // Names that differ in case are different files here: a name that already
  // has the extension in another case ("x.c08" under "*.C08") is the file
  // the user picked and stays as it is.
  const std::string current = name.substr(dot + 1);
  if (current.size() == extension.size() &&
      std::equal(current.begin(), current.end(), extension.begin(),
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                             std::tolower(static_cast<unsigned char>(b)); }))
    return name;
  return name.substr(0, dot + 1) + extension;
}

SIZE FitPreviewSize(int width, int height)
{
  if (width < 1 || height < 1)
    return {0, 0};
  const std::int64_t w = width, h = height, side = PREVIEW_PICTURE_SIDE;
  SIZE s;
  if (h < w)
  {
    s.cx = PREVIEW_PICTURE_SIDE;
    s.cy = static_cast<LONG>(std::max<std::int64_t>(1, h * side / w));
  }
  else
  {
    s.cy = PREVIEW_PICTURE_SIDE;
    s.cx = static_cast<LONG>(std::max<std::int64_t>(1, w * side / h));
  }
  return s;
}

RECT PreviewBoxForText(int textTop)
{
  const int top = textTop - 13;
  return {30, top, 30 + PREVIEW_BOX_SIDE, top + PREVIEW_BOX_SIDE};
}

POINT CenterInBox(const RECT& box, int w, int h)
{
  return {box.left + (PREVIEW_BOX_SIDE - w) / 2, box.top + (PREVIEW_BOX_SIDE - h) / 2};
}

FILEPREVIEW ReadFilePreview(const std::string& path)
{
  FILEPREVIEW p;
  BITMAPINFOHEADER& hdr = p.bmi.bmiHeader;
  hdr.biSize = sizeof(BITMAPINFOHEADER);
  hdr.biWidth = PREVIEW_BOX_SIDE;
  hdr.biHeight = -PREVIEW_BOX_SIDE;
  hdr.biPlanes = 1;
  hdr.biBitCount = 24;
  hdr.biCompression = BI_RGB;
  hdr.biXPelsPerMeter = hdr.biYPelsPerMeter = 11811; // 300 dpi
  try
  {
    CImageFile file;
    file.ReadHeaderInfo(path.c_str(), 0);
    file.Close();
    p.nWidth = file.m_nWidth;
    p.nHeight = file.m_nHeight;
    p.nBits = file.m_nBits;
    if (!TakeThumbnail(file, p))
      RenderLoadedImage(path, p);
    p.bValid = TRUE;
  }
  catch (...)
  {
    // Whatever the readers throw for a damaged or foreign file, the preview
    // is the empty box.
    FILEPREVIEW none;
    return none;
  }
  return p;
}

QImage PreviewPicture(const FILEPREVIEW& preview)
{
  if (!preview.HasPicture())
    return QImage();
  const int w = preview.PictureWidth(), h = preview.PictureHeight();
  QImage picture(w, h, QImage::Format_RGB32);
  CDC dc(&picture);
  dc.SetDIBitsToDevice(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                       preview.bits.data(), preview.Info(), DIB_RGB_COLORS);
  return picture;
}

std::string PreviewSizeText(const FILEPREVIEW& preview)
{
  if (!preview.bValid)
    return std::string();
  const std::string format = LoadString(IDS_PREVIEW_SIZE);
  char text[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, format.c_str(), preview.nWidth, preview.nHeight, preview.nBits);
#pragma GCC diagnostic pop
  return text;
}

// --- The dialog ----------------------------------------------------------------

CMyFileDialog::CMyFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                             FILEDIALOGFILTERS filters, QWidget* parent)
  : QFileDialog(parent), m_filters(std::move(filters))
{
  // The toolkit's own dialog: the same on every desktop, in the program's
  // language, usable without a desktop portal, and one the pane fits into.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (!bOpenFileDialog)
    setFileMode(QFileDialog::AnyFile);
  else if (dwFlags & OFN_ALLOWMULTISELECT)
    setFileMode(QFileDialog::ExistingFiles);
  else if (dwFlags & OFN_FILEMUSTEXIST)
    setFileMode(QFileDialog::ExistingFile);
  else
    setFileMode(QFileDialog::AnyFile);
  if (!bOpenFileDialog && !(dwFlags & OFN_OVERWRITEPROMPT))
    setOption(QFileDialog::DontConfirmOverwrite, true);
  for (const auto& f : m_filters)
    m_qtFilters << QtFilterText(f);
  setNameFilters(m_qtFilters);
  if (lpszDefExt)
  {
    m_strDefExt = lpszDefExt;
    setDefaultSuffix(QString::fromStdString(m_strDefExt));
  }
  if (lpszFileName && *lpszFileName)
  {
    selectFile(QString::fromUtf8(lpszFileName));
    m_strCurrentName = QFileInfo(QString::fromUtf8(lpszFileName)).fileName().toStdString();
  }

  m_pPane = new QWidget(this);
  m_pPane->setObjectName(QStringLiteral("previewPane"));
  m_pPane->setMinimumSize(kPaneWidth, kPaneHeight);
  m_pSizeText = new QLabel(m_pPane);
  m_pSizeText->setObjectName(QStringLiteral("sizeText"));
  m_pSizeText->setGeometry(kTextLeft, kTextTop, kTextWidth, kTextHeight);
  m_rcPreview = PreviewBoxForText(kTextTop);
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(m_pPane, grid->rowCount(), 0, 1, grid->columnCount());
  m_pPane->installEventFilter(this);

  // The list reports a new current file before it updates the name box, so
  // the name is taken once the selection has settled.
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
    QMetaObject::invokeMethod(this, [this, path] { OnFileNameChange(path); }, Qt::QueuedConnection);
  });
  connect(this, &QFileDialog::filterSelected, this,
          [this](const QString& filter) { OnTypeChange(static_cast<int>(m_qtFilters.indexOf(filter))); });
  if (QLineEdit* edit = GetFileNameEdit())
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      // A typed name is the current one, as typed: its extension is only
      // adjusted when the type changes, never under the user's fingers.
      m_strCurrentName = text.toStdString();
      DropPreview();
      m_pPane->update();
    });
}

CMyFileDialog::~CMyFileDialog() = default;

QLineEdit* CMyFileDialog::GetFileNameEdit() const
{
  return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void CMyFileDialog::UpdateDefaultExtension()
{
  m_strDefExt = FilterDefaultExtension(m_filters, m_nFilterIndex);
  setDefaultSuffix(QString::fromStdString(m_strDefExt));
}

void CMyFileDialog::ApplyFilterIndex()
{
  if (!m_filters.empty())
  {
    m_nFilterIndex = std::clamp(m_nFilterIndex, 1, static_cast<int>(m_filters.size()));
    selectNameFilter(m_qtFilters[m_nFilterIndex - 1]);
  }
  UpdateDefaultExtension();
}

int CMyFileDialog::DoModal()
{
  ApplyFilterIndex();
  const int result = exec() == QDialog::Accepted && !selectedFiles().isEmpty() ? IDOK : IDCANCEL;
  const int used = static_cast<int>(m_qtFilters.indexOf(selectedNameFilter()));
  if (used >= 0)
    m_nFilterIndex = used + 1;
  return result;
}

std::string CMyFileDialog::GetPathName() const
{
  const QStringList files = selectedFiles();
  return result() == QDialog::Accepted && !files.isEmpty() ? files.front().toStdString() : std::string();
}

void CMyFileDialog::OnFileNameChange(const QString& path)
{
  const QFileInfo info(path);
  // A folder is somewhere to go, not a file to name or preview.
  m_strCurrentName = path.isEmpty() || info.isDir() ? std::string() : info.fileName().toStdString();
  DropPreview();
  AdjustCurrentName(true);
  m_pPane->update();
}

void CMyFileDialog::OnTypeChange(int index)
{
  if (index >= 0)
    m_nFilterIndex = index + 1;
  UpdateDefaultExtension();
  const std::string before = m_strCurrentName;
  // The toolkit rewrites the name box itself on a type change of a save
  // dialog, a pattern list included; the current name, adjusted or not, is
  // what the box shows afterwards.
  AdjustCurrentName(true);
  if (m_strCurrentName != before)
  {
    DropPreview();
    m_pPane->update();
  }
}

void CMyFileDialog::AdjustCurrentName(bool writeBack)
{
  if (m_strCurrentName.empty())
    return;
  m_strCurrentName = AdjustExtension(m_strCurrentName, m_strDefExt);
  if (writeBack)
    SetFileNameText(m_strCurrentName);
}

void CMyFileDialog::SetFileNameText(const std::string& name)
{
  QLineEdit* edit = GetFileNameEdit();
  const QString text = QString::fromStdString(name);
  if (edit && edit->text() != text)
    edit->setText(text);
}

std::string CMyFileDialog::CurrentPath() const
{
  return directory().absoluteFilePath(QString::fromStdString(m_strCurrentName)).toStdString();
}

const FILEPREVIEW& CMyFileDialog::Preview()
{
  if (!m_pPreview)
    m_pPreview = std::make_unique<FILEPREVIEW>(ReadFilePreview(CurrentPath()));
  return *m_pPreview;
}

void CMyFileDialog::DropPreview()
{
  m_pPreview.reset();
}

bool CMyFileDialog::InPreviewBox(const QPoint& p) const
{
  return p.x() >= m_rcPreview.left && p.x() <= m_rcPreview.right && p.y() >= m_rcPreview.top &&
         p.y() <= m_rcPreview.bottom;
}

bool CMyFileDialog::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != m_pPane)
    return QFileDialog::eventFilter(watched, event);
  switch (event->type())
  {
  case QEvent::Paint: OnPaint(); return true;
  case QEvent::Resize: OnSize(); return false;
  case QEvent::MouseButtonRelease:
  {
    auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && OnLButtonUp(mouse->position().toPoint());
  }
  case QEvent::MouseButtonDblClick:
  {
    auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && OnLButtonDblClk(mouse->position().toPoint());
  }
  default: return QFileDialog::eventFilter(watched, event);
  }
}

void CMyFileDialog::OnPaint()
{
  std::string text;
  if (!m_strCurrentName.empty())
  {
    QPainter painter(m_pPane);
    const QRect box(m_rcPreview.left, m_rcPreview.top, PREVIEW_BOX_SIDE, PREVIEW_BOX_SIDE);
    painter.fillRect(box, QColor(GetRValue(PREVIEW_BOX_COLOR), GetGValue(PREVIEW_BOX_COLOR),
                                 GetBValue(PREVIEW_BOX_COLOR)));
    const FILEPREVIEW& p = Preview();
    const QImage picture = PreviewPicture(p);
    if (!picture.isNull())
    {
      const POINT at = CenterInBox(m_rcPreview, picture.width(), picture.height());
      painter.drawImage(at.x, at.y, picture);
    }
    text = PreviewSizeText(p);
  }
  const QString shown = QString::fromStdString(text);
  if (m_pSizeText->text() != shown)
    m_pSizeText->setText(shown);
}

bool CMyFileDialog::OnLButtonUp(const QPoint& p)
{
  if (m_strCurrentName.empty() || !InPreviewBox(p))
    return false;
  SetFileNameText(m_strCurrentName);
  if (QLineEdit* edit = GetFileNameEdit())
    edit->setFocus(Qt::OtherFocusReason);
  return true;
}

bool CMyFileDialog::OnLButtonDblClk(const QPoint& p)
{
  if (m_strCurrentName.empty() || !InPreviewBox(p))
    return false;
  SetFileNameText(m_strCurrentName);
  // As if the user had pressed the Open or Save button.
  accept();
  return true;
}

void CMyFileDialog::OnSize()
{
  m_rcPreview = PreviewBoxForText(m_pSizeText->geometry().top());
  m_pPane->update();
}
