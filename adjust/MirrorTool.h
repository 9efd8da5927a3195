#pragma once
// CMirrorTool (command 32905, "Mirror"): reflects one part of the active
// layer onto another across an axis, inside a small rectangle or ellipse that
// follows the mouse or across the whole image about a pivot. The settings
// are the tool's own (MIRRORSETTINGS); the page "CCmdMirrorProperty" (211,
// "Image Mirror") shows and edits them through the page factory, and the
// tool runs on its defaults without one. An XOR marker with the axis line
// shows where a double click or Space would apply.
#include "adjust/Mirror.h"
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>

class CSpheroidProfile;

struct MIRRORSETTINGS
{
  int nAxis = MIRROR_AXIS_HORIZONTAL;
  int nDirection = MIRROR_DOWN;
  MIRRORCOLOR aColors[MIRROR_MAX_COLORS] = {};
  int nColors = 0;
  BOOL bEllipse = FALSE;
  BOOL bSelectColor = FALSE;
  BOOL bFullImage = FALSE;
  BOOL bSoft = FALSE;
  int nOpacity = 100;         // percent, 0 .. 100
  BOOL bSoftCapable = FALSE;  // the layer takes blending: opacity, Soft and Distributive are enabled
  int nLastCell = -1;         // the colour strip's cell clicked last
};

// The page's buttons in order: the axes "---", "|", "/", "\" (choices 0 .. 3)
// and the directions "v", "^", ">", "<" (4 .. 7).
constexpr int MIRROR_CHOICES = 8;

class CMirrorTool : public CPaintTool
{
public:
  CMirrorTool();
  ~CMirrorTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override { Apply(); }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnNotify(int code, int a, int b) override;

  // The page's events.
  void Choose(int choice);                 // an axis or direction button
  BOOL IsChoiceEnabled(int choice) const;  // direction buttons the axis allows
  void ClickStripCell(int cell);           // removes that colour, if listed
  void SetEllipse(BOOL on);
  void SetFullImage(BOOL on);
  void EditShape();                        // "Distributive": the profile's Shape dialog
  // Applies at the current position: TRUE when the layer changed.
  BOOL Apply();

  // The status text for the image pixel c (as the cursor shows it).
  std::string StatusText(POINT c) const;

  MIRRORSETTINGS m_set;
  std::unique_ptr<CSpheroidProfile> m_pProfile;
  int m_x = -1, m_y = -1;              // bottom-right corner (exclusive) or the pivot
  int m_nWidth = 30, m_nHeight = 30;   // never below 3
  CTiledImage* m_pImage = nullptr;
  COstrelView* m_pToolView = nullptr;
  BOOL m_bResized = FALSE;
  BOOL m_bMarkerShown = FALSE;
  // Called when the settings changed from the tool's side, so the page shows them.
  std::function<void()> m_onChanged;
  std::unique_ptr<CToolPage> m_pPage;

private:
  void DrawMarker();
  void ShowMarker(BOOL shown);
  void TakeLayer(CTiledImage* layer);
  POINT ImagePoint(int x, int y) const;
  void Changed();
  void KeepDiagonalSquare();
};
