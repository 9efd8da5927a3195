#pragma once
// CBlockTool (command 690): stamps rectangles or inscribed ellipses of a set
// size. An outline follows the pointer with the block's bottom-right corner
// on it; a click paints one block, a left drag a chain (one undo step at the
// release); a right drag resizes (the top-left corner stays), a right click
// or Space toggles rectangle and ellipse, Shift or a right double click makes
// it square. The pixels come from the foreground colour (background for the
// outline ring) or from another layer, laid on with an offset and filtered by
// a list of its palette indices the user picks from it (pick mode).
#include "imaging/PaintTool.h"
#include "tools/shapes/BlockCommit.h"

#include <string>
#include <vector>

// The page of the block tool; the GUI registers a factory under this name.
constexpr const char* BLOCK_PAGE = "CCmdBlockProperty";
// The colour picker's cursor of pick mode.
constexpr int BLOCK_PICK_CURSOR = 135;
// "Can't modify invisible layer".
constexpr int BLOCK_STRING_INVISIBLE = 89;

// The page's settings, kept by the tool so that it runs the same without a
// page. Fill, outline and the start location persist in "Block".
struct BLOCKSETTINGS
{
  BOOL m_bEllipse = FALSE;
  BOOL m_bOutline = FALSE;
  BOOL m_bFill = TRUE;
  int m_nSource = 0;                    // 0 the colours, k >= 1 entry k of m_apSources
  std::vector<CTiledImage*> m_apSources; // entry k - 1 for source k
  std::vector<std::string> m_titles;     // "Foreground Color" is the page's, not here
  std::string m_strSource;               // the chosen layer's title, "" for the colours
  BOOL m_bStartValid = FALSE;
  int m_nSlaveX = 0, m_nSlaveY = 0, m_nMasterX = 0, m_nMasterY = 0;
  int m_nFilterMode = 0;                 // 0 With, 1 Without
  std::vector<int> m_aFilterColors;      // distinct indices, at most 256
  BOOL m_bBlendable = FALSE;
  BOOL m_bPickMode = FALSE;
  CTiledImage* m_pPickReturn = nullptr;
  CTiledImage* m_pPickSource = nullptr;
};

// What the tool asks of its page.
class CBlockPageLink
{
public:
  virtual ~CBlockPageLink() = default;
  // The controls into the settings (UpdateData(TRUE)).
  virtual void ReadControls() = 0;
  // The settings into the controls (the Ellipse box after a toggle).
  virtual void ShowSettings() = 0;
  // The source list was rebuilt or the colour list changed.
  virtual void Repaint() = 0;
};

class CBlockTool : public CPaintTool
{
public:
  CBlockTool();
  ~CBlockTool() override;

  void OnLayerAdded(CTiledImage* image, int index) override;
  void OnLayerNotify(CTiledImage* image, int index) override;
  void OnActiveLayerChanged(CTiledImage* image) override;
  void RebindActiveImage(CTiledImage* image) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnViewActivated(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // --- What the page drives ------------------------------------------------
  // The source list from the active document's other layers, reselecting
  // the chosen one by its title (a prefix match after the first entry); no
  // match leaves the colours chosen. Recomputes m_bBlendable.
  void RebuildSources();
  // The combo chose entry k (0 the colours): a non-24-bit layer starts pick
  // mode, showing that layer alone as the active one.
  void ChooseSource(int k);
  // "OK" of pick mode: the layer active before comes back alone.
  void EndPickMode();
  // Adds a picked index (ignored when listed, outside 0..255 or 256 listed).
  void AddFilterColor(int index);
  // The strip's entry under x (strip-relative) goes; the list closes up.
  void RemoveFilterColorAt(int x, int stripWidth);
  // The values of the Start Location dialog, stored at once.
  void SetStartLocation(int slaveX, int slaveY, int masterX, int masterY);
  // Erases the outline (mode 0) or draws it (mode 1) around an option change.
  void RedrawOutline(int mode) { mode == 0 ? EraseOutline() : ShowOutline(); }

  BLOCKSETTINGS m_set;
  POINT m_ptBlock = {0, 0};
  int m_nBlockWidth = 30, m_nBlockHeight = 30;
  std::vector<POINT> m_aStamps; // of the current press
  CTiledImage* m_pImage = nullptr;
  COstrelView* m_pBlockView = nullptr;
  BOOL m_bRightDragged = FALSE;

private:
  void DrawBlock(int x, int y, int w, int h, int rop);
  // The XOR outline at m_ptBlock, toggled; Erase and Show only change what
  // the screen holds.
  void DrawOutline() { DrawBlock(static_cast<int>(m_ptBlock.x), static_cast<int>(m_ptBlock.y), m_nBlockWidth, m_nBlockHeight, 7); }
  void EraseOutline();
  void ShowOutline();
  void ToggleEllipse();
  void Commit();
  void ReadPage();
  void ShowPage();
  void RepaintPage();
  POINT ImagePoint(int x, int y) const;
  BLOCKSOURCE Source(const CTiledImage& target) const;
  BOOL m_bPressed = FALSE;
  BOOL m_bShown = FALSE; // the outline is on screen
  int m_nShownInset = 0; // with this inner ring (view pixels)
};
