#pragma once
// The design clipboard on the desktop: the program's bitmap (its bytes and
// the reading of foreign bitmaps are imaging/ClipboardDib.h) travels as
// "image/bmp" (a BMP file: the 14-byte file header, then the bitmap) for
// other programs, and the stamped bitmap itself under a private type; any
// other image a program offers is read as a 24-bit bitmap.
#include "imaging/ClipboardDib.h"
#include "platform/core/Types.h"

#include <vector>

class CTiledImage;

// The private clipboard type of the stamped bitmap.
constexpr const char* CLIP_MIME_PRIVATE = "application/x-orvo-dib";
constexpr const char* CLIP_MIME_BMP = "image/bmp";

// The system clipboard.
bool ClipboardHasBitmap();
// Puts the bitmap on the clipboard; false when the clipboard is not there.
bool PutDibOnClipboard(const std::vector<BYTE>& dib);
// The bitmap on the clipboard (the stamped one, a BMP file or another
// image); false when it holds none.
bool GetDibFromClipboard(std::vector<BYTE>* dib);

// The floating paste tool belongs to the selection tools, which install how
// it is made; without it, Edit > Paste is disabled (Paste to layer works).
// The factory makes the tool current for the view, centred at the client
// point and the layer point under it.
using PasteToolFactory = void (*)(class COstrelView* view, CTiledImage* image, CTiledImage* mask, POINT client,
                                  POINT layerPoint);
PasteToolFactory SetPasteToolFactory(PasteToolFactory factory);
PasteToolFactory GetPasteToolFactory();
