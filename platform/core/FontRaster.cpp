#include "platform/core/FontRaster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few hundred bytes while parsing its configuration, once
// per process, out of reach of any call of ours; without this every program
// that looks up a font fails the sanitizer build's leak check.
extern "C" const char* __lsan_default_suppressions()
{
  // libsane and its backends (scanner acquisition) keep their configuration
  // strings and read buffers the same way.
  return "leak:libfontconfig.so\nleak:libsane\n";
}
#endif

namespace {

// Large enough for any mark or label; bounds the bitmaps a bad size could ask for.
constexpr int kMaxCellHeight = 16384;

// UTF-8 to code points; a byte that starts no valid sequence (overlong,
// surrogate, beyond U+10FFFF, cut short) gives U+FFFD and is skipped alone.
std::vector<char32_t> DecodeUtf8(const std::string& text)
{
  std::vector<char32_t> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;)
  {
    unsigned c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k)
    {
      ok = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (ok)
    {
      out.push_back(cp);
      i += len;
    }
    else
    {
      out.push_back(0xFFFD);
      ++i;
    }
  }
  return out;
}

} // namespace

bool FindFontFile(const std::string& family, bool bold, bool italic, FONTMATCH* match)
{
  if (!match || !FcInit())
    return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Outlines only: the sizes asked for are arbitrary.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found)
    return false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok)
  {
    match->path = reinterpret_cast<const char*>(file);
    match->family = FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name
                      ? reinterpret_cast<const char*>(name)
                      : std::string();
    match->faceIndex = FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
  }
  FcPatternDestroy(found);
  return ok;
}

int TEXTBITMAP::IsInk(int x, int y) const
{
  if (x < 0 || y < 0 || x >= width || y >= height)
    return 0;
  const BYTE* row = data.data() + static_cast<std::size_t>(y) * stride;
  return bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
}

// Each raster owns its FreeType library, so rasters used on different threads
// share nothing.
struct CFontRaster::Impl
{
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string family;
  int cellHeight = 0;
  int ascent = 0;
  double em = 0; // pixels per em at the cell height

  ~Impl()
  {
    if (face)
      FT_Done_Face(face);
    if (library)
      FT_Done_FreeType(library);
  }

  struct PLACEDGLYPH
  {
    FT_UInt index;
    int x; // pen position of the glyph's origin
  };

  // Glyphs and their pen positions, from the hinted advances; returns the
  // line's width.
  int Layout(const std::string& utf8, std::vector<PLACEDGLYPH>* glyphs)
  {
    std::int64_t pen = 0;
    for (char32_t cp : DecodeUtf8(utf8))
    {
      FT_UInt index = FT_Get_Char_Index(face, cp);
      if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        continue;
      if (glyphs)
        glyphs->push_back({index, static_cast<int>(pen)});
      pen += (face->glyph->advance.x + 32) >> 6;
      pen = std::min<std::int64_t>(pen, 0x7FFFFFFF);
    }
    return static_cast<int>(pen);
  }
};

CFontRaster::CFontRaster() = default;
CFontRaster::~CFontRaster() = default;
CFontRaster::CFontRaster(CFontRaster&&) noexcept = default;
CFontRaster& CFontRaster::operator=(CFontRaster&&) noexcept = default;

bool CFontRaster::Open(const std::string& family, int cellHeight, bool bold, bool italic)
{
  Close();
  FONTMATCH match;
  if (!FindFontFile(family, bold, italic, &match))
    return false;
  return OpenFile(match.path, match.faceIndex, cellHeight);
}

bool CFontRaster::OpenFile(const std::string& path, int faceIndex, int cellHeight)
{
  Close();
  if (cellHeight <= 0 || cellHeight > kMaxCellHeight)
    return false;
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0)
    return false;
  if (FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face) != 0 || !FT_IS_SCALABLE(impl->face))
    return false;
  FT_Face face = impl->face;
  // The cell is the ascent and descent the font declares for its whole
  // character set (the OS/2 "win" figures a positive font height refers to),
  // else the horizontal header's.
  double up = face->ascender;
  double down = -static_cast<double>(face->descender);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
  {
    up = os2->usWinAscent;
    down = os2->usWinDescent;
  }
  if (up + down <= 0 || face->units_per_EM == 0)
    return false;
  double em = cellHeight * static_cast<double>(face->units_per_EM) / (up + down);
  // At 72 dpi a point is a pixel; the size is in 26.6 fixed point.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
    return false;
  impl->cellHeight = cellHeight;
  impl->em = em;
  impl->ascent = static_cast<int>(std::lround(cellHeight * up / (up + down)));
  impl->family = face->family_name ? face->family_name : "";
  m_pImpl = std::move(impl);
  return true;
}

void CFontRaster::Close()
{
  m_pImpl.reset();
}

bool CFontRaster::IsOpen() const
{
  return m_pImpl != nullptr;
}

const std::string& CFontRaster::GetFamily() const
{
  static const std::string none;
  return m_pImpl ? m_pImpl->family : none;
}

int CFontRaster::GetCellHeight() const
{
  return m_pImpl ? m_pImpl->cellHeight : 0;
}

int CFontRaster::GetAscent() const
{
  return m_pImpl ? m_pImpl->ascent : 0;
}

int CFontRaster::GetDescent() const
{
  return m_pImpl ? m_pImpl->cellHeight - m_pImpl->ascent : 0;
}

bool CFontRaster::SetAverageWidth(int width)
{
  if (!m_pImpl || width < 0 || width > 16 * m_pImpl->cellHeight)
    return false;
  FT_Face face = m_pImpl->face;
  double across = m_pImpl->em;
  if (width > 0)
  {
    // The face's own average width: the OS/2 table's, else half an em.
    double average = 0.5 * face->units_per_EM;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
      average = os2->xAvgCharWidth;
    across = static_cast<double>(width) * face->units_per_EM / average;
  }
  const auto size = [](double px) { return static_cast<FT_F26Dot6>(std::lround(std::max(px, 1.0 / 64) * 64)); };
  return FT_Set_Char_Size(face, size(across), size(m_pImpl->em), 72, 72) == 0;
}

SIZE CFontRaster::MeasureText(const std::string& utf8)
{
  if (!m_pImpl)
    return {0, 0};
  return {m_pImpl->Layout(utf8, nullptr), m_pImpl->cellHeight};
}

bool CFontRaster::RenderText(const std::string& utf8, int bits, TEXTBITMAP* out)
{
  if (!m_pImpl || !out || (bits != 1 && bits != 8))
    return false;
  std::vector<Impl::PLACEDGLYPH> glyphs;
  const int width = m_pImpl->Layout(utf8, &glyphs);
  const int height = m_pImpl->cellHeight;
  out->width = width;
  out->height = height;
  out->bits = bits;
  out->stride = bits == 1 ? (width + 7) / 8 : width;
  out->data.assign(static_cast<std::size_t>(out->stride) * height, 0);

  FT_Face face = m_pImpl->face;
  const FT_Int32 load = FT_LOAD_NO_BITMAP | (bits == 1 ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  const FT_Render_Mode mode = bits == 1 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
  for (const Impl::PLACEDGLYPH& g : glyphs)
  {
    if (FT_Load_Glyph(face, g.index, load) != 0 || FT_Render_Glyph(face->glyph, mode) != 0)
      continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY)
      continue;
    const int x0 = g.x + face->glyph->bitmap_left;
    const int y0 = m_pImpl->ascent - face->glyph->bitmap_top;
    for (int r = 0; r < static_cast<int>(bm.rows); ++r)
    {
      const int y = y0 + r;
      if (y < 0 || y >= height)
        continue;
      const BYTE* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
      BYTE* dst = out->data.data() + static_cast<std::size_t>(y) * out->stride;
      for (int c = 0; c < static_cast<int>(bm.width); ++c)
      {
        const int x = x0 + c;
        if (x < 0 || x >= width)
          continue;
        const BYTE value = mono ? ((src[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0) : src[c];
        // Glyphs may overlap: ink wins.
        if (bits == 1)
        {
          if (value >= 128)
            dst[x >> 3] = static_cast<BYTE>(dst[x >> 3] | (0x80 >> (x & 7)));
        }
        else
          dst[x] = std::max(dst[x], value);
      }
    }
  }
  return true;
}
