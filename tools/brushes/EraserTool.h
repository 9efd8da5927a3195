#pragma once
// CEraserTool: replaces the listed colours under a rectangular or elliptic
// box with the replacement colour while the left button drags over the
// active layer. The list collects the foreground colour (one, or up to 30 in
// multi-colour mode); the replacement is the background colour. A right
// click toggles the ellipse, a right drag resizes the box. Exact matches
// only: B, G, R on 24-bit layers, the index on the others. The box ignores
// the selection. One drag is one undo step.
#include "tools/brushes/BoxTool.h"

#include <vector>

constexpr UINT ERASER_COMMAND = 640;
// The eraser's page; the GUI registers a factory under this name.
constexpr const char* ERASER_PAGE = "CCmdEraserProperty";

// A colour of the eraser's and the clone pen's lists: the index counts on
// indexed layers, the COLORREF on 24-bit ones.
struct BOXCOLOR
{
  BYTE m_nIndex = 0;
  COLORREF m_cr = 0;
};
constexpr int kBoxColorMax = 30;
// Appends c unless the list is full or already holds it.
void AddBoxColor(std::vector<BOXCOLOR>& list, const BOXCOLOR& c, bool trueColour);
// Whether the pixel (one index byte or B, G, R) is a listed colour.
bool IsBoxColor(const std::vector<BOXCOLOR>& list, const BYTE* pixel, bool trueColour);

class CEraserTool : public CBoxTool
{
public:
  CEraserTool();
  ~CEraserTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // Replaces the listed colours inside the box whose bottom-right corner
  // (exclusive) is (x, y), saving the box first.
  void EraseAt(CTiledImage* layer, int x, int y);
  // Removes list entry i (later entries move up); nothing outside the list.
  void RemoveColor(int i);

  std::vector<BOXCOLOR> m_colors;
  BOXCOLOR m_replace;
  BOOL m_bMulti = TRUE;

private:
  bool PaintBox() override;
  CTiledImage* m_pLayer = nullptr;
  POINT m_ptMouse = {0, 0};
};
