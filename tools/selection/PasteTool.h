#pragma once
// CPasteTool: Edit > Paste makes the clip pair a floating image that the
// user moves, scales with eight frame handles, turns with a ninth, mirrors
// (H, V), turns in 45-degree steps (R), thins out with colour keys and
// stamps into the active layer with Space, as often as wanted. Nothing
// reaches the layer before Space; the floating image goes with the tool.
//
// The source pair stays the application's (the tool borrows it, and H and V
// mirror it in place, so a later paste shows it mirrored); the floating pair
// is the tool's own. The page "Clipboard" (CCmdPasteProperty, GUI) shows the
// colour keys the tool keeps in m_keys.
#include "imaging/PaintTool.h"

#include <memory>

class CTiledImage;

// The colour keys and switches of the page, kept by the tool so that it runs
// without the page; the profile (section "Paste") carries them from one paste
// to the next.
struct PASTEKEYS
{
  static constexpr int kMaxColors = 32;
  int m_nInclude = 0;                // 0 only key colours are pasted, 1 they are left out
  BOOL m_bSelectColor = FALSE;       // the keys are in force
  BOOL m_bKeyboardLocation = FALSE;  // placement by typed coordinates (not stored)
  COLORREF m_aColors[kMaxColors] = {};
  int m_nColors = 0;
  BOOL m_bRebuildPending = FALSE;    // a key came while Alt was held

  void Load();
  void Save() const;
  // FALSE for a duplicate or a 33rd key.
  BOOL Add(COLORREF colour);
  // Removes key i; the later keys move down. FALSE when there is no key i.
  BOOL Remove(int i);
};

// What the tool asks of its page (the GUI's page derives from it).
class CPastePageLink
{
public:
  virtual ~CPastePageLink() = default;
  // The keys or switches changed: show them again.
  virtual void RefreshPage() = 0;
};

class CPasteTool : public CPaintTool
{
public:
  CPasteTool();
  ~CPasteTool() override;

  // The paste command hands over the clip pair (borrowed), builds the mask
  // and the floating image, and centres it on the client point and the layer
  // point under it.
  void Begin(CTiledImage* image, CTiledImage* mask, POINT client, POINT layer);

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnNotify(int code, int a, int b) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnSysKeyUp(UINT key, UINT repeat, UINT flags) override;

  // Rebuilds the floating pair from the source pair and the transform; a
  // failure or Esc leaves none.
  void ApplyTransform();
  // Rebuilds the source mask from the keys, then the floating pair, and
  // repaints the view.
  void BuildPasteMask();
  // Recomputes the handles for the transform and XORs the frame into the
  // view (twice with the same values removes it); writes the status text.
  void DrawFrame(double angle, double scaleX, double scaleY);
  // Stores the transform without rebuilding the floating image.
  void SetTransform(double scaleX, double scaleY, double angle, BOOL redraw);
  // The floating image's colour under a layer point: 0 and the colour
  // (index -1 for 24 bits), or -1 where nothing opaque floats.
  int GetColorAt(int x, int y, int* index, COLORREF* colour);
  // Space: stamps the floating image into the active layer as one undo step.
  void Commit();
  // Merges the floating colours into free entries of an 8-bit layer.
  void MergePalette();

  // The page's operations.
  void AddColor(COLORREF colour);
  void RemoveColor(int i);
  void ResetColors();
  void SetSelectColor(BOOL on);
  void SetInclude(int include);
  void SetKeyboardLocation(BOOL on);
  // "Enter Coordinates and Copy": floating pixel (xc, yc) lands on layer
  // pixel (xm, ym) and is stamped at once.
  void StampAtLocation(int xc, int yc, int xm, int ym);

  CTiledImage* m_pSrcImage = nullptr; // borrowed
  CTiledImage* m_pSrcMask = nullptr;  // borrowed
  std::unique_ptr<CTiledImage> m_pFloatImage;
  std::unique_ptr<CTiledImage> m_pFloatMask;
  POINT m_ptCentre = {0, 0};       // layer pixels
  POINT m_ptCentreClient = {0, 0}; // client pixels
  POINT m_ptLast = {0, 0};
  RECT m_rcDrawn = {0, 0, 0, 0};
  int m_nHandle = -1; // -1 none, 0 inside, 1..8 frame handles, 9 rotation
  BOOL m_bSamePalette = FALSE;
  BOOL m_bMerged = FALSE;
  double m_dAngle = 0;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  POINT m_aHandles[10] = {};
  BOOL m_bShowFrame = TRUE;
  PASTEKEYS m_keys;

private:
  void ComputeHandles(double angle, double scaleX, double scaleY);
  void RefreshPage();
  void InvalidateView(BOOL erase);
  // The layer position follows the screen position.
  void FollowScreen(CTiledImage* layer);
  POINT ToLayer(CTiledImage* layer, POINT client);
};

// Makes the paste tool current for Edit > Paste (command 57637).
void StartPasteTool(CTiledImage* image, CTiledImage* mask, POINT client, POINT layer);
