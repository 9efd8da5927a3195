#pragma once
// A small font layer over fontconfig and FreeType, for the engine's own text
// (film labels, print marks, the text tool): finds an installed font by
// family name and lays out and rasterises one line of UTF-8 text.
//
// Font names are the system's own ("Arial", "Times New Roman", ...).
// fontconfig resolves a family that is not installed to its metric-compatible
// substitute ("Arial" to Liberation Sans) and, failing that, to its closest
// font, the way a font mapper does; only a machine without any usable font
// makes Open fail.
//
// A line is GetCellHeight() pixels high with its baseline GetAscent() pixels
// below its top, and as wide as the sum of its glyphs' advances, whole pixels
// each (no kerning: the texts are laid out as the system's own text output
// lays them out). Ink that overhangs that box is clipped.
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <vector>

struct FONTMATCH
{
  std::string path;   // the font file
  int faceIndex = 0;  // face within a collection file
  std::string family; // the family of that face, e.g. "Liberation Sans"
};

// The font file fontconfig picks for a family; false when it knows none.
bool FindFontFile(const std::string& family, bool bold, bool italic, FONTMATCH* match);

// One rasterised line, top row first.
struct TEXTBITMAP
{
  int width = 0;
  int height = 0;
  int bits = 8;   // 8: one byte per pixel, ink coverage 0 (paper) .. 255 (full ink);
                  // 1: packed, most significant bit first, 1 for ink
  int stride = 0; // bytes per row, unpadded: width, or (width + 7) / 8
  std::vector<BYTE> data;

  // 1 for ink (coverage of at least half for an 8-bit bitmap), else 0.
  int IsInk(int x, int y) const;
};

class CFontRaster
{
public:
  CFontRaster();
  ~CFontRaster();
  CFontRaster(CFontRaster&&) noexcept;
  CFontRaster& operator=(CFontRaster&&) noexcept;
  CFontRaster(const CFontRaster&) = delete;
  CFontRaster& operator=(const CFontRaster&) = delete;

  // Opens the font of a family with a cell height in pixels (the font's
  // declared ascent plus descent, as a positive font height asks for).
  // False when no font file is found or it cannot be opened at that size.
  bool Open(const std::string& family, int cellHeight, bool bold = false, bool italic = false);
  // The same for a given font file (a font the program ships, for example).
  bool OpenFile(const std::string& path, int faceIndex, int cellHeight);
  void Close();
  bool IsOpen() const;

  // Scales the open face across so that its average character is width
  // pixels wide, the cell height staying (a font made with a height and a
  // width); 0 gives the face its own proportions back. False without an open
  // font, or for a width below 0 or above 16 times the cell height.
  bool SetAverageWidth(int width);

  const std::string& GetFamily() const; // family of the open face
  int GetCellHeight() const;
  int GetAscent() const;
  int GetDescent() const;

  // The line's extent: {sum of the advances, cell height}; {0, 0} when no
  // font is open. Bytes that are not UTF-8 count as U+FFFD.
  SIZE MeasureText(const std::string& utf8);
  // Rasterises the line into a bitmap of exactly its extent, bits 1 (the
  // hinted monochrome rasteriser, no grey levels) or 8 (anti-aliased
  // coverage). False when no font is open or bits is neither.
  bool RenderText(const std::string& utf8, int bits, TEXTBITMAP* out);

private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};
