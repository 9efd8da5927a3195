#pragma once
// The bytes of the design clipboard: the device-independent bitmap the
// program puts on the system clipboard, with a stamp after its pixels that
// lets the program recognise its own copy and use its internal images
// instead, and the reading of bitmaps other programs put there. Plain code
// over the image model, so that the fuzz targets reach the reader; the shell
// moves the bytes to and from the desktop's clipboard (design/DesignClipboard.h).
//
// Packed bitmap (all fields little-endian):
//   0  biSize 40          4  biWidth           8  biHeight (> 0, bottom-up)
//   12 biPlanes 1         14 biBitCount 1/8/24  16 biCompression 0
//   20 biSizeImage S + 4  24 biXPelsPerMeter   28 biYPelsPerMeter (same)
//   32 biClrUsed 0        36 biClrImportant 0
//   40 colour table, 4 x P bytes (P = 2, 256 or 0 by depth)
//   40 + 4P pixels, S = stride x height, stride = ((width x bits + 31) / 32) x 4
//   40 + 4P + S stamp (4 bytes)
#include "platform/core/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

class CTiledImage;

// The stamp of the program's own bitmaps, the same in every run.
constexpr DWORD CLIP_STAMP = 0x4F52564F;
constexpr int IDS_ONLY_1_8_24_BITS = 192;
constexpr int IDS_CLIPBOARD_DAMAGED = 62105;

// Bytes of a bitmap row: ((width x bits + 31) / 32) x 4.
long long DibStride(long long width, int bits);
// Writes the 40-byte header of an uncompressed bottom-up bitmap at p.
void PutDibHeader(BYTE* p, int width, int height, int bits, DWORD sizeImage, LONG pelsPerMeter);

// The bitmap of img. *stamp becomes the stamp written: CLIP_STAMP, or tick
// for the 8 x 8 black placeholder that stands in for an image larger than
// a sixteenth of physMemory. Empty for a null image.
std::vector<BYTE> ImageToClipboardDib(CTiledImage* img, DWORD* stamp, long long physMemory, DWORD tick);

// The bitmap is the program's own: its pixels are followed by stamp. The
// header's sizes come from anywhere: the place of the stamp is computed
// with checked arithmetic and must lie inside the block before it is read.
bool IsOwnClipboardDib(const BYTE* dib, size_t size, DWORD stamp);

// What reading a clipboard bitmap gave.
enum class ClipRead
{
  Rebuilt, // *image and *mask hold the bitmap
  Own,     // the program's own bitmap: the internal copy stands
  Refused, // not readable; *messageId says why, the internal copy must go
};
// Reads a packed bitmap (any header size of 40 bytes or more, rows either
// way up). Sizes are checked against the block before anything is read; a
// compressed bitmap or another depth than 1, 8 and 24 is refused.
ClipRead ClipboardDibToImage(const BYTE* dib, size_t size, DWORD stamp, std::unique_ptr<CTiledImage>* image,
                             std::unique_ptr<CTiledImage>* mask, int* messageId);

// The BMP file of a packed bitmap, and back (false when it is not one).
std::vector<BYTE> DibToBmpFile(const std::vector<BYTE>& dib);
bool BmpFileToDib(const BYTE* file, size_t size, std::vector<BYTE>* dib);
