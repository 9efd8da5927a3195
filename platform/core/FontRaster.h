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
  std::string path;    // the font file
  int faceIndex = 0;   // face within a collection file
  std::string family;  // the family of that face, e.g. "Liberation Sans"
  int unitsPerEm = 0;  // design units per em (FindTrueTypeFamily only)
};

// The font file fontconfig picks for a family; false when it knows none.
bool FindFontFile(const std::string& family, bool bold, bool italic, FONTMATCH* match);

// The TrueType family of exactly that name (case-sensitive, as the font
// enumeration compares it), its regular face and its units per em. Only
// faces with TrueType outlines (a glyf table) count: CFF-flavoured OpenType
// fonts are not listed. "Arial", "Times New Roman", "Courier New" and
// "Arial Narrow" are listed as names of the metric-compatible Liberation
// families. No substitution: false when no such family is installed.
// Answers are kept per fontconfig configuration, so asking again costs a
// lookup in a table.
bool FindTrueTypeFamily(const std::string& name, FONTMATCH* match);
// The same family's face closest to a weight (the platform's 100..900, 0
// for regular) and slant: its bold or italic face when it has one, else the
// nearest it has (the regular face for a family of one face).
bool FindTrueTypeFace(const std::string& name, int weight, bool italic, FONTMATCH* match);
// A face with TrueType outlines that maps the character: the first in
// fontconfig's fallback order for the family (may be empty), weight and
// slant, as the system's text falls back for a character its font lacks.
// family is the matched face's own. False when no installed face has it.
bool FindTrueTypeFaceFor(char32_t ch, const std::string& family, int weight, bool italic, FONTMATCH* match);

// Every family FindTrueTypeFamily answers for, sorted: the installed
// families with TrueType outlines and the names listed for the Liberation
// families when those are installed.
std::vector<std::string> ListTrueTypeFamilies();

// Makes the fontconfig configuration of that file the current one (fonts a
// program or a test brings, beside or instead of the system's); the kept
// family answers are dropped. False when the file cannot be loaded.
bool LoadFontConfiguration(const std::string& confFile);

// UTF-8 to code points; a byte that starts no valid sequence (overlong,
// surrogate, beyond U+10FFFF, cut short) gives U+FFFD and is skipped alone.
std::vector<char32_t> Utf8CodePoints(const std::string& text);

// Font metrics shaped as the platform's text metrics of a font made at its
// em size, where one logical unit is one design unit.
struct TEXTMETRIC
{
  LONG tmHeight = 0;           // tmAscent + tmDescent
  LONG tmAscent = 0;           // the OS/2 table's usWinAscent (else the horizontal header's)
  LONG tmDescent = 0;          // usWinDescent
  LONG tmInternalLeading = 0;  // tmHeight - em
  LONG tmExternalLeading = 0;  // line gap beyond the cell
  LONG tmAveCharWidth = 0;     // xAvgCharWidth
  LONG tmMaxCharWidth = 0;     // width of the font's bounding box
  LONG tmWeight = 0;
};

struct OUTLINETEXTMETRIC
{
  TEXTMETRIC otmTextMetrics;
  UINT otmEMSquare = 0;  // design units per em
  int otmAscent = 0;     // typographic ascender, descender and line gap
  int otmDescent = 0;
  UINT otmLineGap = 0;
  RECT otmrcFontBox = {0, 0, 0, 0}; // left, top (yMax), right, bottom (yMin)
  int otmMacAscent = 0;  // the horizontal header's
  int otmMacDescent = 0;
  UINT otmMacLineGap = 0;
  UINT otmsCapEmHeight = 0;
  UINT otmsXHeight = 0;
};

// The font part of the platform's logical font: what the text page keeps.
struct LOGFONT
{
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};

// Native glyph outlines: a glyph is one or more contours, each a
// TTPOLYGONHEADER (cb: bytes of the contour with its header, dwType
// TT_POLYGON_TYPE, pfxStart) followed by TTPOLYCURVE records (wType
// TT_PRIM_LINE or TT_PRIM_QSPLINE, cpfx points) until cb bytes are used.
// Coordinates are 16.16 fixed point (value + fract / 65536), design units
// with y upwards. A line record holds on-curve points; a spline record holds
// a run of off-curve points and then its on-curve end, the points implied
// between two off-curve points left to the reader. A contour starts at its
// first on-curve point (a contour without one at the midpoint of its last
// and first points) and a contour whose last point is off-curve ends with a
// spline record back to the start point; otherwise the reader closes it
// with a line. Records are read and written with memcpy: the structures
// have no padding.
struct FIXED
{
  WORD fract;
  short value;
};
struct POINTFX
{
  FIXED x;
  FIXED y;
};
struct TTPOLYGONHEADER
{
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE_HEAD
{
  WORD wType;
  WORD cpfx; // followed by cpfx POINTFX
};
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1;
constexpr WORD TT_PRIM_QSPLINE = 2;
constexpr int GDI_ERROR = -1;

inline double FixedToDouble(FIXED f)
{
  return f.value + f.fract / 65536.0;
}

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
  // Opens a face with TrueType outlines at its em size, so that one logical
  // unit is one design unit (the line functions above then work at a cell
  // of tmHeight pixels). False when the file cannot be read or the face has
  // no glyf outlines.
  bool OpenEm(const std::string& path, int faceIndex);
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

  // --- Design units (any open face; nothing scaled or hinted) ------------

  // False without an open face or when the face has no metrics tables.
  bool GetOutlineTextMetrics(OUTLINETEXTMETRIC* out);
  // The advance width of each character of the text.
  bool GetCharAdvances(const std::string& utf8, std::vector<int>* out);
  // The sum of the advances (no kerning); -1 without an open face.
  long long GetTextExtent(const std::string& utf8);
  // The native outline of a character (its face's missing glyph when the
  // face has none for it). With a null buffer returns the byte size the
  // outline needs; else writes it when size is at least that and returns
  // the bytes written. GDI_ERROR when the glyph cannot be loaded, the buffer
  // is too small or no face is open. A glyph without contours has size 0.
  int GetGlyphOutline(char32_t ch, BYTE* buffer, int size);
  // The open face maps the character to a glyph of its own.
  bool HasChar(char32_t ch) const;
  // The advance width of one character; -1 without an open face.
  int GetCharAdvance(char32_t ch);
  // FreeType's own monochrome rendering of a character's unhinted outline at
  // scale pixels per design unit, the reference the text engine's own
  // tracing and filling is measured against. The bitmap (bits 1) has the
  // glyph's origin at pixel (-origin->x, -origin->y), y downwards: pixel
  // (c, r) covers [origin.x + c, +1) x [origin.y + r, +1) about the origin.
  bool RenderUnhinted(char32_t ch, double scale, TEXTBITMAP* out, POINT* origin);

private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};
