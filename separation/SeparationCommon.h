#pragma once
// Helpers shared by the separation passes and previews.
//
// The Select Color page works in a hue scale of its own: a pixel's bytes in
// memory order (blue, green, red) go into the HSL conversion as red, green
// and blue, so blue sits at hue 0 and red at 240. In stored-pixel terms that
// is simply the DWORD 0x00RRGGBB handed to RgbToHsl.
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/core/Types.h"

#include <functional>
#include <memory>
#include <string>

// Most layers a document may hold before a separation refuses to add one.
constexpr int kSeparationMaxLayers = 20;

// String-table texts of the separations.
constexpr int IDS_SEPARATING = 10;          // "Separating...", the progress caption
constexpr int IDS_SEPARATE_RIGHT_SIDE = 71; // "Right Side", the Invert box in half-screen mode
constexpr int IDS_SEPARATE_INVERT = 72;     // "Invert"
constexpr int IDS_SEPARATE_COLOR = 94;      // "Separate Color", the window's caption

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

// The threads a pass spreads the blocks of each block row over; 0, the
// default, takes one a core. A pass's bytes are the same at any count.
void SetSeparationThreads(int count);
int SeparationThreads();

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

// As ForEachSourceBlock, with the blocks spread over SeparationThreads()
// threads, the calling thread one of them. No thread waits for the others at
// the end of a block row: each takes the next block left, in row order. The
// progress stays on the calling thread, stepped at the first row of each block
// row before it takes a block there (and for the rows left after the last
// block, so that Esc is always seen); Esc stops every thread at its next block
// and throws IDS_USER_BREAK. body(x, y, w, h, scratch) gets the Scratch of the
// thread that runs it and may only write to it and to the tiles of its own
// block. The first exception a block throws is rethrown once all have stopped.
template <class Scratch, class Body>
void ForEachSourceBlockThreaded(const CTiledImage& src, Body&& body);

// The engine of ForEachSourceBlockThreaded: work(block, thread) for blocks
// 0..blocks - 1 of rows of columns blocks, each rowHeight image rows of the
// image's height.
void RunSourceBlocks(int height, int rowHeight, int columns, int blocks, int threads,
                     const std::function<void(int, int)>& work);

#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <vector>

// The width and height of src's blocks: one tile, its rows interleaved.
inline int SourceBlockWidth(const CTiledImage& src)
{
  return src.m_nTileWidth > 0 ? src.m_nTileWidth : src.m_nWidth;
}
inline int SourceBlockHeight(const CTiledImage& src)
{
  return src.m_nTileHeight > 0 ? src.m_nTileHeight * (src.m_nInterleave > 0 ? src.m_nInterleave : 1)
                               : src.m_nHeight;
}

template <class Body>
void ForEachSourceBlock(const CTiledImage& src, Body&& body)
{
  const int tileW = SourceBlockWidth(src), tileH = SourceBlockHeight(src);
  const std::string caption = LoadString(IDS_SEPARATING);
  CTimedProgressCtrl progress(src.m_nHeight, caption.c_str());
  for (int y = 0; y < src.m_nHeight; y += tileH)
  {
    StepOrBreak(progress, y);
    const int h = y + tileH > src.m_nHeight ? src.m_nHeight - y : tileH;
    for (int x = 0; x < src.m_nWidth; x += tileW)
      body(x, y, x + tileW > src.m_nWidth ? src.m_nWidth - x : tileW, h);
  }
}

template <class Scratch, class Body>
void ForEachSourceBlockThreaded(const CTiledImage& src, Body&& body)
{
  const int tileW = SourceBlockWidth(src), tileH = SourceBlockHeight(src);
  const int columns = (src.m_nWidth + tileW - 1) / tileW;
  const int blocks = columns * ((src.m_nHeight + tileH - 1) / tileH);
  const int threads = std::max(1, std::min(SeparationThreads(), blocks));
  std::vector<Scratch> scratch(static_cast<size_t>(threads));
  RunSourceBlocks(src.m_nHeight, tileH, columns, blocks, threads, [&](int block, int thread) {
    const int x = block % columns * tileW, y = block / columns * tileH;
    body(x, y, std::min(tileW, src.m_nWidth - x), std::min(tileH, src.m_nHeight - y),
         scratch[static_cast<size_t>(thread)]);
  });
}
