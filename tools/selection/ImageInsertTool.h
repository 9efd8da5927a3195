#pragma once
// CImageInsertTool (command 20026): widens or heightens a design along a
// drawn cut. Left drags build the cut as a chain of three-point segments
// (press sets the start, each release adds a segment to the release point),
// right drags bend any point, Esc takes the last segment back. The modeless
// dialog "Image Insert" chooses the direction, the band width and (from the
// foreground colour) the fill; its OK splits the active layer along the cut
// into a new layer whose parts lie the band width apart, the gap filled.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>
#include <vector>

class CTiledImage;

// The dialog of the tool; the GUI registers a factory under this name.
constexpr const char* IMAGEINSERT_DIALOG = "CImageInsertDlg";
// "This line cannot split the image."
constexpr int IDS_CANNOT_SPLIT = 1335;

// What the dialog offers the tool: its controls shown again.
class CImageInsertLink
{
public:
  virtual ~CImageInsertLink() = default;
  virtual void RefreshDialog() = 0;
};

// Where a finished image goes: the GUI adds it to the view's document as its
// active layer (tests: the harness's document); without a sink it is freed.
using SelectionLayerSink = std::function<void(COstrelView* view, std::unique_ptr<CTiledImage> image)>;
SelectionLayerSink SetSelectionLayerSink(SelectionLayerSink sink);
void AddSelectionResultLayer(COstrelView* view, std::unique_ptr<CTiledImage> image);

// How the tool moves the mouse pointer (screen coordinates); the GUI
// installs the platform's call, tests a spy.
using PointerMover = void (*)(POINT screen);
PointerMover SetPointerMover(PointerMover mover);

struct INSERTSEGMENT
{
  int start = 0;
  int count = 0;
};

class CImageInsertTool : public CPaintTool
{
public:
  CImageInsertTool();
  ~CImageInsertTool() override;

  void OnNotify(int code, int a, int b) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // OK: the insertion of the chosen direction (a negative distance inserts
  // nothing).
  void Apply();
  void InsertColumns();
  void InsertRows();
  // Cancel: ends the tool.
  void Cancel();
  // One segment's points (layer pixels) drawn in the view.
  void DrawSegment(const POINT* points, int n, CDC* dc);
  // The points of the line in use: 2n + 1 for n segments.
  int LivePointCount() const { return 2 * m_nSegments + 1; }
  CToolPage* GetDialog() const { return m_pDialog.get(); }

  // The dialog's values.
  int m_nDirection = 0; // 0 vertical cut (columns), 1 horizontal cut (rows)
  int m_nDistance = 0;  // 0 .. 32766
  COLORREF m_crFill = 0;
  int m_nFillIndex = 0;
  BOOL m_bFillSet = FALSE;

  std::vector<POINT> m_aPoints;
  std::vector<INSERTSEGMENT> m_aSegments;
  int m_nSegments = 0;
  int m_nSelected = -1;
  UINT m_nMouseFlags = 0;
  BOOL m_bShowMarkers = TRUE;

private:
  POINT LastPoint() const;
  void DrawLine();
  void MoveSelected(int x, int y);
  // rows: the insertion across rows (direction 1).
  void Insert(bool rows);
  std::unique_ptr<CToolPage> m_pDialog;
};
