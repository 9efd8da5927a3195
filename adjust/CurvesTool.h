#pragma once
// CCurvesTool (Image > Curves adjust..., command 32909): owns the curves
// dialog (page factory "CCurvesDlg"; without one the tool runs on its
// points alone), previews the curve's table on the view's display buffer,
// shows the tone under a pressed mouse on the curve (beside the layer, the
// tone of the nearest pixel of its edge), and commits on OK.
#include "adjust/Curves.h"
#include "imaging/PaintTool.h"

#include <memory>

// Where the level marker is shown (the dialog's curve area); drawn with
// XOR, so a second call at the same level removes it.
class CCurveMarkerSink
{
public:
  virtual ~CCurveMarkerSink() = default;
  virtual void ToggleLevelMarker(int level) = 0;
};

class CCurvesTool : public CPaintTool
{
public:
  CCurvesTool();
  ~CCurvesTool() override;

  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;

  // Rebuilds the table from the points (the dialog's repaint): nothing
  // without an active layer; a failed trace keeps the previous table.
  void RebuildTable();
  // Back to the identity curve and a new table.
  void Reset();
  // OK: commits the table to the active layer; TRUE when the tool is to end.
  // Without an active layer or a table nothing changes; after a user break
  // (shown) FALSE.
  BOOL OnOK();
  void RefreshView();

  int m_nLevel = -1;               // sampled tone while the button is held, -1 none shown
  BOOL m_bSampling = FALSE;        // a press on the view samples until its release
  CTiledImage* m_pImage = nullptr;
  POINT m_aPoints[CURVE_MAX_POINTS] = {{0, 100}, {50, 50}, {100, 0}};
  int m_nPoints = 3;
  std::unique_ptr<int[]> m_pTable; // 257 entries, null until built
  int m_nChannel = ADJUST_CHANNEL_ALL;
  BOOL m_bPreview = TRUE;
  CCurveMarkerSink* m_pMarkerSink = nullptr; // not owned
  std::unique_ptr<CToolPage> m_pDialog;

private:
  void ShowLevel(int x, int y);
  void HideLevel();
};
