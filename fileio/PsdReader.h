#pragma once
// CPsdReader: the merged (flattened) image of a Photoshop file, read into a
// 24-bit CTiledImage as blue, green, red. Layers, masks and channels beyond
// the colour channels are not read.
//
// Modes: grey, duotone (as grey), indexed, RGB, CMYK, multichannel (its
// first three or four channels as CMYK), Lab; 8 or 16 bits per channel; raw
// or PackBits data. A job load (m_bJobImageLoad) keeps every step-th row and
// column when the image exceeds 2 MB of 24-bit pixels.
//
// Failures are thrown as the system's texts (CMessageException): "Open File
// Failed!", "Failed in Read Header!", "Failed in Read ColourModeData!",
// "Failed in Read ImageResource!", "Failed in Read LayerAndMaskInfo!",
// "Failed in Read ImageData!" (also for refused depths and compressions,
// data shorter than the header promises and channel counts the mode cannot
// use). Esc throws IDS_USER_BREAK.
#include "imaging/TiledImage.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPsdReader
{
public:
  CPsdReader() { Reset(); }
  CPsdReader(const CPsdReader&) = delete;
  CPsdReader& operator=(const CPsdReader&) = delete;

  void Reset();
  // Returns 0; the file's full size goes to the out-parameters.
  int Load(const char* path, CTiledImage* image, int* width, int* height, BOOL showProgress);

  BOOL ReadHeader();
  BOOL ReadColorModeData();
  BOOL ReadImageResources();
  BOOL SkipLayerAndMask();
  // 0, or -7 (1 bit), -8 (other depths), -10 (ZIP), -11 (ZIP with
  // prediction), -12 (another compression).
  int ReadImageData(CTiledImage* image, BOOL showProgress);

  static void CmykToRgb(double c, double m, double y, double k, int rgb[3]);
  static void LabToRgb(int L, int a, int b, int rgb[3]);
  static void XyzToRgb(double X, double Y, double Z, int rgb[3]);
  // The big-endian value of 1 to 4 bytes.
  static std::uint32_t ReadBigEndian(const BYTE* bytes, int count);

  BOOL m_bJobImageLoad = FALSE;
  int m_nStep = 1;
  std::int16_t m_nChannels = -1;
  std::int32_t m_nRows = -1;
  std::int32_t m_nColumns = -1;
  std::int16_t m_nDepth = -1;
  std::int16_t m_nMode = -1;
  std::int32_t m_nColorDataLength = -1;
  std::vector<BYTE> m_ColorData;
  std::int16_t m_nIndexedCount = -1;
  BOOL m_bHasResolution = FALSE;
  std::int16_t m_nHRes = -1;
  std::int16_t m_nVRes = -1;

private:
  void AllocateImage(int width, int height, CTiledImage* image);
  int ReadRawData(CTiledImage* image, BOOL showProgress);
  int ReadRleData(CTiledImage* image, BOOL showProgress);
  // One output row from the rows of the channels (channelRows[c] holds the
  // row's samples of channel c, depth / 8 bytes each).
  void ConvertRow(const BYTE* const* channelRows, CTiledImage* image, int outputRow);
  // The channels the mode reads: 1, 3 or 4 (0 when the file has too few).
  int ChannelsUsed() const;
  void ReadBytes(void* buffer, std::size_t count); // exactly count, else throws
  std::uint32_t ReadValue(int count);

  CFile m_file;
  std::int64_t m_nFileSize = 0;
  std::vector<BYTE> m_row; // one output row, blue, green, red
};
