#pragma once
// CRawImage: an uncompressed raster rectangle, the in-memory form of the raw
// cache (.zut) that the print pipeline reads its sources from. Rows of width x
// bytes-per-pixel bytes without gaps, top row first. The band renderer copies,
// mirrors and rotates these.
//
// .zut file (little-endian 32-bit integers):
//   0   width
//   4   height
//   8   bytes per pixel
//   12  channel list, 16 bytes: one ink id per channel for ink-channel files,
//       zero for colour files
//   28  header size: 36
//   32  kind: 1 colour pixels (colour-managed by the print pipeline),
//       0 ink-channel values
//   36  rows top to bottom, width x bytes-per-pixel bytes each, not rounded up
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

constexpr int RAW_HEADER_SIZE = 36;
constexpr int RAW_KIND_INK = 0;
constexpr int RAW_KIND_COLOR = 1;
// Ink-channel sources carry up to 20 channels; the header lists the first 16.
constexpr int RAW_MAX_BYTES_PER_PIXEL = 32;

struct RAWHEADER
{
  int nWidth = 0;
  int nHeight = 0;
  int nBytesPerPixel = 0;
  BYTE aChannels[16] = {};
  int nHeaderSize = RAW_HEADER_SIZE;
  int nKind = RAW_KIND_COLOR;
};

void EncodeRawHeader(const RAWHEADER& header, BYTE out[RAW_HEADER_SIZE]);
// Reads and checks a header: sides in 1..2^24, bytes per pixel in 1..32;
// anything else throws IDS_FILE_BAD_DATA.
void DecodeRawHeader(const BYTE in[RAW_HEADER_SIZE], RAWHEADER& header);

// What a raw cache converter tells, on its own thread, each time more rows
// have reached the file it writes: that file (until the conversion ends a
// temporary of another name: the header, then whole rows) and how many
// rows it holds now. A reader may read those rows from it at once, while
// the conversion goes on; a conversion that fails later removes the file.
using RawRowsWritten = std::function<void(const std::string& writingPath, int rows)>;

class CRawImage
{
public:
  CRawImage();
  virtual ~CRawImage();
  CRawImage(const CRawImage&) = delete;
  CRawImage& operator=(const CRawImage&) = delete;

  // Sets every field and takes the pixels (width x height x bytesPerPixel
  // bytes). channels: the channel list as four 32-bit words, little-endian
  // bytes in file order; nullptr for zero.
  void Attach(int width, int height, int bytesPerPixel, const DWORD* channels, int headerSize, int kind,
              std::unique_ptr<BYTE[]> pixels);
  // Width and height 0, 4 bytes per pixel, channel list zero, no pixels.
  void Reset();
  // A new image of the inclusive rectangle: the same bytes per pixel, the
  // first bytes-per-pixel bytes of the channel list and the kind. Parts of
  // the rectangle outside this image stay zero.
  std::unique_ptr<CRawImage> CopyRect(int x0, int y0, int x1, int y1) const;
  // Reverses the pixels of every row.
  void FlipHorizontal();
  // 90 (a quarter turn clockwise), 180 or 270; returns 0. Any other angle
  // changes nothing and returns non-zero.
  int Rotate(int degrees);

  std::size_t GetPixelBytes() const
  {
    return static_cast<std::size_t>(m_nWidth) * m_nHeight * m_nBytesPerPixel;
  }

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBytesPerPixel = 4;
  BYTE m_aChannels[16] = {};
  int m_nHeaderSize = 0;
  int m_nKind = RAW_KIND_COLOR;
  std::unique_ptr<BYTE[]> m_pBits;
};
