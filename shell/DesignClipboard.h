#pragma once
// The design clipboard: the device-independent bitmap the program puts on
// the system clipboard, with a stamp after its pixels that lets the program
// recognise its own copy and use its internal images instead, and the
// reading of bitmaps other programs put there. On the desktop the bitmap
// travels as "image/bmp" (a BMP file: the 14-byte file header, then the
// bitmap) for other programs, and the stamped bitmap itself under a private
// type; any other image a program offers is read as a 24-bit bitmap.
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
// The private clipboard type of the stamped bitmap.
constexpr const char* CLIP_MIME_PRIVATE = "application/x-orvo-dib";
constexpr const char* CLIP_MIME_BMP = "image/bmp";
constexpr int IDS_ONLY_1_8_24_BITS = 192;
constexpr int IDS_CLIPBOARD_DAMAGED = 62105;

// The bitmap of img. *stamp becomes the stamp written: CLIP_STAMP, or tick
// for the 8 x 8 black placeholder that stands in for an image larger than
// a sixteenth of physMemory. Empty for a null image.
std::vector<BYTE> ImageToClipboardDib(CTiledImage* img, DWORD* stamp, long long physMemory, DWORD tick);

// The bitmap is the program's own: its pixels are followed by stamp.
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

// The system clipboard.
bool ClipboardHasBitmap();
// Puts the bitmap on the clipboard; false when the clipboard is not there.
bool PutDibOnClipboard(const std::vector<BYTE>& dib);
// The bitmap on the clipboard (the stamped one, a BMP file or another
// image); false when it holds none.
bool GetDibFromClipboard(std::vector<BYTE>* dib);

// The floating paste tool belongs to the selection tools, which install how
// it is made; without it, Paste leaves the internal copy for Paste to layer.
// The factory makes the tool current for the view, centred at the client
// point and the layer point under it.
using PasteToolFactory = void (*)(class COstrelView* view, CTiledImage* image, CTiledImage* mask, POINT client,
                                  POINT layerPoint);
PasteToolFactory SetPasteToolFactory(PasteToolFactory factory);
PasteToolFactory GetPasteToolFactory();
