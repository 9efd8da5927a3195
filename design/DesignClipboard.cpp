/*
 * Moves bitmaps between the program and the system clipboard, and keeps the hook through which a
 * floating paste tool is made. Writing offers the same bitmap twice, as raw bytes under the
 * private type and as a BMP file. Reading tries the private type first, then the BMP file, then
 * whatever image Qt can supply, which is converted to 24 bits.
 */
#include "design/DesignClipboard.h"

#include "imaging/TiledImage.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>


namespace {

PasteToolFactory g_pasteFactory = nullptr;

// A foreign image of any format as a 24-bit packed bitmap.
std::vector<BYTE> QImageToDib(const QImage& source)
{
  const QImage img = source.convertToFormat(QImage::Format_RGB888);
  const int w = img.width(), h = img.height();
  const long long stride = DibStride(w, 24);
  std::vector<BYTE> dib(40 + static_cast<size_t>(stride) * h);
  PutDibHeader(dib.data(), w, h, 24, static_cast<DWORD>(stride * h), img.dotsPerMeterX());
  for (int k = 0; k < h; ++k)
  {
    // The bitmap stores its rows from the bottom up, so row 0 takes the last image line. Each side
    // pads its lines in its own way, hence the separate row addresses.
    const uchar* src = img.constScanLine(h - 1 - k);
    BYTE* dst = dib.data() + 40 + static_cast<size_t>(stride) * k;
    for (int x = 0; x < w; ++x)
    {
      // RGB888 has red first while the bitmap wants blue first, so the outer bytes swap.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return dib;
}

} // namespace

// Looks only at the offered formats and decodes nothing, so GetDibFromClipboard can still fail
// after a true result.
bool ClipboardHasBitmap()
{
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  return data && (data->hasFormat(CLIP_MIME_PRIVATE) || data->hasFormat(CLIP_MIME_BMP) || data->hasImage());
}

bool PutDibOnClipboard(const std::vector<BYTE>& dib)
{
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb || dib.empty())
    return false;
  auto* data = new QMimeData;
  data->setData(CLIP_MIME_PRIVATE, QByteArray(reinterpret_cast<const char*>(dib.data()), static_cast<int>(dib.size())));
  const std::vector<BYTE> file = DibToBmpFile(dib);
  data->setData(CLIP_MIME_BMP, QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size())));
  // The clipboard takes ownership of data here, so it must not be deleted.
  cb->setMimeData(data);
  return true;
}

bool GetDibFromClipboard(std::vector<BYTE>* dib)
{
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (!data)
    return false;
  if (data->hasFormat(CLIP_MIME_PRIVATE))
  {
    const QByteArray b = data->data(CLIP_MIME_PRIVATE);
    dib->assign(b.begin(), b.end());
    return true;
  }
  if (data->hasFormat(CLIP_MIME_BMP))
  {
    const QByteArray b = data->data(CLIP_MIME_BMP);
    // A BMP file that cannot be read is no failure yet; the general image below gets its turn.
    if (BmpFileToDib(reinterpret_cast<const BYTE*>(b.constData()), static_cast<size_t>(b.size()), dib))
      return true;
  }
  if (data->hasImage())
  {
    const QImage img = qvariant_cast<QImage>(data->imageData());
    if (!img.isNull())
    {
      *dib = QImageToDib(img);
      return true;
    }
  }
  return false;
}

// Returns the previous factory so that a caller can put it back later; null uninstalls the tool.
PasteToolFactory SetPasteToolFactory(PasteToolFactory factory)
{
  PasteToolFactory old = g_pasteFactory;
  g_pasteFactory = factory;
  return old;
}

PasteToolFactory GetPasteToolFactory()
{
  return g_pasteFactory;
}
