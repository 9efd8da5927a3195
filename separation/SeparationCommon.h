#pragma once
// Helpers shared by the separation passes and previews.
//
// The Select Color page works in a hue scale of its own: a pixel's bytes in
// memory order (blue, green, red) go into the HSL conversion as red, green
// and blue, so blue sits at hue 0 and red at 240. In stored-pixel terms that
// is simply the DWORD 0x00RRGGBB handed to RgbToHsl.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <memory>

// Most layers a document may hold before a separation refuses to add one.
constexpr int kSeparationMaxLayers = 20;

// The stored-pixel DWORD 0x00RRGGBB of a pixel's B, G, R bytes.
inline DWORD StoredPixelOf(const BYTE* bgr)
{
  return static_cast<DWORD>(bgr[0]) | (static_cast<DWORD>(bgr[1]) << 8) | (static_cast<DWORD>(bgr[2]) << 16);
}

// The HSL triple of a stored pixel (B, G, R bytes at p) in the page's scale.
void PageHslOfBytes(const BYTE* p, int hsl[3]);
// The same for a COLORREF (red in the low byte), as a pick delivers it.
void PageHslOfColorRef(COLORREF colour, int hsl[3]);
// HslToRgb in the page's scale, as B, G, R bytes of a pixel.
void PageHslToBytes(int h, int s, int l, BYTE out[3]);

// A new white 8- or 24-bit layer of src's size that took src's settings.
std::unique_ptr<CTiledImage> NewSeparatedLayer(const CTiledImage& src, WORD bits);
// Marks an 8-bit layer as graded: one range over all 256 entries.
void MarkGradedLayer(CTiledImage* layer, COLORREF colour);

// Walks src in blocks of one tile (tile width by tile height x interleave
// rows, clipped), block row by block row, stepping a progress with
// "Separating..." at each block row's first row; Esc throws IDS_USER_BREAK.
// body(x, y, w, h) handles one block.
template <class Body>
void ForEachSourceBlock(const CTiledImage& src, Body&& body);

// Rows of a display buffer; the stride is the row bytes rounded up to 4.
inline int DibStride(const BITMAPINFOHEADER& h)
{
  return ((h.biWidth * h.biBitCount + 31) / 32) * 4;
}
inline int DibRows(const BITMAPINFOHEADER& h)
{
  return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

#include "platform/core/TimedProgress.h"

template <class Body>
void ForEachSourceBlock(const CTiledImage& src, Body&& body)
{
  const int tileW = src.m_nTileWidth > 0 ? src.m_nTileWidth : src.m_nWidth;
  const int tileH = src.m_nTileHeight > 0 ? src.m_nTileHeight * (src.m_nInterleave > 0 ? src.m_nInterleave : 1)
                                          : src.m_nHeight;
  CTimedProgressCtrl progress(src.m_nHeight, "Separating...");
  for (int y = 0; y < src.m_nHeight; y += tileH)
  {
    StepOrBreak(progress, y);
    const int h = y + tileH > src.m_nHeight ? src.m_nHeight - y : tileH;
    for (int x = 0; x < src.m_nWidth; x += tileW)
      body(x, y, x + tileW > src.m_nWidth ? src.m_nWidth - x : tileW, h);
  }
}
