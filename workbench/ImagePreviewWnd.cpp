#include "workbench/ImagePreviewWnd.h"

#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr COLORREF kBackground = RGB(188, 188, 188);
// The row buffer is larger than the picture on both sides by this much, as
// the renderer may touch a little beyond the last pixel of a row.
constexpr int kSlack = 64;

// A bitmap header with the image's colour table.
struct PREVIEWHEADER
{
  BITMAPINFOHEADER bmiHeader{};
  RGBQUAD bmiColors[256]{};
};

} // namespace

QRect PreviewFitRect(int iw, int ih, int cw, int ch)
{
  if (iw < 1 || ih < 1 || cw < 1 || ch < 1)
    return QRect();
  int w = 0, h = 0;
  // iw / ih > cw / ch, compared without division in 64 bits.
  if (static_cast<std::int64_t>(iw) * ch > static_cast<std::int64_t>(cw) * ih)
  {
    w = cw;
    h = static_cast<int>(static_cast<std::int64_t>(ih) * cw / iw);
  }
  else
  {
    h = ch;
    w = static_cast<int>(static_cast<std::int64_t>(iw) * ch / ih);
  }
  // A thin image still shows as a line rather than nothing.
  w = std::max(w, 1);
  h = std::max(h, 1);
  return QRect((cw - w) / 2, (ch - h) / 2, w, h);
}

bool DrawImagePart(CTiledImage* image, const QRect& part, QImage* picture, const QRect& target)
{
  if (!image || part.isEmpty() || target.isEmpty() || !picture)
    return false;
  PREVIEWHEADER header;
  BITMAPINFOHEADER& hdr = header.bmiHeader;
  hdr.biSize = sizeof(BITMAPINFOHEADER);
  hdr.biWidth = target.width() + kSlack;
  hdr.biHeight = target.height() + kSlack;
  hdr.biPlanes = 1;
  hdr.biBitCount = image->m_nBits;
  const int colors = image->m_nBits == 1 ? 2 : image->m_nBits == 8 ? 256 : 0;
  hdr.biClrUsed = static_cast<DWORD>(colors);
  if (colors && image->m_pPalette)
    std::copy(image->m_pPalette, image->m_pPalette + colors, header.bmiColors);
  const size_t stride = (static_cast<size_t>(hdr.biWidth) * image->m_nBits + 31) / 32 * 4;
  std::vector<BYTE> bits;
  try
  {
    bits.assign(stride * static_cast<size_t>(hdr.biHeight), 0);
  }
  catch (const std::bad_alloc&)
  {
    return false; // too large to show: the picture stays as it was
  }
  if (image->RenderToDib(&hdr, bits.data(), 0, 0, target.width(), target.height(), part.x(), part.y(), part.width(),
                         part.height(), 0, 0) != 0)
    return false;
  // The picture lies in the bottom rows of the bottom-up buffer.
  CDC dc(picture);
  dc.SetDIBitsToDevice(target.left(), target.top(), static_cast<DWORD>(target.width()),
                       static_cast<DWORD>(target.height()), 0, 0, 0, static_cast<UINT>(hdr.biHeight), bits.data(),
                       reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  return true;
}

QImage RenderPreviewPicture(CTiledImage* image, int cw, int ch)
{
  QImage picture(std::max(cw, 1), std::max(ch, 1), QImage::Format_RGB32);
  picture.fill(QColor(GetRValue(kBackground), GetGValue(kBackground), GetBValue(kBackground)));
  const QRect fit = image ? PreviewFitRect(image->m_nWidth, image->m_nHeight, cw, ch) : QRect();
  if (!fit.isEmpty())
    DrawImagePart(image, QRect(0, 0, image->m_nWidth, image->m_nHeight), &picture, fit);
  return picture;
}

CImagePreviewWnd::CImagePreviewWnd(QWidget* parent) : QWidget(parent), CWnd(this) {}

CImagePreviewWnd::~CImagePreviewWnd()
{
  delete m_pImage;
}

void CImagePreviewWnd::paintEvent(QPaintEvent*)
{
  QPainter(this).drawImage(0, 0, RenderPreviewPicture(m_pImage, width(), height()));
}
