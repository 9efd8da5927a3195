#pragma once
// The dry pen's stroke: a smooth curve through the control points, widened
// on both sides by the Shape curve, cut into thin quadrilaterals between
// consecutive curve samples and scan-filled. Each pixel takes a value from a
// texture across the stroke and the GrayScale curve along it; the style
// makes a colour between foreground and background of it (Gradient),
// thresholds a dry-brush dither (Dry Pen) or a grey template (Template).
// Also the page's preview pictures of the three styles. Headless: the tool
// and its page hand in the settings.
#include "platform/core/Types.h"
#include "tools/brushes/BrushTemplate.h"

#include <memory>
#include <vector>

class CPaintTool;
class CTiledImage;
struct DPOINT;

enum DryPenStyle
{
  DRYPEN_GRADIENT = 0,
  DRYPEN_DRYPEN = 1,
  DRYPEN_TEMPLATE = 2,
};

// The dry-brush threshold cells, 6 columns by 3 rows.
extern const BYTE g_abDryPenDither[18];

// What a stroke is painted with: the page's settings and the tables its
// preview made.
struct DRYPENPAINT
{
  int m_nStyle = DRYPEN_GRADIENT;
  int m_nDither = 2;
  CBrushCurve m_shape{"2 0 100 100 0"};
  CBrushCurve m_grey{"2 0 100 100 0"};
  const CTiledImage* m_pTemplate = nullptr; // 8-bit grey, not owned
  int m_anTexture[1024] = {};
  // Gradient: HSL of the foreground and background minus foreground
  // (24-bit), start index and index difference (other depths).
  int m_nH0 = 0, m_nS0 = 0, m_nL0 = 0, m_nDH = 0, m_nDS = 0, m_nDL = 0;
  int m_nStart = 0, m_nDiff = 0;
  COLORREF m_crFore = 0; // the Dry Pen and Template paint: colour or index
  int m_nForeIndex = 0;
};

class CDryPenStroke
{
public:
  static constexpr int kOutlineCap = 5000;

  // The control points as the curve takes them: two points get their
  // midpoint between them, and a third point equal to the first moves by
  // (+1, +1).
  static std::vector<DPOINT> PreparePoints(const POINT* pts, int n);
  // The half-width profile of the Shape curve for width w.
  static std::vector<DPOINT> WidthProfile(const CBrushCurve& shape, int w);
  // The layer rectangle a stroke may change (right and bottom exclusive):
  // the outline's box grown by w / 2 + 1; empty with fewer than two points
  // or when the outline fails.
  static RECT Bounds(const POINT* pts, int n, int w, const CBrushCurve& shape);
  // Paints the stroke into layer; lines of each segment are traced through
  // tracer (the current tool, whose OnTracePoint calls Record). Throws when
  // the curve cannot be solved.
  void Paint(CTiledImage* layer, const POINT* pts, int n, int w, const DRYPENPAINT& paint, CPaintTool* tracer);
  // While recording, a traced point goes to the outline buffer (at most
  // kOutlineCap points).
  void Record(int x, int y);

  // The pixel rules of the Dry Pen and Template styles.
  static bool DryPenPaints(int c, int cell) { return 389 - cell - c > 200; }
  static bool TemplatePaints(int t, int c) { return 510 - t - c > 255; }

  std::vector<POINT> m_outline;
  bool m_bRecording = false;

private:
  struct OUTLINEPOINT
  {
    int x, y, across, along;
  };
  void AddRun(const POINT* run, int n, int acrossKind, int alongKind);
  void TraceRun(POINT a, POINT b, int alongKind, CPaintTool* tracer);
  void FillSegment(CTiledImage* layer, int w, double s0, double s1, const DRYPENPAINT& paint, const int* texture);
  // The value a pixel of value c gets (colour or index), -1 for none.
  static int PixelValue(CTiledImage* layer, int x, int y, int c, const DRYPENPAINT& paint);

  std::vector<OUTLINEPOINT> m_points;
  std::vector<BYTE> m_row;
};

// The page's preview tables and gradient parameters for the style and the
// active layer: a new random texture (Dry Pen), all 255 (Template), the
// gradient parameters (Gradient).
void PrepareDryPenPaint(DRYPENPAINT& paint, const CTiledImage* layer);

// The preview of the style, w x h pixels, as B, G, R bytes row after row
// (top row first); the layer gives its depth and palette.
std::vector<BYTE> DryPenPreview(DRYPENPAINT& paint, const CTiledImage* layer, int w, int h);
