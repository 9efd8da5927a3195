#include "color/TextRasterizer.h"

#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstring>

namespace {

// The font a rasterizer draws with when the caller selected none: the
// system's sans serif at the height of a dialog's text.
constexpr char kDefaultFamily[] = "Arial";
constexpr int kDefaultCellHeight = 16;

// Byte length of the UTF-8 character at text[i]: a well-formed sequence as a
// whole, any other byte alone (the font layer shows it as U+FFFD).
int CharLength(const std::string& text, std::size_t i)
{
  const auto lead = static_cast<unsigned char>(text[i]);
  int n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (i + static_cast<std::size_t>(n) > text.size())
    return 1;
  for (int k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
      return 1;
  return n;
}

} // namespace

CTextRasterizer::CTextRasterizer() = default;

CTextRasterizer::~CTextRasterizer() = default;

void CTextRasterizer::SelectFont(CFontRaster* font)
{
  if (font)
    m_pFont = font;
}

CFontRaster* CTextRasterizer::GetSelectedFont()
{
  if (m_pFont)
    return m_pFont;
  if (!m_defaultFont.IsOpen())
    m_defaultFont.Open(kDefaultFamily, kDefaultCellHeight);
  return &m_defaultFont;
}

SIZE CTextRasterizer::GetTextSize(const std::string& text, CFontRaster* font)
{
  if (text.empty())
    return {0, 0};
  return (font ? font : GetSelectedFont())->MeasureText(text);
}

BOOL CTextRasterizer::DrawText(CTiledImage* image, const std::string& text, COLORREF color, const RECT* rect,
                               UINT format)
{
  (void)format; // every caller draws top left, one line
  if (!image || !rect)
    return FALSE;
  const LONG left = std::min(rect->left, rect->right), top = std::min(rect->top, rect->bottom);
  const LONG w = std::max(rect->left, rect->right) - left, h = std::max(rect->top, rect->bottom) - top;
  if (w <= 0 || h <= 0)
    return FALSE;
  if (text.empty())
    return TRUE;
  TEXTBITMAP bitmap;
  if (!GetSelectedFont()->RenderText(text, 1, &bitmap))
    return TRUE; // nothing to write, as when the bitmap cannot be read back
  const int cols = std::min<int>(w, bitmap.width), rows = std::min<int>(h, bitmap.height);
  if (cols <= 0 || rows <= 0)
    return TRUE;

  const int bytesPerPixel = image->m_nBits == 24 ? 3 : 1;
  BYTE pixel[3] = {static_cast<BYTE>(color & 0xFF), 0, 0};
  if (bytesPerPixel == 3)
  {
    pixel[0] = static_cast<BYTE>(color >> 16); // blue
    pixel[1] = static_cast<BYTE>(color >> 8);  // green
    pixel[2] = static_cast<BYTE>(color);       // red
  }
  std::vector<BYTE> row(static_cast<std::size_t>(cols) * bytesPerPixel);
  for (int i = 0; i < rows; ++i)
  {
    const BYTE* bits = bitmap.data.data() + static_cast<std::size_t>(i) * bitmap.stride;
    bool ink = false;
    for (int b = 0; b < (cols + 7) / 8 && !ink; ++b)
      ink = bits[b] != 0;
    if (!ink)
      continue; // a row without text stays as it is
    const int y = top + i;
    image->GetRow(left, y, cols, row.data(), 0xFFFFFFFF);
    for (int x = 0; x < cols; ++x)
      if (bits[x >> 3] & (0x80 >> (x & 7)))
        std::memcpy(&row[static_cast<std::size_t>(x) * bytesPerPixel], pixel, bytesPerPixel);
    image->PutRow(left, y, cols, row.data());
  }
  return TRUE;
}

int CWrapTextRasterizer::SetBreakChars(const char* chars, int n)
{
  n = chars ? std::clamp(n, 0, MAX_BREAK_CHARS) : 0;
  if (n > 0)
    std::memcpy(m_szBreakChars, chars, static_cast<std::size_t>(n));
  m_nBreakCount = n;
  return n;
}

BOOL CWrapTextRasterizer::IsBreakChar(char c) const
{
  return std::find(m_szBreakChars, m_szBreakChars + m_nBreakCount, c) != m_szBreakChars + m_nBreakCount;
}

SIZE CWrapTextRasterizer::MeasureText(const std::string& text, CFontRaster* font, int width)
{
  if (width <= 0)
    return GetTextSize(text, font);
  return WrapText(text, font, width, nullptr);
}

BOOL CWrapTextRasterizer::DrawWrappedText(CTiledImage* image, const std::string& text, COLORREF color,
                                          const RECT* rect, UINT format, int width)
{
  if (width <= 0)
    return DrawText(image, text, color, rect, format);
  if (!image || !rect)
    return FALSE;
  std::vector<int> starts;
  WrapText(text, nullptr, width, &starts);
  for (std::size_t i = 0; i < starts.size(); ++i)
  {
    const int end = i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(text.size());
    RECT line = *rect;
    line.top = rect->top + static_cast<LONG>(i) * m_nLineHeight;
    if (line.top >= line.bottom)
      break; // the lines below the rectangle have no room
    DrawText(image, text.substr(static_cast<std::size_t>(starts[i]), static_cast<std::size_t>(end - starts[i])),
             color, &line, format);
  }
  return TRUE;
}

SIZE CWrapTextRasterizer::CharSize(const std::string& ch, CFontRaster* font)
{
  CFontRaster* f = font ? font : GetSelectedFont();
  // The family and height tell a font apart from one made later at the
  // same address.
  auto key = std::make_tuple(static_cast<const CFontRaster*>(f), f->GetFamily(), f->GetCellHeight(), ch);
  auto it = m_charSizes.find(key);
  if (it == m_charSizes.end())
    it = m_charSizes.emplace(std::move(key), GetTextSize(ch, f)).first;
  return it->second;
}

SIZE CWrapTextRasterizer::WrapText(const std::string& text, CFontRaster* font, int width,
                                   std::vector<int>* lineStarts)
{
  if (lineStarts)
    lineStarts->clear();
  const int W = width;
  if (text.empty() || W <= 0)
    return {0, 0};

  // The pieces lines are made of: characters, or words that begin at a
  // break character. Each is measured character by character (no kerning).
  struct PIECE
  {
    int start;
    int width;
  };
  std::vector<PIECE> pieces;
  int firstWidth = -1;
  for (std::size_t i = 0; i < text.size();)
  {
    const int n = CharLength(text, i);
    const SIZE size = CharSize(text.substr(i, static_cast<std::size_t>(n)), font);
    m_nLineHeight = std::max<int>(m_nLineHeight, size.cy);
    if (firstWidth < 0)
      firstWidth = size.cx;
    const bool single = n == 1;
    if (pieces.empty() || m_nBreakCount == 0 || (single && IsBreakChar(text[i])))
      pieces.push_back({static_cast<int>(i), size.cx});
    else
      pieces.back().width += size.cx;
    i += static_cast<std::size_t>(n);
  }
  if (firstWidth > W)
    return {0, 0};

  std::vector<int> starts;
  int widest = 0;
  int lineStart = -1; // the open line's first piece; -1 when none is open
  int sum = 0;
  auto close = [&] {
    if (lineStart >= 0)
    {
      starts.push_back(lineStart);
      widest = std::max(widest, sum);
    }
    lineStart = -1;
    sum = 0;
  };
  for (const PIECE& p : pieces)
  {
    if (p.width > W)
    {
      // Too wide for any line: the open line ends before it and it stands
      // alone, so the line starts stay ascending.
      close();
      lineStart = p.start;
      sum = W;
      close();
      continue;
    }
    if (lineStart >= 0 && sum + p.width > W)
      close();
    if (lineStart < 0)
      lineStart = p.start;
    sum += p.width;
  }
  close();
  if (lineStarts)
    *lineStarts = starts;
  return {widest, m_nLineHeight * static_cast<LONG>(starts.size())};
}
