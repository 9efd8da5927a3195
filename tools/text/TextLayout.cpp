/*
 * Lays a text out as mapped glyph outlines and paints them into the active layer. LayoutText runs
 * the steps in a fixed order: the metrics set the em size, face name and advances, the outlines
 * are then fetched into one byte buffer, and the preview is built from that buffer. Commit paints
 * from the same buffer later, so it depends on an earlier layout. Both passes step through the
 * glyph sizes with a running byte offset and move m_dPenPos, which MapGlyphPoint reads to place
 * the current character.
 */
#include "tools/text/TextLayout.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/ScanRun.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/StringTable.h"
#include "tools/text/GlyphOutline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr char32_t kSpace = 32;

// Traces a contour's lines and curves into the point buffer, each piece's
// pixels behind the ones before.
struct TRACESINK
{
  PointBuffer& buffer;
  CPathRaster raster;
  DPOINT start = {0.0, 0.0};
  DPOINT current = {0.0, 0.0};

  // Hands out the free tail of the buffer. The thrown message id ends up in RenderGlyph, whose
  // catch turns it into a message box and a FALSE result.
  POINT* Room(int* cap)
  {
    // A point at index POINTBUFFER_SIZE or beyond has no room.
    if (buffer.m_nPoints >= POINTBUFFER_SIZE)
      throw IDS_TEXT_FONT_TOO_LARGE;
    *cap = POINTBUFFER_SIZE - buffer.m_nPoints;
    return buffer.m_aPoints + buffer.m_nPoints;
  }
  // Counts the pixels just written. On a full buffer it throws before m_nPoints moves, so the
  // cut-off piece is not counted.
  void Take()
  {
    if (raster.m_nResult == TR_BUFFER_FULL)
      throw IDS_TEXT_FONT_TOO_LARGE;
    buffer.m_nPoints += raster.m_nOut;
  }
  void Start(DPOINT p) { start = current = p; }
  void Line(DPOINT p)
  {
    const DPOINT segment[2] = {current, p};
    int cap = 0;
    POINT* out = Room(&cap);
    raster.RasterizePolylineF(segment, 2, out, cap);
    Take();
    current = p;
  }
  void Quad(DPOINT control, DPOINT end)
  {
    const DPOINT curve[3] = {current, control, end};
    int cap = 0;
    POINT* out = Room(&cap);
    raster.RasterizeGlyphContours(curve, 0, out, cap);
    Take();
    current = end;
  }
  void Close() { Line(start); }
};

// The preview's polyline of one contour.
struct PREVIEWSINK
{
  std::vector<DPOINT>& line;
  DPOINT start = {0.0, 0.0};
  DPOINT current = {0.0, 0.0};

  void Start(DPOINT p)
  {
    line.push_back(p);
    start = current = p;
  }
  void Line(DPOINT p)
  {
    line.push_back(p);
    current = p;
  }
  void Quad(DPOINT control, DPOINT end)
  {
    // B(0) is the current point, already in the line.
    for (int k = 1; k <= 10; ++k)
    {
      // With k = 5 the weights are 0.25, 0.5 and 0.25: from (0,0) by control (10,20) to (20,0) the
      // point is (10,10).
      const double t = k / 10.0, s = 1.0 - t;
      line.push_back({s * s * current.x + 2.0 * t * s * control.x + t * t * end.x,
                      s * s * current.y + 2.0 * t * s * control.y + t * t * end.y});
    }
    current = end;
  }
  // Repeats the first point at the end, so the polyline is closed without the drawing code having
  // to join the ends.
  void Close() { line.push_back(start); }
};

} // namespace

namespace
{

// UTF-8 of one code point.
std::string Utf8Of(char32_t c)
{
  // The lead byte tells the length and each following byte carries six bits: U+20AC becomes E2 82
  // AC.
  std::string s;
  if (c < 0x80)
    s += static_cast<char>(c);
  else if (c < 0x800)
    s += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  else if (c < 0x10000)
    s += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
  else
    s += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
          static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  return s;
}

// Scales every point of a native outline about the glyph's origin: a glyph
// of a fallback face drawn at the font's em.
void ScaleNativeOutline(BYTE* data, std::size_t bytes, double scale)
{
  // The points lie at arbitrary byte offsets, so they are copied out and back rather than accessed
  // through a cast pointer.
  const auto scalePoint = [scale](BYTE* at) {
    POINTFX p;
    std::memcpy(&p, at, sizeof p);
    for (FIXED* v : {&p.x, &p.y})
    {
      // A FIXED is a signed whole part plus an unsigned fraction, so -1.5 is stored as value -2,
      // fract 32768. Scaled by 0.5 it gives -0.75, fixed -49152, which splits into value -1 and
      // fract 16384. The clamp keeps the whole part within a short.
      const double d = std::clamp((v->value + v->fract / 65536.0) * scale, -32768.0, 32767.0);
      const long long fixed = std::llround(d * 65536.0);
      v->value = static_cast<short>(fixed >> 16);
      v->fract = static_cast<WORD>(fixed & 0xFFFF);
    }
    std::memcpy(at, &p, sizeof p);
  };
  for (std::size_t at = 0; at + sizeof(TTPOLYGONHEADER) <= bytes;)
  {
    TTPOLYGONHEADER h;
    std::memcpy(&h, data + at, sizeof h);
    // A size smaller than the header would stall the loop or step into the middle of a record, and
    // one beyond the data would read past the end. The contours already scaled stay scaled.
    if (h.cb < sizeof h || h.cb > bytes - at)
      return;
    // The start point sits in the header, not in a curve record, so it has to be scaled
    // separately.
    scalePoint(data + at + offsetof(TTPOLYGONHEADER, pfxStart));
    const std::size_t end = at + h.cb;
    for (std::size_t r = at + sizeof h; r + sizeof(TTPOLYCURVE_HEAD) <= end;)
    {
      TTPOLYCURVE_HEAD c;
      std::memcpy(&c, data + r, sizeof c);
      r += sizeof c;
      for (int k = 0; k < c.cpfx && r + sizeof(POINTFX) <= end; ++k, r += sizeof(POINTFX))
        scalePoint(data + r);
    }
    at = end;
  }
}

} // namespace

CTextLayout::CTextLayout()
{
  std::strcpy(m_logFont.lfFaceName, "Arial");
  m_logFont.lfHeight = -16;
  m_logFont.lfCharSet = 255;
  m_logFont.lfPitchAndFamily = 2;
}

// Defined here because the header only forward-declares SCANRUN, and destroying the vector of
// spans needs the complete type.
CTextLayout::~CTextLayout() = default;

CTiledImage* CTextLayout::ActiveLayer() const
{
  COstrelView* view = PaintHost().GetActiveView();
  return view ? g_paintContext.GetActiveImage(view) : nullptr;
}

BOOL CTextLayout::OpenFace(const FONTMATCH& match)
{
  if (m_font.IsOpen() && match.path == m_strOpenPath && match.faceIndex == m_nOpenIndex)
    return TRUE;
  // The key is dropped before the attempt, so after a failed open the next call tries again
  // instead of taking m_font for the old face.
  m_strOpenPath.clear();
  m_nOpenIndex = -1;
  if (!m_font.OpenEm(match.path, match.faceIndex))
    return FALSE;
  m_strOpenPath = match.path;
  m_nOpenIndex = match.faceIndex;
  return TRUE;
}

// Searches by m_strFaceName, which ReadFontMetrics copies from m_logFont; a face name changed
// since then is not seen here.
BOOL CTextLayout::FindFace(FONTMATCH* match) const
{
  return FindTrueTypeFace(m_strFaceName, m_logFont.lfWeight, m_logFont.lfItalic != 0, match);
}

// Needs m_font open and m_dEmSize set for the current font, since it asks the one for its
// characters and derives the scales from the other.
void CTextLayout::FindFallbackFaces()
{
  m_aCharFace.assign(m_aChars.size(), -1);
  m_strMissing.clear();
  for (std::size_t i = 0; i < m_aChars.size(); ++i)
  {
    const char32_t c = m_aChars[i];
    if (c == kSpace || m_font.HasChar(c))
      continue;
    FONTMATCH match;
    if (!FindTrueTypeFaceFor(c, m_strFaceName, m_logFont.lfWeight, m_logFont.lfItalic != 0, &match) ||
        match.unitsPerEm <= 0)
    {
      if (m_strMissing.find(c) == std::u32string::npos)
        m_strMissing += c;
      continue;
    }
    // Fallback faces stay open from one layout to the next and are recognised by path and index.
    // Characters refer to them by position, which stays valid when the vector grows.
    auto it = std::find_if(m_aFallbacks.begin(), m_aFallbacks.end(), [&](const FALLBACKFACE& f) {
      return f.path == match.path && f.faceIndex == match.faceIndex;
    });
    if (it == m_aFallbacks.end())
    {
      FALLBACKFACE face{match.path, match.faceIndex, 1.0, std::make_unique<CFontRaster>()};
      if (!face.font->OpenEm(match.path, match.faceIndex))
      {
        m_strMissing += c;
        continue;
      }
      m_aFallbacks.push_back(std::move(face));
      it = m_aFallbacks.end() - 1;
    }
    // Set again even for a face already open, because the main font's em may have changed: an em
    // of 2048 over a fallback em of 1000 gives 2.048.
    it->scale = m_dEmSize / match.unitsPerEm;
    m_aCharFace[i] = static_cast<int>(it - m_aFallbacks.begin());
  }
}

CFontRaster& CTextLayout::FontOf(std::size_t i)
{
  const int face = i < m_aCharFace.size() ? m_aCharFace[i] : -1;
  return face < 0 ? m_font : *m_aFallbacks[static_cast<std::size_t>(face)].font;
}

void CTextLayout::RefuseFont()
{
  // Nothing laid out in another font stays to be committed.
  m_aGlyphOutlines.clear();
  m_aGlyphSizes.clear();
  m_bOutlinesRead = FALSE;
  // Stored before OnFontRefused runs, so an override can read which font was refused.
  m_refusedFont = m_logFont;
  PaintHost().ShowMessage(IDS_TEXT_FONT_NOT_SUPPORTED);
  OnFontRefused();
  m_bError = TRUE;
}

// Without an active layer it returns with the earlier values in place and no error set. With an
// empty text the em size and metrics are renewed, but the base width and height keep their old
// values.
void CTextLayout::ReadFontMetrics()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  m_aAdvances.clear();
  m_aChars.clear();
  m_dTextWidth = 0.0;
  m_dResolution = layer->m_nDpi;
  // The length is bounded by the array, as a name that fills lfFaceName has no terminating zero.
  m_strFaceName.assign(m_logFont.lfFaceName, strnlen(m_logFont.lfFaceName, sizeof m_logFont.lfFaceName));
  // The em size comes only from a TrueType family of exactly this name: a
  // font without one has no design units to lay out in.
  FONTMATCH match;
  if (!FindFace(&match) || !OpenFace(match))
  {
    RefuseFont();
    return;
  }
  m_dEmSize = match.unitsPerEm;
  if (!m_font.GetOutlineTextMetrics(&m_otm))
  {
    RefuseFont();
    return;
  }
  if (m_strText.empty())
    return;
  m_aChars = Utf8CodePoints(m_strText);
  FindFallbackFaces();
  if (!m_strMissing.empty())
  {
    std::string names;
    for (char32_t c : m_strMissing)
      names += (names.empty() ? "" : " ") + Utf8Of(c);
    char text[512];
    std::snprintf(text, sizeof text, LoadString(IDS_TEXT_CHARS_MISSING).c_str(), names.c_str());
    PaintHost().SetStatusText(text);
  }
  // If the advances cannot be read, zeros keep the table at one entry per character.
  if (!m_font.GetCharAdvances(m_strText, &m_aAdvances))
    m_aAdvances.assign(m_aChars.size(), 0);
  for (std::size_t i = 0; i < m_aChars.size() && i < m_aAdvances.size(); ++i)
    if (m_aCharFace[i] >= 0)
    {
      const double scale = m_aFallbacks[static_cast<std::size_t>(m_aCharFace[i])].scale;
      // Brings the fallback's advance into the main font's units: 500 at scale 2.048 becomes 1024.
      // A negative result counts as 0.
      m_aAdvances[i] = static_cast<int>(std::lround(std::max(0, FontOf(i).GetCharAdvance(m_aChars[i])) * scale));
    }
  for (int a : m_aAdvances)
    m_dTextWidth += a;
  const double n = static_cast<double>(m_aChars.size());
  if (m_bArrangeErectly)
  {
    // px depends on m_dResolution and m_dEmSize, both set above. A column is as wide as the widest
    // character and one line height tall per character.
    m_dBaseWidth = px(m_otm.otmTextMetrics.tmMaxCharWidth);
    m_dBaseHeight = px(n * m_otm.otmTextMetrics.tmHeight);
  }
  else
  {
    m_dBaseWidth = px(m_dTextWidth);
    m_dBaseHeight = px(m_dEmSize);
  }
}

// Works in two passes: the first asks for each outline's size, the second fetches the bytes. A
// size that cannot be had fails the call before anything is stored.
BOOL CTextLayout::ReadGlyphOutlines()
{
  m_aGlyphOutlines.clear();
  m_aGlyphSizes.clear();
  m_bOutlinesRead = FALSE;
  if (!ActiveLayer() || m_strText.empty())
    return FALSE;
  FONTMATCH match;
  if (!FindFace(&match) || !OpenFace(match))
    return FALSE;
  m_dEmSize = match.unitsPerEm;
  const std::vector<char32_t> chars = Utf8CodePoints(m_strText);
  // Faces were matched to the characters ReadFontMetrics saw; a text changed since then needs a
  // new match, or m_aCharFace would be indexed for the wrong characters.
  if (chars != m_aChars || m_aCharFace.size() != chars.size())
  {
    m_aChars = chars;
    FindFallbackFaces();
  }
  std::vector<unsigned> asked(chars.size(), 0);
  std::size_t total = 0;
  for (std::size_t i = 0; i < chars.size(); ++i)
  {
    if (chars[i] == kSpace)
      continue;
    const int size = FontOf(i).GetGlyphOutline(chars[i], nullptr, 0);
    if (size == GDI_ERROR)
      return FALSE;
    asked[i] = static_cast<unsigned>(size);
    total += asked[i];
  }
  try
  {
    // Reserving the whole total here lets a lack of memory be caught in one place; the resizes
    // below stay within it.
    m_aGlyphOutlines.reserve(total);
    m_aGlyphSizes.assign(chars.size(), 0);
  }
  catch (const std::bad_alloc&)
  {
    m_aGlyphOutlines = {};
    m_aGlyphSizes = {};
    return FALSE;
  }
  // Set before the fetch, so after a failure part way Commit can still draw the characters that
  // were read, although LayoutText returns FALSE and leaves the preview empty.
  m_bOutlinesRead = TRUE;
  for (std::size_t i = 0; i < chars.size(); ++i)
  {
    if (asked[i] == 0)
      continue;
    const std::size_t at = m_aGlyphOutlines.size();
    m_aGlyphOutlines.resize(at + asked[i]);
    const int got = FontOf(i).GetGlyphOutline(chars[i], m_aGlyphOutlines.data() + at, static_cast<int>(asked[i]));
    if (got < 0 || static_cast<unsigned>(got) != asked[i])
    {
      // The characters before keep their outlines; this and the later
      // ones have none.
      m_aGlyphOutlines.resize(at);
      return FALSE;
    }
    // Scaling rewrites coordinates in place and leaves the byte count alone, so sizes and offsets
    // still hold.
    if (m_aCharFace[i] >= 0)
      ScaleNativeOutline(m_aGlyphOutlines.data() + at, asked[i], m_aFallbacks[std::size_t(m_aCharFace[i])].scale);
    m_aGlyphSizes[i] = asked[i];
  }
  return TRUE;
}

BOOL CTextLayout::LayoutText()
{
  m_bError = FALSE;
  m_aPreview.clear();
  ReadFontMetrics();
  if (m_bError)
    return FALSE;
  if (!ReadGlyphOutlines())
    return FALSE;
  m_aPreview = BuildPreview();
  return TRUE;
}

double CTextLayout::px(double v) const
{
  // The height counts as points, 72 to the inch, and its sign is ignored: height -16 at 96 dpi
  // makes one em 16 * 96 / 72 = 21.33 pixels.
  return std::abs(static_cast<double>(m_logFont.lfHeight)) * m_dResolution * v / (m_dEmSize * 72.0);
}

double CTextLayout::FirstPenPos() const
{
  // In a column the pen is the baseline of the current character and glyphs rise from it, so the
  // first one starts a line height below the top.
  return m_bArrangeErectly ? m_otm.otmTextMetrics.tmHeight : 0.0;
}

double CTextLayout::PenStep(int index) const
{
  if (m_bArrangeErectly)
    return m_otm.otmTextMetrics.tmHeight;
  return index >= 0 && static_cast<std::size_t>(index) < m_aAdvances.size() ? m_aAdvances[index] : 0.0;
}

DPOINT CTextLayout::MapGlyphPoint(double gx, double gy) const
{
  const double sx = m_dWidthFactor, sy = m_dHeightFactor;
  const double bw = m_dBaseWidth, bh = m_dBaseHeight;
  double X, Y;
  if (m_bArrangeErectly)
  {
    // In a column the shape is not applied, and m_dSpacing stretches the glyph's height instead of
    // its x coordinates.
    X = m_ptCentre.x - bw / 2.0 * sx + px(gx) * sx;
    Y = m_ptCentre.y - bh / 2.0 * sy + px(m_dPenPos) * sy - px(gy) * sy * m_dSpacing * 1.5;
  }
  else
  {
    // The warp sees the point's position in the whole line, in design units. Spacing widens the
    // glyph about its pen position but does not change the pen steps.
    const DPOINT w = m_shape.WarpPoint(gx * m_dSpacing + m_dPenPos, gy, m_dTextWidth, m_dEmSize);
    X = m_ptCentre.x - bw / 2.0 * sx + px(w.x) * sx;
    // Outline y grows upwards and image y downwards, hence the minus. With centre (100,50), a 200
    // by 40 base, factors 1 and no turn, the unwarped point (0,0) lands on (0,70), the box's lower
    // left corner.
    Y = m_ptCentre.y + bh / 2.0 * sy - px(w.y) * sy;
  }
  return RotatePoint(m_dAngle, m_ptCentre.x, m_ptCentre.y, X, Y);
}

std::size_t CTextLayout::TraceContour(const BYTE* contour, std::size_t bytes)
{
  const int first = m_points.m_nPoints;
  TRACESINK sink{m_points, {}};
  const std::size_t used =
    WalkGlyphContour(contour, bytes, [this](double gx, double gy) { return MapGlyphPoint(gx, gy); }, sink);
  if (used == 0)
  {
    // Takes back the points of a contour that broke off, so the buffer holds whole contours again.
    m_points.m_nPoints = first;
    return 0;
  }
  // One point of each run of equal points; the last point, which closed
  // the contour onto its start, is left out.
  POINT* p = m_points.m_aPoints;
  // Compacts in place, as kept never overtakes i. Points A A B C C A become A B C A and then,
  // without the last, A B C with a count of 3. A contour that falls on one pixel ends with a count
  // of 0.
  int kept = first;
  for (int i = first; i < m_points.m_nPoints; ++i)
    if (kept == first || p[i].x != p[kept - 1].x || p[i].y != p[kept - 1].y)
      p[kept++] = p[i];
  if (kept > first)
    --kept;
  m_points.m_nPoints = kept;
  m_points.m_aCounts.push_back(kept - first);
  return used;
}

BOOL CTextLayout::RenderGlyph(CTiledImage* image, const BYTE* outline, std::size_t bytes)
{
  m_points.Clear();
  try
  {
    for (std::size_t at = 0; at < bytes;)
    {
      const std::size_t used = TraceContour(outline + at, bytes - at);
      if (used == 0)
        return FALSE;
      at += used;
    }
  }
  catch (...)
  {
    PaintHost().ShowMessage(IDS_TEXT_FONT_TOO_LARGE);
    return FALSE;
  }
  if (m_points.m_nPoints == 0)
    return TRUE;
  const POINT* p = m_points.m_aPoints;
  const int n = m_points.m_nPoints;
  RECT box = {p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i)
  {
    box.left = std::min(box.left, p[i].x);
    box.right = std::max(box.right, p[i].x);
    box.top = std::min(box.top, p[i].y);
    box.bottom = std::max(box.bottom, p[i].y);
  }
  CAppState& app = AppState();
  const int penWidth = app.m_nPenWidth;
  // Dots reach beyond the outline by about half the pen, so a pen of 5 widens the box by 3 pixels
  // on each side.
  const int grow = 1 + penWidth / 2;
  // Has to come before the first FillSpan or DrawDot, since it must save the pixels as they were.
  app.m_undo.SaveRectLTRB(box.left - grow, box.top - grow, box.right + grow, box.bottom + grow);
  const bool trueColour = image->m_nBits == 24;
  if (m_bFill)
  {
    CPathRaster raster;
    // Starting as full gets the loop going. It tries capacities of one, two and four times
    // POINTBUFFER_SIZE, and m_aSpans keeps its largest size for later glyphs.
    int result = TR_BUFFER_FULL;
    // Room for the spans of any outline the buffer holds; grown once more
    // for an outline that crosses itself often.
    for (std::size_t cap = POINTBUFFER_SIZE; result == TR_BUFFER_FULL && cap <= 4 * std::size_t{POINTBUFFER_SIZE};
         cap *= 2)
    {
      if (m_aSpans.size() < cap)
        m_aSpans.resize(cap);
      result = raster.ContoursToSpans(p, n, m_aSpans.data(), static_cast<int>(m_aSpans.size()),
                                      m_points.ContourCount(), m_points.m_aCounts.data());
    }
    if (result != TR_SUCCESS)
      return TRUE; // nothing at all is drawn for this glyph
    const int fore = trueColour ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex;
    const auto* span = static_cast<const SCANRUN*>(raster.m_pOut);
    // The end x2 is exclusive: x1 = 3 and x2 = 7 paint four pixels.
    for (int i = 0; i < raster.m_nOut; ++i)
      g_paintContext.FillSpan(image, fore, span[i].x1, span[i].y, span[i].x2 - span[i].x1);
  }
  // The outline is painted after the fill so that its dots lie on top.
  const int back = trueColour ? static_cast<int>(app.m_crBackColor) : app.m_nBackIndex;
  if (penWidth != 1)
  {
    for (int i = 0; i < n; ++i)
      g_paintContext.DrawDot(image, back, p[i].x, p[i].y, penWidth);
    return TRUE;
  }
  // A dot of one pixel is that pixel, painted as a span is: points side by
  // side on a row go as one span.
  for (int i = 0; i < n;)
  {
    // The run may grow to either side, as a contour goes both ways: x = 5, 4, 3 on one row gives
    // lo 3, hi 5 and a span of 3 pixels.
    int lo = p[i].x, hi = p[i].x, j = i + 1;
    for (; j < n && p[j].y == p[i].y && (p[j].x == hi + 1 || p[j].x == lo - 1); ++j)
    {
      lo = std::min(lo, p[j].x);
      hi = std::max(hi, p[j].x);
    }
    g_paintContext.FillSpan(image, back, lo, p[i].y, hi - lo + 1);
    i = j;
  }
  return TRUE;
}

BOOL CTextLayout::Commit()
{
  if (m_strText.empty() || !m_bOutlinesRead)
    return FALSE;
  CTiledImage* image = ActiveLayer();
  if (!image)
    return FALSE;
  // The step ends on every way out, a primitive's exception included: a
  // glyph that fails leaves the ones before it in the layer, and one Undo
  // takes them all back.
  struct STEPSCOPE
  {
    CUndoManager& undo;
    ~STEPSCOPE() { undo.EndStep(); }
  } step{AppState().m_undo};
  step.undo.BeginStep(FALSE);
  BOOL ok = TRUE;
  // Layout has left the pen behind the last character, so it is set back to the first;
  // BuildPreview does the same, which puts both passes at the same places.
  m_dPenPos = FirstPenPos();
  std::size_t offset = 0;
  for (std::size_t i = 0; i < m_aGlyphSizes.size() && ok; ++i)
  {
    const std::size_t size = m_aGlyphSizes[i];
    if (size != 0 && offset + size <= m_aGlyphOutlines.size())
    {
      ok = RenderGlyph(image, m_aGlyphOutlines.data() + offset, size);
      offset += size;
    }
    // The pen moves on for characters without an outline too, which is how a space leaves its gap.
    m_dPenPos += PenStep(static_cast<int>(i));
  }
  return ok;
}

std::vector<std::vector<DPOINT>> CTextLayout::BuildPreview()
{
  std::vector<std::vector<DPOINT>> lines;
  m_dPenPos = FirstPenPos();
  std::size_t offset = 0;
  // Reads m_dPenPos at each call, so one lambda serves all characters as the pen advances.
  const auto map = [this](double gx, double gy) { return MapGlyphPoint(gx, gy); };
  for (std::size_t i = 0; i < m_aGlyphSizes.size(); ++i)
  {
    const std::size_t size = m_aGlyphSizes[i];
    if (size != 0 && offset + size <= m_aGlyphOutlines.size())
    {
      const BYTE* outline = m_aGlyphOutlines.data() + offset;
      for (std::size_t at = 0; at < size;)
      {
        lines.emplace_back();
        PREVIEWSINK sink{lines.back()};
        const std::size_t used = WalkGlyphContour(outline + at, size - at, map, sink);
        if (used == 0)
        {
          // Drops the unfinished line and gives up the rest of this glyph. The offset still
          // advances by the full size, so the next glyph starts at its own bytes.
          lines.pop_back();
          break;
        }
        at += used;
      }
      offset += size;
    }
    m_dPenPos += PenStep(static_cast<int>(i));
  }
  return lines;
}
