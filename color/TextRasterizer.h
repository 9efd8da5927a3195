#pragma once
// Text written into the pixels of a CTiledImage: the labels and titles of
// generated colour charts and the ink labels of colour bars and print marks.
//
// CTextRasterizer draws one line of UTF-8 text into a rectangle of an image:
// the pixels the monochrome glyph rasteriser sets become the given colour,
// every other pixel of the image keeps its value (letters are solid, never
// blended). Fonts are CFontRaster objects the caller opens ("Arial Narrow"
// resolves to Liberation Sans Narrow) and keeps alive while selected.
//
// CWrapTextRasterizer adds measuring and wrapping to a width, at any
// character or only before chosen break characters. A line breaks only
// between whole UTF-8 characters; the line height is the tallest character
// the object has measured while wrapping, and it only grows.
#include "platform/core/FontRaster.h"
#include "platform/core/Types.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

class CTiledImage;

class CTextRasterizer
{
public:
  CTextRasterizer();
  virtual ~CTextRasterizer();
  CTextRasterizer(const CTextRasterizer&) = delete;
  CTextRasterizer& operator=(const CTextRasterizer&) = delete;

  // The font of later drawings; null keeps the current one.
  void SelectFont(CFontRaster* font);
  CFontRaster* GetSelectedFont();

  // The extent of the whole text as one line in the given font (the selected
  // one when null); {0, 0} for an empty text.
  SIZE GetTextSize(const std::string& text, CFontRaster* font);

  // Draws the text at the top left of rect (image coordinates; the part of
  // the text outside rect is clipped). For a 24-bit image the colour's red,
  // green and blue (red in the low byte) become the pixel's blue, green, red
  // bytes; for other depths its low byte is the pixel value. format is kept
  // for the callers' DT_ flags: text is always placed top left, one line.
  // FALSE without image or rectangle, or for a rectangle of no area; TRUE
  // otherwise, also for an empty text.
  BOOL DrawText(CTiledImage* image, const std::string& text, COLORREF color, const RECT* rect, UINT format);

private:
  CFontRaster* m_pFont = nullptr; // selected, not owned
  CFontRaster m_defaultFont;      // opened on first use when none is selected
};

class CWrapTextRasterizer : public CTextRasterizer
{
public:
  static constexpr int MAX_BREAK_CHARS = 100;

  CWrapTextRasterizer() = default;

  // Keeps the first n characters (at most 100) as the break characters,
  // replacing the previous set; returns how many were kept. With none set,
  // lines wrap at any character.
  int SetBreakChars(const char* chars, int n);
  BOOL IsBreakChar(char c) const;

  // The size the text takes wrapped to width (one line when width <= 0):
  // the widest line and line height x lines.
  SIZE MeasureText(const std::string& text, CFontRaster* font, int width);

  // width <= 0: DrawText. Otherwise the text is wrapped to width in the
  // selected font and line i is drawn into rect with its top moved down by
  // i x line height. TRUE unless DrawText refuses the image or rectangle.
  BOOL DrawWrappedText(CTiledImage* image, const std::string& text, COLORREF color, const RECT* rect, UINT format,
                       int width);

  // The wrapping step of both, to width (> 0): the size, and (when given)
  // the byte offset at which each line begins, ascending. A first character
  // wider than the width gives {0, 0} and no lines; a later character or
  // word wider than the width is a line of its own and counts the width.
  SIZE WrapText(const std::string& text, CFontRaster* font, int width, std::vector<int>* lineStarts);

  int GetLineHeight() const { return m_nLineHeight; }

private:
  // The extent of one character in a font, measured once: labels repeat
  // their digits and ink letters, and FreeType hints a glyph at every
  // measurement.
  SIZE CharSize(const std::string& ch, CFontRaster* font);

  std::map<std::tuple<const CFontRaster*, std::string, int, std::string>, SIZE> m_charSizes;
  int m_nLineHeight = 0;
  char m_szBreakChars[MAX_BREAK_CHARS] = {};
  int m_nBreakCount = 0;
};
