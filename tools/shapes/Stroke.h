#pragma once
// Tapered strokes: a smooth curve through a few control points painted as a
// ribbon whose width follows a width profile (a "shape") along it. The full
// width is the pen width; the profile gives, at each position in percent of
// the stroke's length, the width in percent of the pen width. Eight profiles
// live in the profile file ("Stroke"/"PS_Shape0" .. "PS_Shape7"), edited with
// the curve editor of the stroke page. The stroke tool (680) and the
// multi-stroke tool (681) share the page, its settings and the rendering.
#include "imaging/PaintTool.h"
#include "platform/core/Types.h"

#include <string>
#include <vector>

class CTiledImage;

constexpr const char* STROKE_PAGE = "CCmdStrokeProperty";
constexpr int kStrokeShapeMax = 10;
constexpr int kStrokeShapes = 8;
constexpr const char* kDefaultStrokeShape = "2 0 100 100 0";

// A profile text: the count, then x and width percent per point, blanks or
// commas between. A missing width reads 0; fewer pairs than the count make
// the count; at most 10 points. Each width p is kept as y = 100 - p, as the
// curve editor holds it.
std::vector<POINT> ParseStrokeShape(const std::string& text);
// The text of points held as the curve editor holds them ("%0d " count, then
// "%0d %0d " per point, y turned back into the width).
std::string FormatStrokeShape(const POINT* points, int n);

// The page's values, kept by the tool so that it works also without a page.
struct STROKESETTINGS
{
  int nType = 0;    // "m_type1": input type of the stroke tool, 0..3
  int bIs2Edges = 1; // multi-stroke: two edge strokes, else three
  int bIs3Dots = 1;  // multi-stroke: three control points per stroke, else four
  int nDiff = 2;     // multi-stroke: length variation, 0..4
  int nSelect = 0;   // the profile in use, 0..7
  std::vector<POINT> shape; // that profile, y = 100 - width percent
};
// The section's values, and the profile of the selected index.
void ReadStrokeSettings(STROKESETTINGS& s);
// "m_type1", "m_bIs2Edges", "m_bIs3Dots", "m_nDiff" (what the page writes
// when it goes).
void WriteStrokeSettings(const STROKESETTINGS& s);
// The profile text of index (the default when there is none).
std::vector<POINT> ReadStrokeShape(int index);
void WriteStrokeShape(int index, const POINT* points, int n);

// The outline of the stroke through the points with the width profile at
// pen width: its spans and bounds (right and bottom exclusive). Two points
// get their midpoint between them; a three-point list ending on its start
// ends one pixel right and down of it; a two-point profile gets its midpoint
// too. FALSE when the outline cannot be made.
struct SCANRUN;
BOOL StrokeOutline(const POINT* points, int count, int width, const std::vector<POINT>& shape,
                   std::vector<SCANRUN>* spans, RECT* bounds);
// The stroke's bounds into out (empty when it cannot be made) when out is
// given; else the stroke painted into the layer in the foreground colour.
// FALSE when nothing could be made.
BOOL RenderStroke(CTiledImage& layer, const POINT* points, int count, int width, const std::vector<POINT>& shape,
                  RECT* out);

// The stroke as the tools paint it: its area saved as one live step, then
// the same outline filled (made once). FALSE, with nothing saved or painted,
// when there is no outline or the save did not fit.
class CLiveStep;
BOOL PaintStrokeStep(CTiledImage& layer, const POINT* points, int count, int width, const std::vector<POINT>& shape,
                     CLiveStep& step);
// The spans of count strokes (each sorted by row) in the foreground colour
// as one live step: each row of the layer is saved just before it is
// painted, in bands of rows as wide as their spans, where no row's spans lie
// apart; else the area is saved first as SaveStrokeArea lays it out. FALSE,
// with nothing painted, when the save did not fit or nothing lies on the
// layer.
BOOL PaintStrokeSpans(CTiledImage& layer, const std::vector<SCANRUN>* const* strokes, int count, CLiveStep& step);
// The undo area of an outline's spans (or of several outlines' spans
// together) into the open step: short bands, each as the runs its rows
// reach, so a thin or slanted stroke saves little more than it paints and
// overlapping strokes save their shared pixels once. FALSE when a save did
// not fit.
BOOL SaveStrokeArea(const std::vector<SCANRUN>& spans);
// The spans in the layer's foreground colour.
void FillStrokeSpans(CTiledImage& layer, const std::vector<SCANRUN>& spans);

// What the stroke tools share: the page's values and the page link.
class CStrokePageLink
{
public:
  virtual ~CStrokePageLink() = default;
  // The page's controls into the tool's settings (and the edited profile
  // into the profile file).
  virtual void ReadControls() = 0;
  // The tool changed its input type: the radios show it again.
  virtual void ShowType() {}
};

class CStrokeToolBase : public CPaintTool
{
public:
  explicit CStrokeToolBase(BOOL multi);
  ~CStrokeToolBase() override;

  BOOL IsMulti() const { return m_bMulti; }
  // The page's values into m_settings (none without a page).
  void ReadPage();
  // Half side of the square that picks a control point at the view's zoom.
  int PickRadius() const;
  CTiledImage* Layer() const;
  POINT ToLayer(int x, int y) const;
  // The pen width as strokes use it: at least 3.
  static int StrokeWidth();

  STROKESETTINGS m_settings;

private:
  BOOL m_bMulti;
};
