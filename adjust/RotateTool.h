#pragma once
// CRotateTool (Preprocess > Rotate..., command 32833): turns the active layer
// about its top-left pixel by a typed, stepped or measured angle and adds the
// result as a new layer. In the two correction modes the user marks a line on
// the picture that should become horizontal (mode 1) or vertical (mode 2); an
// XOR guide shows it. The dialog "CImageRotateDlg" comes through the page
// factory; without one the tool runs on its settings.
#include "imaging/PaintTool.h"

#include <cstdlib>
#include <functional>
#include <memory>

class CTiledImage;

// Whether a layer may be turned with interpolation: its pixel values must be
// levels, so 24-bit layers and grey ramps (separation type 2), never indexed
// colours, whose neighbouring indices may be unrelated colours.
BOOL CanInterpolateLayer(const CTiledImage* layer);

// The angle in degrees that levels (mode 1) or plumbs (mode 2) the line
// through the two image points, in -90 .. 90; FALSE (angle unchanged) for
// points 10 pixels apart or less in both directions.
BOOL RotateLineToAngle(POINT first, POINT second, int mode, double* angle);
// The second point moved so that the line from the first shows the angle,
// its length kept; FALSE (nothing moved) in mode 0 or for close points.
BOOL RotateAngleToLine(POINT first, POINT* second, int mode, double angle);
// One spin step (delta -1 or +1): 1 degree in mode 0, 0.005 in the
// correction modes, clamped to -180 .. 180.
double RotateSpinAngle(double angle, int delta, int mode);
// Reads an angle edit: TRUE for a number within -180 .. 180.
BOOL ParseRotateAngle(const char* text, double* angle);

// The layer turned by degrees (brought into 0 .. 360) about its top-left
// pixel, with the layer's settings and palette; interpolated only when asked
// and the layer allows it. Esc throws IDS_USER_BREAK and leaves nothing.
std::unique_ptr<CTiledImage> RotateLayer(CTiledImage* layer, double degrees, BOOL antiAlias);

// Runs work and shows a failure in one box (a file error, the memory box, or
// a string id such as 57370 "User Break"); FALSE after a failure.
BOOL RunShowingFailure(const std::function<void()>& work);

// How a finished image joins the view's document as its active layer: the
// GUI half installs the document's own AddLayer (tests the harness's);
// without a sink the image is freed. Returns the previous sink.
using ResultLayerSink = std::function<void(COstrelView* view, std::unique_ptr<CTiledImage> image)>;
ResultLayerSink SetResultLayerSink(ResultLayerSink sink);
// Adds a finished image through the sink, makes it the only layer the view
// shows and repaints the view.
void AddResultLayer(COstrelView* view, std::unique_ptr<CTiledImage> image);

struct ROTATESETTINGS
{
  double dAngle = 0; // degrees, -180 .. 180
  int nMode = 0;     // 0 Rotate, 1 Horr Corr, 2 Vert Corr
  BOOL bAntiAlias = FALSE;
};

class CRotateTool : public CPaintTool
{
public:
  CRotateTool();
  ~CRotateTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // The dialog's events.
  void SetMode(int mode);         // a radio button: the marked points go
  void OnAngleEdited();           // the angle edit lost the focus
  void Spin(int delta);           // the spin button
  BOOL CanAntiAlias() const;      // the "Anti_Alias" box is enabled
  // The rotate button: TRUE when the layer was added, and the tool is to end
  // (command 745 is posted). A refusal or a failure is shown and the tool
  // stays.
  BOOL Rotate();
  // Cancel or Esc in the dialog.
  void Cancel();

  ROTATESETTINGS m_set;
  // Called when the tool changed the angle, so the dialog shows it.
  std::function<void()> m_onAngleChanged;
  COstrelView* m_pGuideView = nullptr;
  CTiledImage* m_pImage = nullptr;
  BOOL m_bLineShown = FALSE;
  POINT m_pt1 = {0, 0}, m_pt2 = {0, 0}; // image pixels
  int m_nPoints = 0;
  int m_nDrag = 0; // 0 none, 1 first point, 2 second point
  std::unique_ptr<CToolPage> m_pDialog;

private:
  void DrawGuide(BOOL shown);
  void LineToAngle();
  POINT ToClient(POINT image) const;
  static BOOL Near(POINT client, POINT at) { return std::abs(client.x - at.x) <= 5 && std::abs(client.y - at.y) <= 5; }
};
