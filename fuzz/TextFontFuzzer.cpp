// Fuzz target: font bytes through FreeType into the text engine's glyph
// records (CFontRaster::OpenEm, GetOutlineTextMetrics, GetCharAdvances,
// GetGlyphOutline) and on into the tracing (CTextLayout::TraceContour) and
// the spans of the traced contours (CPathRaster::ContoursToSpans).
//
// Input: a font file. Bytes FreeType does not open as a TrueType face are
// walked as glyph records instead, so the record reader's own bounds checks
// meet damaged records too.
//
// The size query and the fetch agree; every record of a glyph is walked to
// its end; the traced points stay inside the point buffer, one count a
// contour adding up to them. A glyph may fail only with the tracing's own
// refusal (190, too many points).
#include "fuzz/FuzzSupport.h"

#include "imaging/PathRaster.h"
#include "imaging/ScanRun.h"
#include "platform/core/FontRaster.h"
#include "tools/text/GlyphOutline.h"
#include "tools/text/TextLayout.h"

#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

// The characters asked of every face: ASCII, a composed Latin letter, CJK
// and one no font has.
const char32_t kChars[] = {U'a', U'b', U'c', U'd', U'e', U'f', U'A', U'g', U'&', U' ', U'\u00E9', U'\u9F8D',
                           U'\u6587', U'\U0010FFFD'};

struct NULLSINK
{
  void Start(DPOINT) {}
  void Line(DPOINT) {}
  void Quad(DPOINT, DPOINT) {}
  void Close() {}
};

// Traces one glyph's records as rendering does.
void Trace(CTextLayout& layout, const BYTE* outline, std::size_t size)
{
  const int refusals[] = {IDS_TEXT_FONT_TOO_LARGE};
  layout.m_points.Clear();
  const bool traced = Accepts(
    [&] {
      for (std::size_t at = 0; at < size;)
      {
        const std::size_t used = layout.TraceContour(outline + at, size - at);
        if (used == 0)
          break;
        at += used;
      }
    },
    refusals);
  const PointBuffer& b = layout.m_points;
  Check(b.m_nPoints >= 0 && b.m_nPoints <= POINTBUFFER_SIZE, "points inside the buffer");
  if (!traced)
    return;
  long long sum = 0;
  for (int n : b.m_aCounts)
  {
    Check(n >= 0, "contour count");
    sum += n;
  }
  Check(sum == b.m_nPoints, "contour counts add up to the points");
  // Made once: zeroing it for every glyph would cost more than the glyph.
  static std::vector<SCANRUN> spans(4 * POINTBUFFER_SIZE);
  CPathRaster raster;
  raster.ContoursToSpans(b.m_aPoints, b.m_nPoints, spans.data(), static_cast<int>(spans.size()), b.ContourCount(),
                         b.m_aCounts.data());
}

} // namespace

ORVO_FUZZ_TARGET(text_font)
{
  if (size > kMaxImageInput)
    return 0;
  CTextLayout layout;
  layout.m_logFont.lfHeight = -64;
  layout.m_dResolution = 72.0; // 64 pixels per em
  layout.m_ptCentre = {100.0, 100.0};
  layout.m_dBaseWidth = 200.0;
  layout.m_dBaseHeight = 64.0;
  layout.m_dTextWidth = 4096.0;

  const std::string path = PrivatePath("face.ttf");
  WriteFile(path, data, size);
  CFontRaster font;
  if (!font.OpenEm(path, 0))
  {
    // Not a face: the bytes as records.
    layout.m_dEmSize = 2048.0;
    Trace(layout, data, size);
    NULLSINK sink;
    for (std::size_t at = 0; at < size;)
    {
      const std::size_t used = WalkGlyphContour(
        data + at, size - at, [](double x, double y) { return DPOINT{x, y}; }, sink);
      if (used == 0)
        break;
      Check(used <= size - at, "a contour inside its glyph");
      at += used;
    }
    return 0;
  }
  OUTLINETEXTMETRIC otm;
  layout.m_dEmSize = font.GetOutlineTextMetrics(&otm) && otm.otmEMSquare > 0 ? otm.otmEMSquare : 2048.0;
  std::vector<int> advances;
  font.GetCharAdvances("ab\xE9\xBE\x8D", &advances);
  for (char32_t ch : kChars)
  {
    const int need = font.GetGlyphOutline(ch, nullptr, 0);
    if (need == GDI_ERROR)
      continue;
    Check(need >= 0, "outline size");
    std::vector<BYTE> outline(static_cast<std::size_t>(need));
    Check(font.GetGlyphOutline(ch, outline.data(), need) == need, "the fetch gives the size asked");
    NULLSINK sink;
    std::size_t at = 0;
    while (at < outline.size())
    {
      const std::size_t used = WalkGlyphContour(
        outline.data() + at, outline.size() - at, [](double x, double y) { return DPOINT{x, y}; }, sink);
      Check(used > 0, "every record the font layer writes reads back");
      at += used;
    }
    Trace(layout, outline.data(), outline.size());
  }
  return 0;
}
