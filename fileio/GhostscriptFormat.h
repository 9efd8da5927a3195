#pragma once
// The raster formats of the interpreter's display device: the format word,
// the formats the import asks for, the bitmap a format describes, the device
// palettes and the conversion of a row to 24-bit blue, green, red.
//
// Format word:
//   bits 0-3   colour model: 1 native (palette), 2 grey, 4 RGB, 8 CMYK
//   bits 4-7   16 alpha first, 32 alpha last, 64 unused byte first,
//              128 unused byte last
//   bits 8-15  depth: 256 one bit, 1024 four, 2048 eight, 8192 sixteen
//   bit 16     little-endian (RGB stored blue, green, red)
//   bit 17     bottom row first
//   bit 18     16-bit pixels 5-6-5 (clear: 5-5-5)
#include <cstdint>

#include "platform/core/Types.h"

constexpr unsigned DISPLAY_NATIVE = 0x1;
constexpr unsigned DISPLAY_GRAY = 0x2;
constexpr unsigned DISPLAY_RGB = 0x4;
constexpr unsigned DISPLAY_CMYK = 0x8;
constexpr unsigned DISPLAY_COLOR_MASK = 0xF;
constexpr unsigned DISPLAY_ALPHA_FIRST_BIT = 0x10;
constexpr unsigned DISPLAY_ALPHA_LAST_BIT = 0x20;
constexpr unsigned DISPLAY_UNUSED_FIRST_BIT = 0x40;
constexpr unsigned DISPLAY_UNUSED_LAST_BIT = 0x80;
constexpr unsigned DISPLAY_ALPHA_BITS = 0xF0;
constexpr unsigned DISPLAY_D1 = 0x100;
constexpr unsigned DISPLAY_D4 = 0x400;
constexpr unsigned DISPLAY_D8 = 0x800;
constexpr unsigned DISPLAY_D16 = 0x2000;
constexpr unsigned DISPLAY_DEPTH_BITS = 0xFF00;
constexpr unsigned DISPLAY_LITTLE = 0x10000;
constexpr unsigned DISPLAY_BOTTOM_FIRST = 0x20000;
constexpr unsigned DISPLAY_565 = 0x40000;

// The depth the import renders at: a setting of 0 follows the screen
// (planes x bits per pixel); above 8 gives 24, 8 gives 8, below 4 gives 1,
// 4 to 7 give 4.
int DisplayDepth(int setting, int screenDepth);
// The format word asked for at that depth: little-endian, and with the
// bottom row first unless bottomFirst is false.
unsigned RequestedDisplayFormat(int depth, bool bottomFirst = true);

// What the import keeps of the device's page: the size callback's values and
// the bitmap description of its format.
struct DisplayImage
{
  bool opening = false;
  bool ready = false;
  void* handle = nullptr;
  void* device = nullptr;
  int width = 0, height = 0;
  int raster = 0; // bytes per device row
  unsigned format = 0;
  unsigned char* buffer = nullptr;
  int bits = 0;         // bits per pixel of the bitmap
  int paletteSize = 0;  // entries; 0 above 8 bits
  unsigned separations = 0xF; // shown by the CMYK conversion: 1 K, 2 Y, 4 M, 8 C
};

// Describes format in image (bits, palette size): 0, or -15 for a format it
// does not describe.
int GsSetupBitmapInfo(DisplayImage* image);
// Red, green and blue of palette entry index of format.
void GsPaletteColor(unsigned format, int index, BYTE* red, BYTE* green, BYTE* blue);
// Whether rows of format go into the image as they are.
bool GsIsDirectCopy(unsigned format);
// Converts one row of image's format to width x 3 bytes blue, green, red.
void GsConvertRowTo24(const DisplayImage& image, BYTE* destination, const BYTE* source);
