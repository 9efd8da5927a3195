#pragma once
// CCopyPenTool: the clone pen. A Get drag sets the offset from the source to
// the copy; a paint drag collects box positions, and on release every
// position receives the box of pixels at the position minus the offset, read
// from the layer as the earlier boxes of the same drag left it. Optional
// colour filter (only listed colours are copied); on 24-bit layers and 8-bit
// separation layers an opacity and a soft elliptic edge from the spheroid
// profile blend the copy.
#include "tools/brushes/BoxTool.h"
#include "tools/brushes/EraserTool.h"
#include "tools/brushes/SpheroidProfile.h"

#include <vector>

constexpr UINT COPYPEN_COMMAND = 730;
constexpr const char* COPYPEN_PAGE = "CCmdCopyPenProperty";

class CCopyPenTool : public CBoxTool
{
public:
  static constexpr int kMaxPoints = 2000;

  CCopyPenTool();
  ~CCopyPenTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // Starts a new Get drag (Esc, Space and the page's "Get").
  void StartGetting();
  // Whether the layer takes opacity and the soft edge.
  static bool BlendEnabled(const CTiledImage* layer);
  // Copies the box at every point from the point minus the offset, as one
  // undo step.
  void Commit(CTiledImage* layer, const std::vector<POINT>& points);

  // The page's settings.
  BOOL m_bGetting = TRUE;
  BOOL m_bSoft = TRUE;
  int m_nOpacity = 100;
  std::vector<BOXCOLOR> m_colors;

  CSpheroidProfile m_profile{40, 40};
  POINT m_ptOffset = {0, 0};
  POINT m_ptAnchor = {0, 0};
  bool m_bHasGetPoint = false;
  POINT m_ptGet = {0, 0};
  std::vector<POINT> m_points;

private:
  // The box at the pointer and at its source, or the Get drag's line.
  bool PaintBox() override;
  CTiledImage* m_pLayer = nullptr;
};
