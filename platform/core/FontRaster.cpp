/*
 * Finds font files through fontconfig and turns their glyphs into bitmaps, metrics and outline
 * records through FreeType. A lookup fills a FONTMATCH, whose path and face index lead to OpenFile
 * for pixel sizes or to OpenEm for design units. The open face, its size and its glyph caches live
 * in one Impl, which a successful open installs whole and a failed one leaves absent. Text runs
 * from UTF-8 to code points, to placed glyphs in Layout, to cached bitmaps in Render, and
 * RenderText merges those into one cell. TrueType lookups share a process-wide answer cache behind
 * a mutex, valid for one fontconfig configuration.
 */
#include "platform/core/FontRaster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

// GCC tells of AddressSanitizer by a macro, clang (the fuzz build) by a
// feature test.
#if defined(__SANITIZE_ADDRESS__)
#define ORVO_FONT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_FONT_LEAK_CHECK 1
#endif
#endif

#if defined(ORVO_FONT_LEAK_CHECK)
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

} // namespace

// Decoding cannot fail: a malformed sequence gives U+FFFD for its first byte and decoding resumes
// at the next one. The bytes C3 28 thus give U+FFFD and then an opening parenthesis, since 28 is
// no continuation byte.
std::vector<char32_t> Utf8CodePoints(const std::string& text)
{
  std::vector<char32_t> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;)
  {
    unsigned c = s[i];
    // The top bits of the lead byte give the sequence length, so 0xC3 (0xC3 >> 5 is 6) starts two
    // bytes. Stray continuation bytes and 0xF8 upwards give 0, which marks an error.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // does not read past it.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k)
    {
      ok = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // The smallest code point each length may encode. Overlong forms fall below it: C0 80 decodes
    // to 0, under 0x80, and ends up as two U+FFFD.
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
      // Skipping one byte, not the announced length, keeps a valid character that follows a broken
      // lead byte.
      ++i;
    }
  }
  return out;
}

// Takes fontconfig's best match in whatever outline format it has, so an unknown family normally
// still yields some other font; match->family tells which. Unlike the TrueType lookups below, this
// one is not cached and leaves the names to fontconfig's own substitution.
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
  // fontconfig expects the configuration's rules and then the defaults to be applied to a pattern
  // before it is matched; without them its aliases would have no effect.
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
  // The strings handed back belong to the found pattern, so the match is filled in before that
  // pattern is destroyed. A pattern without a file counts as no match.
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

namespace {

// The names the system's documents use for the families that stand in for
// them here.
constexpr const char* kFamilyAliases[][2] = {
  {"Arial", "Liberation Sans"},
  {"Times New Roman", "Liberation Serif"},
  {"Courier New", "Liberation Mono"},
  {"Arial Narrow", "Liberation Sans Narrow"},
};

// The cell is the ascent and descent the font declares for its whole
// character set (the OS/2 "win" figures a positive font height refers to),
// else the horizontal header's.
void CellOf(FT_Face face, double* up, double* down)
{
  *up = face->ascender;
  *down = -static_cast<double>(face->descender);
  // FreeType reports version 0xFFFF when a font has no OS/2 table. If both win figures are zero
  // the cell would be empty, so the header's values stay. The header's descender is negative below
  // the baseline, hence its change of sign above.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
  {
    *up = os2->usWinAscent;
    *down = os2->usWinDescent;
  }
}

// TrueType outlines: an sfnt with a glyf table (CFF-flavoured fonts have none).
bool HasGlyfOutlines(FT_Face face)
{
  // With a length of zero and no buffer FreeType only reports the table's size, so the glyf data
  // itself is not read.
  FT_ULong length = 0;
  return FT_IS_SFNT(face) && FT_IS_SCALABLE(face) && FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &length) == 0 &&
         length > 0;
}

// Units per em of a face with TrueType outlines; 0 for any other.
int TrueTypeUnitsPerEm(const std::string& path, int faceIndex)
{
  // Opens the font file with a library of its own, which is costly; callers test the cheaper
  // conditions first and cache the outcome. Zero also stands for a file that cannot be opened.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0)
    return 0;
  int em = 0;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), faceIndex, &face) == 0)
  {
    if (HasGlyfOutlines(face))
      em = face->units_per_EM;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return em;
}

// fontconfig's weight for the platform's (100..900; 0 the font's own, regular).
int FcWeightOf(int weight)
{
  // fontconfig converts weights up to 1000, so larger ones are capped there. A weight of 700
  // becomes FC_WEIGHT_BOLD, which is 200 on fontconfig's scale.
  return weight <= 0 ? FC_WEIGHT_REGULAR : FcWeightFromOpenType(std::min(weight, 1000));
}

// The face of the family of exactly that name among the TrueType faces
// fontconfig lists that comes closest to the weight (fontconfig's scale) and
// slant asked for: a family without such a face gives its nearest one.
std::optional<FONTMATCH> ListTrueTypeFamily(const std::string& name, int wantWeight, bool wantItalic)
{
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                          FC_FONTVERSION, FC_FONTFORMAT, nullptr);
  std::optional<FONTMATCH> best;
  if (pattern && objects)
  {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects))
    {
      // Closest in slant, then in weight, at normal width first, then the
      // newest version, then the path, so that the answer does not depend
      // on the order of fontconfig's list. Italic and oblique faces both
      // answer for italic.
      std::tuple<int, int, std::string> bestKey;
      for (int i = 0; i < set->nfont; ++i)
      {
        FcPattern* font = set->fonts[i];
        bool exact = false;
        FcChar8* family = nullptr;
        // A font may carry several family names, and fontconfig compares them without regard to
        // case. This loop accepts the font only if one of them equals the name exactly.
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k)
          exact = exact || name == reinterpret_cast<const char*>(family);
        FcChar8* file = nullptr;
        if (!exact || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
          continue;
        // Each getter leaves its variable alone when the property is missing, so these values
        // stand for an ordinary regular face.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL, version = 0, index = 0;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_WIDTH, 0, &width);
        FcPatternGetInteger(font, FC_FONTVERSION, 0, &version);
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        const bool italic = slant != FC_SLANT_ROMAN;
        // The 1000 makes a wrong slant outweigh differences in weight and width. For bold upright
        // (200), a regular upright face scores 120, while a bold italic scores 1100 (1000 plus 100
        // for its slant), so the regular one wins. When italic is wanted, an oblique face scores
        // just 10 more than a true italic.
        const int distance = std::abs(weight - wantWeight) + 1000 * (italic != wantItalic) +
                             std::abs(slant - (wantItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN)) +
                             std::abs(width - FC_WIDTH_NORMAL);
        // The smallest key wins, so the version is negated to put the newest first.
        std::tuple<int, int, std::string> key{distance, -version, reinterpret_cast<const char*>(file)};
        // The key is compared before the file is opened, so only faces that would win cost a
        // FreeType load. A face rejected below does not touch bestKey, which lets a more distant
        // but usable one still be chosen.
        if (best && key >= bestKey)
          continue;
        const int em = TrueTypeUnitsPerEm(reinterpret_cast<const char*>(file), index);
        if (em <= 0)
          continue;
        best = FONTMATCH{reinterpret_cast<const char*>(file), index, name, em};
        bestKey = std::move(key);
      }
      FcFontSetDestroy(set);
    }
  }
  if (objects)
    FcObjectSetDestroy(objects);
  if (pattern)
    FcPatternDestroy(pattern);
  return best;
}

} // namespace

namespace {

// Answers of both TrueType lookups. An empty optional is an answer too: it remembers that nothing
// was found, so a missing family is not searched for again. The lock covers both maps and the
// configuration pointer, which must change together.
struct FAMILYANSWERS
{
  std::mutex lock;
  FcConfig* config = nullptr; // the configuration the answers hold for
  // By family name, fontconfig weight and italic.
  std::map<std::tuple<std::string, int, bool>, std::optional<FONTMATCH>> answers;
  // Faces for a character, by character, family, fontconfig weight and italic.
  std::map<std::tuple<char32_t, std::string, int, bool>, std::optional<FONTMATCH>> charAnswers;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
FAMILYANSWERS& FamilyAnswers()
{
  static FAMILYANSWERS answers;
  return answers;
}

} // namespace

// Makes the given file the process's current fontconfig configuration, which affects every later
// lookup in the process. If a step fails, the new configuration is dropped and the one in force
// before stays.
bool LoadFontConfiguration(const std::string& confFile)
{
  if (!FcInit())
    return false;
  FcConfig* config = FcConfigCreate();
  if (!config)
    return false;
  // The order matters: the font list is built from the parsed directories, and only a
  // configuration that got that far is made current.
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(confFile.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config))
  {
    FcConfigDestroy(config);
    return false;
  }
  FcConfigDestroy(config); // the library holds its own reference to the current one
  // Cleared outright and not left to the pointer comparison in the lookups, since a new
  // configuration could be allocated at an old one's address and pass for it.
  FAMILYANSWERS& cache = FamilyAnswers();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.answers.clear();
  cache.charAnswers.clear();
  cache.config = nullptr;
  return true;
}

// Weight 0 without italic asks for the regular upright face, or the nearest one the family has.
bool FindTrueTypeFamily(const std::string& name, FONTMATCH* match)
{
  return FindTrueTypeFace(name, 0, false, match);
}

bool FindTrueTypeFace(const std::string& name, int weight, bool italic, FONTMATCH* match)
{
  if (!match || name.empty() || !FcInit())
    return false;
  // The platform's weights run 100..900 (0: the font's own, regular).
  const int fcWeight = FcWeightOf(weight);
  FAMILYANSWERS& cache = FamilyAnswers();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto& answers = cache.answers;
  FcConfig* config = FcConfigGetCurrent();
  // fontconfig's current configuration can be switched without passing through
  // LoadFontConfiguration, so each lookup checks it and drops answers that belong to another one.
  if (config != cache.config)
  {
    answers.clear();
    cache.charAnswers.clear();
    cache.config = config;
  }
  const auto key = std::make_tuple(name, fcWeight, italic);
  auto it = answers.find(key);
  if (it == answers.end())
  {
    std::optional<FONTMATCH> found = ListTrueTypeFamily(name, fcWeight, italic);
    for (const auto& alias : kFamilyAliases)
      if (!found && name == alias[0])
      {
        found = ListTrueTypeFamily(alias[1], fcWeight, italic);
        if (found)
          found->family = alias[1];
      }
    it = answers.emplace(key, std::move(found)).first;
  }
  if (!it->second)
    return false;
  *match = *it->second;
  return true;
}

namespace {

// fontconfig's fallback order for the family, weight and slant, walked for
// the first face with TrueType outlines that maps the character.
std::optional<FONTMATCH> SortedFaceFor(char32_t ch, const std::string& family, int fcWeight, bool italic)
{
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  std::optional<FONTMATCH> found;
  // A character set that could not take the character skips the search and gives no face.
  if (pattern && wanted && FcCharSetAddChar(wanted, ch))
  {
    if (!family.empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The character set draws fonts that cover the character towards the front but excludes none,
    // which is why each font is tested again in the loop.
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new characters. A trimmed list could drop a TrueType face
    // because an earlier font of another format covers the same characters.
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result))
    {
      for (int i = 0; i < set->nfont && !found; ++i)
      {
        FcPattern* font = set->fonts[i];
        FcCharSet* chars = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, ch) ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
          continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // Opening the file comes last, after fontconfig's own data has shown that the character is
        // there.
        const int em = TrueTypeUnitsPerEm(reinterpret_cast<const char*>(file), index);
        if (em <= 0)
          continue;
        // The name reported is the font's own first family name, which may differ from the family
        // asked for; it is empty if the font has none.
        FcChar8* name = nullptr;
        FcPatternGetString(font, FC_FAMILY, 0, &name);
        found = FONTMATCH{reinterpret_cast<const char*>(file), index, name ? reinterpret_cast<const char*>(name) : "",
                          em};
      }
      FcFontSetDestroy(set);
    }
  }
  if (wanted)
    FcCharSetDestroy(wanted);
  if (pattern)
    FcPatternDestroy(pattern);
  return found;
}

} // namespace

// An empty family is allowed and leaves the choice to fontconfig's defaults. The exact-name rule
// and the alias table of FindTrueTypeFace do not apply here; the configuration's substitutions do
// that work.
bool FindTrueTypeFaceFor(char32_t ch, const std::string& family, int weight, bool italic, FONTMATCH* match)
{
  if (!match || !FcInit())
    return false;
  FAMILYANSWERS& cache = FamilyAnswers();
  std::lock_guard<std::mutex> hold(cache.lock);
  FcConfig* config = FcConfigGetCurrent();
  if (config != cache.config)
  {
    cache.answers.clear();
    cache.charAnswers.clear();
    cache.config = config;
  }
  // The weight is converted before it enters the key, so 0 and 400, both regular, share one entry.
  const auto key = std::make_tuple(ch, family, FcWeightOf(weight), italic);
  auto it = cache.charAnswers.find(key);
  // A character that no suitable face covers is stored as an empty answer as well, sparing another
  // walk through the sorted fonts.
  if (it == cache.charAnswers.end())
    it = cache.charAnswers.emplace(key, SortedFaceFor(ch, family, std::get<2>(key), italic)).first;
  if (!it->second)
    return false;
  *match = *it->second;
  return true;
}

// Gathers candidate names and keeps those FindTrueTypeFamily can resolve, so a listed name can be
// looked up under the same configuration. The check also fills the answer cache with the regular
// faces.
std::vector<std::string> ListTrueTypeFamilies()
{
  std::vector<std::string> names;
  if (!FcInit())
    return names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pattern && objects)
  {
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects))
    {
      for (int i = 0; i < set->nfont; ++i)
      {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
          names.emplace_back(reinterpret_cast<const char*>(family));
      }
      FcFontSetDestroy(set);
    }
  }
  if (objects)
    FcObjectSetDestroy(objects);
  if (pattern)
    FcPatternDestroy(pattern);
  for (const auto& alias : kFamilyAliases)
    names.emplace_back(alias[0]);
  // std::unique removes only neighbouring duplicates, so the names must be sorted first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // The contents are not used; the lookup refuses a null pointer.
  FONTMATCH match;
  std::erase_if(names, [&](const std::string& name) { return !FindTrueTypeFamily(name, &match); });
  return names;
}

// Points outside the bitmap read as blank, so callers may probe past its edges.
int TEXTBITMAP::IsInk(int x, int y) const
{
  if (x < 0 || y < 0 || x >= width || y >= height)
    return 0;
  const BYTE* row = data.data() + static_cast<std::size_t>(y) * stride;
  // In one-bit rows the leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
  // In eight-bit rows coverage from 128 upwards counts as ink.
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
  // Pixels from the top of the cell down to the baseline.
  int ascent = 0;
  double em = 0; // pixels per em at the cell height

  // Also cleans up an Impl abandoned halfway through an open, hence the tests. The face goes first
  // because it belongs to the library.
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

  // What loading and rendering a glyph gave at the current size: texts
  // repeat their characters (labels of a chart, lines of a text), and
  // running the hinting program again for each costs far more than drawing
  // the pixels. Cleared whenever the size changes.
  struct RENDEREDGLYPH
  {
    // Stays false when a glyph fails to load or render; that result is cached as well, so the
    // failure is not repeated for each occurrence.
    bool ok = false;
    bool mono = false;
    // The bearings left and top place the bitmap against the pen and the baseline, with top
    // counted upwards. pitch is stored without its sign, as the copied rows lie one after another.
    int left = 0, top = 0, rows = 0, width = 0, pitch = 0;
    std::vector<BYTE> buffer;
  };
  // Zero could not mark a failure, since combining marks may have a zero advance.
  static constexpr FT_Pos kNoGlyph = std::numeric_limits<FT_Pos>::min();
  std::unordered_map<FT_UInt, FT_Pos> advances; // hinted advance in 26.6, kNoGlyph when it failed to load
  std::map<std::pair<FT_UInt, int>, RENDEREDGLYPH> rendered; // by glyph and bits
  std::size_t renderedBytes = 0;
  // Large cells in many glyphs (a long text in a big CJK face) are drawn
  // without keeping them beyond this.
  static constexpr std::size_t kMaxRenderedBytes = 16u << 20;

  // Entries are keyed by glyph and not by size, so old ones would be wrong after a change.
  // References obtained from Render do not survive this call.
  void ClearGlyphs()
  {
    advances.clear();
    rendered.clear();
    renderedBytes = 0;
  }

  // The load flags do not depend on the bit depth, so a text gets the same positions and width in
  // one-bit and eight-bit rendering, and when it is only measured.
  FT_Pos Advance(FT_UInt index)
  {
    auto it = advances.find(index);
    if (it == advances.end())
    {
      const FT_Pos advance =
        FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ? kNoGlyph : face->glyph->advance.x;
      it = advances.emplace(index, advance).first;
    }
    return it->second;
  }

  // The glyph's bitmap as FT_Render_Glyph gives it; points into the cache or
  // into `scratch` when the cache is full.
  const RENDEREDGLYPH& Render(FT_UInt index, int bits, RENDEREDGLYPH& scratch)
  {
    // The depth is part of the key because monochrome and grey rendering use different hinting
    // targets and pixel formats.
    const auto key = std::make_pair(index, bits);
    if (auto it = rendered.find(key); it != rendered.end())
      return it->second;
    RENDEREDGLYPH g;
    const FT_Int32 load = FT_LOAD_NO_BITMAP | (bits == 1 ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    const FT_Render_Mode mode = bits == 1 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    if (FT_Load_Glyph(face, index, load) == 0 && FT_Render_Glyph(face->glyph, mode) == 0)
    {
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
      if (g.mono || bm.pixel_mode == FT_PIXEL_MODE_GRAY)
      {
        g.ok = true;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.rows = static_cast<int>(bm.rows);
        g.width = static_cast<int>(bm.width);
        g.pitch = std::abs(bm.pitch);
        // The pixels are copied because the next glyph loaded overwrites FreeType's slot. The
        // source is stepped by the signed pitch, while each copied row takes its absolute value.
        for (int r = 0; r < g.rows; ++r)
        {
          const BYTE* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
          g.buffer.insert(g.buffer.end(), src, src + g.pitch);
        }
      }
    }
    // A glyph that would push the cache past its limit is returned through scratch and stays valid
    // only until scratch is used again. Nothing is evicted, so glyphs cached earlier are still
    // served.
    if (renderedBytes + g.buffer.size() > kMaxRenderedBytes)
    {
      scratch = std::move(g);
      return scratch;
    }
    renderedBytes += g.buffer.size();
    // std::map does not move its nodes, so the reference stays good while further glyphs are
    // added.
    return rendered.emplace(key, std::move(g)).first->second;
  }

  // Glyphs and their pen positions, from the hinted advances; returns the
  // line's width.
  int Layout(const std::string& utf8, std::vector<PLACEDGLYPH>* glyphs)
  {
    std::int64_t pen = 0;
    for (char32_t cp : Utf8CodePoints(utf8))
    {
      // Characters the face lacks map to glyph 0, the font's missing-glyph shape, and take up room
      // like others. Only glyphs that fail to load are left out, without moving the pen.
      FT_UInt index = FT_Get_Char_Index(face, cp);
      const FT_Pos advance = Advance(index);
      if (advance == kNoGlyph)
        continue;
      if (glyphs)
        glyphs->push_back({index, static_cast<int>(pen)});
      // Each advance is rounded to whole pixels from 26.6: 480 (7.5 pixels) gives 8 and 476 gives
      // 7. Pen positions thus stay integral.
      pen += (advance + 32) >> 6;
      // Capping the pen at the largest int keeps the casts of positions and width in range for
      // very long texts.
      pen = std::min<std::int64_t>(pen, 0x7FFFFFFF);
    }
    return static_cast<int>(pen);
  }
};

// These are defined here because destroying or replacing Impl needs its full type. A raster that
// has been moved from behaves as closed.
CFontRaster::CFontRaster() = default;
CFontRaster::~CFontRaster() = default;
CFontRaster::CFontRaster(CFontRaster&&) noexcept = default;
CFontRaster& CFontRaster::operator=(CFontRaster&&) noexcept = default;

// The family opened may be a substitute, which GetFamily reveals. Bold and italic only guide the
// choice of face; nothing is emboldened or slanted if the match lacks them.
bool CFontRaster::Open(const std::string& family, int cellHeight, bool bold, bool italic)
{
  Close();
  FONTMATCH match;
  if (!FindFontFile(family, bold, italic, &match))
    return false;
  return OpenFile(match.path, match.faceIndex, cellHeight);
}

// Builds a new Impl aside and installs it only when every step has succeeded. As the old one is
// closed first, a failed open leaves the raster closed, not on its former font.
bool CFontRaster::OpenFile(const std::string& path, int faceIndex, int cellHeight)
{
  Close();
  if (cellHeight <= 0 || cellHeight > kMaxCellHeight)
    return false;
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0)
    return false;
  // Faces holding only fixed-size bitmaps are refused, since they cannot be brought to an
  // arbitrary cell height.
  if (FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face) != 0 || !FT_IS_SCALABLE(impl->face))
    return false;
  FT_Face face = impl->face;
  double up = 0, down = 0;
  CellOf(face, &up, &down);
  if (up + down <= 0 || face->units_per_EM == 0)
    return false;
  // Scales the font so that ascent plus descent fill the cell. With 2048 units per em, ascent 1854
  // and descent 434, a cell of 20 gives 20 * 2048 / 2288, about 17.9 pixels per em, and an ascent
  // of 16.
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

// The reference lasts only until the raster is closed or reopened; a closed raster gives a shared
// empty string.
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
  // Taken as the remainder and not rounded by itself, so ascent and descent add up to the cell
  // height exactly.
  return m_pImpl ? m_pImpl->cellHeight - m_pImpl->ascent : 0;
}

// Stretches or narrows glyphs horizontally while the height stays; 0 restores the natural
// proportions. Negative widths and those above 16 cell heights are refused and leave the current
// size in place.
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
    // Finds the horizontal em at which the average character gets the wanted width: for 10 pixels,
    // 2048 units per em and an average of 1024, that is 20 pixels per em.
    across = static_cast<double>(width) * face->units_per_EM / average;
  }
  // The floor of 1/64 pixel keeps the size from rounding to zero, which FreeType would read as the
  // same size as the other direction.
  const auto size = [](double px) { return static_cast<FT_F26Dot6>(std::lround(std::max(px, 1.0 / 64) * 64)); };
  m_pImpl->ClearGlyphs();
  return FT_Set_Char_Size(face, size(across), size(m_pImpl->em), 72, 72) == 0;
}

// Uses the layout RenderText uses, so the size equals that of the bitmap. Empty text has width 0
// but still the full cell height.
SIZE CFontRaster::MeasureText(const std::string& utf8)
{
  if (!m_pImpl)
    return {0, 0};
  return {m_pImpl->Layout(utf8, nullptr), m_pImpl->cellHeight};
}

// Draws the text into a bitmap exactly one cell high and as wide as its advances; ink beyond that
// is cut off. Empty text succeeds with width 0 and no data. Anything the output held before is
// replaced.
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
  // One-bit rows are padded to whole bytes, so 10 pixels take 2 bytes.
  out->stride = bits == 1 ? (width + 7) / 8 : width;
  out->data.assign(static_cast<std::size_t>(out->stride) * height, 0);

  Impl::RENDEREDGLYPH scratch;
  for (const Impl::PLACEDGLYPH& g : glyphs)
  {
    // The result may live in scratch, which the next pass reuses, so it is not kept beyond this
    // one.
    const Impl::RENDEREDGLYPH& bm = m_pImpl->Render(g.index, bits, scratch);
    if (!bm.ok)
      continue;
    const bool mono = bm.mono;
    // A negative left bearing can put ink before the pen, even left of the bitmap for the first
    // glyph. With an ascent of 16 and a top of 14 the glyph's first row lands on row 2.
    const int x0 = g.x + bm.left;
    const int y0 = m_pImpl->ascent - bm.top;
    for (int r = 0; r < bm.rows; ++r)
    {
      const int y = y0 + r;
      if (y < 0 || y >= height)
        continue;
      const BYTE* src = bm.buffer.data() + static_cast<std::ptrdiff_t>(r) * bm.pitch;
      BYTE* dst = out->data.data() + static_cast<std::size_t>(y) * out->stride;
      for (int c = 0; c < bm.width; ++c)
      {
        const int x = x0 + c;
        if (x < 0 || x >= width)
          continue;
        // Monochrome pixels become 0 or 255, so the code below handles both source formats alike.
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

// Opens the face at one pixel per design unit, so hinted advances and cell figures come out in the
// font's own units. Only faces with TrueType outlines are accepted.
bool CFontRaster::OpenEm(const std::string& path, int faceIndex)
{
  Close();
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0)
    return false;
  if (FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face) != 0 || !HasGlyfOutlines(impl->face) ||
      impl->face->units_per_EM == 0)
    return false;
  FT_Face face = impl->face;
  double up = 0, down = 0;
  CellOf(face, &up, &down);
  const double em = face->units_per_EM;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em * 64), 72, 72) != 0)
    return false;
  impl->em = em;
  // Odd vertical figures are clamped here, where OpenFile refuses an empty cell, so such a face
  // still opens. The ascent is kept within the cell so that the descent cannot turn negative.
  impl->cellHeight = std::clamp(static_cast<int>(up + down), 1, kMaxCellHeight);
  impl->ascent = std::clamp(static_cast<int>(up), 0, impl->cellHeight);
  impl->family = face->family_name ? face->family_name : "";
  m_pImpl = std::move(impl);
  return true;
}

// The figures come straight from the font's tables in design units, whatever size the raster was
// opened at. The head and hhea tables are required; without OS/2 the horizontal header or fixed
// defaults step in.
bool CFontRaster::GetOutlineTextMetrics(OUTLINETEXTMETRIC* out)
{
  if (!m_pImpl || !out)
    return false;
  FT_Face face = m_pImpl->face;
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (!head || !hhea || face->units_per_EM == 0)
    return false;
  // Dropping the pointer for an absent table lets the lines below test just the pointer.
  if (os2 && os2->version == 0xFFFF)
    os2 = nullptr;
  OUTLINETEXTMETRIC m;
  TEXTMETRIC& tm = m.otmTextMetrics;
  double up = 0, down = 0;
  CellOf(face, &up, &down);
  tm.tmAscent = static_cast<LONG>(up);
  tm.tmDescent = static_cast<LONG>(down);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // The part of the cell beyond the em: a height of 2288 on an em of 2048 leaves 240. It is
  // negative if the cell is smaller than the em.
  tm.tmInternalLeading = tm.tmHeight - face->units_per_EM;
  // The line gap is reduced by whatever the cell already adds over the header's ascent and
  // descent. A gap of 67 with a cell 12 units taller than those leaves 55.
  tm.tmExternalLeading =
    std::max<LONG>(0, hhea->Line_Gap - (tm.tmHeight - (hhea->Ascender - hhea->Descender)));
  tm.tmAveCharWidth = os2 ? os2->xAvgCharWidth : 0;
  tm.tmMaxCharWidth = head->xMax - head->xMin;
  tm.tmWeight = os2 ? os2->usWeightClass : 400;
  m.otmEMSquare = face->units_per_EM;
  m.otmAscent = os2 ? os2->sTypoAscender : hhea->Ascender;
  m.otmDescent = os2 ? os2->sTypoDescender : hhea->Descender;
  // Negative gaps are raised to zero before the cast, as they would wrap to huge unsigned values.
  m.otmLineGap = static_cast<UINT>(std::max<int>(0, os2 ? os2->sTypoLineGap : hhea->Line_Gap));
  // Font coordinates grow upwards, so the top edge is yMax and the bottom edge yMin.
  m.otmrcFontBox = {head->xMin, head->yMax, head->xMax, head->yMin};
  m.otmMacAscent = hhea->Ascender;
  m.otmMacDescent = hhea->Descender;
  m.otmMacLineGap = static_cast<UINT>(std::max<int>(0, hhea->Line_Gap));
  // The OS/2 table holds the cap height and x-height only from version 2 on.
  if (os2 && os2->version >= 2)
  {
    m.otmsCapEmHeight = static_cast<UINT>(std::max<int>(0, os2->sCapHeight));
    m.otmsXHeight = static_cast<UINT>(std::max<int>(0, os2->sxHeight));
  }
  *out = m;
  return true;
}

// Gives one unhinted advance in design units per decoded code point, so the entries line up with
// Utf8CodePoints and not with bytes. If a glyph fails, the output keeps the advances gathered
// before it.
bool CFontRaster::GetCharAdvances(const std::string& utf8, std::vector<int>* out)
{
  if (!m_pImpl || !out)
    return false;
  out->clear();
  FT_Face face = m_pImpl->face;
  for (char32_t cp : Utf8CodePoints(utf8))
  {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, FT_Get_Char_Index(face, cp), FT_LOAD_NO_SCALE, &advance) != 0)
      return false;
    out->push_back(static_cast<int>(advance));
  }
  return true;
}

bool CFontRaster::HasChar(char32_t ch) const
{
  // Index 0 is the missing-glyph shape, so it means the face does not map the character.
  return m_pImpl && FT_Get_Char_Index(m_pImpl->face, ch) != 0;
}

int CFontRaster::GetCharAdvance(char32_t ch)
{
  FT_Fixed advance = 0;
  // Zero is a valid advance, so failure is reported as -1.
  if (!m_pImpl || FT_Get_Advance(m_pImpl->face, FT_Get_Char_Index(m_pImpl->face, ch), FT_LOAD_NO_SCALE, &advance) != 0)
    return -1;
  return static_cast<int>(advance);
}

// Adds up unhinted design-unit advances, so the result is independent of the open size, unlike
// MeasureText. The sum is 64 bits wide because a long text could exceed an int; -1 means failure
// and empty text gives 0.
long long CFontRaster::GetTextExtent(const std::string& utf8)
{
  std::vector<int> advances;
  if (!GetCharAdvances(utf8, &advances))
    return -1;
  long long sum = 0;
  for (int a : advances)
    sum += a;
  return sum;
}

namespace {

// The native records of an unscaled glyf outline (layout in FontRaster.h).
class CNativeOutline
{
public:
  explicit CNativeOutline(std::vector<BYTE>& out) : m_out(out) {}

  // Appends one contour: a polygon header, then records of alternating line and spline runs. The
  // edge back to the start is left implied, so a triangle of on-curve points becomes 16 + 4 + 2 *
  // 8 = 36 bytes. There must be at least one point.
  void Contour(const FT_Vector* points, const char* tags, int n)
  {
    const auto on = [&](int i) { return FT_CURVE_TAG(tags[i]) == FT_CURVE_TAG_ON; };
    int first = 0;
    // A contour may begin with an off-curve point, while the header needs a point on the curve.
    // Starting at the first one found and wrapping round keeps the order of the points.
    while (first < n && !on(first))
      ++first;
    const std::size_t header = m_out.size();
    // The header's space is set aside now and filled at the end, when the contour's length is
    // known. It is remembered as an offset, because the vector may move as it grows.
    m_out.resize(header + sizeof(TTPOLYGONHEADER));
    FT_Vector start;
    int i; // position along the contour from its start, at most n
    const auto at = [&](int k) { return points[(first + k) % n]; };
    if (first < n)
    {
      start = points[first];
      i = 1;
    }
    else
    {
      // Only off-curve points: the contour starts at the point implied
      // between its last and first.
      first = 0;
      start = {(points[n - 1].x + points[0].x) / 2, (points[n - 1].y + points[0].y) / 2};
      // The start is not one of the stored points here, so all n of them remain to be written.
      i = 0;
    }
    const auto onAt = [&](int k) { return on((first + k) % n); };
    while (i < n)
    {
      std::vector<FT_Vector> run;
      const bool line = onAt(i);
      while (i < n && onAt(i) == line)
        run.push_back(at(i++));
      WORD type = TT_PRIM_LINE;
      if (!line)
      {
        type = TT_PRIM_QSPLINE;
        // A spline run also takes the on-curve point that ends it: on A, off B, off C, on D gives
        // one record with B, C and D. The implied point between B and C is not written. A run that
        // reaches the contour's end closes at the start.
        run.push_back(i < n ? at(i++) : start); // the curve's on-curve end
      }
      Record(type, run);
    }
    TTPOLYGONHEADER h{static_cast<DWORD>(m_out.size() - header), TT_POLYGON_TYPE, Fx(start)};
    std::memcpy(m_out.data() + header, &h, sizeof h);
  }

private:
  static FIXED Fixed(FT_Pos v)
  {
    // Design units are whole numbers, so the fraction is 0; the value is clamped to what 16 bits
    // can hold.
    return {0, static_cast<short>(std::clamp<FT_Pos>(v, -32768, 32767))};
  }
  static POINTFX Fx(const FT_Vector& p) { return {Fixed(p.x), Fixed(p.y)}; }

  void Record(WORD type, const std::vector<FT_Vector>& points)
  {
    const TTPOLYCURVE_HEAD head{type, static_cast<WORD>(points.size())};
    const std::size_t at = m_out.size();
    m_out.resize(at + sizeof head + points.size() * sizeof(POINTFX));
    // Records are copied in bytewise because the byte buffer gives no promise of alignment for
    // these structures.
    std::memcpy(m_out.data() + at, &head, sizeof head);
    for (std::size_t k = 0; k < points.size(); ++k)
    {
      const POINTFX p = Fx(points[k]);
      std::memcpy(m_out.data() + at + sizeof head + k * sizeof p, &p, sizeof p);
    }
  }

  std::vector<BYTE>& m_out;
};

// The structures are copied raw into the output, so padding or a different size would shift
// everything after them.
static_assert(sizeof(TTPOLYGONHEADER) == 16 && sizeof(TTPOLYCURVE_HEAD) == 4 && sizeof(POINTFX) == 8);

} // namespace

// With a null buffer it returns the bytes needed, so a caller asks once for the size and again for
// the data. Glyphs without contours, such as a space, give 0, which is not an error.
int CFontRaster::GetGlyphOutline(char32_t ch, BYTE* buffer, int size)
{
  if (!m_pImpl)
    return GDI_ERROR;
  FT_Face face = m_pImpl->face;
  // Unscaled and unhinted: the points are the glyf table's, composites
  // flattened into one outline.
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
        0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return GDI_ERROR;
  const FT_Outline& o = face->glyph->outline;
  std::vector<BYTE> bytes;
  CNativeOutline native(bytes);
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c)
  {
    const int last = o.contours[c];
    // Each contour must end at or after its first point and within the point array. This keeps the
    // reads in bounds and gives Contour the one point it needs.
    if (last < first || last >= o.n_points)
      return GDI_ERROR;
    native.Contour(o.points + first, o.tags + first, last - first + 1);
    first = last + 1;
  }
  if (bytes.size() > 0x7FFFFFFF)
    return GDI_ERROR;
  const int need = static_cast<int>(bytes.size());
  if (!buffer)
    return need;
  // A buffer that is too small gets nothing at all, not a truncated outline.
  if (size < need)
    return GDI_ERROR;
  if (need > 0)
    std::memcpy(buffer, bytes.data(), bytes.size());
  return need;
}

// Renders one glyph in one bit straight from its scaled outline, apart from the raster's size and
// glyph caches. scale is in pixels per design unit: 0.01 on an em of 2048 gives 20.48 pixels per
// em. The negated comparison also turns away NaN.
bool CFontRaster::RenderUnhinted(char32_t ch, double scale, TEXTBITMAP* out, POINT* origin)
{
  if (!m_pImpl || !out || !origin || !(scale > 0.0) || scale > 64.0)
    return false;
  FT_Face face = m_pImpl->face;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
        0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  FT_Outline& outline = face->glyph->outline;
  // Design units to 26.6 pixels.
  const auto fixed = static_cast<FT_Fixed>(std::lround(scale * 64.0 * 65536.0));
  const FT_Matrix matrix{fixed, 0, 0, fixed};
  FT_Outline_Transform(&outline, &matrix);
  FT_BBox box;
  // The control box includes off-curve points, so it encloses the whole outline but can be larger
  // than the ink.
  FT_Outline_Get_CBox(&outline, &box);
  // Lower edges round down and upper edges up to whole pixels: -70 and 130 in 26.6 give -2 and 3,
  // a width of 5.
  const long left = box.xMin >> 6, bottom = box.yMin >> 6;
  const long right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
  if (right - left > kMaxCellHeight || top - bottom > kMaxCellHeight)
    return false;
  // Moves the box's lower left corner to zero, where the bitmap starts. The shift is by whole
  // pixels, so the outline keeps its place relative to the pixel grid.
  FT_Outline_Translate(&outline, -left * 64, -bottom * 64);
  out->width = static_cast<int>(right - left);
  out->height = static_cast<int>(top - bottom);
  out->bits = 1;
  out->stride = (out->width + 7) / 8;
  out->data.assign(static_cast<std::size_t>(out->stride) * out->height, 0);
  // The bitmap's top left corner relative to the glyph's origin, with y growing downwards, hence
  // the sign of top.
  origin->x = static_cast<LONG>(left);
  origin->y = static_cast<LONG>(-top);
  // A glyph without ink, such as a space, succeeds with an empty bitmap.
  if (out->width == 0 || out->height == 0)
    return true;
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = static_cast<unsigned>(out->height);
  bitmap.width = static_cast<unsigned>(out->width);
  // A positive pitch puts the top row first, the order IsInk reads. The bitmap only borrows the
  // output's memory, so there is nothing to free afterwards.
  bitmap.pitch = out->stride;
  bitmap.buffer = out->data.data();
  bitmap.num_grays = 2;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  return FT_Outline_Get_Bitmap(m_pImpl->library, &outline, &bitmap) == 0;
}
