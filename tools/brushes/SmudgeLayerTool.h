#pragma once
// CSmudgeLayerTool: works between two 8-bit grey layers of one design.
// Grey values are ink (0 full, 255 none). The drag's boxes build a coverage
// mask; on release one operation runs over the mask's rectangle: copy the
// other layer in (From) or out (To), darken or lighten by the other layer's
// ink (or by the coverage alone on the current layer), or move ink between
// the layers keeping their sum. One drag is one undo step, also when the
// other layer is written.
#include "tools/brushes/BoxTool.h"
#include "tools/brushes/SpheroidProfile.h"

#include <string>
#include <vector>

constexpr UINT SMUDGELAYER_COMMAND = 694;
constexpr const char* SMUDGELAYER_PAGE = "CCmdSmudgrLayerProperty";
constexpr const char* SMUDGELAYER_SECTION = "SmudgrLayer";
constexpr int SMUDGELAYER_STRING_CURRENT = 40;   // "Current Layer"
constexpr int SMUDGELAYER_STRING_ANOTHER = 41;   // "Must Specity Another Layer"
constexpr int SMUDGELAYER_STRING_8BIT = 42;      // "Both layers must be 8 bit grayscale image."

enum SmudgeLayerType
{
  SMUDGELAYER_COPY_COLOR = 0,
  SMUDGELAYER_COPY_GRAY = 1,
  SMUDGELAYER_DARKEN = 2,
  SMUDGELAYER_LIGHTEN = 3,
  SMUDGELAYER_MOVE = 4,
};

class CSmudgeLayerTool : public CBoxTool
{
public:
  static constexpr int kMaxPoints = 2000;
  static constexpr int kMaxOtherLayers = 29;

  CSmudgeLayerTool();
  ~CSmudgeLayerTool() override;

  // The program start makes Move the type every session begins with.
  static void WriteStartupType();

  void OnLayerNotify(CTiledImage* image, int index) override;
  void OnActiveLayerChanged(CTiledImage* image) override;
  void RebindActiveImage(CTiledImage* image) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // Runs the chosen operation over the boxes at points.
  void Operate(const std::vector<POINT>& points);

  // The page's settings.
  int m_nType = SMUDGELAYER_MOVE;
  int m_nDirection = 0; // 0 From, 1 To
  int m_nLayerItem = 0;
  BOOL m_bSoft = TRUE;
  int m_nOpacity = 100;
  // The layer box: the current layer, then up to 29 others (document index
  // and title).
  struct LAYERITEM
  {
    int m_nIndex = -1;
    CTiledImage* m_pLayer = nullptr;
    std::string m_title;
  };
  std::vector<LAYERITEM> m_layers;
  bool BlendEnabled() const;

  // Threads the operation's bands of rows go to; 0: one per 256 K pixels
  // the bands cover, up to one a core and at most 8.
  int m_nThreads = 0;

  CSpheroidProfile m_profile{40, 40};
  std::vector<POINT> m_points;

private:
  void BuildLayerTable();
  bool PaintBox() override;
  CTiledImage* m_pLayer = nullptr;
};
