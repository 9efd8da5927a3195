#pragma once
// CDryPenTool (command 32825): one smooth stroke of varying width along a
// curve drawn freehand (reduced to 3 or 4 control points, or a point every
// 48 pixels) or clicked point by point. The stroke stays editable: a right
// drag moves a control point, and every change takes the previous rendering
// back and renders the stroke again as one undo step. Keys: Esc and X drop
// the stroke and its rendering, Space keeps the rendering, Ctrl keeps it
// under the next edit, "3".."6" choose the input mode, D the control
// polygon. The page settings live here, so the tool paints with its
// defaults when no page exists.
#include "tools/brushes/BrushTool.h"
#include "tools/brushes/DryPenStroke.h"

#include <memory>
#include <string>
#include <vector>

constexpr const char* DRYPEN_PAGE = "CCmdDryPen1Property";
constexpr UINT DRYPEN_COMMAND = 32825;
constexpr int DRYPEN_CURSOR_POINT = 134;
constexpr int DRYPEN_CURSOR_PEN = 144;
// "We need 8 bit template.", "No Template."
constexpr int DRYPEN_STRING_8BIT = 18;
constexpr int DRYPEN_STRING_NO_TEMPLATE = 28;

class CDryPenTool : public CBrushTool
{
public:
  static constexpr int kMaxPoints = 2000;
  static constexpr int kSpacing = 6;

  CDryPenTool();
  ~CDryPenTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  int OnTracePoint(int x, int y, int n) override;
  void OnNotify(int code, int a, int b) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // --- Page settings -----------------------------------------------------
  // The shape curve stored for shape number n ("PS_Shape%0d").
  static std::string ShapeKey(int n);
  // Shape box: the curve of shape n becomes the current one.
  void SelectShape(int n);
  // The page stores the edited curves.
  void StoreCurves(const CBrushCurve& shape, const CBrushCurve& grey);
  // Loads the template at path (empty: none): 8-bit pictures turn grey;
  // others give string 18, unreadable ones string 14.
  void LoadDryTemplate(const std::string& path);
  // The stored template, inverted and zoomed as the settings say.
  void ReloadTemplate();
  // Load Template: a new file, not inverted, zoom step 1, stored.
  void ChooseTemplate(const std::string& path);
  BOOL ZoomTemplate(int direction);
  void ToggleInvert();
  // The page's preview tables for the current style and layer.
  void PreparePaint() { PrepareDryPenPaint(m_paint, ActiveLayer()); }

  // --- Engine ------------------------------------------------------------
  // The freehand points reduced to 3 (mode 0) or 4 (mode 1) control points,
  // or none when the traced curve has fewer than 11 pixels.
  static std::vector<POINT> ReducePoints(std::vector<POINT> pts, int mode);
  // Writes the points to the point file in the profile's folder; a failed
  // write changes nothing.
  static void WritePointFile(const std::vector<POINT>& pts);
  static std::string PointFilePath();
  // The square of the hit test, in image pixels, at a view zoom.
  static int HitTolerance(int zoom);
  // Renders the current points as one undo step.
  void Render();

  std::vector<POINT> m_points;
  int m_nMode = 0;
  int m_nDrag = -1;
  int m_nWidth = 9;
  BOOL m_bPending = FALSE;
  BOOL m_bShowPolygon = TRUE;
  DRYPENPAINT m_paint;
  int m_nShape = 0;
  int m_nZoomStep = 1;
  BOOL m_bInvert = FALSE;
  std::unique_ptr<CTiledImage> m_pTemplate;
  CDryPenStroke m_stroke;

private:
  void DrawPolygon();
  void DrawRubberLine(int x, int y);
  void ClearPoints();
  void UndoPending();
  POINT ToImage(int x, int y) const;

  UINT m_nLastFlags = 0;
  POINT m_ptLastClient = {0, 0};
};
