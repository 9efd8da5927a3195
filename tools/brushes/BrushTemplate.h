#pragma once
// Brush templates and the curves of the brush pages, shared by the air brush
// and the dry pen: loading a template picture, inverting and rescaling it in
// steps, and the page curves kept as text ("count x y x y ...", y measured
// upwards) sampled the way the curve editor samples its trace, so the engine
// paints what the page shows without a window.
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <vector>

class CTiledImage;

// "Error occurs when reading the template."
constexpr int BRUSH_STRING_TEMPLATE_READ = 14;
// "We need 8 bit Custom Dot."
constexpr int BRUSH_STRING_TEMPLATE_8BIT_DOT = 15;
// The steps of RescaleTemplate run from -64 to 64.
constexpr int BRUSH_TEMPLATE_MAX_STEP = 64;
// A rescaled side above this is refused as memory running out.
constexpr int BRUSH_TEMPLATE_MAX_SIDE = 16384;

// The picture at path, or null when it cannot be read (string 14 shown).
std::unique_ptr<CTiledImage> LoadTemplatePicture(const char* path);

// Every pixel v of an 8-bit image becomes 255 - v; other depths are left as
// they are.
void InvertTemplate(CTiledImage* image);

// The template scaled by 1.15^step (step > 0) or 1.2^step (step < 0, steps
// beyond BRUSH_TEMPLATE_MAX_STEP taken as it), nearest
// neighbour with the edge wrapping, as a new 8-bit image with the source's
// palette. A 24-bit image or step 0 comes back unchanged, and so does the
// source when the scaling fails (its error box shown). A side that rounds to
// 0 takes the image model's default size.
std::unique_ptr<CTiledImage> RescaleTemplate(std::unique_ptr<CTiledImage> image, int step);

// A page curve: at most kMaxPoints points in percent, y measured upwards.
class CBrushCurve
{
public:
  static constexpr int kMaxPoints = 10;

  CBrushCurve() = default;
  // Parses "count x y x y ..."; a damaged text gives what it holds.
  explicit CBrushCurve(const std::string& text);
  void SetPoints(const std::vector<POINT>& upward);
  const std::vector<POINT>& Points() const { return m_points; }
  // "%0d " for the count and "%0d %0d " for every point.
  std::string Text() const;
  // The curve's height 0..100 at x percent (x held in 0..99): the smooth
  // curve through the points traced to pixels and read back column by
  // column; 0 everywhere when it cannot be traced.
  int ValueAt(int x) const { return m_values[x < 0 ? 0 : x > 99 ? 99 : x]; }

private:
  void Trace();

  std::vector<POINT> m_points;
  int m_values[100] = {};
};

// count + 1 levels 0..255: entry k is the curve's height at
// floor(k x 100 / count + 0.5) times 2.55, the last entry repeats the one
// before it. A count below 1 is taken as 1.
std::vector<int> BuildRadialTable(const CBrushCurve& curve, int count);
