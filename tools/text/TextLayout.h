#pragma once
// CTextLayout: the text tool's glyph layout and rendering. It reads the
// TrueType outlines of the characters at the font's em size (so every
// outline point is an exact design-unit coordinate), lays the characters
// along a line or down a column, maps every outline point through the
// letter spacing, the text shape, the box's size and its turn into the
// layer, traces lines and quadratic splines into pixel points, and fills the
// glyphs in the foreground colour with pen-width dots of the background
// colour on their outlines. The same mapping gives the preview polylines.
//
// The text page's values (font, spacing factor, arrangement, fill switch)
// and the box are plain inputs the text tool sets before it calls
// LayoutText or Commit. Every repaint lays out again, so layout keeps the
// open face between calls and rebuilds only the tables.
// User-interface thread only.
#include "platform/core/FontRaster.h"
#include "platform/core/Types.h"
#include "tools/text/PointBuffer.h"
#include "tools/text/TextShape.h"

#include <memory>
#include <string>
#include <vector>

class CTiledImage;
struct SCANRUN;

// Message boxes of the text tool.
constexpr int IDS_TEXT_FONT_NOT_SUPPORTED = 189; // "The Font is not supportted."
constexpr int IDS_TEXT_FONT_TOO_LARGE = 190;     // "The font is too large, failure"
constexpr int IDS_TEXT_CHARS_MISSING = 191;      // "No font has these characters: %s"
// Posted to the text page after a font the tool cannot use: it opens the
// font dialog again.
constexpr UINT WM_TEXT_FONT_REFUSED = 1930;

class CTextLayout
{
public:
  CTextLayout();
  virtual ~CTextLayout();
  CTextLayout(const CTextLayout&) = delete;
  CTextLayout& operator=(const CTextLayout&) = delete;

  // --- Inputs: the page's values and the box ------------------------------------
  LOGFONT m_logFont;            // lfHeight, lfWeight, lfItalic and lfFaceName are used
  double m_dSpacing = 1.0;      // multiplies the glyphs' x coordinates
  BOOL m_bArrangeErectly = FALSE; // characters down a column
  BOOL m_bFill = TRUE;
  std::string m_strText;        // UTF-8; a character is a code point
  DPOINT m_ptCentre = {0.0, 0.0}; // box centre C (image pixels)
  double m_dAngle = 0.0;        // box turn A (radians)
  double m_dWidthFactor = 1.0;  // box size over the base size
  double m_dHeightFactor = 1.0;
  CTextShape m_shape;

  // --- What layout reads -----------------------------------------------------------
  BOOL m_bError = FALSE;        // the font was refused
  LOGFONT m_refusedFont;        // the font refused last
  double m_dResolution = 0.0;   // dpi of the active layer
  double m_dEmSize = 0.0;       // design units per em
  std::string m_strFaceName;
  OUTLINETEXTMETRIC m_otm;
  double m_dTextWidth = 0.0;    // Wt, design units
  std::vector<int> m_aAdvances; // per character, design units
  std::vector<unsigned> m_aGlyphSizes;  // per character: its outline's bytes, 0 for a space
  std::vector<BYTE> m_aGlyphOutlines;   // the outlines that exist, in text order
  BOOL m_bOutlinesRead = FALSE;
  // Characters of the text that no installed face has (the font's missing
  // glyph stands for each); the status line names them.
  std::u32string m_strMissing;
  double m_dPenPos = 0.0;       // design units
  double m_dBaseWidth = 0.0;    // image pixels
  double m_dBaseHeight = 0.0;
  // The mapped outlines of the last layout, one closed polyline (image
  // doubles) per contour: lines as their points, each quadratic curve as
  // the eleven points B(t), t = 0, 0.1, ..., 1 (B(0) being the point before).
  std::vector<std::vector<DPOINT>> m_aPreview;
  PointBuffer m_points;

  // Reads the metrics (only with an active view and layer) of the family's
  // face nearest the weight and slant asked for. A font without a TrueType
  // family of that name or without outline metrics is refused: box 189,
  // OnFontRefused, m_bError set. A character the face lacks is taken from
  // the face the system falls back to for it, scaled to the font's em.
  void ReadFontMetrics();
  // Reads the native outlines of the text's characters; FALSE on failure
  // (the characters fetched before a failing one keep theirs).
  BOOL ReadGlyphOutlines();
  // Metrics, outlines and the preview; FALSE when the font was refused or
  // the outlines were not all read.
  BOOL LayoutText();
  // Renders the text into the active layer as one undo step; FALSE when
  // nothing was laid out or a glyph failed (the glyphs before it stay).
  BOOL Commit();

  // Design units to image pixels at the font's height and the layer's
  // resolution.
  double px(double v) const;
  // A point of the current character's outline (design units) in the layer.
  DPOINT MapGlyphPoint(double gx, double gy) const;
  // Traces one contour into m_points; its byte size, or 0 when it is not a
  // polygon contour. Throws IDS_TEXT_FONT_TOO_LARGE when the points do not
  // fit.
  std::size_t TraceContour(const BYTE* contour, std::size_t bytes);
  // Traces, saves for undo and paints one glyph into image; FALSE when it
  // failed (box 190 when it did not fit).
  BOOL RenderGlyph(CTiledImage* image, const BYTE* outline, std::size_t bytes);
  // The pen position of the first character, and the step to the next.
  double FirstPenPos() const;
  double PenStep(int index) const;
  // The mapped outlines of the whole text (m_aPreview's content).
  std::vector<std::vector<DPOINT>> BuildPreview();

protected:
  // The font was refused: the tool tells the page (message 1930).
  virtual void OnFontRefused() {}

private:
  void RefuseFont();
  BOOL OpenFace(const FONTMATCH& match);
  BOOL FindFace(FONTMATCH* match) const;
  CTiledImage* ActiveLayer() const;
  // Finds a face for every character the open face lacks (m_aCharFace).
  void FindFallbackFaces();
  // The font of character i: the open face or its fallback.
  CFontRaster& FontOf(std::size_t i);

  CFontRaster m_font;
  std::string m_strOpenPath; // the face m_font holds
  int m_nOpenIndex = -1;
  struct FALLBACKFACE
  {
    std::string path;
    int faceIndex = 0;
    double scale = 1.0; // the font's em over this face's
    std::unique_ptr<CFontRaster> font;
  };
  std::vector<FALLBACKFACE> m_aFallbacks;
  std::vector<int> m_aCharFace; // per character: -1 the open face, else a fallback
  std::vector<char32_t> m_aChars;
  std::vector<SCANRUN> m_aSpans;
};
