#pragma once
// CFetchRepeatTool (command 32852): cuts a repeat unit out of a layer. A box
// dragged in the view or typed into the modeless dialog "Fetch Repeat" is
// shown with its eight neighbouring copies laid out by the layer's repeat
// type; OK copies the box into a new layer that the view then shows alone.
// The tool holds the dialog's values, so that it runs without the dialog.
#include "imaging/PaintTool.h"

#include <memory>

class CTiledImage;

// The dialog of the tool; the GUI registers a factory under this name.
constexpr const char* FETCHREPEAT_DIALOG = "CFetchRepeatDlg";

// What the dialog offers the tool.
class CFetchRepeatLink
{
public:
  virtual ~CFetchRepeatLink() = default;
  // The values into the controls (UpdateData FALSE), "Display Box" enabled
  // as the tool says.
  virtual void RefreshControls() = 0;
};

// A box in layer pixels.
struct FETCHBOX
{
  int left = 0, top = 0, width = 0, height = 0;
};

// The box clamped into a layer of width x height: TRUE when something of it
// is left.
BOOL ClampFetchBox(FETCHBOX* box, int width, int height);

// The offsets of the neighbouring copies of a W x H box by repeat type: type 1
// shifts the rows above and below by s, type 2 the columns beside it by t,
// type 0 none; FALSE for any other type (no preview).
BOOL FetchPreviewOffsets(int repeatType, int dropNum, int dropDen, int W, int H, int* s, int* t);

// The box of the layer as an image of its own with the layer's settings,
// copied block by block, one block per tile of the new image; Esc throws
// IDS_USER_BREAK.
std::unique_ptr<CTiledImage> FetchRepeatImage(CTiledImage* layer, const FETCHBOX& box);

class CFetchRepeatTool : public CPaintTool
{
public:
  CFetchRepeatTool();
  ~CFetchRepeatTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnViewDestroyed(COstrelView* view) override;

  // The dialog's handlers.
  // An edit lost the focus: the typed box is the box.
  void TypedBox(int left, int top, int width, int height);
  // An up-down control proposed delta for field 0..3 (left, top, width,
  // height): zero or less adds one, positive subtracts one.
  void SpinField(int field, int delta);
  void SetDisplayBox(BOOL on);
  void SetPreview(BOOL on);
  void Reset();
  // OK: strings 43, 44 or 45 keep the tool; otherwise the box becomes a new
  // layer (or a failure shows its box) and the tool ends.
  void Fetch();
  void Cancel();

  // Draws or removes the XOR outline when a box is defined and show differs
  // from m_bOutlineShown.
  void ShowOutline(BOOL show);
  // Whether "Display Box" takes input (off while the preview is off).
  BOOL DisplayBoxEnabled() const { return m_bPreview; }
  CToolPage* GetDialog() const { return m_pDialog.get(); }

  COstrelView* m_pBoxView = nullptr;
  CTiledImage* m_pImage = nullptr;
  int m_nLeft = 0, m_nTop = 0, m_nWidth = 0, m_nHeight = 0;
  BOOL m_bDisplayBox = TRUE;
  BOOL m_bPreview = TRUE;
  int m_nBoxState = 0; // 0 no box, 2 a box
  BOOL m_bOutlineShown = FALSE;
  int m_nDrag = 0; // 0 none, 2 move, 3..6 corners TL TR BR BL, 7..10 sides L T R B
  POINT m_aCorner[4] = {};
  POINT m_ptDragImage = {0, 0};
  BOOL m_bPreviewSaved = TRUE;

private:
  void RefreshControls();
  // m_pImage while the box view's document still holds it; otherwise clears
  // it and returns null.
  CTiledImage* BoxLayer();
  void ComputeCorners();
  void DrawOutline();
  void InvalidateBoxView(BOOL erase);
  // The drag mode under a client point of the box's view, 0 for none.
  int HitTest(POINT p);
  void StartDrag(int mode, POINT p);
  void DrawPreview(COstrelView* view);
  std::unique_ptr<CToolPage> m_pDialog;
};
